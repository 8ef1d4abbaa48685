#include "platform/stack_thread.h"

#include <pthread.h>

#include "platform/os_error.h"

namespace zeltor::platform {
namespace {

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

std::string run_on_stack_thread(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr)) return os_error_text(e);
  int e = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread;
  if (e == 0) e = pthread_create(&thread, &attr, run_work, &work);
  pthread_attr_destroy(&attr);
  if (e) return os_error_text(e);
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace zeltor::platform
