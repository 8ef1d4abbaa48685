#pragma once

#include <filesystem>
#include <mutex>

struct sqlite3;

namespace zeltor {

// The store's process-wide state: registered once by the setup step, never replaced.
struct StoreState {
  explicit StoreState(std::filesystem::path data_folder) : folder(std::move(data_folder)) {}

  const std::filesystem::path folder;
  std::mutex lock;
  bool poisoned = false;            // guarded by lock
  sqlite3* connection = nullptr;    // guarded by lock; opened by db_open, never closed
};

}  // namespace zeltor
