/*
 * Runs four writer threads and three reader threads against one database in a temporary home. The
 * checks are that inserts made two per transaction are seen whole, that the listener fires once
 * per transaction, and that the file on disk holds every row. The threads share one queries object
 * and the atomic `writing` flag. Readers loop until the writers have all joined and the flag
 * drops.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "corvanta/database/corvanta_database.h"
#include "corvanta/database/database_driver_factory.h"
#include "data/core/database/temp_home.h"

namespace corvanta {
namespace {

// calls is atomic because notifications can come from any of the writer threads at once.
class CountingListener : public QueryListener {
 public:
  void queryResultsChanged() override { ++calls; }
  std::atomic<int> calls{0};
};

// Writers insert rows two at a time in transactions while readers count the rows: a reader never
// sees half a transaction, and listeners hear once per transaction.
TEST(SqliteDriverConcurrency, ReadersSeeOnlyCommittedTransactions) {
  testing::TempHome home;
  auto database = CorvantaDatabase::invoke(DatabaseDriverFactory::createDriver(home.environment()),
                                           Profile::Adapter(std::make_shared<TypeColumnAdapter>()));
  auto queries = database->corvantaDatabaseQueries();
  auto listener = std::make_shared<CountingListener>();
  // The listener is attached to a query over Profile, so each committed transaction that inserts
  // into Profile should reach it.
  queries->getProfileSingle()->addListener(listener);

  constexpr int kWriters = 4;
  constexpr int kTransactionsEach = 25;
  std::atomic<bool> writing{true};
  std::atomic<int> oddCounts{0};
  std::atomic<int> reads{0};

  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      // Each reader also runs this listenable query, so reads through both the driver and the
      // query layer overlap the writers. Its result is ignored.
      auto countQuery = queries->getProfile<int>("", [](auto&&...) { return 1; });
      while (writing.load()) {
        // The listenable query reads one row; count them all through the driver instead.
        int rows = 0;
        queries->driver()->executeQuery(
            std::nullopt, "SELECT count(*) FROM Profile",
            [&](SqlCursor& c) {
              if (c.next()) rows = static_cast<int>(*c.getLong(0));
            },
            0);
        // Every transaction adds exactly two rows, so an odd count means a reader saw one insert
        // without its partner.
        if (rows % 2 != 0) ++oddCounts;
        countQuery->executeAsOneOrNull();
        ++reads;
      }
    });
  }
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < kTransactionsEach; ++i) {
        database->transaction(false, [&](TransactionWithoutReturn&) {
          const std::string key = std::to_string(w) + "-" + std::to_string(i);
          queries->insertProfile("a" + key, std::nullopt, true, std::nullopt, std::nullopt, LocalType::REGULAR);
          queries->insertProfile("b" + key, std::nullopt, true, std::nullopt, std::nullopt, LocalType::PREMIUM);
        });
      }
    });
  }
  for (auto& t : writers) t.join();
  // Cleared only after every writer has joined, so readers keep reading for the whole writing
  // period.
  writing = false;
  for (auto& t : readers) t.join();

  EXPECT_EQ(oddCounts.load(), 0);
  EXPECT_GT(reads.load(), 0);
  // 4 writers × 25 transactions = 100 notifications, one per transaction rather than one per
  // insert.
  EXPECT_EQ(listener->calls.load(), kWriters * kTransactionsEach);
  // Checked from outside the library with the sqlite3 shell: 2 × 4 × 25 = 200 rows, followed by
  // the shell's newline.
  EXPECT_EQ(testing::shellOutput("sqlite3 '" + home / ".local/share/databases/corvanta.db" +
                                 "' 'SELECT count(*) FROM Profile'"),
            std::to_string(2 * kWriters * kTransactionsEach) + "\n");
}

}  // namespace
}  // namespace corvanta
