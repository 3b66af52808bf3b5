// The whole library against its local peers, beside the same work written by hand with libcurl,
// nlohmann::json, sqlite3 and plain system calls.
//  (a) LoginEmailUseCase collected end to end through the factory, beside the same sign-in done by
//      hand with the same durability, step for step (BareSignIn):
//        - POST accounts:signInWithPassword, then POST accounts:lookup, each on a fresh connection
//          (a POST is never sent on a kept-alive connection that may have closed meanwhile);
//        - the kept session (current_user.json, the same fields) written under the writers' lock
//          (flock on current_user.json.lock) through the scratch file current_user.json.tmp
//          (created anew, fsync), rename, fsync of its folder;
//        - under the lock again, the session read back and, while it names this account, the
//          settings file read and written (scratch file, fsync, rename) only when the token in it
//          changed, in the preferences store's encoding;
//        - the profile cache's rows of other accounts deleted;
//        - the cached profile row read; POST token (the forced refresh, fresh connection), the
//          session read back and written again under the lock when the refresh token changed;
//        - GET "user" with the client's seven headers on a kept-alive connection, the typed
//          decode into UserResponse;
//        - the cache's one transaction (BEGIN IMMEDIATE, delete other rows, upsert; WAL journal),
//          which writes nothing when the row is unchanged.
//      Two sides by hand: bare, on the calling thread; and with the same hand-offs as the
//      library: the whole sign-in on a worker thread and its end handed back to the caller, the
//      settings read and the settings write each handed to a second worker and waited for. After
//      a warm-up of each, the files and row by hand are checked against the library's. The sides
//      take turns in rotating order. Once against the Authentication emulator, and once (in a
//      child process, whose container points at it) against the test backend's fast stand-in for
//      the token endpoints, where the client's own cost is not hidden behind the emulator's
//      milliseconds. Goal: library / by hand with the same hand-offs <= 1.05 (ratio of medians);
//      the ratio to the bare side is printed for the record. `--fast-auth-child library` (or
//      `bare`, `hand-offs`) runs the second alone and times one side, to trace or profile it.
//  (b) Profile reads through UserInfoUseCase over the real HTTP client, profile data source and
//      repository (a token source that answers at once, a fresh database), beside the same job by
//      hand: the cached row read, GET "user" with the client's headers on a reused handle, the
//      typed decode, the cache's transaction (its row checked against the library's); bare, and
//      with the same hand-offs as the use case (the job handed to a worker thread, its answer
//      handed back to the waiting caller); and the bare GET alone. Per read, in rotating rounds:
//      wall time, CPU of this process and its context switches (getrusage). Goals: use case / by
//      hand with the same hand-offs, wall <= 1.10 and CPU <= 1.15; context switches per read of
//      the use case minus those by hand with the same hand-offs <= 0.5. For the record: the ratios
//      to the bare job and the CPU against the bare GET. Reads per second at 32 callers / at 8
//      (goal >= 1).
//  (c) 10,000 reads at once and 1,000 at once: failure items (goal 0), threads against the pools'
//      own (goal: no more), peak memory per read (goal < 16 KiB), time per read 10,000 / 1,000
//      (goal <= 1.5).
// Without an argument every part runs; `sign-in` runs (a) alone, `reads` (b) and (c). Every part
// runs twice: with the peers on processors of their own, then (the program run again) with the
// peers sharing the bench's processors (peer_processors.h); each goal line names its placement.
// Any failure item, or a part that cannot run, in either placement ends the program with a
// non-zero status. The peers are stopped at the end of each run, and also on SIGINT or SIGTERM.
// The library's HTTP log goes to /dev/null while the parts run (it is part of the work measured).
#include <curl/curl.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/file.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/bare_user_response.h"
#include "bench/goal_report.h"
#include "bench/peer_processors.h"
#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/di/auth_use_cases_factory.h"
#include "corvanta/core/di/core_module.h"
#include "corvanta/core/di/global_context.h"
#include "corvanta/core/di/scope.h"
#include "corvanta/data/auth/datasource/auth_data_source.h"
#include "corvanta/data/core/network/http_client.h"
#include "corvanta/data/user/datasource/user_data_source_impl.h"
#include "corvanta/data/user/local/user_dao_impl.h"
#include "corvanta/data/user/remote/user_api_impl.h"
#include "corvanta/data/user/user_repository_impl.h"
#include "corvanta/database/corvanta_database.h"
#include "corvanta/database/database_driver_factory.h"
#include "corvanta/domain/user/user_info_use_case.h"
#include "tests/data/core/network/test_auth_api.h"
#include "tests/e2e/local_peers.h"
#include "tests/support/test_backend.h"

namespace corvanta {
namespace {

using Clock = std::chrono::steady_clock;
using bench::Spread;
using bench::spreadOf;

constexpr const char* kEmail = "bench@example.com";
constexpr const char* kPassword = "Bench-Secret-1";
constexpr const char* kToken = "bench-token";
constexpr const char* kFastAuthChild = "--fast-auth-child";
// Above the transport's cap of 256 transfers at once: every kept-alive connection of the
// library holds one backend thread.
constexpr int kBackendThreads = 512;

// Any failure item or any part that could not run; printed at the end, and the exit status
// says it. (Standard error is quiet while the parts run.)
std::vector<std::string> failures;
std::mutex failuresMutex;

void fail(const std::string& what) {
  std::lock_guard lock(failuresMutex);
  failures.push_back(what);
}

bool failed() {
  std::lock_guard lock(failuresMutex);
  return !failures.empty();
}

// The library's HTTP log (standard error) goes to /dev/null while the parts run; the results
// and failures are printed after.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2(devNull, STDERR_FILENO);
    ::close(devNull);
  }
  ~QuietStandardError() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }

 private:
  int saved_ = -1;
};

// A line of two sides measured in the same rounds; `what` gets the peers' placement. Without a
// limit, for the record.
void printRatio(const std::string& what, const std::vector<double>& ours, const std::vector<double>& theirs,
                std::optional<double> limit, const char* unit, const char* oursName = "library",
                const char* theirsName = "bare") {
  bench::printPairedRatio(what + bench::placementSuffix(), ours, theirs, limit, unit, "rotating rounds", oursName,
                          theirsName);
}

// ---- (a) the sign-in, and the same work done bare -------------------------------------------

Task<void> collectLogin(std::shared_ptr<LoginEmailUseCase> useCase, std::shared_ptr<std::string> failure) {
  auto keep = [failure](ResultState<std::optional<UserResponse>> item) {
    if (item.isFailure()) *failure = item.toString();
  };
  Task<void> collecting = useCase->invoke(kEmail, kPassword).collect(keep);
  co_await std::move(collecting);
}

size_t appendBody(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The headers the library's HTTP client sends on every backend request, in its order.
curl_slist* clientHeaders(const std::string& token) {
  curl_slist* list = curl_slist_append(nullptr, ("Authorization: " + token).c_str());
  for (const char* h : {"Accept-Language: en", "Accept: application/json", "Accept-Charset: UTF-8",
                        "User-Agent: CorvantaSDK HttpClient", "Content-Length: 0", "Content-Type: application/json"}) {
    list = curl_slist_append(list, h);
  }
  return list;
}

// One request on a reused handle; the answer's body. A POST goes on a connection of its own, as
// the library's transport sends it (never on one that may have been closed meanwhile); a GET
// takes a kept-alive one.
std::string requestBody(CURL* curl, const char* method, const std::string& url, const std::string& body,
                        curl_slist* headers) {
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  const bool get = std::strcmp(method, "GET") == 0;
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, get ? 0L : 1L);
  if (get) {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (code != CURLE_OK || status != 200) {
    throw std::runtime_error(std::string("bare ") + method + " " + url + " answered " + std::to_string(status) + " " +
                             answer);
  }
  return answer;
}

// The same, the answer read as JSON (null when it is not).
nlohmann::json request(CURL* curl, const char* method, const std::string& url, const std::string& body,
                       curl_slist* headers) {
  return nlohmann::json::parse(requestBody(curl, method, url, body, headers), nullptr, false);
}

// The file's whole content; empty when there is none.
std::string readWhole(const std::string& path) {
  std::string bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[8192];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

// A worker thread written by hand. run(job) hands the job to it through a condition variable and
// waits on another until it is done: the two hand-offs of a job sent to a pool worker whose
// caller waits for its answer.
class HandOffWorker {
 public:
  HandOffWorker() : thread_([this] { serve(); }) {}
  ~HandOffWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  HandOffWorker(const HandOffWorker&) = delete;
  HandOffWorker& operator=(const HandOffWorker&) = delete;

  // Runs `job` on the worker and waits for it; its exception comes back here.
  void run(const std::function<void()>& job) {
    std::unique_lock lock(mutex_);
    job_ = &job;
    done_ = false;
    lock.unlock();
    wake_.notify_one();
    lock.lock();
    finished_.wait(lock, [this] { return done_; });
    if (std::exception_ptr error = std::exchange(error_, nullptr)) std::rethrow_exception(error);
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return job_ != nullptr || stopping_; });
      if (job_ == nullptr) return;
      const std::function<void()>* job = std::exchange(job_, nullptr);
      lock.unlock();
      std::exception_ptr error;
      try {
        (*job)();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      error_ = error;
      done_ = true;
      lock.unlock();
      finished_.notify_one();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  const std::function<void()>* job_ = nullptr;
  bool done_ = false;
  bool stopping_ = false;
  std::exception_ptr error_;
  std::thread thread_;
};

// Runs `job` on `worker` when there is one, else here.
void onWorker(HandOffWorker* worker, const std::function<void()>& job) {
  if (worker) {
    worker->run(job);
  } else {
    job();
  }
}

// A new owner-only file at `path` (whatever is there unlinked first, never followed), written and
// flushed: the scratch step of the library's durable writes.
void writeFreshFile(const std::string& path, const std::string& bytes) {
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::open(path.c_str(), kFlags, 0600);
  for (int attempt = 0; fd < 0 && errno == EEXIST && attempt < 3; ++attempt) {
    ::unlink(path.c_str());
    fd = ::open(path.c_str(), kFlags, 0600);
  }
  const bool written = fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                       ::fsync(fd) == 0;
  if (fd >= 0 && ::close(fd) != 0) throw std::runtime_error("bare close of " + path + " failed");
  if (!written) throw std::runtime_error("bare write of " + path + " failed");
}

// The settings file as the preferences store writes it: a fresh scratch file, then the rename
// (the folder is not flushed).
void replaceSettings(const std::string& path, const std::string& bytes) {
  const std::string folder = path.substr(0, path.rfind('/'));
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw std::runtime_error("bare settings folder gone");
  const std::string scratch = path + ".tmp";
  writeFreshFile(scratch, bytes);
  if (::lstat(scratch.c_str(), &st) != 0 || ::rename(scratch.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("bare rename of " + scratch + " failed");
  }
}

// The kept session's file as the library keeps it, in a folder of its own that only its owner
// may use: every change under an exclusive lock on current_user.json.lock, written through the
// fixed scratch name current_user.json.tmp (the scratch files an earlier version left removed
// after), then the rename flushed with the folder; each lock and write first checks the folder.
class BareSessionFile {
 public:
  BareSessionFile(std::string folder, std::string service)
      : folder_(std::move(folder)), path_(folder_ + "/current_user.json"), service_(std::move(service)) {}

  // The writers' lock, held until it goes.
  class Lock {
   public:
    explicit Lock(int fd) : fd_(fd) {}
    Lock(Lock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    ~Lock() {
      if (fd_ >= 0) ::close(fd_);
    }
    Lock& operator=(Lock&&) = delete;
    int fd() const { return fd_; }

   private:
    int fd_;
  };

  Lock lock() const {
    checkFolder();
    Lock held(::open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat st {};
    if (held.fd() < 0 || ::fstat(held.fd(), &st) != 0 || !ownerOnly(st, false)) {
      throw std::runtime_error("bare session lock file unusable");
    }
    while (::flock(held.fd(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EINTR) throw std::runtime_error("bare session lock taken");
    }
    return held;
  }

  void write(const std::string& bytes, const Lock&) const {
    checkFolder();
    const std::string scratch = path_ + ".tmp";
    writeFreshFile(scratch, bytes);
    if (::rename(scratch.c_str(), path_.c_str()) != 0) throw std::runtime_error("bare session rename failed");
    for (const std::string& name : scratchFiles()) ::unlink((folder_ + "/" + name).c_str());
    const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = dir >= 0 && ::fsync(dir) == 0;
    if (dir >= 0) ::close(dir);
    if (!flushed) throw std::runtime_error("bare flush of " + folder_ + " failed");
  }

  // The kept account's uid; empty when the file holds no session of this service.
  std::string readUid() const {
    struct stat st {};
    if (::lstat(folder_.c_str(), &st) != 0 || !ownerOnly(st, true)) return "";
    if (!scratchFiles().empty()) throw std::runtime_error("a bare session write was left unfinished");
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "";
    std::string bytes;
    if (::fstat(fd, &st) == 0 && ownerOnly(st, false)) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    const nlohmann::json kept = nlohmann::json::parse(bytes, nullptr, false);
    if (!kept.is_object() || kept.value("version", 0) != 1 || kept.value("service", "") != service_ ||
        !kept.contains("refreshToken") || !kept.contains("idToken") || !kept.contains("idTokenExpiresAt") ||
        !kept.contains("email") || !kept.contains("emailVerified")) {
      return "";
    }
    return kept.value("uid", "");
  }

 private:
  static bool ownerOnly(const struct stat& st, bool folder) {
    return (folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
  }

  void checkFolder() const {
    struct stat st {};
    if (::stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw std::runtime_error("bare session folder gone");
    if (::lstat(folder_.c_str(), &st) != 0 || st.st_uid != ::geteuid()) {
      throw std::runtime_error("bare session folder not ours");
    }
    if ((st.st_mode & 077) != 0 && ::chmod(folder_.c_str(), 0700) != 0) throw std::runtime_error("bare chmod failed");
  }

  std::vector<std::string> scratchFiles() const {
    std::vector<std::string> names;
    DIR* folder = ::opendir(folder_.c_str());
    if (folder == nullptr) return names;
    while (const dirent* entry = ::readdir(folder)) {
      if (std::string_view(entry->d_name).starts_with("current_user.json.tmp")) names.emplace_back(entry->d_name);
    }
    ::closedir(folder);
    return names;
  }

  std::string folder_;
  std::string path_;
  std::string service_;
};

// The settings file as the preferences store encodes it: a map of key to value, the entries in
// key order, each value a message whose field 1 is a boolean and field 5 a text.
void putVarint(std::string& out, std::size_t v) {
  for (; v >= 0x80; v >>= 7) out.push_back(static_cast<char>((v & 0x7f) | 0x80));
  out.push_back(static_cast<char>(v));
}
void putField(std::string& out, int field, const std::string& bytes) {
  putVarint(out, static_cast<std::size_t>(field << 3 | 2));
  putVarint(out, bytes.size());
  out += bytes;
}
std::string settingsBytes(bool isFirstTime, const std::string& token, const std::string& type) {
  auto entry = [](const std::string& key, const std::string& value) {
    std::string e;
    putField(e, 1, key);
    putField(e, 2, value);
    return e;
  };
  std::string text;
  std::string flag{static_cast<char>(1 << 3), static_cast<char>(isFirstTime ? 1 : 0)};
  std::string out;
  putField(out, 1, entry("isFirstTime", flag));
  putField(text = {}, 5, token);
  putField(out, 1, entry("token", text));
  putField(text = {}, 5, type);
  putField(out, 1, entry("type", text));
  return out;
}

// The profile cache as the library keeps it: its table, WAL journal, and the one transaction that
// leaves exactly the answered row (an unchanged row writes nothing).
class BareCache {
 public:
  explicit BareCache(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error("bare cache could not open " + path);
    }
    exec("PRAGMA journal_mode=WAL");
    exec("CREATE TABLE IF NOT EXISTS Profile (email TEXT PRIMARY KEY, name TEXT, notificationsEnabled INTEGER NOT "
         "NULL, profilePicture TEXT, pushId TEXT, type TEXT NOT NULL)");
    read_ = prepare("SELECT * FROM Profile LIMIT 1");
    deleteOne_ = prepare("DELETE FROM Profile WHERE email = ?");
    deleteOthers_ = prepare("DELETE FROM Profile WHERE email <> ?");
    upsert_ = prepare(
        "INSERT INTO Profile(email, name, notificationsEnabled, profilePicture, pushId, type) VALUES (?, ?, ?, ?, ?, "
        "?) ON CONFLICT(email) DO UPDATE SET name = excluded.name, notificationsEnabled = "
        "excluded.notificationsEnabled, profilePicture = excluded.profilePicture, pushId = excluded.pushId, type = "
        "excluded.type WHERE name IS NOT excluded.name OR notificationsEnabled IS NOT excluded.notificationsEnabled "
        "OR profilePicture IS NOT excluded.profilePicture OR pushId IS NOT excluded.pushId OR type IS NOT "
        "excluded.type");
  }
  ~BareCache() {
    for (sqlite3_stmt* s : {read_, deleteOne_, deleteOthers_, upsert_}) sqlite3_finalize(s);
    sqlite3_close_v2(db_);
  }
  BareCache(const BareCache&) = delete;
  BareCache& operator=(const BareCache&) = delete;

  // The cached row, read whole (the answer when the backend cannot be reached); its e-mail, empty
  // without a row.
  std::string cachedEmail() {
    std::string email;
    if (sqlite3_step(read_) == SQLITE_ROW) {
      email = reinterpret_cast<const char*>(sqlite3_column_text(read_, 0));
      std::string other;
      for (int column = 1; column < 6; ++column) {
        if (const unsigned char* text = sqlite3_column_text(read_, column)) other = reinterpret_cast<const char*>(text);
      }
      benchmark::DoNotOptimize(other);
    }
    sqlite3_reset(read_);
    return email;
  }

  // After a sign-in: the rows of every other account go, one at a time, as the library lets go
  // of them (a row that will not go ends the loop).
  void forgetOtherAccounts(const std::string& signedInEmail) {
    std::string removed;
    for (std::string cached = cachedEmail(); !cached.empty() && cached != signedInEmail && cached != removed;
         cached = cachedEmail()) {
      removed = cached;
      sqlite3_bind_text(deleteOne_, 1, removed.c_str(), -1, SQLITE_TRANSIENT);
      step(deleteOne_);
    }
  }

  // `user` is the backend's answer, decoded.
  void keepOnly(const User& user) {
    const std::string type = user.userType() == std::optional<RemoteType>(RemoteType::PREMIUM) ? "PREMIUM" : "REGULAR";
    exec("BEGIN IMMEDIATE");
    sqlite3_bind_text(deleteOthers_, 1, user.email().c_str(), -1, SQLITE_TRANSIENT);
    step(deleteOthers_);
    sqlite3_bind_text(upsert_, 1, user.email().c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(upsert_, 2, user.name().c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 3, user.enableNotifications() ? 1 : 0);
    sqlite3_bind_text(upsert_, 4, user.profilePicture().c_str(), -1, SQLITE_TRANSIENT);
    if (user.pushId()) {
      sqlite3_bind_text(upsert_, 5, user.pushId()->c_str(), -1, SQLITE_TRANSIENT);
    } else {
      sqlite3_bind_null(upsert_, 5);
    }
    sqlite3_bind_text(upsert_, 6, type.c_str(), -1, SQLITE_TRANSIENT);
    step(upsert_);
    exec("COMMIT");
  }

 private:
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("bare cache: ") + sqlite3_errmsg(db_));
    }
  }
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("bare cache: ") + sqlite3_errmsg(db_));
    }
    return s;
  }
  void step(sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("bare cache: ") + sqlite3_errmsg(db_));
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* deleteOne_ = nullptr;
  sqlite3_stmt* deleteOthers_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
};

// The rows of a profile cache, as text; empty when it cannot be read.
std::string profileRows(const std::string& path) {
  std::string text;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    auto each = [](void* out, int columns, char** values, char**) {
      for (int i = 0; i < columns; ++i) {
        *static_cast<std::string*>(out) += (values[i] ? values[i] : "NULL") + std::string("|");
      }
      return 0;
    };
    sqlite3_exec(db, "SELECT * FROM Profile", each, &text, nullptr);
  }
  sqlite3_close_v2(db);
  return text;
}

// The library's sign-in done bare, step for step:
//   - POST accounts:signInWithPassword, then POST accounts:lookup;
//   - the account becomes the kept session: the lock, then the session written;
//   - the settings saved while the session names this account: the lock, the session read back,
//     the settings file read and, when the token changed, written;
//   - the profile cache lets go of other accounts' rows;
//   - the profile read: the cached row, POST token (the forced refresh; when the refresh token
//     changed, the lock, the session read back and written again), GET "user" with the client's
//     headers, the typed decode, the cache's transaction.
// With a settings worker, the settings read and the settings write each run there, as the
// preferences store hands them to its own dispatcher.
struct BareSignIn {
  CURL* curl = curl_easy_init();
  curl_slist* jsonHeader = curl_slist_append(nullptr, "Content-Type: application/json");
  std::string toolkit;
  std::string secureToken;
  std::string key;
  std::string userUrl;
  std::unique_ptr<BareSessionFile> sessionFile;
  std::string service;  // the kept session's service digest, as the library writes it
  std::string settingsPath;
  std::unique_ptr<BareCache> cache;
  std::string refreshToken;  // the kept session's

  ~BareSignIn() {
    curl_slist_free_all(jsonHeader);
    curl_easy_cleanup(curl);
  }

  std::string sessionBytes(const std::string& uid, const nlohmann::json& email, bool verified,
                           const std::string& idToken, long long expiresIn) const {
    const auto expiry = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count() +
                        expiresIn;
    return nlohmann::json{{"version", 1},
                          {"service", service},
                          {"uid", uid},
                          {"email", email},
                          {"emailVerified", verified},
                          {"refreshToken", refreshToken},
                          {"idToken", idToken},
                          {"idTokenExpiresAt", expiry}}
        .dump();
  }

  void run(HandOffWorker* settingsWorker = nullptr) {
    auto session = request(curl, "POST", toolkit + "/accounts:signInWithPassword?key=" + key,
                           nlohmann::json{{"email", kEmail}, {"password", kPassword}, {"returnSecureToken", true}}
                               .dump(),
                           jsonHeader);
    const std::string idToken = session.at("idToken").get<std::string>();
    auto lookup = request(curl, "POST", toolkit + "/accounts:lookup?key=" + key,
                          nlohmann::json{{"idToken", idToken}}.dump(), jsonHeader);
    const auto& account = lookup.at("users").at(0);
    const nlohmann::json email = account.value("email", nlohmann::json());
    const bool verified = account.value("emailVerified", false);
    const std::string uid = session.at("localId").get<std::string>();
    refreshToken = session.at("refreshToken").get<std::string>();
    const long long expiresIn = std::stoll(session.value("expiresIn", "0"));
    {
      const BareSessionFile::Lock held = sessionFile->lock();
      sessionFile->write(sessionBytes(uid, email, verified, idToken, expiresIn), held);
    }
    {
      const BareSessionFile::Lock held = sessionFile->lock();
      if (sessionFile->readUid() == uid) {
        // The store writes its file only when the settings change, that is when the token does.
        const std::string settings = settingsBytes(true, idToken, "REGULAR");
        std::string current;
        onWorker(settingsWorker, [&] { current = readWhole(settingsPath); });
        if (current != settings) onWorker(settingsWorker, [&] { replaceSettings(settingsPath, settings); });
      }
    }
    cache->forgetOtherAccounts(email.is_string() ? email.get<std::string>() : "");

    cache->cachedEmail();
    auto fresh = request(curl, "POST", secureToken + "/token?key=" + key,
                         nlohmann::json{{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}.dump(),
                         jsonHeader);
    if (fresh.at("refresh_token") != refreshToken) {
      refreshToken = fresh.at("refresh_token").get<std::string>();
      const BareSessionFile::Lock held = sessionFile->lock();
      if (sessionFile->readUid() == uid) {
        sessionFile->write(sessionBytes(uid, email, verified, fresh.at("id_token").get<std::string>(),
                                        std::stoll(fresh.value("expires_in", "0"))),
                           held);
      }
    }
    curl_slist* headers = clientHeaders(fresh.at("id_token").get<std::string>());
    std::string body;
    try {
      body = requestBody(curl, "GET", userUrl, "", headers);
    } catch (...) {
      curl_slist_free_all(headers);
      throw;
    }
    curl_slist_free_all(headers);
    const UserResponse profile = bench::bareUserResponse(body);
    cache->keepOnly(profile.user());
  }
};

// What differs between the files the library's sign-in keeps under `directory` and the bare
// side's under `bare`; empty when they hold the same (the tokens and their expiry aside in the
// session, which change with every sign-in against the emulator).
std::string sameResults(const std::string& directory, const std::string& bare) {
  auto session = [](const std::string& path) {
    auto kept = nlohmann::json::parse(readWhole(path), nullptr, false);
    if (kept.is_object()) {
      for (const char* changing : {"idToken", "refreshToken", "idTokenExpiresAt"}) kept[changing] = nullptr;
    }
    return kept;
  };
  if (session(directory + "/data/firebase-auth/current_user.json") !=
      session(bare + "/firebase-auth/current_user.json")) {
    return "the kept session";
  }
  const std::string token = nlohmann::json::parse(readWhole(directory + "/data/firebase-auth/current_user.json"),
                                                  nullptr, false)
                                .value("idToken", "");
  if (readWhole(directory + "/documents/corvanta.preferences_pb") != settingsBytes(true, token, "REGULAR")) {
    return "the settings file";
  }
  const std::string libraryRows = profileRows(directory + "/data/databases/corvanta.db");
  if (libraryRows.empty() || libraryRows != profileRows(bare + "/corvanta.db")) return "the profile cache";
  return "";
}

// The sign-in's times, one per round and side.
struct LoginTimes {
  std::vector<double> library;   // ms
  std::vector<double> bare;      // ms
  std::vector<double> handOffs;  // ms: the bare sign-in with the library's hand-offs
};

// Which sides a run of the sign-ins times: all, or one alone (to trace or profile it).
enum class Sides { kAll, kLibrary, kBare, kHandOffs };

// Registers, warms every side, then `rounds` sign-ins on each side, rotating which goes first.
LoginTimes compareLogins(const std::string& authHostAndPort, const std::string& apiKey, const std::string& baseUrl,
                         const std::string& directory, int rounds, Sides sides = Sides::kAll) {
  LoginTimes times;
  auto failure = std::make_shared<std::string>();
  auto registered = std::make_shared<std::vector<ResultState<UserResponse>>>();
  {
    auto keep = [registered](ResultState<UserResponse> item) { registered->push_back(std::move(item)); };
    runBlocking(AuthUseCasesFactory::shared().registerEmailUseCase()->invoke(kEmail, kPassword).collect(keep));
  }
  if (registered->size() != 1 || !(*registered)[0].isSuccess()) {
    fail("the registration did not succeed: " + (registered->empty() ? "no item" : (*registered)[0].toString()));
    return times;
  }
  auto useCase = AuthUseCasesFactory::shared().loginEmailUseCase();
  runBlocking(collectLogin(useCase, failure));  // warms the connections and the stores
  if (!failure->empty()) {
    fail("the sign-in did not succeed: " + *failure);
    return times;
  }
  BareSignIn bare;
  bare.toolkit = "http://" + authHostAndPort + "/identitytoolkit.googleapis.com/v1";
  bare.secureToken = "http://" + authHostAndPort + "/securetoken.googleapis.com/v1";
  bare.key = apiKey;
  bare.userUrl = baseUrl + "/user";
  const std::string librarySession = directory + "/data/firebase-auth/current_user.json";
  bare.service = nlohmann::json::parse(readWhole(librarySession), nullptr, false).value("service", "");
  const std::string bareDirectory = directory + "/bare";
  ::mkdir(bareDirectory.c_str(), 0700);
  ::mkdir((bareDirectory + "/firebase-auth").c_str(), 0700);
  bare.sessionFile = std::make_unique<BareSessionFile>(bareDirectory + "/firebase-auth", bare.service);
  bare.settingsPath = bareDirectory + "/corvanta.preferences_pb";
  bare.cache = std::make_unique<BareCache>(bareDirectory + "/corvanta.db");
  // The hand-offs of the library's sign-in: the whole of it on a worker (the use case's
  // dispatcher), the answer handed back to the caller; the settings read and the settings write
  // each on a second worker (the preferences store's), waited for.
  HandOffWorker signInWorker;
  HandOffWorker settingsWorker;
  auto bareWithHandOffs = [&] { signInWorker.run([&] { bare.run(&settingsWorker); }); };
  bare.run();
  bareWithHandOffs();
  if (const std::string differs = sameResults(directory, bareDirectory); !differs.empty()) {
    fail("the bare sign-in does not keep what the library keeps: " + differs);
    return times;
  }

  auto timed = [](std::vector<double>& into, const std::function<void()>& signIn) {
    const auto t0 = Clock::now();
    signIn();
    into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  };
  auto wanted = [sides](Sides side) { return sides == Sides::kAll || sides == side; };
  for (int i = 0; i < rounds; ++i) {
    std::vector<std::function<void()>> turns;
    if (wanted(Sides::kLibrary)) {
      turns.emplace_back([&] { timed(times.library, [&] { runBlocking(collectLogin(useCase, failure)); }); });
    }
    if (wanted(Sides::kBare)) turns.emplace_back([&] { timed(times.bare, [&] { bare.run(); }); });
    if (wanted(Sides::kHandOffs)) turns.emplace_back([&] { timed(times.handOffs, bareWithHandOffs); });
    bench::inRotatingOrder(i, turns);
    if (!failure->empty()) {
      fail("a sign-in failed: " + *failure);
      break;
    }
  }
  return times;
}

// In its own process (the container starts once per process): the sign-in against the test
// backend's token endpoints. Prints the series as "library_ms bare_ms hand_offs_ms" lines; with
// one side alone, that side's times, one a line.
int fastAuthChild(Sides sides) {
  testing::stopPeersOnSignals();
  const std::string dir = testing::makeTempDir("e2e-fast-auth");
  int status = 0;
  {
    auto backend =
        bench::startOnPeerProcessors([] { return testing::TestBackend::withToken(kToken, kBackendThreads); });
    const std::string hostAndPort = backend.baseUrl().substr(std::strlen("http://"));
    ::setenv("FIREBASE_AUTH_EMULATOR_HOST", hostAndPort.c_str(), 1);
    ::setenv("CORVANTA_FIREBASE_API_KEY", "fake-api-key", 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (dir + "/documents").c_str(), 1);
    LoginTimes times;
    {
      QuietStandardError quiet;
      testing::startContainerWithBackendAt(backend.baseUrl());
      times = compareLogins(hostAndPort, "fake-api-key", backend.baseUrl(), dir, 200, sides);
    }
    if (sides == Sides::kAll) {
      for (std::size_t i = 0; i < times.library.size() && i < times.bare.size() && i < times.handOffs.size(); ++i) {
        std::printf("%.6f %.6f %.6f\n", times.library[i], times.bare[i], times.handOffs[i]);
      }
    } else {
      const auto& alone = sides == Sides::kLibrary ? times.library
                          : sides == Sides::kBare  ? times.bare
                                                   : times.handOffs;
      for (double t : alone) std::printf("%.6f\n", t);
    }
    status = failed() || (times.library.empty() && times.bare.empty() && times.handOffs.empty()) ? 1 : 0;
    for (const auto& failure : failures) std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
  }
  testing::removeTree(dir);
  std::fflush(stdout);
  // The container's pools are never stopped: leave without running static destructors.
  std::_Exit(status);
}

// Runs this program as the fast-auth child and reads its series; the child dies with us.
std::optional<LoginTimes> runFastAuthChild(const std::string& self) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) ::_exit(127);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    ::execl(self.c_str(), self.c_str(), kFastAuthChild, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  LoginTimes times;
  if (FILE* in = ::fdopen(pipeFds[0], "r")) {
    double library = 0;
    double bare = 0;
    double handOffs = 0;
    while (std::fscanf(in, "%lf %lf %lf", &library, &bare, &handOffs) == 3) {
      times.library.push_back(library);
      times.bare.push_back(bare);
      times.handOffs.push_back(handOffs);
    }
    std::fclose(in);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || times.library.empty()) return std::nullopt;
  return times;
}

// The sign-in's lines: the goal against the bare sign-in with the same hand-offs, and the ratio to
// the bare sign-in without them for the record.
void printLoginRatios(const LoginTimes& times, const std::string& against) {
  printRatio("LoginEmailUseCase end to end / by hand with the same hand-offs, " + against, times.library,
             times.handOffs, 1.05, "ms", "library", "by hand with the hand-offs");
  printRatio("LoginEmailUseCase end to end / bare libcurl (no hand-offs), " + against, times.library, times.bare,
             std::nullopt, "ms");
}

// ---- (b), (c) profile reads ---------------------------------------------------------------------

long statusField(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
}

struct Usage {
  double cpuSeconds = 0;
  long contextSwitches = 0;
  long involuntarySwitches = 0;  // of contextSwitches: taken off a processor while it could run
  long callerSwitches = 0;       // of contextSwitches: the calling thread's own
};

// This whole process: every thread of the library counts.
Usage usageNow() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  rusage caller{};
  ::getrusage(RUSAGE_THREAD, &caller);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return {seconds(r.ru_utime) + seconds(r.ru_stime), r.ru_nvcsw + r.ru_nivcsw, r.ru_nivcsw,
          caller.ru_nvcsw + caller.ru_nivcsw};
}

// The flag the profile asks for after its read; answers at once.
class VerifiedAuthDataSource final : public AuthDataSource {
 public:
  Task<bool> isEmailVerified() override { co_return true; }
  Task<void> facebookLogin(std::optional<AnyValue>) override { co_return; }
  Task<void> forgotPassword(std::string) override { co_return; }
  Task<void> googleLogin(std::string) override { co_return; }
  Task<void> loginAnonymous() override { co_return; }
  Task<void> loginWithCredentials(std::string, std::string) override { co_return; }
  Task<void> registerUserCredentials(std::string, std::string) override { co_return; }
  Task<void> sendEmailVerification() override { co_return; }
  Flow<std::string> token() override { return flowOf<std::string>({}); }
};

struct Finished {
  std::atomic<int> done{0};
  std::atomic<int> failures{0};
  std::mutex mutex;
  std::string firstFailure;  // the text of one failure item, to tell what went wrong
};

Task<void> collectInfo(std::shared_ptr<UserInfoUseCase> useCase, std::shared_ptr<Finished> finished) {
  auto keep = [finished](ResultState<UserUi> item) {
    if (!item.isFailure()) return;
    if (finished->failures.fetch_add(1) == 0) {
      std::lock_guard lock(finished->mutex);
      finished->firstFailure = item.toString();
    }
  };
  Task<void> collecting = useCase->invoke().collect(keep);
  co_await std::move(collecting);
  finished->done.fetch_add(1);
}

// One caller reading `reads` times, one read after the other.
Task<void> caller(std::shared_ptr<UserInfoUseCase> useCase, int reads, std::shared_ptr<Finished> finished) {
  for (int i = 0; i < reads; ++i) {
    Task<void> reading = collectInfo(useCase, finished);
    co_await std::move(reading);
  }
}

void waitFor(const Finished& finished, int count, long* peakThreads = nullptr) {
  while (finished.done.load() < count) {
    if (peakThreads) *peakThreads = std::max(*peakThreads, statusField("Threads"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void checkFailures(Finished& finished, const std::string& part) {
  if (finished.failures.load() == 0) return;
  std::lock_guard lock(finished.mutex);
  fail(part + ": " + std::to_string(finished.failures.load()) + " failure items; first: " + finished.firstFailure);
}

struct Reads {
  std::shared_ptr<UserInfoUseCase> useCase;
  std::string userUrl;
  std::string libraryDatabase;  // the library's profile cache
};

// A bare GET with the client's headers, on a reused handle.
struct BareGet {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  std::string answer;

  explicit BareGet(const std::string& url) : headers(clientHeaders(kToken)) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  }
  ~BareGet() {
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
  }
  void run() {
    answer.clear();
    long status = 0;
    if (curl_easy_perform(curl) != CURLE_OK || curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != 200) {
      throw std::runtime_error("a bare GET failed");
    }
  }
};

// The profile read done by hand, the same job as the use case's: the cached row, GET "user" with
// the client's headers on a reused handle, the typed decode, the cache's one transaction.
struct BareRead {
  BareGet get;
  BareCache cache;

  BareRead(const std::string& url, const std::string& databasePath) : get(url), cache(databasePath) {}
  void run() {
    cache.cachedEmail();
    get.run();
    const UserResponse answer = bench::bareUserResponse(get.answer);
    cache.keepOnly(answer.user());
  }
};

// One side's figures per read, one of each per round.
struct ReadCosts {
  std::vector<double> wall;      // us
  std::vector<double> cpu;       // us, this whole process
  std::vector<double> switches;  // context switches, this whole process
  std::vector<double> involuntary;
  std::vector<double> callerSwitches;

  // Times `reads` calls of `read`.
  void measure(int reads, const std::function<void()>& read) {
    const Usage before = usageNow();
    const auto t0 = Clock::now();
    for (int i = 0; i < reads; ++i) read();
    const double elapsed = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    const Usage after = usageNow();
    wall.push_back(elapsed / reads);
    cpu.push_back((after.cpuSeconds - before.cpuSeconds) * 1e6 / reads);
    switches.push_back(static_cast<double>(after.contextSwitches - before.contextSwitches) / reads);
    involuntary.push_back(static_cast<double>(after.involuntarySwitches - before.involuntarySwitches) / reads);
    callerSwitches.push_back(static_cast<double>(after.callerSwitches - before.callerSwitches) / reads);
  }

  std::string describeSwitches() const {
    char text[160];
    std::snprintf(text, sizeof text, "%.2f (quartiles %.2f-%.2f; involuntary %.2f, the calling thread's %.2f)",
                  spreadOf(switches).median, spreadOf(switches).low, spreadOf(switches).high,
                  spreadOf(involuntary).median, spreadOf(callerSwitches).median);
    return text;
  }
};

// The use case's reads beside the same job done by hand, with and without the hand-offs the use
// case's dispatcher change makes (the read handed to a worker, its answer handed back to the
// caller), and beside the bare GET alone.
void compareReadCosts(const Reads& reads, const std::string& bareDatabase) {
  constexpr int kRounds = 21;
  constexpr int kReads = 200;
  BareGet bareGet(reads.userUrl);
  BareRead bareRead(reads.userUrl, bareDatabase);
  HandOffWorker worker;
  const std::function<void()> bareJob = [&] { bareRead.run(); };
  auto finished = std::make_shared<Finished>();
  auto useCaseRead = [&] { runBlocking(collectInfo(reads.useCase, finished)); };
  for (int i = 0; i < 20; ++i) {
    bareGet.run();
    bareRead.run();
    worker.run(bareJob);
  }
  const std::string libraryRows = profileRows(reads.libraryDatabase);
  if (libraryRows.empty() || profileRows(bareDatabase) != libraryRows) {
    fail("the bare read does not keep the row the library keeps");
  }
  ReadCosts useCase;
  ReadCosts getAlone;
  ReadCosts byHand;
  ReadCosts handOffs;
  for (int round = 0; round < kRounds; ++round) {
    bench::inRotatingOrder(round, {[&] { useCase.measure(kReads, useCaseRead); },
                                   [&] { getAlone.measure(kReads, [&] { bareGet.run(); }); },
                                   [&] { byHand.measure(kReads, bareJob); },
                                   [&] { handOffs.measure(kReads, [&] { worker.run(bareJob); }); }});
  }
  checkFailures(*finished, "one caller's reads");
  const char* withHandOffs = "by hand with the hand-offs";
  printRatio("profile read through UserInfoUseCase / by hand with the same hand-offs, wall", useCase.wall,
             handOffs.wall, 1.10, "us", "use case", withHandOffs);
  printRatio("profile read through UserInfoUseCase / by hand with the same hand-offs, CPU (this process, getrusage)",
             useCase.cpu, handOffs.cpu, 1.15, "us", "use case", withHandOffs);
  std::vector<double> perRound;
  for (std::size_t i = 0; i < useCase.switches.size() && i < handOffs.switches.size(); ++i) {
    perRound.push_back(useCase.switches[i] - handOffs.switches[i]);
  }
  const Spread ours = spreadOf(useCase.switches);
  const Spread theirs = spreadOf(handOffs.switches);
  const Spread difference = spreadOf(perRound);
  std::printf("context switches per profile read, use case - by hand with the same hand-offs%s = %.2f (goal <= 0.50)\n",
              bench::placementSuffix(), ours.median - theirs.median);
  std::printf("  median of %zu rounds of %d reads; use case %.2f (quartiles %.2f-%.2f), %s %.2f (quartiles "
              "%.2f-%.2f); per-round difference quartiles %.2f-%.2f\n",
              ours.count, kReads, ours.median, ours.low, ours.high, withHandOffs, theirs.median, theirs.low,
              theirs.high, difference.low, difference.high);
  printRatio("profile read through UserInfoUseCase / by hand (no hand-offs), wall", useCase.wall, byHand.wall,
             std::nullopt, "us", "use case", "by hand");
  printRatio("profile read through UserInfoUseCase / by hand (no hand-offs), CPU", useCase.cpu, byHand.cpu,
             std::nullopt, "us", "use case", "by hand");
  printRatio("profile read CPU / bare GET CPU (this process, getrusage)", useCase.cpu, getAlone.cpu, std::nullopt,
             "us", "use case", "bare GET");
  std::printf("context switches per profile read%s: use case %s; by hand with the same hand-offs %s; by hand %s; "
              "bare GET %s\n",
              bench::placementSuffix(), useCase.describeSwitches().c_str(), handOffs.describeSwitches().c_str(),
              byHand.describeSwitches().c_str(), getAlone.describeSwitches().c_str());
}

// Reads per second with `callers` callers reading one after the other, `total` reads in all.
double readsPerSecond(const Reads& reads, int callers, int total) {
  auto finished = std::make_shared<Finished>();
  const int each = total / callers;
  const auto t0 = Clock::now();
  for (int c = 0; c < callers; ++c) launch(Dispatchers::defaultDispatcher(), caller(reads.useCase, each, finished));
  waitFor(*finished, each * callers);
  const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  checkFailures(*finished, std::to_string(callers) + " callers");
  return each * callers / seconds;
}

void compareCallers(const Reads& reads) {
  constexpr int kRounds = 7;
  constexpr int kTotal = 3200;
  std::vector<double> at8;
  std::vector<double> at32;
  for (int round = 0; round < kRounds; ++round) {
    bench::inAlternatingOrder(
        round, [&] { at8.push_back(readsPerSecond(reads, 8, kTotal)); },
        [&] { at32.push_back(readsPerSecond(reads, 32, kTotal)); });
  }
  const Spread a = spreadOf(at32);
  const Spread b = spreadOf(at8);
  std::printf("profile reads per second, 32 callers / 8 callers%s = %.2f (goal >= 1.00)\n", bench::placementSuffix(),
              a.median / b.median);
  std::printf("  median of %zu alternating rounds of %d reads; 32 callers %.0f/s (quartiles %.0f-%.0f), 8 callers "
              "%.0f/s (quartiles %.0f-%.0f)\n",
              a.count, kTotal, a.median, a.low, a.high, b.median, b.low, b.high);
}

struct AtOnce {
  double microsPerRead = 0;
  double bytesPerRead = 0;
  long peakThreads = 0;
};

AtOnce readAtOnce(const Reads& reads, int count) {
  std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
  const long before = statusField("VmRSS");
  auto finished = std::make_shared<Finished>();
  AtOnce result;
  const auto t0 = Clock::now();
  for (int i = 0; i < count; ++i) launch(Dispatchers::defaultDispatcher(), collectInfo(reads.useCase, finished));
  waitFor(*finished, count, &result.peakThreads);
  result.microsPerRead = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / count;
  result.bytesPerRead = static_cast<double>(statusField("VmHWM") - before) * 1024.0 / count;
  checkFailures(*finished, std::to_string(count) + " reads at once");
  return result;
}

void compareAtOnce(const Reads& reads, long poolThreads) {
  constexpr int kRounds = 3;
  std::vector<double> small;
  std::vector<double> large;
  std::vector<double> bytes;
  long peak = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto largeSide = [&] {
      AtOnce l = readAtOnce(reads, 10000);
      large.push_back(l.microsPerRead);
      bytes.push_back(l.bytesPerRead);
      peak = std::max(peak, l.peakThreads);
    };
    bench::inAlternatingOrder(round, [&] { small.push_back(readAtOnce(reads, 1000).microsPerRead); }, largeSide);
  }
  printRatio("time per profile read, 10,000 at once / 1,000 at once", large, small, 1.5, "us", "10,000", "1,000");
  const Spread b = spreadOf(bytes);
  std::printf("peak memory per profile read, 10,000 at once%s = %.0f bytes (goal < 16384)\n", bench::placementSuffix(),
              b.median);
  std::printf("  median of %zu rounds; quartiles %.0f-%.0f bytes\n", b.count, b.low, b.high);
  std::printf("threads during 10,000 reads at once%s = %ld (goal <= %ld, the pools and the transport thread)\n",
              bench::placementSuffix(), peak, poolThreads);
}

void profileReads() {
  // A database of its own, created for this run.
  const std::string dir = testing::makeTempDir("e2e-reads");
  ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  {
    auto backend =
        bench::startOnPeerProcessors([] { return testing::TestBackend::withToken(kToken, kBackendThreads); });
    auto client = HttpClientProvider::jsonClient(backend.baseUrl(), testing::TestAuthApi::answering(kToken));
    auto database = CorvantaDatabase::invoke(DatabaseDriverFactory().createDriver(),
                                             Profile::Adapter(std::make_shared<TypeColumnAdapter>()));
    // Every read is answered by the backend: the cache never answers, so no account owns it.
    auto dataSource = std::make_shared<UserDataSourceImpl>(std::make_shared<UserDaoImpl>(database),
                                                           std::make_shared<UserApiImpl>(client),
                                                           [] { return std::optional<std::string>(); });
    Reads reads;
    reads.userUrl = backend.baseUrl() + "/user";
    reads.libraryDatabase = dir + "/data/databases/corvanta.db";
    {
      QuietStandardError quiet;
      runBlocking(dataSource->registerUser());
      reads.useCase = std::make_shared<UserInfoUseCase>(
          std::make_shared<UserRepositoryImpl>(dataSource, std::make_shared<VerifiedAuthDataSource>()),
          Dispatchers::io());
      // Every pool and the transport up, and the connections made, before anything is measured.
      readsPerSecond(reads, 64, 640);
    }
    const long poolThreads = statusField("Threads");
    {
      QuietStandardError quiet;
      compareReadCosts(reads, dir + "/bare-reads.db");
    }
    {
      QuietStandardError quiet;
      compareCallers(reads);
    }
    {
      QuietStandardError quiet;
      compareAtOnce(reads, poolThreads);
    }
  }
  testing::removeTree(dir);
}

std::string selfPath() {
  char resolved[4096];
  const ssize_t length = ::readlink("/proc/self/exe", resolved, sizeof resolved - 1);
  return length > 0 ? std::string(resolved, static_cast<std::size_t>(length)) : std::string("/proc/self/exe");
}

int runAll(bool signIns, bool reads) {
  testing::stopPeersOnSignals();
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  try {
    // (a) against the emulator, in this process's container.
    if (signIns) {
      auto peers = bench::startOnPeerProcessors([] { return std::make_unique<testing::LocalPeers>(kBackendThreads); });
      LoginTimes times;
      {
        QuietStandardError quiet;
        peers->startContainer();
        times = compareLogins(peers->emulator().hostAndPort(), peers->emulator().apiKey(), peers->baseUrl(),
                              peers->directory(), 60);
      }
      if (!times.library.empty()) printLoginRatios(times, "against the Authentication emulator");
    }
    // (a) against the test backend's token endpoints.
    if (signIns) {
      if (auto times = runFastAuthChild(selfPath())) {
        printLoginRatios(*times, "against the fast test backend");
      } else {
        fail("the sign-in against the fast test backend did not run");
      }
    }
    if (reads) profileReads();
  } catch (const std::exception& error) {
    fail(std::string("a part could not run: ") + error.what());
  }
  std::printf("(%s)\n", bench::processorSplitText().c_str());
  for (const auto& failure : failures) std::printf("FAILED: %s\n", failure.c_str());
  std::printf("failure items or parts that did not run%s = %zu (goal = 0)\n", bench::placementSuffix(),
              failures.size());
  std::fflush(stdout);
  return failed() ? 1 : 0;
}

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  // The child that signs in against the fast test backend; by hand, "library", "bare" or
  // "hand-offs" after it times that side alone (to trace or profile it).
  if (argc >= 2 && std::strcmp(argv[1], corvanta::kFastAuthChild) == 0) {
    using corvanta::Sides;
    const Sides sides = argc == 2                                 ? Sides::kAll
                        : std::strcmp(argv[2], "library") == 0   ? Sides::kLibrary
                        : std::strcmp(argv[2], "bare") == 0      ? Sides::kBare
                        : std::strcmp(argv[2], "hand-offs") == 0 ? Sides::kHandOffs
                                                                 : Sides::kAll;
    return corvanta::fastAuthChild(sides);
  }
  // No argument: every part. "sign-in" or "reads": that part alone.
  const bool all = argc == 1;
  const bool signIns = all || (argc == 2 && std::strcmp(argv[1], "sign-in") == 0);
  const bool reads = all || (argc == 2 && std::strcmp(argv[1], "reads") == 0);
  if (!signIns && !reads) {
    std::fprintf(stderr, "usage: %s [sign-in | reads] (no argument: every part)\n", argv[0]);
    return 2;
  }
  const corvanta::bench::CommandLine self(argc, argv);
  const int status = corvanta::bench::alsoWithPeersSharing(self, corvanta::runAll(signIns, reads));
  std::fflush(stdout);
  // The container's pools and the transport are never stopped; the peers are, by now.
  std::_Exit(status);
}
