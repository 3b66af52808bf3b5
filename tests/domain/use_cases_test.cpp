/*
 * Checks the domain use cases against the fakes. Each single-answer use case must call its one
 * repository operation on the dispatcher it was given, emit one ResultState, and then end
 * normally. A table with one row per use case is run once for success and once per kind of error.
 * Further tests cover missing arguments, cold streams, cancellation, the two continuing use cases,
 * and how preferences buffer for a slow collector. Items are gathered through collectSeen into a
 * shared vector, so they outlive the coroutine that received them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/domain/auth/facebook_login_use_case.h"
#include "corvanta/domain/auth/facebook_register_use_case.h"
#include "corvanta/domain/auth/forgot_password_use_case.h"
#include "corvanta/domain/auth/google_login_use_case.h"
#include "corvanta/domain/auth/google_register_use_case.h"
#include "corvanta/domain/auth/is_email_verified_use_case.h"
#include "corvanta/domain/auth/login_anonymous_use_case.h"
#include "corvanta/domain/auth/login_email_use_case.h"
#include "corvanta/domain/auth/register_email_use_case.h"
#include "corvanta/domain/auth/send_email_verification_use_case.h"
#include "corvanta/domain/auth/token_use_case.h"
#include "corvanta/domain/datastore/preferences_use_case.h"
#include "corvanta/domain/datastore/save_preferences_use_case.h"
#include "corvanta/domain/user/user_info_update_use_case.h"
#include "corvanta/domain/user/user_info_use_case.h"
#include "corvanta/models/mappers/user_mappers.h"
#include "tests/core/coroutines/runtime_test_support.h"
#include "tests/domain/fakes.h"

namespace corvanta {
namespace {

using testing::eventually;
using testing::FakeAuthRepository;
using testing::FakeDataStoreApi;
using testing::FakeUserRepository;
using testing::Gate;
using testing::sampleResponse;
using testing::sampleUserUi;

// One received item, whatever the use case's data type.
struct Seen {
  // Whether the item was a success.
  bool success;
  // The item's toString, compared against successText.
  std::string text;
  // The item's exceptionOrNull, which is null for a success.
  std::exception_ptr error;
};

template <class T>
Task<void> collectSeen(Flow<ResultState<T>> stream, std::shared_ptr<std::vector<Seen>> seen) {
  // Captures the vector by shared_ptr, so it stays alive however long the flow keeps calling the
  // lambda.
  auto keep = [seen](ResultState<T> item) {
    seen->push_back(Seen{item.isSuccess(), item.toString(), item.exceptionOrNull()});
  };
  Task<void> collecting = stream.collect(keep);
  co_await std::move(collecting);
}

// Every item of one whole collection; a collection that ends in an error fails the call.
template <class T>
std::vector<Seen> collectAll(Flow<ResultState<T>> stream) {
  auto seen = std::make_shared<std::vector<Seen>>();
  // Copies the vector only after runBlocking has returned, when nothing is still writing to it.
  runBlocking(collectSeen(std::move(stream), seen));
  return *seen;
}

template <class T>
std::string successText(T data) {
  // Builds the expected text the same way the use case's item prints it. Rows can then compare
  // strings instead of needing equality for every data type.
  return ResultState<T>::success(std::move(data)).toString();
}

struct Fakes {
  std::shared_ptr<FakeAuthRepository> auth = std::make_shared<FakeAuthRepository>();
  std::shared_ptr<FakeUserRepository> user = std::make_shared<FakeUserRepository>();
  std::shared_ptr<FakeDataStoreApi> store = std::make_shared<FakeDataStoreApi>();
  // A two-thread pool handed to every use case. The test compares logged dispatchers against this
  // object's address.
  std::shared_ptr<Dispatcher> work = std::make_shared<ThreadPoolDispatcher>("use-case work", 2);

  // Joins the logs fake by fake rather than in call order. Every row expects a single call, so the
  // order does not matter there.
  std::vector<std::string> calls() const {
    std::vector<std::string> all = auth->log.calls();
    for (auto& call : user->log.calls()) all.push_back(call);
    for (auto& call : store->log.calls()) all.push_back(call);
    return all;
  }
};

struct UseCaseRow {
  const char* name;
  std::function<std::vector<Seen>(Fakes&)> collect;
  // The exact calls across all three fakes, so any extra call fails the row.
  std::vector<std::string> expectedCalls;  // on success
  std::string expectedItem;                // the success item's text
};

// `saved` and `edited` are captured by value in the lambdas, because the rows outlive this
// function's locals.
std::vector<UseCaseRow> allUseCases() {
  const AppInfo saved(false, std::string("tok"), LocalType::PREMIUM);
  const UserUi edited = sampleUserUi("Grace");
  return {
      {"FacebookLogin",
       [](Fakes& f) { return collectAll(FacebookLoginUseCase(f.auth, f.work).invoke(AnyValue("screen"))); },
       {"facebookLogin screen"},
       successText(sampleResponse("facebook@example.com"))},
      {"FacebookRegister",
       [](Fakes& f) { return collectAll(FacebookRegisterUseCase(f.auth, f.work).invoke(std::nullopt)); },
       {"facebookRegister null"},
       successText(sampleResponse("facebook@example.com"))},
      {"ForgotPassword",
       [](Fakes& f) { return collectAll(ForgotPasswordUseCase(f.auth, f.work).invoke("a@example.com")); },
       {"forgotPassword a@example.com"},
       successText(Unit{})},
      {"GoogleLogin",
       [](Fakes& f) { return collectAll(GoogleLoginUseCase(f.auth, f.work).invoke(std::string("gid"))); },
       {"googleLogin gid"},
       successText(sampleResponse("google@example.com"))},
      {"GoogleRegister",
       [](Fakes& f) { return collectAll(GoogleRegisterUseCase(f.auth, f.work).invoke(std::string("gid"))); },
       {"googleRegister gid"},
       successText(sampleResponse("google@example.com"))},
      {"IsEmailVerified",
       [](Fakes& f) { return collectAll(IsEmailVerifiedUseCase(f.auth, f.work).invoke()); },
       {"isEmailVerified"},
       successText(true)},
      {"LoginAnonymous",
       [](Fakes& f) { return collectAll(LoginAnonymousUseCase(f.auth, f.work).invoke()); },
       {"loginAnonymous"},
       successText(Unit{})},
      {"LoginEmail",
       [](Fakes& f) { return collectAll(LoginEmailUseCase(f.auth, f.work).invoke("a@example.com", "pw")); },
       {"loginWithCredentials a@example.com pw"},
       successText(std::optional<UserResponse>(sampleResponse("login@example.com")))},
      {"RegisterEmail",
       [](Fakes& f) {
         return collectAll(RegisterEmailUseCase(f.auth, f.work).invoke("r@example.com", "pw"));
       },
       {"registerUserCredentials r@example.com pw"},
       successText(sampleResponse("r@example.com"))},
      {"SendEmailVerification",
       [](Fakes& f) { return collectAll(SendEmailVerificationUseCase(f.auth, f.work).invoke()); },
       {"sendEmailVerification"},
       successText(Unit{})},
      {"SavePreferences",
       [saved](Fakes& f) { return collectAll(SavePreferencesUseCase(f.store, f.work).invoke(saved)); },
       {"save " + saved.toString()},
       successText(Unit{})},
      {"UserInfoUpdate",
       [edited](Fakes& f) { return collectAll(UserInfoUpdateUseCase(f.user, f.work).invoke(edited)); },
       {"updateUser"},
       successText(sampleUserUi("Grace"))},
      {"UserInfo",
       [](Fakes& f) { return collectAll(UserInfoUseCase(f.user, f.work).invoke()); },
       {"getUser"},
       successText(sampleUserUi("Stored"))},
  };
}

TEST(UseCases, EachSingleItemUseCaseCallsItsOperationOnItsDispatcherAndAnswersOneSuccess) {
  for (const auto& row : allUseCases()) {
    SCOPED_TRACE(row.name);
    Fakes fakes;
    std::vector<Seen> items = row.collect(fakes);
    // Exactly one item, whatever the data type.
    ASSERT_EQ(items.size(), 1u);
    EXPECT_TRUE(items[0].success);
    EXPECT_EQ(items[0].text, row.expectedItem);
    EXPECT_EQ(fakes.calls(), row.expectedCalls);
    std::vector<const Dispatcher*> where = fakes.auth->log.dispatchers();
    for (auto* d : fakes.user->log.dispatchers()) where.push_back(d);
    for (auto* d : fakes.store->log.dispatchers()) where.push_back(d);
    // Every recorded call must have run on fakes.work, the dispatcher passed to the use case.
    for (const Dispatcher* d : where) EXPECT_EQ(d, fakes.work.get());
  }
}

TEST(UseCases, EveryErrorOfTheOperationBecomesOneFailureItemAndANormalEnd) {
  struct ErrorRow {
    const char* kind;
    std::exception_ptr error;
  };
  const std::vector<ErrorRow> errors = {
      {"exception", makeError<IOException>(std::optional<std::string>("offline"))},
      {"fatal", makeError<FatalError>(std::optional<std::string>("broken"))},
      {"not implemented", makeError<NotImplementedError>()},
      // Raised by the operation itself, not a cancellation of the collection.
      {"cancellation of the operation", makeCancellation("gave up")},
  };
  for (const auto& error : errors) {
    for (const auto& row : allUseCases()) {
      SCOPED_TRACE(std::string(row.name) + " / " + error.kind);
      Fakes fakes;
      // The same error goes into all three fakes, so it is raised by whichever fake a row uses.
      fakes.auth->failure = fakes.user->failure = fakes.store->failure = error.error;
      std::vector<Seen> items = row.collect(fakes);  // throws if the stream ends in an error
      ASSERT_EQ(items.size(), 1u);
      EXPECT_FALSE(items[0].success);
      // Compares the Throwable pointers, so the use case must pass on the very error object, not a
      // copy or a wrapper.
      EXPECT_EQ(asThrowable(items[0].error), asThrowable(error.error));  // the error object itself
    }
  }
}

TEST(UseCases, GoogleUseCasesWithoutIdTokenFailWithABareInvalidArgumentAndCallNothing) {
  Fakes fakes;
  std::vector<std::vector<Seen>> answers = {
      collectAll(GoogleLoginUseCase(fakes.auth, fakes.work).invoke(std::nullopt)),
      collectAll(GoogleRegisterUseCase(fakes.auth, fakes.work).invoke(std::nullopt)),
  };
  for (const auto& items : answers) {
    ASSERT_EQ(items.size(), 1u);
    ASSERT_TRUE(isErrorOf<IllegalArgumentException>(items[0].error));
    // No message and no cause: the error stands alone and does not wrap another.
    EXPECT_FALSE(asThrowable(items[0].error)->message().has_value());
    EXPECT_EQ(asThrowable(items[0].error)->cause(), nullptr);
  }
  // The missing token is rejected before any repository operation is reached.
  EXPECT_TRUE(fakes.auth->log.calls().empty());
}

TEST(UseCases, LoginEmailWithNoAnswerGivesASuccessWithAbsentData) {
  Fakes fakes;
  // The fake's loginWithCredentials now answers nullopt.
  fakes.auth->loginAnswer.reset();
  auto seen = std::make_shared<std::vector<ResultState<std::optional<UserResponse>>>>();
  auto keep = [seen](ResultState<std::optional<UserResponse>> item) { seen->push_back(std::move(item)); };
  runBlocking(LoginEmailUseCase(fakes.auth, fakes.work).invoke("a@example.com", "pw").collect(keep));
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_TRUE((*seen)[0].isSuccess());
  EXPECT_EQ((*seen)[0].getOrNull(), nullptr);  // absent data
  // Absent data prints as null in the item's text.
  EXPECT_EQ((*seen)[0].toString(), "Success(data=null)");
}

TEST(UseCases, StreamsAreColdAndEveryCollectionRunsTheOperationAgain) {
  Fakes fakes;
  auto stream = LoginEmailUseCase(fakes.auth, fakes.work).invoke("a@example.com", "pw");
  // Building the stream runs nothing; the operation starts only when the stream is collected.
  EXPECT_TRUE(fakes.auth->log.calls().empty());
  collectAll(stream);
  collectAll(stream);
  // Two collections make two calls, so each collection runs the operation from scratch and no
  // result is reused.
  EXPECT_EQ(fakes.auth->log.calls().size(), 2u);
}

TEST(UseCases, UserInfoUpdateSendsTheMappedWireRecord) {
  Fakes fakes;
  const UserUi edited = sampleUserUi("Grace");
  collectAll(UserInfoUpdateUseCase(fakes.user, fakes.work).invoke(edited));
  ASSERT_EQ(fakes.user->updates.size(), 1u);
  // The repository must receive toUserRemote(edited), meaning the use case maps the UI model
  // before sending it.
  EXPECT_EQ(fakes.user->updates[0], toUserRemote(edited));
}

TEST(UseCases, ConstructionRefusesAMissingRepositoryOrDispatcher) {
  Fakes fakes;
  // The checks happen at construction, so a missing dependency fails before any stream exists.
  EXPECT_THROW(LoginEmailUseCase(nullptr, fakes.work), IllegalArgumentException);
  EXPECT_THROW(UserInfoUseCase(fakes.user, nullptr), IllegalArgumentException);
  EXPECT_THROW(PreferencesUseCase(nullptr, fakes.work), IllegalArgumentException);
}

TEST(UseCasesConcurrency, CancellingTheCollectionEndsItAsCancelledWithoutAFailureItem) {
  Fakes fakes;
  auto never = std::make_shared<Gate>();
  // The gate never opens, so the operation stays suspended until the job is cancelled.
  fakes.auth->gate = [never] { return never->wait(); };
  auto seen = std::make_shared<std::vector<Seen>>();
  auto job = launch(Dispatchers::io(),
                    collectSeen(LoginEmailUseCase(fakes.auth, fakes.work).invoke("a", "b"), seen));
  // Waits until the operation has been called, so the cancel lands while it is held at the gate.
  ASSERT_TRUE(eventually([&] { return fakes.auth->log.calls().size() == 1; }));
  job->cancel();
  ASSERT_TRUE(eventually([&] { return job->isCompleted(); }));
  // A cancelled collection ends as cancelled and emits nothing. This differs from a cancellation
  // raised by the operation itself, which the error table expects as one failure item.
  EXPECT_TRUE(isErrorOf<CancellationException>(job->completionError()));
  EXPECT_TRUE(seen->empty());
}

// ---- the two continuing use cases ------------------------------------------------------------

Task<void> emitThenFail(FlowCollector<std::string> out) {
  co_await out.emit(std::string("t1"));
  // Fails only after one value, so the use case must pass t1 on before it reports the failure.
  throw IOException(std::optional<std::string>("damaged"));
}

Task<void> settingsThenFail(FlowCollector<AppInfo> out) {
  co_await out.emit(AppInfo(true, std::nullopt, LocalType::REGULAR));
  throw IOException(std::optional<std::string>("damaged"));
}

TEST(UseCases, ContinuingUseCasesPassEveryValueAndEndWithOneFailureWhenTheirStreamFails) {
  Fakes fakes;
  std::vector<Seen> tokens = collectAll(TokenUseCase(fakes.auth, fakes.work).invoke());
  // The default tokens flow emits t1 then t2, and each becomes its own success item.
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].text, successText(std::string("t1")));
  EXPECT_EQ(tokens[1].text, successText(std::string("t2")));

  fakes.auth->tokens = flow<std::string>([](FlowCollector<std::string> out) { return emitThenFail(out); });
  fakes.store->stream = flow<AppInfo>([](FlowCollector<AppInfo> out) { return settingsThenFail(out); });
  std::vector<std::vector<Seen>> failing = {
      collectAll(TokenUseCase(fakes.auth, fakes.work).invoke()),
      collectAll(PreferencesUseCase(fakes.store, fakes.work).invoke()),
  };
  for (const auto& items : failing) {
    // One success for the value emitted before the throw, then one failure, and the collection
    // still ends normally.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].success);
    EXPECT_FALSE(items[1].success);
    EXPECT_TRUE(isErrorOf<IOException>(items[1].error));
  }
}

// A settings stream of tokens "0".."last" as fast as it can go; `done` opens after the last.
Task<void> countSettings(FlowCollector<AppInfo> out, int last, std::shared_ptr<Gate> done) {
  // Emits 0 through last inclusive; kLast = 299 gives 300 items.
  for (int i = 0; i <= last; ++i) {
    Task<void> emitting = out.emit(AppInfo(false, std::to_string(i), LocalType::REGULAR));
    co_await std::move(emitting);
  }
  // Opens only once the last emit has returned.
  done->open();
}

// Holds the first item until the producer has emitted everything.
Task<void> holdFirst(ResultState<AppInfo> item, std::shared_ptr<Gate> done,
                     std::shared_ptr<std::vector<int>> got) {
  // Only the first item blocks. While it waits, the producer runs ahead and fills the buffers, and
  // later items pass straight through.
  if (got->empty()) co_await done->wait();
  // The counter travels as the token string and is parsed back for the ordering checks.
  got->push_back(std::stoi(*item.getOrNull()->token()));
}

TEST(UseCasesConcurrency, ASlowCollectorOfPreferencesGetsTheBufferedItemsThenTheNewest) {
  constexpr int kLast = 299;
  Fakes fakes;
  auto done = std::make_shared<Gate>();
  fakes.store->stream =
      flow<AppInfo>([done](FlowCollector<AppInfo> out) { return countSettings(out, kLast, done); });
  auto got = std::make_shared<std::vector<int>>();
  auto take = [done, got](ResultState<AppInfo> item) { return holdFirst(std::move(item), done, got); };
  // runBlocking returns only after the whole collection has finished, so `got` is complete.
  runBlocking(PreferencesUseCase(fakes.store, fakes.work).invoke().collect(take));

  // Fewer than 300 values arrived, so the stream dropped some while the collector was held.
  ASSERT_LT(got->size(), static_cast<std::size_t>(kLast + 1));  // values were dropped
  EXPECT_EQ(got->back(), kLast);                                // but the newest arrived
  // Both 64-item buffers filled up behind the held item, in order.
  ASSERT_GE(got->size(), 2 * kFlowBufferCapacity + 1);
  // Nothing was dropped from the start: the first kFlowBufferCapacity values received are 0, 1, 2
  // and so on in order.
  for (std::size_t i = 0; i < kFlowBufferCapacity; ++i) EXPECT_EQ((*got)[i], static_cast<int>(i));
  // The values strictly increase throughout, so dropping only removes values and never reorders or
  // repeats them.
  for (std::size_t i = 1; i < got->size(); ++i) EXPECT_LT((*got)[i - 1], (*got)[i]) << "at " << i;
}

}  // namespace
}  // namespace corvanta
