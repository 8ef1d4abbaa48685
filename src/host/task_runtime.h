#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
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
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zeltor
