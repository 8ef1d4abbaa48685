#include "host/task_runtime.h"

namespace zeltor {

std::size_t TaskRuntime::default_worker_count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

TaskRuntime::TaskRuntime(std::size_t workers) {
  if (workers == 0) workers = 1;
  slots_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) slots_.push_back(std::make_unique<Slot>());
  threads_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) threads_.emplace_back([this, slot = slots_[i].get()] { work(*slot); });
}

TaskRuntime::~TaskRuntime() {
  std::vector<Slot*> sleeping;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    sleeping.swap(idle_);
    for (Slot* slot : sleeping) slot->woken = true;
  }
  for (Slot* slot : sleeping) slot->wake.notify_one();
  for (std::thread& t : threads_) t.join();
}

void TaskRuntime::spawn(std::function<void()> task) {
  Slot* slot = nullptr;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
    // The worker that went idle last: likely still warm on its processor, so it wakes soonest.
    if (!idle_.empty()) {
      slot = idle_.back();
      idle_.pop_back();
      slot->woken = true;
    }
  }
  if (slot) slot->wake.notify_one();
}

void TaskRuntime::work(Slot& me) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!queue_.empty()) {
      std::function<void()> task = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      continue;
    }
    if (stopping_) return;
    me.woken = false;
    idle_.push_back(&me);
    me.wake.wait(lock, [&me] { return me.woken; });
  }
}

}  // namespace zeltor
