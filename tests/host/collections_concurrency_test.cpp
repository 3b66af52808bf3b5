// Sets and dictionaries that threads change while other threads add them to each other, look
// them up and print them: nothing waits for ever and every change lands.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "corvanta/host/boxes.h"
#include "corvanta/host/collections.h"

namespace corvanta::host {
namespace {

// Two threads add set A to set B and B to A, over and over, while a third reads both: adding
// hashes the element, which reads the other set, so neither set may hold its lock meanwhile.
TEST(HostCollectionsConcurrency, SetsAddedToEachOtherFromTwoThreads) {
  auto a = make<SetObject>();
  auto b = make<SetObject>();
  constexpr int kRounds = 2000;
  auto crossAdd = [](SetObject& into, const Ref<SetObject>& element) {
    for (int i = 0; i < kRounds; ++i) {
      into.add(element);
      EXPECT_TRUE(into.contains(element));
      into.remove(element);
    }
  };
  std::thread first(crossAdd, std::ref(*b), a);
  std::thread second(crossAdd, std::ref(*a), b);
  std::thread reader([&] {
    for (int i = 0; i < kRounds; ++i) {
      EXPECT_FALSE(a->description().empty());
      (void)b->hash();
      (void)a->isEqual(*b);
    }
  });
  first.join();
  second.join();
  reader.join();
  EXPECT_EQ(a->count(), 0u);
  EXPECT_EQ(b->count(), 0u);
}

// Writers on distinct keys never lose each other's entries; the same key keeps one entry.
TEST(HostCollectionsConcurrency, DictionaryWritersKeepEveryEntry) {
  auto dictionary = make<DictionaryObject>();
  constexpr int kThreads = 4;
  constexpr int kKeys = 300;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&, t] {
      for (int k = 0; k < kKeys; ++k) {
        dictionary->set(make<StringObject>(std::to_string(t) + ":" + std::to_string(k)), make<StringObject>("v"));
        dictionary->set(make<StringObject>("shared"), make<StringObject>(std::to_string(t)));
      }
    });
  }
  for (auto& w : writers) w.join();
  EXPECT_EQ(dictionary->count(), static_cast<std::size_t>(kThreads * kKeys + 1));
  for (int t = 0; t < kThreads; ++t) {
    for (int k = 0; k < kKeys; k += 37) {
      EXPECT_NE(dictionary->get(std::to_string(t) + ":" + std::to_string(k)), nullptr);
    }
  }
}

}  // namespace
}  // namespace corvanta::host
