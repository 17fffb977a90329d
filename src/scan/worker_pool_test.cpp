#include "scan/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "base/os/os_error.h"

namespace vorkel {
namespace {

std::unique_ptr<WorkerPool> make_pool(size_t workers) {
  auto pool = WorkerPool::create(workers);
  EXPECT_TRUE(pool.ok()) << pool.error();
  return std::move(*pool);
}

// Deterministic work of very different sizes, so that shares finish at different times.
uint64_t uneven_work(size_t index) {
  uint64_t h = index;
  for (size_t i = 0; i < (index % 13) * (index % 7) * 200; ++i) h = h * 6364136223846793005u + 1;
  return h;
}

TEST(WorkerPool, ResultsComeBackInIndexOrder) {
  for (size_t workers : {1, 2, 8}) {
    auto pool = make_pool(workers);
    // Twice on one pool: a pool serves several maps in turn.
    for (size_t count : {0, 1, 5, 3000}) {
      std::vector<Result<std::string>> results = parallel_map(
          *pool, count, [] { return 0; },
          [](int&, size_t i) -> Result<std::string> {
            uneven_work(i);
            if (i % 10 == 3) return fail("bad " + std::to_string(i));
            return std::to_string(i);
          });
      ASSERT_EQ(results.size(), count) << workers;
      for (size_t i = 0; i < count; ++i) {
        if (i % 10 == 3) {
          ASSERT_FALSE(results[i].ok());
          EXPECT_EQ(results[i].error(), "bad " + std::to_string(i));
        } else {
          ASSERT_TRUE(results[i].ok());
          EXPECT_EQ(*results[i], std::to_string(i));
        }
      }
    }
  }
}

struct RunState {
  int run_id;
  size_t position = 0;  // how many items this run has seen so far
  std::thread::id thread;
};

struct Visit {
  int run_id;
  size_t position;
  std::thread::id thread;
  uint64_t work;
};

TEST(WorkerPool, EachItemOnceInContiguousRunsWithOneInitEach) {
  const size_t count = 4000;
  for (size_t workers : {1, 2, 8}) {
    auto pool = make_pool(workers);
    std::atomic<int> inits{0};
    std::vector<std::atomic<int>> hits(count);
    std::vector<Visit> visits = parallel_map(
        *pool, count,
        [&] { return RunState{inits.fetch_add(1), 0, std::this_thread::get_id()}; },
        [&](RunState& state, size_t i) {
          hits[i].fetch_add(1);
          return Visit{state.run_id, state.position++, std::this_thread::get_id(),
                       uneven_work(i)};
        });

    for (size_t i = 0; i < count; ++i) ASSERT_EQ(hits[i].load(), 1) << "item " << i;

    // Per run: its first index, and every later item directly follows the one before it.
    std::map<int, size_t> first_index;
    std::map<std::thread::id, int> threads;
    for (size_t i = 0; i < count; ++i) {
      const Visit& v = visits[i];
      EXPECT_NE(v.thread, std::this_thread::get_id()) << "the caller did per-item work";
      threads[v.thread]++;
      if (v.position == 0) {
        EXPECT_FALSE(first_index.count(v.run_id)) << "run " << v.run_id << " started twice";
        first_index[v.run_id] = i;
      } else {
        ASSERT_GT(i, 0u);
        EXPECT_EQ(visits[i - 1].run_id, v.run_id) << "run " << v.run_id << " is not contiguous";
        EXPECT_EQ(visits[i - 1].position + 1, v.position);
        EXPECT_EQ(visits[i - 1].thread, v.thread);
      }
    }
    // Every init made a run that received at least one item.
    EXPECT_EQ(first_index.size(), static_cast<size_t>(inits.load()));
    EXPECT_LE(threads.size(), workers);
    if (workers == 1) {
      EXPECT_EQ(inits.load(), 1);
    }
  }
}

// Worker 0 is stuck on item 0 until every other item is done. The rest of its share can only
// be finished by the other workers taking it over.
TEST(WorkerPool, IdleWorkersTakeOverTheShareOfABusyOne) {
  const size_t count = 200;
  auto pool = make_pool(4);
  std::mutex mutex;
  std::condition_variable changed;
  size_t done = 0;
  std::vector<bool> ok = parallel_map(
      *pool, count, [] { return 0; },
      [&](int&, size_t i) {
        std::unique_lock<std::mutex> lock(mutex);
        if (i == 0) {
          // A deadlock guard only: with stealing this wait ends as soon as the others finish.
          return changed.wait_for(lock, std::chrono::seconds(60),
                                  [&] { return done == count - 1; });
        }
        ++done;
        changed.notify_all();
        return true;
      });
  EXPECT_TRUE(ok[0]) << "items of the blocked worker's share were never taken over";
}

TEST(WorkerPool, StartsExactlyTheRequestedThreadsWithTwoMiBStacks) {
  for (size_t workers : {1, 3, 8}) {
    std::vector<size_t> stacks;
    auto pool = WorkerPool::create(
        workers, [&](pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*),
                     void* arg) {
          size_t stack = 0;
          pthread_attr_getstacksize(attr, &stack);
          stacks.push_back(stack);
          return pthread_create(thread, attr, routine, arg);
        });
    ASSERT_TRUE(pool.ok()) << pool.error();
    EXPECT_EQ((*pool)->size(), workers);
    EXPECT_EQ(stacks, std::vector<size_t>(workers, 2 * 1024 * 1024));
    // The threads really run the map.
    std::vector<size_t> out = parallel_map(**pool, 10, [] { return 0; },
                                           [](int&, size_t i) { return i * i; });
    EXPECT_EQ(out[9], 81u);
  }
}

struct Tracked {
  void* (*routine)(void*);
  void* arg;
  std::atomic<int>* exited;
};

void* tracked_main(void* p) {
  std::unique_ptr<Tracked> t(static_cast<Tracked*>(p));
  t->routine(t->arg);
  t->exited->fetch_add(1);
  return nullptr;
}

TEST(WorkerPool, ThreadStartFailureStopsTheStartedThreads) {
  std::atomic<int> exited{0};
  int calls = 0;
  auto pool = WorkerPool::create(
      4, [&](pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*), void* arg) {
        if (++calls == 3) return EAGAIN;
        return pthread_create(thread, attr, &tracked_main, new Tracked{routine, arg, &exited});
      });
  ASSERT_FALSE(pool.ok());
  EXPECT_EQ(pool.error(), "could not create worker pool: " + os_error_text(EAGAIN));
  EXPECT_EQ(pool.error(),
            "could not create worker pool: Resource temporarily unavailable (os error 11)");
  EXPECT_EQ(calls, 3) << "kept starting threads after a failure";
  // Both threads that did start have been joined, so both have finished.
  EXPECT_EQ(exited.load(), 2);
}

// Counts whose bookkeeping alone cannot be had fail before any thread starts, with the
// operating system's text for an allocation failure, instead of throwing.
TEST(WorkerPool, ImpossibleThreadCountsFailWithoutStartingAThread) {
  std::vector<size_t> counts = {SIZE_MAX, SIZE_MAX / 2};
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer ends the process on an allocation this large instead of failing it.
  counts.push_back(99999999999);
#endif
  for (size_t count : counts) {
    int calls = 0;
    auto pool = WorkerPool::create(
        count, [&](pthread_t* thread, const pthread_attr_t* attr, void* (*routine)(void*),
                   void* arg) {
          ++calls;
          return pthread_create(thread, attr, routine, arg);
        });
    ASSERT_FALSE(pool.ok()) << count;
    EXPECT_EQ(pool.error(), "could not create worker pool: Cannot allocate memory (os error 12)")
        << count;
    EXPECT_EQ(calls, 0) << count;
  }
}

TEST(WorkerPool, RefusesAPoolWithoutThreads) {
  auto pool = WorkerPool::create(0);
  ASSERT_FALSE(pool.ok());
  EXPECT_EQ(pool.error(), "could not create worker pool: no worker threads requested");
}

}  // namespace
}  // namespace vorkel
