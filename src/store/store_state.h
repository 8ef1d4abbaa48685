#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "platform/poison_lock.h"
#include "store/sqlite_handles.h"

namespace zeltor {

// The store's process-wide state: registered once by the setup step, never replaced.
struct StoreState {
  explicit StoreState(std::filesystem::path data_folder) : folder(std::move(data_folder)) {}

  const std::filesystem::path folder;
  PoisonMutex lock;       // poisoned when a body unwinds while holding it, never cleared
  Connection connection;  // guarded by lock; stored by the first successful db_open, never replaced

  // Tests only: called under the lock at the start of every database command's own work, so a
  // test can make a body fail abnormally while it holds the lock. Empty in the app.
  std::function<void(std::string_view command)> fault_for_tests;
  // Tests only: called after each step of converting a plain database ("copied", "plain log
  // folded", "renamed", "closed"), so a test can end the process there. Empty in the app.
  std::function<void(std::string_view step)> conversion_step_for_tests;
};

// Holds the store lock for one command body. A body that leaves by an exception poisons the lock
// before it is released, so every later database command refuses to touch a connection that may
// be in an unknown state.
class StoreSession {
 public:
  explicit StoreSession(StoreState& state) : state_(state), guard_(state.lock) {}

  StoreState& state() { return state_; }
  bool poisoned() const { return guard_.poisoned(); }
  void fault_point(std::string_view command) {
    if (state_.fault_for_tests) state_.fault_for_tests(command);
  }

 private:
  StoreState& state_;
  PoisonGuard guard_;
};

// At the end of the process (window closed, the harness's input ended): the log is folded into the
// database and the connection closed, so the last commits do not live in the log alone. Waits for
// a command that holds the lock; later database commands answer "store not open".
void close_store(StoreState& state);

inline constexpr std::string_view kStoreLockPoisoned = "store lock poisoned";
inline constexpr std::string_view kStoreNotOpen = "store not open";

}  // namespace zeltor
