// CVSDKAuthRepository, served both ways. See include/CVSDK/CVSDKAuthRepository.h.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CVSDK/CVSDKAuthRepository.h"
#include "corvanta/host/bridge.h"
#include "corvanta/host/exports/auth_repository_export.h"
#include "corvanta/host/exports/models_export.h"
#include "corvanta/host/host_implementation.h"

CORVANTA_HOST_PROTOCOL(CVSDKAuthRepository)

using namespace corvanta;
using namespace corvanta::host;

namespace {

// The host's sign-in context travels as the host's own object, unchanged, both ways.
std::optional<AnyValue> contextFromHost(CVSDKObject* context) {
  // A null host pointer becomes "no context" rather than an empty value, so the repository sees
  // the same std::nullopt it would get from a library caller that passes none.
  if (!context) return std::nullopt;
  // The host object is wrapped through Any::retain and stored as an Any, which is the one shape
  // contextToHost accepts back. A host context can therefore make the round trip to a host
  // repository unchanged.
  return AnyValue(Any::retain(context));
}

// Inverse of contextFromHost: std::nullopt becomes nullptr, and an AnyValue holding an Any yields
// that Any. Any other payload, such as a context built inside the library, throws
// IllegalArgumentException. Callers run this in a lambda capture, so the throw happens when the
// method is called, before awaitHost starts.
Any contextToHost(const std::optional<AnyValue>& context) {
  if (!context) return nullptr;
  if (const Any* object = context->getIf<Any>()) return *object;
  throw IllegalArgumentException(std::string("A host repository takes only a context object of the host's own"));
}

// Serves a host-written repository to library code. Each override packs its arguments into a
// lambda, and awaitHost or awaitHostCompletion calls that lambda with a completion object. The
// lambda then calls the matching slot of the host table, passing the table's own context first.
// The lambdas capture table_, not this.
class HostAuthRepository final : public AuthRepository, HostImplementation<CVSDKAuthRepositoryFunctions> {
 public:
  using HostImplementation::HostImplementation;

  // The context is converted before awaitHost runs, and value.get() hands the host a null pointer
  // when there is no context.
  Task<UserResponse> facebookLogin(std::optional<AnyValue> context) override {
    return awaitHost<UserResponse>([table = table_, value = contextToHost(context)](CVSDKObject* completion) {
      (*table)->facebookLoginContext_completionHandler((*table)->context, value.get(), completion);
    });
  }
  // Same path as facebookLogin, through the register slot.
  Task<UserResponse> facebookRegister(std::optional<AnyValue> context) override {
    return awaitHost<UserResponse>([table = table_, value = contextToHost(context)](CVSDKObject* completion) {
      (*table)->facebookRegisterContext_completionHandler((*table)->context, value.get(), completion);
    });
  }
  // The email is moved into the lambda, so c_str() stays valid for as long as the lambda is kept.
  // awaitHostCompletion is used because the host's completion carries no value, only success or an
  // error.
  Task<void> forgotPassword(std::string email) override {
    return awaitHostCompletion([table = table_, email = std::move(email)](CVSDKObject* completion) {
      (*table)->forgotPasswordEmail_completionHandler((*table)->context, email.c_str(), completion);
    });
  }
  // The token is owned by the lambda for the same c_str() reason as forgotPassword's email.
  Task<UserResponse> googleLogin(std::string idToken) override {
    return awaitHost<UserResponse>([table = table_, idToken = std::move(idToken)](CVSDKObject* completion) {
      (*table)->googleLoginIdToken_completionHandler((*table)->context, idToken.c_str(), completion);
    });
  }
  Task<UserResponse> googleRegister(std::string idToken) override {
    return awaitHost<UserResponse>([table = table_, idToken = std::move(idToken)](CVSDKObject* completion) {
      (*table)->googleRegisterIdToken_completionHandler((*table)->context, idToken.c_str(), completion);
    });
  }
  // The host's completion answers with a bool.
  Task<bool> isEmailVerified() override {
    return awaitHost<bool>([table = table_](CVSDKObject* completion) {
      (*table)->isEmailVerifiedWithCompletionHandler((*table)->context, completion);
    });
  }
  Task<void> loginAnonymous() override {
    return awaitHostCompletion([table = table_](CVSDKObject* completion) {
      (*table)->loginAnonymousWithCompletionHandler((*table)->context, completion);
    });
  }
  // Unlike registerUserCredentials, the awaited type is std::optional<UserResponse>. A login
  // answer here may therefore carry no user.
  Task<std::optional<UserResponse>> loginWithCredentials(std::string email, std::string password) override {
    return awaitHost<std::optional<UserResponse>>(
        [table = table_, email = std::move(email), password = std::move(password)](CVSDKObject* completion) {
          (*table)->loginWithCredentialsEmail_password_completionHandler((*table)->context, email.c_str(),
                                                                         password.c_str(), completion);
        });
  }
  // Both strings are moved into the lambda so both c_str() pointers outlive the host call.
  Task<UserResponse> registerUserCredentials(std::string email, std::string password) override {
    return awaitHost<UserResponse>(
        [table = table_, email = std::move(email), password = std::move(password)](CVSDKObject* completion) {
          (*table)->registerUserCredentialsEmail_password_completionHandler((*table)->context, email.c_str(),
                                                                            password.c_str(), completion);
        });
  }
  // Completion only, like loginAnonymous.
  Task<void> sendEmailVerification() override {
    return awaitHostCompletion([table = table_](CVSDKObject* completion) {
      (*table)->sendEmailVerificationWithCompletionHandler((*table)->context, completion);
    });
  }
  // A single completion delivers the whole Flow<std::string>; the host's later token values arrive
  // through that flow, not through further completions.
  Task<Flow<std::string>> token() override {
    return awaitHost<Flow<std::string>>([table = table_](CVSDKObject* completion) {
      (*table)->tokenWithCompletionHandler((*table)->context, completion);
    });
  }
};

// Every export below reads its repository through here. The "self" label names the argument in any
// conversion error.
std::shared_ptr<AuthRepository> repositoryOf(CVSDKObject* self) { return sharedFromHost<AuthRepository>(self, "self"); }

}  // namespace

extern "C" {

// In the parameters, context_ is the sign-in context, while context is the caller's pointer handed
// back to completionHandler. Mixing them would pass the wrong object.
CVSDK_EXPORT void CVSDKAuthRepository_facebookLoginContext_completionHandler(CVSDKObject* self, CVSDKObject* context_,
                                                                             CVSDKCompletionHandler completionHandler,
                                                                             void* context) {
  // Handle and argument conversions run inside the lambda, so a bad handle or context is raised
  // through startOperation, tagged with __func__, instead of escaping into the host.
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    // holding pairs the shared repository with its task, so the repository stays alive while the
    // task is pending.
    return holding(repository, repository->facebookLogin(contextFromHost(context_)));
  });
}
CVSDK_EXPORT void CVSDKAuthRepository_facebookRegisterContext_completionHandler(
    CVSDKObject* self, CVSDKObject* context_, CVSDKCompletionHandler completionHandler, void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->facebookRegister(contextFromHost(context_)));
  });
}
// Operations whose task is void take a CVSDKErrorCompletionHandler; those with a result take a
// CVSDKCompletionHandler.
CVSDK_EXPORT void CVSDKAuthRepository_forgotPasswordEmail_completionHandler(
    CVSDKObject* self, const char* email, CVSDKErrorCompletionHandler completionHandler, void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    // textFromHost converts the C string and uses "email" to name the argument if conversion
    // fails.
    return holding(repository, repository->forgotPassword(textFromHost(email, "email")));
  });
}
CVSDK_EXPORT void CVSDKAuthRepository_googleLoginIdToken_completionHandler(CVSDKObject* self, const char* idToken,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->googleLogin(textFromHost(idToken, "idToken")));
  });
}
CVSDK_EXPORT void CVSDKAuthRepository_googleRegisterIdToken_completionHandler(
    CVSDKObject* self, const char* idToken, CVSDKCompletionHandler completionHandler, void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->googleRegister(textFromHost(idToken, "idToken")));
  });
}
// This export takes no arguments besides the handle; the bool comes from the task.
CVSDK_EXPORT void CVSDKAuthRepository_isEmailVerifiedWithCompletionHandler(CVSDKObject* self,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->isEmailVerified());
  });
}
// This export takes an error-only completion, matching the void task.
CVSDK_EXPORT void CVSDKAuthRepository_loginAnonymousWithCompletionHandler(
    CVSDKObject* self, CVSDKErrorCompletionHandler completionHandler, void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->loginAnonymous());
  });
}
// The email is converted before the password, which is the order they appear in the argument list.
CVSDK_EXPORT void CVSDKAuthRepository_loginWithCredentialsEmail_password_completionHandler(
    CVSDKObject* self, const char* email, const char* password, CVSDKCompletionHandler completionHandler,
    void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->loginWithCredentials(textFromHost(email, "email"),
                                                                textFromHost(password, "password")));
  });
}
// Same conversions as loginWithCredentials, but the result is a required UserResponse.
CVSDK_EXPORT void CVSDKAuthRepository_registerUserCredentialsEmail_password_completionHandler(
    CVSDKObject* self, const char* email, const char* password, CVSDKCompletionHandler completionHandler,
    void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->registerUserCredentials(textFromHost(email, "email"),
                                                                   textFromHost(password, "password")));
  });
}
// This export takes an error-only completion, like loginAnonymous.
CVSDK_EXPORT void CVSDKAuthRepository_sendEmailVerificationWithCompletionHandler(
    CVSDKObject* self, CVSDKErrorCompletionHandler completionHandler, void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->sendEmailVerification());
  });
}
// The completion receives the Flow itself, not a first token.
CVSDK_EXPORT void CVSDKAuthRepository_tokenWithCompletionHandler(CVSDKObject* self,
                                                                 CVSDKCompletionHandler completionHandler,
                                                                 void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->token());
  });
}

// Builds a HostAuthRepository over the host's table and returns its handle. The eleven slots named
// here are exactly the ones the eleven overrides call. A slot added to the protocol and used by an
// override must also be listed here.
CVSDK_EXPORT CVSDKObject* CVSDKAuthRepository_initWithFunctions(const CVSDKAuthRepositoryFunctions* functions) {
  return initWithHostTable<AuthRepository, HostAuthRepository>(
      __func__, functions,
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, facebookLoginContext_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, facebookRegisterContext_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, forgotPasswordEmail_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, googleLoginIdToken_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, googleRegisterIdToken_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, isEmailVerifiedWithCompletionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, loginAnonymousWithCompletionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, loginWithCredentialsEmail_password_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, registerUserCredentialsEmail_password_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, sendEmailVerificationWithCompletionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKAuthRepositoryFunctions, tokenWithCompletionHandler));
}

}  // extern "C"
