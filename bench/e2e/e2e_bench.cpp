// The whole library against its local peers, beside bare libcurl doing the same work.
//  (a) LoginEmailUseCase collected end to end through the factory, beside a bare libcurl program
//      making the same requests (sign-in, account look-up, token refresh, GET "user") and the same
//      settings-file write (write, fsync, rename); the two sides alternate which goes first. Once
//      against the Authentication emulator, and once (in a child process, whose container points
//      at it) against the test backend's fast stand-in for the token endpoints, where the client's
//      own cost is not hidden behind the emulator's milliseconds. Goal: ratio of medians <= 1.05.
//  (b) Profile reads through UserInfoUseCase over the real HTTP client, profile data source and
//      repository (a token source that answers at once, a fresh database): CPU of this process per
//      read / per bare GET with the same headers on a reused handle (getrusage, goal <= 2.0),
//      context switches per read (goal <= 3), reads per second at 32 callers / at 8 (goal >= 1).
//  (c) 10,000 reads at once and 1,000 at once: failure items (goal 0), threads against the pools'
//      own (goal: no more), peak memory per read (goal < 16 KiB), time per read 10,000 / 1,000
//      (goal <= 1.5).
// Any failure item, or a part that cannot run, ends the program with a non-zero status. The
// peers are stopped at the end, and also on SIGINT or SIGTERM. The library's HTTP log goes to
// /dev/null while the parts run (it is part of the work measured).
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/goal_report.h"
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

void printRatio(const std::string& what, const std::vector<double>& ours, const std::vector<double>& theirs,
                double limit, const char* unit, const char* oursName = "library", const char* theirsName = "bare") {
  std::vector<double> rounds;
  for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i) rounds.push_back(ours[i] / theirs[i]);
  const Spread a = spreadOf(ours);
  const Spread b = spreadOf(theirs);
  const Spread r = spreadOf(rounds);
  std::printf("%s = %.2f (goal <= %.2f)\n", what.c_str(), a.median / b.median, limit);
  std::printf("  median of %zu alternating rounds; %s %.3f %s (quartiles %.3f-%.3f), %s %.3f %s (quartiles "
              "%.3f-%.3f); per-round ratio quartiles %.2f-%.2f\n",
              a.count, oursName, a.median, unit, a.low, a.high, theirsName, b.median, unit, b.low, b.high, r.low, r.high);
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

// One request on a reused handle; the answer's body as JSON (null when it is not).
nlohmann::json request(CURL* curl, const std::string& method, const std::string& url, const std::string& body,
                       const std::vector<std::string>& headers) {
  std::string answer;
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(list);
  if (code != CURLE_OK || status != 200) {
    throw std::runtime_error("bare " + method + " " + url + " answered " + std::to_string(status) + " " + answer);
  }
  return nlohmann::json::parse(answer, nullptr, false);
}

void writeFileLikeTheStore(const std::string& path, const std::string& bytes) {
  const std::string scratch = path + ".tmp";
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
    throw std::runtime_error("bare write failed");
  }
  ::close(fd);
  if (::rename(scratch.c_str(), path.c_str()) != 0) throw std::runtime_error("bare rename failed");
}

struct BareSignIn {
  CURL* curl = curl_easy_init();
  std::string toolkit;
  std::string secureToken;
  std::string key;
  std::string userUrl;
  std::string settingsBytes;
  std::string scratchFile;
  nlohmann::json savedToken;

  ~BareSignIn() { curl_easy_cleanup(curl); }

  void run() {
    const std::vector<std::string> json = {"Content-Type: application/json"};
    auto session = request(curl, "POST", toolkit + "/accounts:signInWithPassword?key=" + key,
                           nlohmann::json{{"email", kEmail}, {"password", kPassword}, {"returnSecureToken", true}}
                               .dump(),
                           json);
    request(curl, "POST", toolkit + "/accounts:lookup?key=" + key,
            nlohmann::json{{"idToken", session["idToken"]}}.dump(), json);
    // The store writes its file only when the settings change, that is when the token does.
    if (session["idToken"] != savedToken) {
      writeFileLikeTheStore(scratchFile, settingsBytes);
      savedToken = session["idToken"];
    }
    auto fresh = request(curl, "POST", secureToken + "/token?key=" + key,
                         nlohmann::json{{"grant_type", "refresh_token"}, {"refresh_token", session["refreshToken"]}}
                             .dump(),
                         json);
    request(curl, "GET", userUrl, "",
            {"Content-Type: application/json", "Authorization: " + fresh["id_token"].get<std::string>()});
  }
};

struct LoginTimes {
  std::vector<double> library;  // ms
  std::vector<double> bare;     // ms
};

// Registers, warms both sides, then `rounds` sign-ins on each side, alternating which goes first.
LoginTimes compareLogins(const std::string& authHostAndPort, const std::string& apiKey, const std::string& baseUrl,
                         const std::string& directory, int rounds) {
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
  {
    std::ifstream in(directory + "/documents/corvanta.preferences_pb", std::ios::binary);
    bare.settingsBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bare.scratchFile = directory + "/bare.preferences_pb";
  bare.run();

  for (int i = 0; i < rounds; ++i) {
    auto timeLibrary = [&] {
      const auto t0 = Clock::now();
      runBlocking(collectLogin(useCase, failure));
      times.library.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    auto timeBare = [&] {
      const auto t0 = Clock::now();
      bare.run();
      times.bare.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    };
    if (i % 2 == 0) {
      timeLibrary();
      timeBare();
    } else {
      timeBare();
      timeLibrary();
    }
    if (!failure->empty()) {
      fail("a sign-in failed: " + *failure);
      break;
    }
  }
  return times;
}

// In its own process (the container starts once per process): the sign-in against the test
// backend's token endpoints. Prints the two series as "library_ms bare_ms" lines.
int fastAuthChild() {
  testing::stopPeersOnSignals();
  const std::string dir = testing::makeTempDir("e2e-fast-auth");
  int status = 0;
  {
    auto backend = testing::TestBackend::withToken(kToken, kBackendThreads);
    const std::string hostAndPort = backend.baseUrl().substr(std::strlen("http://"));
    ::setenv("FIREBASE_AUTH_EMULATOR_HOST", hostAndPort.c_str(), 1);
    ::setenv("CORVANTA_FIREBASE_API_KEY", "fake-api-key", 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (dir + "/documents").c_str(), 1);
    LoginTimes times;
    {
      QuietStandardError quiet;
      testing::startContainerWithBackendAt(backend.baseUrl());
      times = compareLogins(hostAndPort, "fake-api-key", backend.baseUrl(), dir, 200);
    }
    for (std::size_t i = 0; i < times.library.size() && i < times.bare.size(); ++i) {
      std::printf("%.6f %.6f\n", times.library[i], times.bare[i]);
    }
    status = failed() || times.library.empty() ? 1 : 0;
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
    while (std::fscanf(in, "%lf %lf", &library, &bare) == 2) {
      times.library.push_back(library);
      times.bare.push_back(bare);
    }
    std::fclose(in);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || times.library.empty()) return std::nullopt;
  return times;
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
};

// This whole process: every thread of the library counts.
Usage usageNow() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return {seconds(r.ru_utime) + seconds(r.ru_stime), r.ru_nvcsw + r.ru_nivcsw};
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
};

// A bare GET with the client's headers, on a reused handle.
struct BareGet {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  std::string answer;

  explicit BareGet(const std::string& url) {
    for (const char* h : {"Authorization: bench-token", "Accept-Language: en", "Accept: application/json",
                          "Accept-Charset: UTF-8", "User-Agent: CorvantaSDK HttpClient", "Content-Length: 0",
                          "Content-Type: application/json"}) {
      headers = curl_slist_append(headers, h);
    }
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

void compareReadCosts(const Reads& reads) {
  constexpr int kRounds = 15;
  constexpr int kReads = 200;
  BareGet bare(reads.userUrl);
  for (int i = 0; i < 20; ++i) bare.run();
  std::vector<double> libraryCpu;
  std::vector<double> bareCpu;
  std::vector<double> switches;
  auto finished = std::make_shared<Finished>();
  for (int round = 0; round < kRounds; ++round) {
    auto library = [&] {
      const Usage before = usageNow();
      for (int i = 0; i < kReads; ++i) runBlocking(collectInfo(reads.useCase, finished));
      const Usage after = usageNow();
      libraryCpu.push_back((after.cpuSeconds - before.cpuSeconds) * 1e6 / kReads);
      switches.push_back(static_cast<double>(after.contextSwitches - before.contextSwitches) / kReads);
    };
    auto bareSide = [&] {
      const Usage before = usageNow();
      for (int i = 0; i < kReads; ++i) bare.run();
      const Usage after = usageNow();
      bareCpu.push_back((after.cpuSeconds - before.cpuSeconds) * 1e6 / kReads);
    };
    if (round % 2 == 0) {
      library();
      bareSide();
    } else {
      bareSide();
      library();
    }
  }
  checkFailures(*finished, "one caller's reads");
  printRatio("profile read CPU / bare GET CPU (this process, getrusage)", libraryCpu, bareCpu, 2.0, "us");
  const Spread s = spreadOf(switches);
  std::printf("context switches per profile read = %.2f (goal <= 3)\n", s.median);
  std::printf("  median of %zu rounds of %d reads; quartiles %.2f-%.2f\n", s.count, kReads, s.low, s.high);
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
    if (round % 2 == 0) {
      at8.push_back(readsPerSecond(reads, 8, kTotal));
      at32.push_back(readsPerSecond(reads, 32, kTotal));
    } else {
      at32.push_back(readsPerSecond(reads, 32, kTotal));
      at8.push_back(readsPerSecond(reads, 8, kTotal));
    }
  }
  const Spread a = spreadOf(at32);
  const Spread b = spreadOf(at8);
  std::printf("profile reads per second, 32 callers / 8 callers = %.2f (goal >= 1.00)\n", a.median / b.median);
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
    const bool largeFirst = round % 2 == 1;
    if (largeFirst) {
      AtOnce l = readAtOnce(reads, 10000);
      large.push_back(l.microsPerRead);
      bytes.push_back(l.bytesPerRead);
      peak = std::max(peak, l.peakThreads);
    }
    small.push_back(readAtOnce(reads, 1000).microsPerRead);
    if (!largeFirst) {
      AtOnce l = readAtOnce(reads, 10000);
      large.push_back(l.microsPerRead);
      bytes.push_back(l.bytesPerRead);
      peak = std::max(peak, l.peakThreads);
    }
  }
  printRatio("time per profile read, 10,000 at once / 1,000 at once", large, small, 1.5, "us", "10,000", "1,000");
  const Spread b = spreadOf(bytes);
  std::printf("peak memory per profile read, 10,000 at once = %.0f bytes (goal < 16384)\n", b.median);
  std::printf("  median of %zu rounds; quartiles %.0f-%.0f bytes\n", b.count, b.low, b.high);
  std::printf("threads during 10,000 reads at once = %ld (goal <= %ld, the pools and the transport thread)\n", peak,
              poolThreads);
}

void profileReads() {
  // A database of its own, created for this run.
  const std::string dir = testing::makeTempDir("e2e-reads");
  ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
  {
    auto backend = testing::TestBackend::withToken(kToken, kBackendThreads);
    auto client = HttpClientProvider::jsonClient(backend.baseUrl(), testing::TestAuthApi::answering(kToken));
    auto database = CorvantaDatabase::invoke(DatabaseDriverFactory().createDriver(),
                                             Profile::Adapter(std::make_shared<TypeColumnAdapter>()));
    auto dataSource = std::make_shared<UserDataSourceImpl>(std::make_shared<UserDaoImpl>(database),
                                                           std::make_shared<UserApiImpl>(client));
    Reads reads;
    reads.userUrl = backend.baseUrl() + "/user";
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
      compareReadCosts(reads);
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
      testing::LocalPeers peers(kBackendThreads);
      LoginTimes times;
      {
        QuietStandardError quiet;
        peers.startContainer();
        times = compareLogins(peers.emulator().hostAndPort(), peers.emulator().apiKey(), peers.baseUrl(),
                              peers.directory(), 60);
      }
      if (!times.library.empty()) {
        printRatio("LoginEmailUseCase end to end / bare libcurl, against the Authentication emulator", times.library,
                   times.bare, 1.05, "ms");
      }
    }
    // (a) against the test backend's token endpoints.
    if (signIns) {
      if (auto times = runFastAuthChild(selfPath())) {
        printRatio("LoginEmailUseCase end to end / bare libcurl, against the fast test backend", times->library,
                   times->bare, 1.05, "ms");
      } else {
        fail("the sign-in against the fast test backend did not run");
      }
    }
    if (reads) profileReads();
  } catch (const std::exception& error) {
    fail(std::string("a part could not run: ") + error.what());
  }
  for (const auto& failure : failures) std::printf("FAILED: %s\n", failure.c_str());
  std::printf("failure items or parts that did not run = %zu (goal = 0)\n", failures.size());
  std::fflush(stdout);
  return failed() ? 1 : 0;
}

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], corvanta::kFastAuthChild) == 0) return corvanta::fastAuthChild();
  // No argument: every part. "sign-in" or "reads": that part alone.
  const bool all = argc == 1;
  const bool signIns = all || (argc == 2 && std::strcmp(argv[1], "sign-in") == 0);
  const bool reads = all || (argc == 2 && std::strcmp(argv[1], "reads") == 0);
  if (!signIns && !reads) {
    std::fprintf(stderr, "usage: %s [sign-in | reads] (no argument: every part)\n", argv[0]);
    return 2;
  }
  const int status = corvanta::runAll(signIns, reads);
  std::fflush(stdout);
  // The container's pools and the transport are never stopped; the peers are, by now.
  std::_Exit(status);
}
