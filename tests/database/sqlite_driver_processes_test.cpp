// The profile database shared with other processes: SQLite's POSIX locks are what tell another
// process that this one still uses the file and its WAL, so the library must never lose them.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "corvanta/database/corvanta_database.h"
#include "corvanta/database/database_driver_factory.h"
#include "data/core/database/temp_home.h"
#include "support/peer_process.h"

namespace corvanta {
namespace {

constexpr const char* kDatabase = ".local/share/databases/corvanta.db";

std::shared_ptr<CorvantaDatabaseQueries> openQueries(const testing::TempHome& home) {
  return CorvantaDatabase::invoke(DatabaseDriverFactory::createDriver(home.environment()),
                                  Profile::Adapter(std::make_shared<TypeColumnAdapter>()))
      ->corvantaDatabaseQueries();
}

void insertRow(CorvantaDatabaseQueries& queries, int n) {
  queries.insertProfile("user" + std::to_string(n) + "@example.com", std::nullopt, true, std::nullopt, std::nullopt,
                        LocalType::REGULAR);
}

// Whether another process finds SQLite's lock bytes of the file locked by this one. The question
// is asked from a child (F_GETLK never reports a process's own locks), the way another process
// of the app would meet them; /proc/locks is no help here, as the kernel prints it in pieces and
// a read while other processes take and drop locks can miss an entry.
bool lockedAgainstOtherProcesses(const std::string& path) {
  const pid_t self = ::getpid();
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0x40000000;  // SQLite's pending, reserved and shared lock bytes
    probe.l_len = 512;
    const bool locked = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK && probe.l_pid == self;
    ::_exit(locked ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Opening another connection to the file, in this process, keeps every lock that the first one
// holds: losing one lets another process take the file for unused and delete the live WAL.
TEST(SqliteDriverProcesses, AnotherConnectionKeepsTheProcessLocks) {
  struct Case {
    const char* name;
    std::function<void(const testing::TempHome&, CorvantaDatabaseQueries&)> openAnother;
  };
  const std::vector<Case> cases = {
      {"the reader connection of the same driver",
       [](const testing::TempHome&, CorvantaDatabaseQueries& queries) {
         queries.getProfileSingle()->executeAsOneOrNull();
       }},
      {"the first connection of a second driver on the file",
       [](const testing::TempHome& home, CorvantaDatabaseQueries&) {
         auto second = openQueries(home);
         insertRow(*second, 2);
         second->getProfileSingle()->executeAsOneOrNull();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    auto queries = openQueries(home);
    insertRow(*queries, 1);
    ASSERT_TRUE(lockedAgainstOtherProcesses(home / kDatabase)) << "the writer connection holds no lock on the file";
    c.openAnother(home, *queries);
    EXPECT_TRUE(lockedAgainstOtherProcesses(home / kDatabase));
  }
}

// A child process writes profile rows and reports each one after the library acknowledged it,
// reading the table now and then as the app does, while the sqlite3 shell keeps opening,
// reading and closing the file; the child is then killed. Every acknowledged row must be in the
// file: a shell that wrongly believed itself the last user would have checkpointed and deleted
// the WAL that the child went on writing to.
TEST(SqliteDriverProcesses, KilledWriterKeepsEveryAcknowledgedRowWhileAnotherProcessReads) {
  testing::TempHome home;
  const std::string path = home / kDatabase;
  int acks[2];
  ASSERT_EQ(::pipe(acks), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    ::close(acks[0]);
    try {
      auto queries = openQueries(home);
      for (std::int32_t n = 0;; ++n) {
        insertRow(*queries, n);
        if (n % 8 == 0) queries->getProfileSingle()->executeAsOneOrNull();
        if (::write(acks[1], &n, sizeof n) != sizeof n) ::_exit(3);
      }
    } catch (...) {
      ::_exit(2);
    }
  }
  ::close(acks[1]);

  // The shell starts once the file exists, so that the library creates it.
  std::int32_t acknowledged = -1;
  ASSERT_EQ(::read(acks[0], &acknowledged, sizeof acknowledged), static_cast<ssize_t>(sizeof acknowledged));
  testing::PeerProcess shell(
      {"/bin/sh", "-c",
       "while :; do sqlite3 \"$DB\" 'SELECT count(*) FROM Profile' || exit 1; done"},
      {{"DB", path}}, home / "shell.log");

  // Bounded by time, so that a slow disk shortens the run instead of lengthening it.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  std::int32_t n = 0;
  while (std::chrono::steady_clock::now() < until &&
         ::read(acks[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
    acknowledged = n;
  }
  ::kill(writer, SIGKILL);
  int status = 0;
  ::waitpid(writer, &status, 0);
  ::close(acks[0]);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
  EXPECT_TRUE(shell.running()) << "the shell failed to read the file: " << testing::readBytes(home / "shell.log");
  shell.stop();
  ASSERT_GT(acknowledged, 16) << "too few writes overlapped the shell's reads";

  std::set<std::string> stored;
  std::istringstream lines(testing::shellOutput("sqlite3 '" + path + "' 'SELECT email FROM Profile'"));
  for (std::string line; std::getline(lines, line);) stored.insert(line);
  std::vector<std::int32_t> missing;
  for (std::int32_t i = 0; i <= acknowledged; ++i) {
    if (!stored.contains("user" + std::to_string(i) + "@example.com")) missing.push_back(i);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << acknowledged + 1
                               << " acknowledged rows are gone, the first is row " << missing.front();
}

}  // namespace
}  // namespace corvanta
