// The whole library against its local peers (the Authentication emulator and the test backend).
//  (a) LoginEmailUseCase collected end to end through the factory, beside a bare libcurl program
//      making the same requests (sign-in, account look-up, token refresh, GET "user") and the
//      same settings-file write (write, fsync, rename), alternating in one loop; the ratio of the
//      medians; goal <= 1.05.
//  (b) 10,000 UserInfoUseCase collections at once against the test backend, over the real HTTP
//      client, profile data source and repository with a token source that answers at once: the
//      thread count against the pools' sizes, the peak memory per collection (goal < 16 KiB) and
//      the time per collection.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/di/auth_use_cases_factory.h"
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
using testing::LocalPeers;

constexpr const char* kEmail = "bench@example.com";
constexpr const char* kPassword = "Bench-Secret-1";

// Started at the first use, stopped at the end of main.
std::unique_ptr<LocalPeers> running;

LocalPeers& peers() {
  if (!running) {
    running = std::make_unique<LocalPeers>();
    // The library's own start, its backend client aimed at this run's test backend.
    running->startContainer();
  }
  return *running;
}

// ---- (a) the sign-in, and the same work done bare ------------------------------------------

Task<void> collectLogin(std::shared_ptr<LoginEmailUseCase> useCase, std::shared_ptr<bool> succeeded) {
  auto keep = [succeeded](ResultState<std::optional<UserResponse>> item) { *succeeded = item.isSuccess(); };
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
  if (code != CURLE_OK || status != 200) throw std::runtime_error("bare request failed: " + url);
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

struct Bare {
  CURL* curl = curl_easy_init();
  std::string toolkit;
  std::string secureToken;
  std::string key;
  std::string userUrl;
  std::string settingsBytes;
  std::string scratchFile;

  void signIn() {
    const std::vector<std::string> json = {"Content-Type: application/json"};
    auto session = request(curl, "POST", toolkit + "/accounts:signInWithPassword?key=" + key,
                           nlohmann::json{{"email", kEmail}, {"password", kPassword}, {"returnSecureToken", true}}
                               .dump(),
                           json);
    request(curl, "POST", toolkit + "/accounts:lookup?key=" + key,
            nlohmann::json{{"idToken", session["idToken"]}}.dump(), json);
    writeFileLikeTheStore(scratchFile, settingsBytes);
    auto fresh = request(curl, "POST", secureToken + "/token?key=" + key,
                         nlohmann::json{{"grant_type", "refresh_token"}, {"refresh_token", session["refreshToken"]}}
                             .dump(),
                         json);
    request(curl, "GET", userUrl, "",
            {"Content-Type: application/json", "Authorization: " + fresh["id_token"].get<std::string>()});
  }
};

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

double loginRatio = -1;
double loginSpread = -1;
double loginMedianMs = -1;

void BM_LoginEmailEndToEndBesideBareCurl(benchmark::State& state) {
  LocalPeers& local = peers();
  auto useCase = AuthUseCasesFactory::shared().loginEmailUseCase();
  auto registered = std::make_shared<std::vector<ResultState<UserResponse>>>();
  {
    auto keep = [registered](ResultState<UserResponse> item) { registered->push_back(std::move(item)); };
    runBlocking(AuthUseCasesFactory::shared().registerEmailUseCase()->invoke(kEmail, kPassword).collect(keep));
  }
  auto succeeded = std::make_shared<bool>(false);
  runBlocking(collectLogin(useCase, succeeded));  // warms the connections and the stores
  if (!*succeeded) {
    state.SkipWithError("the sign-in did not succeed");
    return;
  }
  Bare bare;
  bare.toolkit = "http://" + local.emulator().hostAndPort() + "/identitytoolkit.googleapis.com/v1";
  bare.secureToken = "http://" + local.emulator().hostAndPort() + "/securetoken.googleapis.com/v1";
  bare.key = local.emulator().apiKey();
  bare.userUrl = local.baseUrl() + "/user";
  {
    std::ifstream in(local.directory() + "/documents/corvanta.preferences_pb", std::ios::binary);
    bare.settingsBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bare.scratchFile = local.directory() + "/bare.preferences_pb";
  bare.signIn();

  const int repetitions = static_cast<int>(state.range(0));
  std::vector<double> ours;
  std::vector<double> theirs;
  for (auto _ : state) {
    for (int i = 0; i < repetitions; ++i) {
      const auto t0 = Clock::now();
      runBlocking(collectLogin(useCase, succeeded));
      const auto t1 = Clock::now();
      bare.signIn();
      const auto t2 = Clock::now();
      if (!*succeeded) state.SkipWithError("a sign-in failed");
      ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
      theirs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
  }
  curl_easy_cleanup(bare.curl);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < ours.size(); ++i) ratios.push_back(ours[i] / theirs[i]);
  loginMedianMs = median(ours);
  loginRatio = median(ours) / median(theirs);
  loginSpread = percentile(ratios, 0.9) - percentile(ratios, 0.1);
  state.counters["library_ms"] = median(ours);
  state.counters["bare_ms"] = median(theirs);
}
BENCHMARK(BM_LoginEmailEndToEndBesideBareCurl)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- (b) many profile reads at once ---------------------------------------------------------------

long statusField(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(name) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return -1;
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

double bytesPerCollection = -1;
long peakThreads = -1;
long poolThreads = -1;
double microsPerCollection = -1;
int failedCollections = 0;
std::string firstFailure;

void BM_ConcurrentUserInfoCollections(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  peers();  // the user's directories of the run
  auto backend = testing::TestBackend::withToken("bench-token", 16);
  auto client = HttpClientProvider::jsonClient(backend.baseUrl(), testing::TestAuthApi::answering("bench-token"));
  auto database = CorvantaDatabase::invoke(DatabaseDriverFactory().createDriver(),
                                           Profile::Adapter(std::make_shared<TypeColumnAdapter>()));
  auto dataSource =
      std::make_shared<UserDataSourceImpl>(std::make_shared<UserDaoImpl>(database), std::make_shared<UserApiImpl>(client));
  runBlocking(dataSource->registerUser());
  auto useCase = std::make_shared<UserInfoUseCase>(
      std::make_shared<UserRepositoryImpl>(dataSource, std::make_shared<VerifiedAuthDataSource>()), Dispatchers::io());
  {  // every pool and the transport thread up before the baseline
    auto warm = std::make_shared<Finished>();
    for (int i = 0; i < 64; ++i) launch(Dispatchers::defaultDispatcher(), collectInfo(useCase, warm));
    while (warm->done.load() < 64) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  poolThreads = statusField("Threads");
  for (auto _ : state) {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak resident size
    const long before = statusField("VmRSS");
    auto finished = std::make_shared<Finished>();
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) launch(Dispatchers::defaultDispatcher(), collectInfo(useCase, finished));
    long threads = 0;
    while (finished->done.load() < count) {
      threads = std::max(threads, statusField("Threads"));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto t1 = Clock::now();
    peakThreads = threads;
    bytesPerCollection = static_cast<double>(statusField("VmHWM") - before) * 1024.0 / count;
    microsPerCollection = std::chrono::duration<double, std::micro>(t1 - t0).count() / count;
    failedCollections = finished->failures.load();
    std::lock_guard lock(finished->mutex);
    firstFailure = finished->firstFailure;
  }
  state.counters["bytes_per_collection"] = bytesPerCollection;
  state.counters["failures"] = failedCollections;
}
BENCHMARK(BM_ConcurrentUserInfoCollections)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvanta

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The HTTP client logs every request and answer to standard output: that work is measured,
  // but its lines would bury the results, so they go to /dev/null until the runs are over.
  std::fflush(stdout);
  const int savedStdout = ::dup(STDOUT_FILENO);
  const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ::dup2(devNull, STDOUT_FILENO);
  benchmark::RunSpecifiedBenchmarks();
  std::fflush(stdout);
  std::cout.flush();
  ::dup2(savedStdout, STDOUT_FILENO);
  ::close(devNull);
  ::close(savedStdout);
  using namespace corvanta;
  if (loginRatio >= 0) {
    std::printf("LoginEmailUseCase end to end / bare libcurl, medians of 60 interleaved runs = %.3f (goal <= 1.05)\n",
                loginRatio);
    std::printf("  spread of the per-run ratios (p90 - p10) = %.3f; library median %.2f ms\n", loginSpread,
                loginMedianMs);
  }
  if (bytesPerCollection >= 0) {
    std::printf("peak memory per UserInfoUseCase collection, 10000 at once = %.0f bytes (goal < 16384)\n",
                bytesPerCollection);
    std::printf("threads during the run = %ld (goal <= %ld, the pools and the transport thread)\n", peakThreads,
                poolThreads);
    std::printf("time per collection = %.1f us; failure items = %d\n", microsPerCollection, failedCollections);
    if (failedCollections > 0) std::printf("  first failure item: %s\n", firstFailure.c_str());
  }
  benchmark::Shutdown();
  running.reset();
  return 0;
}
