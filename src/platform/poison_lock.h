#pragma once

#include <exception>
#include <mutex>

namespace zeltor {

// A mutex that remembers a holder that left by an exception. C++ locks do not poison
// themselves; what the lock guards may be half-changed after such a fault, so later holders
// refuse to use it and answer the fault's text instead.
struct PoisonMutex {
  std::mutex mutex;
  bool poisoned = false;  // guarded by mutex; never cleared
};

class PoisonGuard {
 public:
  explicit PoisonGuard(PoisonMutex& lock)
      : lock_(lock), hold_(lock.mutex), exceptions_at_entry_(std::uncaught_exceptions()) {}
  ~PoisonGuard() {
    if (std::uncaught_exceptions() > exceptions_at_entry_) lock_.poisoned = true;
  }
  PoisonGuard(const PoisonGuard&) = delete;
  PoisonGuard& operator=(const PoisonGuard&) = delete;

  bool poisoned() const { return lock_.poisoned; }
  std::unique_lock<std::mutex>& hold() { return hold_; }

 private:
  PoisonMutex& lock_;
  std::unique_lock<std::mutex> hold_;
  int exceptions_at_entry_;
};

}  // namespace zeltor
