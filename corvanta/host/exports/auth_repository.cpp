// CVSDKAuthRepository, served both ways. See include/CVSDK/CVSDKAuthRepository.h.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CVSDK/CVSDKAuthRepository.h"
#include "corvanta/host/bridge.h"
#include "corvanta/host/exports/auth_repository_export.h"
#include "corvanta/host/exports/models_export.h"

CORVANTA_HOST_PROTOCOL(CVSDKAuthRepository)

using namespace corvanta;
using namespace corvanta::host;

namespace {

// The host's sign-in context travels as the host's own object, unchanged, both ways.
std::optional<AnyValue> contextFromHost(CVSDKObject* context) {
  if (!context) return std::nullopt;
  return AnyValue(Any::retain(context));
}

Any contextToHost(const std::optional<AnyValue>& context) {
  if (!context) return nullptr;
  if (const Any* object = context->getIf<Any>()) return *object;
  throw IllegalArgumentException(std::string("A host repository takes only a context object of the host's own"));
}

using Table = std::shared_ptr<HostTable<CVSDKAuthRepositoryFunctions>>;

class HostAuthRepository final : public AuthRepository {
 public:
  explicit HostAuthRepository(const CVSDKAuthRepositoryFunctions& f)
      : table_(std::make_shared<HostTable<CVSDKAuthRepositoryFunctions>>(f)) {}

  Task<UserResponse> facebookLogin(std::optional<AnyValue> context) override {
    return awaitHost<UserResponse>([table = table_, value = contextToHost(context)](CVSDKObject* completion) {
      (*table)->facebookLoginContext_completionHandler((*table)->context, value.get(), completion);
    });
  }
  Task<UserResponse> facebookRegister(std::optional<AnyValue> context) override {
    return awaitHost<UserResponse>([table = table_, value = contextToHost(context)](CVSDKObject* completion) {
      (*table)->facebookRegisterContext_completionHandler((*table)->context, value.get(), completion);
    });
  }
  Task<void> forgotPassword(std::string email) override {
    return awaitHostCompletion([table = table_, email = std::move(email)](CVSDKObject* completion) {
      (*table)->forgotPasswordEmail_completionHandler((*table)->context, email.c_str(), completion);
    });
  }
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
  Task<std::optional<UserResponse>> loginWithCredentials(std::string email, std::string password) override {
    return awaitHost<std::optional<UserResponse>>(
        [table = table_, email = std::move(email), password = std::move(password)](CVSDKObject* completion) {
          (*table)->loginWithCredentialsEmail_password_completionHandler((*table)->context, email.c_str(),
                                                                         password.c_str(), completion);
        });
  }
  Task<UserResponse> registerUserCredentials(std::string email, std::string password) override {
    return awaitHost<UserResponse>(
        [table = table_, email = std::move(email), password = std::move(password)](CVSDKObject* completion) {
          (*table)->registerUserCredentialsEmail_password_completionHandler((*table)->context, email.c_str(),
                                                                            password.c_str(), completion);
        });
  }
  Task<void> sendEmailVerification() override {
    return awaitHostCompletion([table = table_](CVSDKObject* completion) {
      (*table)->sendEmailVerificationWithCompletionHandler((*table)->context, completion);
    });
  }
  Task<Flow<std::string>> token() override {
    return awaitHost<Flow<std::string>>([table = table_](CVSDKObject* completion) {
      (*table)->tokenWithCompletionHandler((*table)->context, completion);
    });
  }

 private:
  Table table_;
};

std::shared_ptr<AuthRepository> repositoryOf(CVSDKObject* self) { return sharedFromHost<AuthRepository>(self, "self"); }

}  // namespace

extern "C" {

CVSDK_EXPORT void CVSDKAuthRepository_facebookLoginContext_completionHandler(CVSDKObject* self, CVSDKObject* context_,
                                                                             CVSDKCompletionHandler completionHandler,
                                                                             void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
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
CVSDK_EXPORT void CVSDKAuthRepository_forgotPasswordEmail_completionHandler(
    CVSDKObject* self, const char* email, CVSDKErrorCompletionHandler completionHandler, void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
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
CVSDK_EXPORT void CVSDKAuthRepository_isEmailVerifiedWithCompletionHandler(CVSDKObject* self,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->isEmailVerified());
  });
}
CVSDK_EXPORT void CVSDKAuthRepository_loginAnonymousWithCompletionHandler(
    CVSDKObject* self, CVSDKErrorCompletionHandler completionHandler, void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->loginAnonymous());
  });
}
CVSDK_EXPORT void CVSDKAuthRepository_loginWithCredentialsEmail_password_completionHandler(
    CVSDKObject* self, const char* email, const char* password, CVSDKCompletionHandler completionHandler,
    void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->loginWithCredentials(textFromHost(email, "email"),
                                                                textFromHost(password, "password")));
  });
}
CVSDK_EXPORT void CVSDKAuthRepository_registerUserCredentialsEmail_password_completionHandler(
    CVSDKObject* self, const char* email, const char* password, CVSDKCompletionHandler completionHandler,
    void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->registerUserCredentials(textFromHost(email, "email"),
                                                                   textFromHost(password, "password")));
  });
}
CVSDK_EXPORT void CVSDKAuthRepository_sendEmailVerificationWithCompletionHandler(
    CVSDKObject* self, CVSDKErrorCompletionHandler completionHandler, void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->sendEmailVerification());
  });
}
CVSDK_EXPORT void CVSDKAuthRepository_tokenWithCompletionHandler(CVSDKObject* self,
                                                                 CVSDKCompletionHandler completionHandler,
                                                                 void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = repositoryOf(self);
    return holding(repository, repository->token());
  });
}

CVSDK_EXPORT CVSDKObject* CVSDKAuthRepository_initWithFunctions(const CVSDKAuthRepositoryFunctions* functions) {
  return guard(__func__, static_cast<CVSDKObject*>(nullptr), [&] {
    required(functions, "functions");
    required(functions->facebookLoginContext_completionHandler, "facebookLoginContext_completionHandler");
    required(functions->facebookRegisterContext_completionHandler, "facebookRegisterContext_completionHandler");
    required(functions->forgotPasswordEmail_completionHandler, "forgotPasswordEmail_completionHandler");
    required(functions->googleLoginIdToken_completionHandler, "googleLoginIdToken_completionHandler");
    required(functions->googleRegisterIdToken_completionHandler, "googleRegisterIdToken_completionHandler");
    required(functions->isEmailVerifiedWithCompletionHandler, "isEmailVerifiedWithCompletionHandler");
    required(functions->loginAnonymousWithCompletionHandler, "loginAnonymousWithCompletionHandler");
    required(functions->loginWithCredentialsEmail_password_completionHandler,
             "loginWithCredentialsEmail_password_completionHandler");
    required(functions->registerUserCredentialsEmail_password_completionHandler,
             "registerUserCredentialsEmail_password_completionHandler");
    required(functions->sendEmailVerificationWithCompletionHandler, "sendEmailVerificationWithCompletionHandler");
    required(functions->tokenWithCompletionHandler, "tokenWithCompletionHandler");
    std::shared_ptr<AuthRepository> repository = std::make_shared<HostAuthRepository>(*functions);
    return sharedToHost(repository, cls::CVSDKAuthRepository()).detach();
  });
}

}  // extern "C"
