#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>

#include "store/sqlite_handles.h"

namespace zeltor {

// The store's process-wide state: registered once by the setup step, never replaced.
struct StoreState {
  explicit StoreState(std::filesystem::path data_folder) : folder(std::move(data_folder)) {}

  const std::filesystem::path folder;
  std::mutex lock;
  bool poisoned = false;   // guarded by lock; set when a body unwinds while holding it, never cleared
  Connection connection;   // guarded by lock; stored by the first successful db_open, never replaced

  // Tests only: called under the lock at the start of every database command's own work, so a
  // test can make a body fail abnormally while it holds the lock. Empty in the app.
  std::function<void(std::string_view command)> fault_for_tests;
};

// Holds the store lock for one command body. C++ locks do not poison themselves: a body that
// leaves by an exception marks the store here, before the lock is released, so every later
// database command refuses to touch a connection that may be in an unknown state.
class StoreSession {
 public:
  explicit StoreSession(StoreState& state)
      : state_(state), hold_(state.lock), exceptions_at_entry_(std::uncaught_exceptions()) {}
  ~StoreSession() {
    if (std::uncaught_exceptions() > exceptions_at_entry_) state_.poisoned = true;
  }
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  StoreState& state() { return state_; }
  bool poisoned() const { return state_.poisoned; }
  void fault_point(std::string_view command) {
    if (state_.fault_for_tests) state_.fault_for_tests(command);
  }

 private:
  StoreState& state_;
  std::unique_lock<std::mutex> hold_;
  int exceptions_at_entry_;
};

inline constexpr std::string_view kStoreLockPoisoned = "store lock poisoned";
inline constexpr std::string_view kStoreNotOpen = "store not open";

}  // namespace zeltor
