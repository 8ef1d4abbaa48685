#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zeltor {

// A fixed pool of worker threads, one per logical processor. Bodies run inline and blocking on
// their worker. Tasks still queued or running when the process exits are abandoned with it.
class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers = default_worker_count());
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void spawn(std::function<void()> task);
  std::size_t worker_count() const { return threads_.size(); }

  static std::size_t default_worker_count();

 private:
  // One per worker, so that a task wakes one chosen worker.
  struct Slot {
    std::condition_variable wake;
    bool woken = false;  // under mutex_
  };
  void work(Slot& me);

  std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  std::vector<Slot*> idle_;  // sleeping workers, the one idle longest first
  bool stopping_ = false;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> threads_;
};

}  // namespace zeltor
