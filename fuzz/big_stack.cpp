/*
 * Runs a callable on a thread with the requested stack size and joins it before returning, so what
 * the callable refers to on the caller's stack stays alive throughout.
 */
#include "fuzz/big_stack.h"

#include <pthread.h>

namespace tamblet::fuzz {

void run_with_stack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, bytes);
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  pthread_t thread;
  if (pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)) != 0) {
    body();
  } else {
    pthread_join(thread, nullptr);
  }
  pthread_attr_destroy(&attr);
}

}  // namespace tamblet::fuzz
