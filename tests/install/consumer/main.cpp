// A C++ host that uses the installed core directly (CorvantaSDK::corvanta_cxx) and reads streams
// from plain code with the README's own lines. It includes every header the README lists for C++
// hosts, so a listed header that is not installed or does not compile alone fails here.
#include <corvanta/core/coroutines/coroutines.h>
#include <corvanta/core/di/auth_use_cases_factory.h>
#include <corvanta/core/di/data_store_use_cases_factory.h>
#include <corvanta/core/di/setup_di.h>
#include <corvanta/core/di/user_use_cases_factory.h>
#include <corvanta/core/error/throwable.h>
#include <corvanta/core/model/result_state.h>
#include <corvanta/data/auth/auth_repository.h>
#include <corvanta/data/auth/remote/firebase_exceptions.h>
#include <corvanta/data/core/datastore/data_store_api.h>
#include <corvanta/data/user/user_repository.h>
#include <corvanta/models/datastore/app_info.h>
#include <corvanta/models/error/email_verification_no_sent_exception.h>
#include <corvanta/models/error/no_session_exception.h>
#include <corvanta/models/error/server_response_exception.h>
#include <corvanta/models/remote/user/user_response.h>
#include <corvanta/models/ui/user/user_ui.h>
#include <corvanta/ui/validators/email_validator.h>
#include <corvanta/ui/validators/name_validator.h>
#include <corvanta/ui/validators/password_validator.h>
#include <corvanta/ui/validators/same_password_validator.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

using namespace corvanta;

namespace {

std::atomic<int> used{0};
void use(const std::string&) { ++used; }

// A continuing stream, like the token stream: a text every few milliseconds, never ending.
Flow<std::string> tokenStream() {
  return flow<std::string>([](FlowCollector<std::string> out) -> Task<void> {
    for (int i = 0;; ++i) {
      co_await out.emit("token-" + std::to_string(i));
      co_await delay(std::chrono::milliseconds(5));
    }
  });
}

// As in the README.
Task<void> show(Flow<std::string> tokens) {
  auto print = [](std::string token) { use(token); };
  co_await tokens.collect(print);
}

}  // namespace

int main() {
  const auto result = ResultState<std::string>::success("abc");
  if (result.toString() != "Success(data=abc)" || result.hashCode() != 96354) return 1;
  // A host tells a failure apart by its kind and, for a missing session, by its cause.
  const auto failure = std::make_exception_ptr(
      NoSessionException(std::make_exception_ptr(ServerResponseException(401, ErrorResponse(-1, "no")))));
  const auto* noSession = dynamic_cast<const NoSessionException*>(asThrowable(failure));
  if (noSession == nullptr || !isErrorOf<ServerResponseException>(noSession->cause())) return 1;

  Flow<std::string> tokens = tokenStream();
  std::string first = runBlocking(tokens.first());  // one value
  std::shared_ptr<Job> job = launch(Dispatchers::io(), show(tokens));
  while (used < 3) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  job->cancel();                                     // stop collecting
  runBlocking(job->join());                          // and wait until it has ended
  const int afterEnd = used;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));

  std::cout << "first=" << first << " items=" << afterEnd << '\n';
  return first == "token-0" && afterEnd >= 3 && used == afterEnd && job->isCompleted() ? 0 : 1;
}
