#pragma once

// Runs a function on a thread with a fixed stack size, as the scan workers do, so that a
// test of deep input fails loudly (a crash) when some walk recurses once per tree level.

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace vorkel {

inline constexpr size_t kWorkerStackSize = 2 * 1024 * 1024;

// Returns false when the thread could not be started.
inline bool run_on_stack(size_t stack_size, const std::function<void()>& body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool ok = pthread_attr_setstacksize(&attr, stack_size) == 0;
  pthread_t thread;
  auto entry = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ok = ok && pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&body)) == 0;
  pthread_attr_destroy(&attr);
  if (ok) pthread_join(thread, nullptr);
  return ok;
}

}  // namespace vorkel
