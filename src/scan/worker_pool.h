#pragma once

// A fixed set of worker threads for one scan, and a parallel map over an indexed list.
//
// The items of a map are split into runs of consecutive indices. Each worker starts with an
// equal share; a worker whose share is used up takes the back half of the largest share still
// left, so long and short items even out. Each run gets its own per-run state (in practice a
// Python parser), made when the run starts and used for every item of the run in order, so no
// state is shared between threads. All locking lives here: the per-item function writes only
// its own result slot.

#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vorkel {

class WorkerPool {
 public:
  // Starts one thread, as pthread_create does: 0 or an errno value. Tests inject failures.
  using ThreadStart =
      std::function<int(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)>;

  static constexpr size_t kStackSize = 2 * 1024 * 1024;

  // Starts exactly `num_workers` unnamed threads with kStackSize stacks. A thread that cannot
  // start, or bookkeeping that cannot be allocated, gives "could not create worker pool: {os
  // error}" after the threads already started have been stopped and joined; nothing throws.
  static Result<std::unique_ptr<WorkerPool>> create(size_t num_workers);
  static Result<std::unique_ptr<WorkerPool>> create(size_t num_workers, const ThreadStart& start);

  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;
  // Stops and joins every thread.
  ~WorkerPool();

  size_t size() const { return num_workers_; }

  // The items of one run, in order; handed to the run body on a worker thread.
  class Run {
   public:
    // The next index of this run, or nothing when the run is over. The body must call it until
    // it returns nothing.
    std::optional<size_t> next();

   private:
    friend class WorkerPool;
    Run(WorkerPool& pool, size_t worker, size_t first) : pool_(pool), worker_(worker), first_(first) {}
    WorkerPool& pool_;
    size_t worker_;
    std::optional<size_t> first_;
  };

  // Processes the indices 0..count-1 on the workers: `run_body` is called once per run, on a
  // worker thread, and every run holds at least one index. Returns when every index has been
  // processed. One map at a time, called from one thread.
  void for_each_run(size_t count, const std::function<void(Run&)>& run_body);

 private:
  // One worker's share: the indices next..end-1 not yet taken.
  struct alignas(64) Lane {
    std::mutex mutex;
    size_t next = 0;
    size_t end = 0;
  };

  // What a started thread needs to find its pool and its lane.
  struct Worker {
    WorkerPool* pool;
    size_t index;
    pthread_t thread;
  };

  explicit WorkerPool(size_t num_workers) : num_workers_(num_workers) {}
  static void* thread_main(void* arg);
  void worker_loop(size_t worker);
  void work(size_t worker, const std::function<void(Run&)>& run_body);
  std::optional<size_t> take_own(size_t worker);
  bool steal(size_t worker);
  void stop_and_join();

  const size_t num_workers_;
  // One entry per requested thread, reserved before the first starts; the first `started_`
  // hold running threads. Entries never move, as a running thread holds one.
  std::unique_ptr<Worker[]> workers_;
  size_t started_ = 0;
  // Allocated once every thread runs; the workers first look at them in a map.
  std::unique_ptr<Lane[]> lanes_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(Run&)>* job_ = nullptr;
  unsigned long long generation_ = 0;
  size_t finished_ = 0;
  bool stopping_ = false;
};

// Maps `fn(state, index)` over the indices 0..count-1 on the pool and returns the results in
// index order. `init()` makes the state of each run of consecutive indices.
template <typename Init, typename Fn>
auto parallel_map(WorkerPool& pool, size_t count, Init&& init, Fn&& fn) {
  using State = std::invoke_result_t<Init&>;
  using T = std::invoke_result_t<Fn&, State&, size_t>;
  std::vector<std::optional<T>> slots(count);
  pool.for_each_run(count, [&](WorkerPool::Run& run) {
    State state = init();
    while (std::optional<size_t> index = run.next()) slots[*index].emplace(fn(state, *index));
  });
  std::vector<T> results;
  results.reserve(count);
  for (std::optional<T>& slot : slots) results.push_back(std::move(*slot));
  return results;
}

}  // namespace vorkel
