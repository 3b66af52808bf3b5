// Every use case through the factories, against the Authentication emulator and the test
// backend: each one's success item and failure item, the profile answered from the cache once
// the backend is gone, and the callback stream's cancellation cases over real operations.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CVSDK/CVSDK.h"
#include "corvanta/core/coroutines/coroutines.h"
#include "corvanta/core/di/auth_use_cases_factory.h"
#include "corvanta/core/di/data_store_use_cases_factory.h"
#include "corvanta/core/di/setup_di.h"
#include "corvanta/core/di/user_use_cases_factory.h"
#include "corvanta/models/ui/user/user_ui.h"
#include "tests/e2e/local_peers.h"
#include "tests/e2e/standard_output.h"
#include "tests/e2e/use_case_items.h"
#include "tests/support/suite_set_up.h"

namespace corvanta {
namespace {

using namespace std::chrono_literals;
using testing::collect;
using testing::LocalPeers;
using testing::onlyFailure;
using testing::onlySuccess;

// The peers start once per suite, and every test runs under a standard-output capture that must
// come back empty; the factory members refer to the process-wide shared instances.
class UseCasesEndToEnd : public ::testing::Test {
 protected:
  // The start runs under a capture of its own, since no test capture exists yet; setUp_ keeps its
  // outcome so each test's SetUp fails with the reason when the start did not succeed.
  static void SetUpTestSuite() {
    testing::StandardOutputCapture output;
    setUp_.run([] {
      peers = new LocalPeers();
      peers->startContainer();
    });
    EXPECT_EQ(output.finish(), "") << "the library's start wrote to standard output";
  }
  // Each test's run is recorded: the library writes nothing to the host's standard output.
  void SetUp() override {
    // Made before the assertion because gtest still runs TearDown after a failed SetUp, and
    // TearDown finishes output_ without checking it for null.
    output_ = std::make_unique<testing::StandardOutputCapture>();
    ASSERT_TRUE(setUp_.ok()) << setUp_.failure();
  }
  void TearDown() override {
    const std::string written = output_->finish();
    // Once a test has failed the emptiness check would fail too, since gtest's own output went
    // into the capture.
    if (HasFailure()) {
      std::fputs(written.c_str(), stdout);  // the test's own failure lines are among them
    } else {
      EXPECT_EQ(written, "") << "the library wrote to standard output";
    }
  }
  static void TearDownTestSuite() {
    delete peers;
    peers = nullptr;
  }
  static LocalPeers* peers;
  static inline testing::SuiteSetUp setUp_;
  std::unique_ptr<testing::StandardOutputCapture> output_;

  AuthUseCasesFactory& auth = AuthUseCasesFactory::shared();
  UserUseCasesFactory& user = UserUseCasesFactory::shared();
  DataStoreUseCasesFactory& store = DataStoreUseCasesFactory::shared();
};
LocalPeers* UseCasesEndToEnd::peers = nullptr;

// The steps run in a fixed order: the account registered first is the one verified, signed in,
// renamed and then read from the cache, so moving a step breaks those after it.
TEST_F(UseCasesEndToEnd, EveryUseCaseAnswersItsSuccessAndItsFailure) {
  const std::string email = "ada@example.com";
  const std::string password = "Secret-123";

  const UserResponse registered = onlySuccess(collect(auth.registerEmailUseCase()->invoke(email, password)));
  EXPECT_EQ(registered.user().email(), email);
  // Registering the same address again is the duplicate case and must answer exactly one failure.
  EXPECT_TRUE(
      isErrorOf<Exception>(onlyFailure(collect(auth.registerEmailUseCase()->invoke(email, password)))));

  EXPECT_FALSE(onlySuccess(collect(auth.isEmailVerifiedUseCase()->invoke())));
  onlySuccess(collect(auth.sendEmailVerificationUseCase()->invoke()));
  std::string link;
  // Later matches overwrite earlier ones, so when several verification codes exist the last one
  // listed is applied.
  for (const auto& code : peers->emulator().oobCodes()) {
    if (code.email == email && code.requestType == "VERIFY_EMAIL") link = code.oobLink;
  }
  ASSERT_FALSE(link.empty()) << "no verification mail was sent";
  ASSERT_TRUE(peers->emulator().applyOobLink(link));

  EXPECT_TRUE(
      isErrorOf<Exception>(onlyFailure(collect(auth.loginEmailUseCase()->invoke(email, "wrong-password")))));
  const std::optional<UserResponse> signedIn =
      onlySuccess(collect(auth.loginEmailUseCase()->invoke(email, password)));
  ASSERT_TRUE(signedIn.has_value());
  EXPECT_EQ(signedIn->user().email(), email);
  // The signed-in user is the one verified through the link.
  EXPECT_TRUE(onlySuccess(collect(auth.isEmailVerifiedUseCase()->invoke())));

  const UserUi profile = onlySuccess(collect(user.userInfoUseCase()->invoke()));
  EXPECT_EQ(profile.email(), email);
  EXPECT_TRUE(profile.isEmailVerified());
  const UserUi renamed =
      profile.copy("Grace", profile.email(), profile.notificationsEnabled(), profile.pictureData(),
                   profile.type(), profile.pushId(), profile.isEmailVerified());
  EXPECT_EQ(onlySuccess(collect(user.userInfoUpdateUseCase()->invoke(renamed))).name(), "Grace");
  EXPECT_EQ(onlySuccess(collect(user.userInfoUseCase()->invoke())).name(), "Grace");

  // The token stream stays open, so only its first item is taken; without a limit collect would
  // not return while the stream is open.
  const auto tokens = collect(auth.tokenUseCase()->invoke(), 1);
  ASSERT_EQ(tokens.size(), 1u);
  ASSERT_TRUE(tokens[0].isSuccess());
  EXPECT_FALSE(tokens[0].getOrNull()->empty());

  // The read-back checks the saved local type and that isFirstTime comes back false; the
  // preferences stream stays open as well, hence the limit of one.
  const AppInfo saved(false, std::nullopt, LocalType::PREMIUM);
  onlySuccess(collect(store.savePreferencesUseCase()->invoke(saved)));
  const auto settings = collect(store.preferencesUseCase()->invoke(), 1);
  ASSERT_EQ(settings.size(), 1u);
  ASSERT_TRUE(settings[0].isSuccess());
  EXPECT_EQ(settings[0].getOrNull()->localType(), LocalType::PREMIUM);
  EXPECT_FALSE(settings[0].getOrNull()->isFirstTime());

  onlySuccess(collect(auth.forgotPasswordUseCase()->invoke(email)));
  EXPECT_TRUE(
      isErrorOf<Exception>(onlyFailure(collect(auth.forgotPasswordUseCase()->invoke("nobody@example.com")))));

  // Social sign-in is not available on this platform; a Google use case without a token calls
  // nothing at all.
  EXPECT_TRUE(isErrorOf<NotImplementedError>(
      onlyFailure(collect(auth.facebookLoginUseCase()->invoke(std::nullopt)))));
  EXPECT_TRUE(isErrorOf<NotImplementedError>(
      onlyFailure(collect(auth.facebookRegisterUseCase()->invoke(std::nullopt)))));
  EXPECT_TRUE(isErrorOf<NotImplementedError>(
      onlyFailure(collect(auth.googleLoginUseCase()->invoke(std::string("id"))))));
  EXPECT_TRUE(isErrorOf<IllegalArgumentException>(
      onlyFailure(collect(auth.googleRegisterUseCase()->invoke(std::nullopt)))));

  // Without the backend the profile comes from the cache, and an update fails.
  peers->stopBackend();
  // This read succeeds with the renamed profile even though the backend is stopped, so the answer
  // must come from the copy cached by the earlier update.
  EXPECT_EQ(onlySuccess(collect(user.userInfoUseCase()->invoke())).name(), "Grace");
  EXPECT_TRUE(isErrorOf<Exception>(onlyFailure(collect(user.userInfoUpdateUseCase()->invoke(renamed)))));
  // Restarted before the last step so the anonymous sign-in, and anything after this test, find
  // the backend running.
  peers->startBackend();

  onlySuccess(collect(auth.loginAnonymousUseCase()->invoke()));
}

// ---- the callback stream over real operations, from the C interface ----------------------------

struct Recorded {
  // Guards every field below, as the callbacks may arrive on other threads while the test reads
  // them.
  std::mutex mutex;
  std::condition_variable changed;
  std::string events;  // 'I' item, 'C' completion, 'X' cancellation
  // Continuation blocks retained so the test can invoke them after the callback has returned; the
  // destructor releases them.
  std::vector<CVSDKObject*> nexts;
  std::vector<std::string> items;

  // Recording the item without invoking next holds the stream at that item, which the cancellation
  // cases below depend on.
  static void onItem(void* context, CVSDKObject* item, CVSDKObject* next) {
    auto* self = static_cast<Recorded*>(context);
    std::lock_guard lock(self->mutex);
    self->items.emplace_back(CVSDKBase_description(item));
    self->nexts.push_back(CVSDKBase_retain(next));
    self->events += 'I';
    self->changed.notify_all();
  }
  static void end(void* context, char event) {
    auto* self = static_cast<Recorded*>(context);
    std::lock_guard lock(self->mutex);
    self->events += event;
    self->changed.notify_all();
  }
  static void onCompletion(void* context, CVSDKObject*) { end(context, 'C'); }
  static void onCancellation(void* context, CVSDKObject*) { end(context, 'X'); }

  // Gives up after 30 seconds and answers false, so a stream that never calls back fails the
  // assertion instead of hanging the test.
  bool awaitEvents(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 30s, [&] { return events.size() >= count; });
  }
  std::string seen() {
    std::lock_guard lock(mutex);
    return events;
  }
  ~Recorded() {
    for (auto* next : nexts) CVSDKBase_release(next);
  }
};

// The one login stream is started three times, one block each, with a fresh Recorded per start.
TEST_F(UseCasesEndToEnd, CallbackStreamsOfTheFactoriesUseCasesCancelAsTheHostExpects) {
  CVSDKObject* factory = CVSDKAuthUseCasesFactory_shared();
  CVSDKObject* login = CVSDKAuthUseCasesFactory_loginEmailUseCase(factory);
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(CVSDKAuthUseCasesFactory_loginEmailUseCase(CVSDKAuthUseCasesFactory_authUseCasesFactory()),
            login);
  EXPECT_EQ(CVSDKAuthUseCasesFactory_getContainer(factory), CVSDKSetupDi_getContainer(CVSDKSetupDi_shared()));
  // Registered through the C++ factory so that the login below, made through the C interface,
  // signs in to an account that exists.
  onlySuccess(collect(auth.registerEmailUseCase()->invoke("cancel@example.com", "Secret-123")));
  CVSDKObject* stream =
      CVSDKLoginEmailUseCase_invokeEmail_password(login, "cancel@example.com", "Secret-123");

  {  // Cancel while the item is held: nothing ends before its next.
    Recorded r;
    CVSDKObject* cancel = CVSDKCallbackStream_start(stream, Recorded::onItem, Recorded::onCompletion,
                                                    Recorded::onCancellation, &r);
    ASSERT_TRUE(r.awaitEvents(1));
    // A cancellation while the item is unanswered must not end the stream on its own; the pause
    // gives a wrong early end time to appear.
    CVSDKBlock_invoke(cancel);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(r.seen(), "I");
    EXPECT_NE(r.items[0].find("Success"), std::string::npos) << r.items[0];
    // Answering the held item lets the pending cancellation land, so the second event must be X
    // and not a completion.
    CVSDKBlock_invoke(r.nexts[0]);
    ASSERT_TRUE(r.awaitEvents(2));
    CVSDKBlock_invoke(r.nexts[0]);  // a second next does nothing
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(r.seen(), "IX");
    CVSDKBase_release(cancel);
  }
  {  // Cancel at once: one cancellation, maybe no item, never a completion.
    Recorded r;
    CVSDKObject* cancel = CVSDKCallbackStream_start(stream, Recorded::onItem, Recorded::onCompletion,
                                                    Recorded::onCancellation, &r);
    // The cancellation races the login, so the item may already be on its way; while it is held,
    // nothing else can arrive.
    CVSDKBlock_invoke(cancel);
    ASSERT_TRUE(r.awaitEvents(1));
    // An item came first, so it must be answered before the cancellation can be delivered.
    if (r.seen() == "I") {
      CVSDKBlock_invoke(r.nexts[0]);
      ASSERT_TRUE(r.awaitEvents(2));
    }
    std::this_thread::sleep_for(50ms);
    const std::string seen = r.seen();
    // Either order is accepted, but never a completion and never a second end.
    EXPECT_TRUE(seen == "X" || seen == "IX") << seen;
    CVSDKBase_release(cancel);
  }
  {  // Cancel after the completion does nothing.
    Recorded r;
    CVSDKObject* cancel = CVSDKCallbackStream_start(stream, Recorded::onItem, Recorded::onCompletion,
                                                    Recorded::onCancellation, &r);
    ASSERT_TRUE(r.awaitEvents(1));
    CVSDKBlock_invoke(r.nexts[0]);
    ASSERT_TRUE(r.awaitEvents(2));
    CVSDKBlock_invoke(cancel);
    // The pause leaves time for a cancellation event that must not appear after the completion.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(r.seen(), "IC");
    CVSDKBase_release(cancel);
  }
  // Each block released its own cancel handle; the stream itself is released once, after its last
  // start.
  CVSDKBase_release(stream);
}

}  // namespace
}  // namespace corvanta
