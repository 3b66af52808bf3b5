/*
 * Tests Container under contention: kThreads threads, released together by a latch, ask for single
 * definitions at the same moment. The tests check that each definition is built once and shared,
 * and that a dependency asked for directly and through a dependent is the same object. They also
 * check that objects outlive the container in callers' hands and that a failed build is retried by
 * the threads still waiting. A last test checks that a look-up made while loading is held waits
 * for the registry. Factories bump atomic counters so the tests can count builds and live objects.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "corvanta/core/di/container.h"
#include "corvanta/core/di/container_errors.h"
#include "corvanta/core/di/module.h"

namespace corvanta {
namespace {

// Number of threads each atOnce call starts.
constexpr int kThreads = 16;

// Counts its build as it starts, then sleeps 30 ms so that every other thread's request arrives
// while this build is under way.
struct Slow {
  explicit Slow(std::atomic<int>& built) {
    built.fetch_add(1);
    // Long enough for every other thread to arrive while this one is still building.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
};
// Holds the Slow that its factory resolved through the scope.
struct Dependent {
  std::shared_ptr<Slow> slow;
};

// Starts kThreads threads that run `body(i)` at the same moment and joins them.
template <class Body>
void atOnce(Body body) {
  // Each thread blocks in arrive_and_wait until all kThreads have arrived, so the bodies start
  // together; all threads are joined before return, so `body`, captured by reference, stays valid.
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      body(i);
    });
  }
  for (auto& t : threads) t.join();
}

TEST(ContainerConcurrency, ManyThreadsAskingOneDefinitionGetOneObjectBuiltOnce) {
  std::atomic<int> built{0};
  auto m = std::make_shared<Module>();
  m->single<Slow>([&built](Scope&) { return std::make_shared<Slow>(built); });
  Container container;
  container.loadModules({m});

  std::vector<std::shared_ptr<Slow>> seen(kThreads);
  atOnce([&](int i) { seen[i] = container.get<Slow>(); });

  // One factory run for 16 concurrent requests, and every thread got the same pointer.
  EXPECT_EQ(built.load(), 1);
  for (const auto& s : seen) EXPECT_EQ(s, seen.front());
}

TEST(ContainerConcurrency, DependentAndDependencyAskedAtOnceShareTheOneDependency) {
  std::atomic<int> built{0};
  std::atomic<int> dependents{0};
  auto m = std::make_shared<Module>();
  m->single<Slow>([&built](Scope&) { return std::make_shared<Slow>(built); });
  // Resolves Slow through the scope while odd-indexed threads may be asking for Slow directly at
  // the same time.
  m->single<Dependent>([&dependents](Scope& s) {
    dependents.fetch_add(1);
    return std::make_shared<Dependent>(Dependent{s.get<Slow>()});
  });
  Container container;
  container.loadModules({m});

  std::vector<std::shared_ptr<Slow>> slows(kThreads);
  std::vector<std::shared_ptr<Dependent>> deps(kThreads);
  atOnce([&](int i) {
    // Even indices ask for Dependent and odd ones for Slow, 8 of each.
    if (i % 2 == 0) {
      deps[i] = container.get<Dependent>();
    } else {
      slows[i] = container.get<Slow>();
    }
  });

  EXPECT_EQ(built.load(), 1);
  EXPECT_EQ(dependents.load(), 1);
  const auto one = container.get<Slow>();
  for (int i = 0; i < kThreads; ++i) {
    // Even entries are compared through the dependent's slow member.
    EXPECT_EQ(i % 2 == 0 ? deps[i]->slow : slows[i], one) << i;
  }
}

// Once built, look-ups take the published object without the lock: every thread, on whichever
// stripe, gets that one object, and it lives on in their hands after the container is gone.
TEST(ContainerConcurrency, LookUpsAfterTheBuildAnswerTheOneObjectOnEveryThread) {
  // Tracks how many instances exist through the shared counter.
  struct Counted {
    explicit Counted(std::atomic<int>& alive) : alive_(alive) { alive_.fetch_add(1); }
    ~Counted() { alive_.fetch_sub(1); }
    std::atomic<int>& alive_;
  };
  std::atomic<int> alive{0};
  std::vector<std::shared_ptr<Counted>> seen(kThreads);
  {
    auto m = std::make_shared<Module>();
    m->single<Counted>([&alive](Scope&) { return std::make_shared<Counted>(alive); });
    Container container;
    container.loadModules({m});
    const auto built = container.get<Counted>();
    atOnce([&](int i) {
      // 1000 look-ups per thread, all after the object was built.
      for (int round = 0; round < 1000; ++round) seen[i] = container.get<Counted>();
    });
    for (const auto& s : seen) EXPECT_EQ(s, built);
  }
  // The container and `built` are gone, yet the object is still alive because `seen` holds it;
  // clearing `seen` drops the last references.
  EXPECT_EQ(alive.load(), 1);
  seen.clear();
  EXPECT_EQ(alive.load(), 0);
}

TEST(ContainerConcurrency, FailedCreationIsRetriedByTheThreadsStillWaiting) {
  std::atomic<int> attempts{0};
  auto m = std::make_shared<Module>();
  // Sleeps so the other threads queue up behind this build, and fails on the first attempt only.
  m->single<Dependent>([&attempts](Scope&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (attempts.fetch_add(1) == 0) throw IOException("first attempt fails");
    return std::make_shared<Dependent>();
  });
  Container container;
  container.loadModules({m});

  std::atomic<int> failures{0};
  std::vector<std::shared_ptr<Dependent>> seen(kThreads);
  atOnce([&](int i) {
    try {
      seen[i] = container.get<Dependent>();
    } catch (const InstanceCreationException&) {
      failures.fetch_add(1);
    }
  });

  // Only the thread whose attempt failed sees the error; the waiting threads retry, the second
  // attempt succeeds, and no third attempt is made.
  EXPECT_EQ(failures.load(), 1);
  EXPECT_EQ(attempts.load(), 2);
  const auto one = container.get<Dependent>();
  for (const auto& s : seen) {
    // The thread that saw the failure left its entry null.
    if (s) {
      EXPECT_EQ(s, one);
    }
  }
}

TEST(ContainerConcurrency, LookUpDuringLoadingWaitsForTheRegistry) {
  struct Late {};
  auto m = std::make_shared<Module>();
  m->single<Late>([](Scope&) { return std::make_shared<Late>(); });
  Container container;

  std::shared_ptr<Late> seen;
  std::exception_ptr failure;
  std::thread reader;
  {
    // While `loading` is held, the reader's get must wait; the 20 ms sleep lets the reader reach
    // that wait before the module is registered, and the hold ends with this block.
    const auto loading = container.holdLoading();
    reader = std::thread([&] {
      try {
        seen = container.get<Late>();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    container.registerModules({m});
  }
  reader.join();
  // errorText turns any captured exception into readable text for the failure message.
  EXPECT_EQ(failure, nullptr) << errorText(failure);
  EXPECT_EQ(seen, container.get<Late>());
}

}  // namespace
}  // namespace corvanta
