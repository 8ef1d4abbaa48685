#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "host/task_runtime.h"

namespace {

using namespace std::chrono_literals;

// Every round needs every worker at once: a task that woke no sleeping worker would leave the
// round's barrier short and the round would never end.
TEST(TaskRuntime, every_sleeping_worker_is_woken_when_tasks_need_them_all) {
  constexpr std::size_t kWorkers = 4;
  zeltor::TaskRuntime runtime(kWorkers);
  for (int round = 0; round < 200; ++round) {
    std::barrier all(kWorkers);
    std::atomic<int> done{0};
    std::promise<void> finished;
    for (std::size_t i = 0; i < kWorkers; ++i) {
      runtime.spawn([&] {
        all.arrive_and_wait();
        if (done.fetch_add(1) + 1 == static_cast<int>(kWorkers)) finished.set_value();
      });
    }
    ASSERT_EQ(finished.get_future().wait_for(10s), std::future_status::ready) << "round " << round;
    // Let the workers go back to sleep, so the next round starts from idle ones.
    if (round % 50 == 0) std::this_thread::sleep_for(5ms);
  }
}

TEST(TaskRuntime, tasks_spawned_from_many_threads_each_run_once) {
  zeltor::TaskRuntime runtime(3);
  constexpr int kThreads = 6;
  constexpr int kEach = 2000;
  std::vector<std::atomic<int>> runs(kThreads * kEach);
  std::atomic<int> left{kThreads * kEach};
  std::promise<void> finished;
  std::vector<std::thread> spawners;
  for (int t = 0; t < kThreads; ++t) {
    spawners.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        runtime.spawn([&, n = t * kEach + i] {
          runs[n].fetch_add(1);
          if (left.fetch_sub(1) == 1) finished.set_value();
        });
      }
    });
  }
  for (std::thread& s : spawners) s.join();
  ASSERT_EQ(finished.get_future().wait_for(20s), std::future_status::ready);
  for (std::size_t n = 0; n < runs.size(); ++n) ASSERT_EQ(runs[n].load(), 1) << "task " << n;
}

}  // namespace
