#include "scan/worker_pool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <string>

#include "base/os/os_error.h"
#include "base/os/signals_held_back.h"

namespace vorkel {
namespace {

// `count` default-initialised elements, or nothing when they cannot be had.
template <typename T>
std::unique_ptr<T[]> allocate_array(size_t count) {
  if (count > PTRDIFF_MAX / sizeof(T)) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

}  // namespace

Result<std::unique_ptr<WorkerPool>> WorkerPool::create(size_t num_workers) {
  return create(num_workers, &pthread_create);
}

Result<std::unique_ptr<WorkerPool>> WorkerPool::create(size_t num_workers,
                                                       const ThreadStart& start) {
  const std::string failed = "could not create worker pool: ";
  // With no thread a map would wait forever.
  if (num_workers == 0) return fail(failed + "no worker threads requested");
  std::unique_ptr<WorkerPool> pool(new (std::nothrow) WorkerPool(num_workers));
  if (!pool) return fail(failed + os_error_text(ENOMEM));
  // Reserved, not touched: an absurd count fails here at once instead of part-way through
  // starting threads.
  pool->workers_ = allocate_array<Worker>(num_workers);
  if (!pool->workers_) return fail(failed + os_error_text(ENOMEM));

  pthread_attr_t attr;
  int error = pthread_attr_init(&attr);
  if (error != 0) return fail(failed + os_error_text(error));
  error = pthread_attr_setstacksize(&attr, kStackSize);
  {
    // The workers start with SIGINT, SIGTERM and SIGHUP held back, and keep them so: the
    // kernel hands a signal to a thread that takes it, and the main thread alone must, since
    // it holds them back while a file is half written.
    SignalsHeldBack held;
    for (size_t i = 0; error == 0 && i < num_workers; ++i) {
      Worker& worker = pool->workers_[i];
      worker.pool = pool.get();
      worker.index = i;
      error = start(&worker.thread, &attr, &WorkerPool::thread_main, &worker);
      if (error == 0) ++pool->started_;
    }
  }
  pthread_attr_destroy(&attr);
  if (error == 0) {
    pool->lanes_ = allocate_array<Lane>(num_workers);
    if (!pool->lanes_) error = ENOMEM;
  }
  if (error != 0) {
    pool->stop_and_join();
    return fail(failed + os_error_text(error));
  }
  return pool;
}

WorkerPool::~WorkerPool() { stop_and_join(); }

void WorkerPool::stop_and_join() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (size_t i = 0; i < started_; ++i) pthread_join(workers_[i].thread, nullptr);
  started_ = 0;
}

void* WorkerPool::thread_main(void* arg) {
  auto* self = static_cast<Worker*>(arg);
  self->pool->worker_loop(self->index);
  return nullptr;
}

void WorkerPool::worker_loop(size_t worker) {
  unsigned long long seen = 0;
  for (;;) {
    const std::function<void(Run&)>* job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      job = job_;
    }
    work(worker, *job);
    std::lock_guard<std::mutex> lock(mutex_);
    if (++finished_ == num_workers_) done_.notify_one();
  }
}

void WorkerPool::for_each_run(size_t count, const std::function<void(Run&)>& run_body) {
  if (count == 0) return;
  // Equal contiguous shares to start with; stealing evens out the rest.
  auto share_begin = [&](size_t w) {
    return count / num_workers_ * w + std::min(w, count % num_workers_);
  };
  for (size_t w = 0; w < num_workers_; ++w) {
    std::lock_guard<std::mutex> lock(lanes_[w].mutex);
    lanes_[w].next = share_begin(w);
    lanes_[w].end = share_begin(w + 1);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &run_body;
    finished_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return finished_ == num_workers_; });
  job_ = nullptr;
}

void WorkerPool::work(size_t worker, const std::function<void(Run&)>& run_body) {
  for (;;) {
    std::optional<size_t> first = take_own(worker);
    if (!first) {
      if (!steal(worker)) return;
      continue;
    }
    Run run(*this, worker, *first);
    run_body(run);
  }
}

std::optional<size_t> WorkerPool::take_own(size_t worker) {
  Lane& lane = lanes_[worker];
  std::lock_guard<std::mutex> lock(lane.mutex);
  if (lane.next == lane.end) return std::nullopt;
  return lane.next++;
}

// Moves the back half of the largest remaining share into this worker's (empty) share.
// Returns false when nothing is left to take.
bool WorkerPool::steal(size_t worker) {
  for (;;) {
    size_t victim = num_workers_;
    size_t most = 0;
    for (size_t v = 0; v < num_workers_; ++v) {
      if (v == worker) continue;
      std::lock_guard<std::mutex> lock(lanes_[v].mutex);
      size_t left = lanes_[v].end - lanes_[v].next;
      if (left > most) {
        most = left;
        victim = v;
      }
    }
    if (most == 0) return false;

    size_t begin, end;
    {
      Lane& lane = lanes_[victim];
      std::lock_guard<std::mutex> lock(lane.mutex);
      size_t left = lane.end - lane.next;
      if (left == 0) continue;  // taken meanwhile; look again
      end = lane.end;
      begin = end - (left + 1) / 2;
      lane.end = begin;
    }
    Lane& own = lanes_[worker];
    std::lock_guard<std::mutex> lock(own.mutex);
    own.next = begin;
    own.end = end;
    return true;
  }
}

std::optional<size_t> WorkerPool::Run::next() {
  if (first_) return std::exchange(first_, std::nullopt);
  return pool_.take_own(worker_);
}

}  // namespace vorkel
