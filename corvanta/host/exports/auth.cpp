// The authentication family across the boundary: AuthApi and AuthDataSource both ways, the two
// social providers and the credential handle. See include/CVSDK/CVSDKAuth.h.
#include <memory>
#include <optional>
#include <string>

#include "CVSDK/CVSDKAuth.h"
#include "corvanta/host/bridge.h"
#include "corvanta/host/exports/auth_export.h"

CORVANTA_HOST_PROTOCOL(CVSDKAuthApi)
CORVANTA_HOST_CLASS(CVSDKAuthCredential, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKFacebookSdk, CVSDKBase)
CORVANTA_HOST_CLASS(CVSDKGoogleSdk, CVSDKBase)
CORVANTA_HOST_PROTOCOL(CVSDKAuthDataSource)

using namespace corvanta;
using namespace corvanta::host;

namespace {

// A typed null, so that guard's fallback has the same CVSDKObject* type the lambdas return.
constexpr CVSDKObject* kNone = nullptr;

// The host's sign-in context: any object, or none.
std::optional<AnyValue> contextFromHost(CVSDKObject* context) {
  // Retaining the host's object lets the context outlive this call. A NULL context gives an empty
  // optional rather than a value holding null, and contextToHost sends that back out as NULL.
  std::optional<AnyValue> held;
  if (context) held.emplace(Any::retain(context));
  return held;
}

// A context on its way to a host object: only a host object can cross back.
Any contextToHost(const std::optional<AnyValue>& context) {
  // Only a context that holds an Any can go back to the host. An absent context becomes NULL, and
  // any other kind of value fails with IllegalArgumentException before a host function is reached.
  if (!context) return nullptr;
  if (const Any* object = context->getIf<Any>()) return *object;
  throw IllegalArgumentException(std::optional<std::string>("The sign-in context is not an object of the host"));
}

// ---- an AuthApi of the host's own ---------------------------------------------------------------

using AuthApiTable = std::shared_ptr<HostTable<CVSDKAuthApiFunctions>>;

// Adapts a host's function table to AuthApi. Each method calls exactly one table entry, passing
// the table's context first and a completion handle last. awaitHost<T> turns the host's completion
// into the task's value, and awaitHostCompletion into a task with no value.
class HostAuthApi final : public AuthApi {
 public:
  // The table is copied into a shared HostTable, and every pending call's lambda captures that
  // shared_ptr. The functions and their context therefore stay reachable even if this HostAuthApi
  // is destroyed before the host completes.
  explicit HostAuthApi(const CVSDKAuthApiFunctions& functions)
      : table_(std::make_shared<HostTable<CVSDKAuthApiFunctions>>(functions)) {}

  Task<std::string> facebookLogin(std::optional<AnyValue> context) override {
    // The context is converted here, outside the lambda, so a context of the wrong kind throws
    // from facebookLogin itself and not from inside the awaiting task.
    Any loginContext = contextToHost(context);
    return awaitHost<std::string>([table = table_, loginContext](CVSDKObject* completion) {
      (*table)->facebookLoginContext_completionHandler((*table)->context, loginContext.get(), completion);
    });
  }
  // email is captured by value. The pointer given to the host points into the lambda's own copy,
  // not into the parameter, which is gone once this method returns.
  Task<void> forgotPassword(std::string email) override {
    return awaitHostCompletion([table = table_, email](CVSDKObject* completion) {
      (*table)->forgotPasswordEmail_completionHandler((*table)->context, email.c_str(), completion);
    });
  }
  Task<bool> isEmailVerified() override {
    return awaitHost<bool>([table = table_](CVSDKObject* completion) {
      (*table)->isEmailVerifiedWithCompletionHandler((*table)->context, completion);
    });
  }
  // This table entry is the one with the trailing underscore, matching the name checked in
  // CVSDKAuthApi_initWithFunctions. The data source's table spells it without one.
  Task<std::string> loginAnonymous() override {
    return awaitHost<std::string>([table = table_](CVSDKObject* completion) {
      (*table)->loginAnonymousWithCompletionHandler_((*table)->context, completion);
    });
  }
  // Both texts are copied into the lambda for the same reason as email, and are passed to the host
  // as email first, then password.
  Task<std::string> loginWithCredentials(std::string email, std::string password) override {
    return awaitHost<std::string>([table = table_, email, password](CVSDKObject* completion) {
      (*table)->loginWithCredentialsEmail_password_completionHandler((*table)->context, email.c_str(),
                                                                     password.c_str(), completion);
    });
  }
  Task<std::string> processGoogleLogin(std::string idToken) override {
    return awaitHost<std::string>([table = table_, idToken](CVSDKObject* completion) {
      (*table)->processGoogleLoginIdToken_completionHandler((*table)->context, idToken.c_str(), completion);
    });
  }
  Task<std::string> registerUserCredentials(std::string email, std::string password) override {
    return awaitHost<std::string>([table = table_, email, password](CVSDKObject* completion) {
      (*table)->registerUserCredentialsEmail_password_completionHandler((*table)->context, email.c_str(),
                                                                        password.c_str(), completion);
    });
  }
  // Here the token is a single text per call. The data source's token, by contrast, is a stream.
  Task<std::string> token() override {
    return awaitHost<std::string>([table = table_](CVSDKObject* completion) {
      (*table)->tokenWithCompletionHandler((*table)->context, completion);
    });
  }
  Task<void> verifyEmail() override {
    return awaitHostCompletion([table = table_](CVSDKObject* completion) {
      (*table)->verifyEmailWithCompletionHandler((*table)->context, completion);
    });
  }

 private:
  // Shared with every lambda in flight; it is set in the constructor and never replaced.
  AuthApiTable table_;
};

// ---- an AuthDataSource of the host's own ----------------------------------------------------------

using AuthDataSourceTable = std::shared_ptr<HostTable<CVSDKAuthDataSourceFunctions>>;

// The host's stream is asked for when the tokens are collected, so a missing or wrong answer
// ends that collection with its error.
Task<void> collectHostTokens(AuthDataSourceTable table, FlowCollector<std::string> out) {
  // Any::adopt takes over the reference returned by the host's token function. No extra retain is
  // made, and the reference is released when this coroutine ends.
  Any flow = Any::adopt((*table)->token((*table)->context));
  // Converting inside the coroutine is what turns a NULL or non-stream answer from the host into a
  // failure of this collection rather than of token().
  Flow<std::string> tokens = flowFromHost<std::string>(flow.get(), "token");
  // flow and tokens are locals of the coroutine frame, so both stay alive until the collection
  // awaited on the next line finishes.
  Task<void> collecting = tokens.collect(std::move(out));
  co_await std::move(collecting);
}

// The same adaptation for AuthDataSource. Every operation except isEmailVerified completes without
// a value, and token is a stream the host is asked for only when it is collected.
class HostAuthDataSource final : public AuthDataSource {
 public:
  explicit HostAuthDataSource(const CVSDKAuthDataSourceFunctions& functions)
      : table_(std::make_shared<HostTable<CVSDKAuthDataSourceFunctions>>(functions)) {}

  // The data source's facebook, google, credential and register entries end in an underscore,
  // unlike forgotPassword and loginAnonymous here.
  Task<void> facebookLogin(std::optional<AnyValue> context) override {
    Any loginContext = contextToHost(context);
    return awaitHostCompletion([table = table_, loginContext](CVSDKObject* completion) {
      (*table)->facebookLoginContext_completionHandler_((*table)->context, loginContext.get(), completion);
    });
  }
  Task<void> forgotPassword(std::string email) override {
    return awaitHostCompletion([table = table_, email](CVSDKObject* completion) {
      (*table)->forgotPasswordEmail_completionHandler((*table)->context, email.c_str(), completion);
    });
  }
  // googleLogin hands the id token to the host and only waits for success or failure. The API's
  // processGoogleLogin answers with a text instead.
  Task<void> googleLogin(std::string idToken) override {
    return awaitHostCompletion([table = table_, idToken](CVSDKObject* completion) {
      (*table)->googleLoginIdToken_completionHandler_((*table)->context, idToken.c_str(), completion);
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
  Task<void> loginWithCredentials(std::string email, std::string password) override {
    return awaitHostCompletion([table = table_, email, password](CVSDKObject* completion) {
      (*table)->loginWithCredentialsEmail_password_completionHandler_((*table)->context, email.c_str(),
                                                                      password.c_str(), completion);
    });
  }
  Task<void> registerUserCredentials(std::string email, std::string password) override {
    return awaitHostCompletion([table = table_, email, password](CVSDKObject* completion) {
      (*table)->registerUserCredentialsEmail_password_completionHandler_((*table)->context, email.c_str(),
                                                                         password.c_str(), completion);
    });
  }
  // sendEmailVerification exists only on the data source; the API's counterpart is verifyEmail.
  Task<void> sendEmailVerification() override {
    return awaitHostCompletion([table = table_](CVSDKObject* completion) {
      (*table)->sendEmailVerificationWithCompletionHandler((*table)->context, completion);
    });
  }
  // Nothing is called on the host here. Collecting the returned Flow runs collectHostTokens, which
  // calls the host's token function at that point.
  Flow<std::string> token() override {
    // Copying table_ lets the Flow keep the table alive after this data source is gone.
    auto table = table_;
    return Flow<std::string>(
        [table](FlowCollector<std::string> out) { return collectHostTokens(table, std::move(out)); });
  }

 private:
  AuthDataSourceTable table_;
};

// sharedFromHost accepts a handle holding exactly AuthApi or any type with AuthApi as a public
// base, so both library-made and host-made APIs pass. Anything else fails under the parameter name
// self.
std::shared_ptr<AuthApi> authApiOf(CVSDKObject* self) { return sharedFromHost<AuthApi>(self, "self"); }
std::shared_ptr<AuthDataSource> dataSourceOf(CVSDKObject* self) { return sharedFromHost<AuthDataSource>(self, "self"); }

}  // namespace

extern "C" {

// ---- CVSDKAuthApi ------------------------------------------------------------------------------------

CVSDK_EXPORT void CVSDKAuthApi_facebookLoginContext_completionHandler(CVSDKObject* self, CVSDKObject* context,
                                                                      CVSDKCompletionHandler completionHandler,
                                                                      void* handlerContext) {
  // holding pairs the task with api. api is the only owner in this scope, and it goes out of scope
  // when the lambda returns while the task may still be pending.
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    return holding(api, api->facebookLogin(contextFromHost(context)));
  });
}
CVSDK_EXPORT void CVSDKAuthApi_forgotPasswordEmail_completionHandler(CVSDKObject* self, const char* email,
                                                                     CVSDKErrorCompletionHandler completionHandler,
                                                                     void* handlerContext) {
  // Operations without a value take a CVSDKErrorCompletionHandler; those with a value take a
  // CVSDKCompletionHandler.
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    return holding(api, api->forgotPassword(textFromHost(email, "email")));
  });
}
CVSDK_EXPORT void CVSDKAuthApi_isEmailVerifiedWithCompletionHandler(CVSDKObject* self,
                                                                    CVSDKCompletionHandler completionHandler,
                                                                    void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    return holding(api, api->isEmailVerified());
  });
}
CVSDK_EXPORT void CVSDKAuthApi_loginAnonymousWithCompletionHandler_(CVSDKObject* self,
                                                                    CVSDKCompletionHandler completionHandler,
                                                                    void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    return holding(api, api->loginAnonymous());
  });
}
CVSDK_EXPORT void CVSDKAuthApi_loginWithCredentialsEmail_password_completionHandler(
    CVSDKObject* self, const char* email, const char* password, CVSDKCompletionHandler completionHandler,
    void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    // textFromHost fails the call under the parameter's name for a NULL email or password, and
    // copies both texts before the operation starts.
    return holding(api, api->loginWithCredentials(textFromHost(email, "email"), textFromHost(password, "password")));
  });
}
CVSDK_EXPORT void CVSDKAuthApi_processGoogleLoginIdToken_completionHandler(CVSDKObject* self, const char* idToken,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    return holding(api, api->processGoogleLogin(textFromHost(idToken, "idToken")));
  });
}
CVSDK_EXPORT void CVSDKAuthApi_registerUserCredentialsEmail_password_completionHandler(
    CVSDKObject* self, const char* email, const char* password, CVSDKCompletionHandler completionHandler,
    void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    return holding(api,
                   api->registerUserCredentials(textFromHost(email, "email"), textFromHost(password, "password")));
  });
}
CVSDK_EXPORT void CVSDKAuthApi_tokenWithCompletionHandler(CVSDKObject* self, CVSDKCompletionHandler completionHandler,
                                                          void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    return holding(api, api->token());
  });
}
CVSDK_EXPORT void CVSDKAuthApi_verifyEmailWithCompletionHandler(CVSDKObject* self,
                                                                CVSDKErrorCompletionHandler completionHandler,
                                                                void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto api = authApiOf(self);
    return holding(api, api->verifyEmail());
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKAuthApi_initWithFunctions(const CVSDKAuthApiFunctions* functions) {
  return initFromHostTable(__func__, functions, [](const CVSDKAuthApiFunctions& table) {
    // Every entry is checked, in this order, before anything is made. A table with a NULL entry
    // fails naming the first such entry and produces no handle.
    required(table.facebookLoginContext_completionHandler, "facebookLoginContext_completionHandler");
    required(table.forgotPasswordEmail_completionHandler, "forgotPasswordEmail_completionHandler");
    required(table.isEmailVerifiedWithCompletionHandler, "isEmailVerifiedWithCompletionHandler");
    required(table.loginAnonymousWithCompletionHandler_, "loginAnonymousWithCompletionHandler_");
    required(table.loginWithCredentialsEmail_password_completionHandler,
             "loginWithCredentialsEmail_password_completionHandler");
    required(table.processGoogleLoginIdToken_completionHandler, "processGoogleLoginIdToken_completionHandler");
    required(table.registerUserCredentialsEmail_password_completionHandler,
             "registerUserCredentialsEmail_password_completionHandler");
    required(table.tokenWithCompletionHandler, "tokenWithCompletionHandler");
    required(table.verifyEmailWithCompletionHandler, "verifyEmailWithCompletionHandler");
    // Typing the pointer as AuthApi makes sharedToHost build a SharedObject<AuthApi>, which
    // sharedFromHost<AuthApi> then matches exactly. The class is given explicitly as CVSDKAuthApi.
    std::shared_ptr<AuthApi> api = std::make_shared<HostAuthApi>(table);
    return sharedToHost(api, cls::CVSDKAuthApi()).detach();
  });
}

// ---- the credential handle -------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKAuthCredential_initWithIos(const CVSDKFirebaseCredential* ios) {
  return guard(__func__, kNone, [&] {
    // A NULL struct fails as the parameter ios. Each field is then a required text, reported as
    // ios.providerId or ios.token.
    required(ios, "ios");
    FirebaseCredential credential{textFromHost(ios->providerId, "ios.providerId"), textFromHost(ios->token, "ios.token")};
    return toHost(AuthCredential(std::move(credential))).detach();
  });
}
CVSDK_EXPORT CVSDKFirebaseCredential CVSDKAuthCredential_ios(CVSDKObject* self) {
  // If the body fails, the result is a struct with both pointers NULL.
  return guard(__func__, CVSDKFirebaseCredential{nullptr, nullptr}, [&] {
    const auto& credential = valueOf<AuthCredential>(self, "self");
    // Both texts are lent by self, so the returned pointers stay valid only while the credential
    // handle lives.
    return CVSDKFirebaseCredential{lend(*self, credential.ios().providerId), lend(*self, credential.ios().token)};
  });
}
CVSDK_EXPORT const char* CVSDKAuthCredential_providerId(CVSDKObject* self) {
  // providerId is read from the credential record and lent by self, like the texts above.
  return guard(__func__, (const char*)nullptr,
               [&] { return lend(*self, valueOf<AuthCredential>(self, "self").providerId()); });
}

// ---- the social providers ---------------------------------------------------------------------------

CVSDK_EXPORT CVSDKObject* CVSDKFacebookSdk_init(void) {
  // toHost of a shared_ptr takes its class from HostShared<FacebookSdk>, and the new object gets
  // its one handle. detach hands that reference to the host.
  return guard(__func__, kNone, [&] { return toHost(std::make_shared<FacebookSdk>()).detach(); });
}
CVSDK_EXPORT void CVSDKFacebookSdk_loginContext_completionHandler(CVSDKObject* self, CVSDKObject* context,
                                                                  CVSDKCompletionHandler completionHandler,
                                                                  void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    // self must be a FacebookSdk service handle. holding keeps sdk alive for the login task, just
    // as in the API calls above.
    auto sdk = sharedFromHost<FacebookSdk>(self, "self");
    return holding(sdk, sdk->login(contextFromHost(context)));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKFacebookSdk_authCredential(CVSDKObject* self) {
  return guard(__func__, kNone, [&] {
    auto sdk = sharedFromHost<FacebookSdk>(self, "self");
    // The credential handle is given to self to lend, so the host receives it without owning a
    // reference.
    return self->lendObject(toHost(sdk->authCredential()).detach());
  });
}

// Each call makes a new GoogleSdk and so a new handle: handles are one per object, not one per
// class.
CVSDK_EXPORT CVSDKObject* CVSDKGoogleSdk_init(void) {
  return guard(__func__, kNone, [&] { return toHost(std::make_shared<GoogleSdk>()).detach(); });
}
CVSDK_EXPORT void CVSDKGoogleSdk_processGoogleIdToken_completionHandler(CVSDKObject* self, const char* googleIdToken,
                                                                        CVSDKCompletionHandler completionHandler,
                                                                        void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto sdk = sharedFromHost<GoogleSdk>(self, "self");
    // The token text is copied before process runs, so the task never reads the host's buffer.
    return holding(sdk, sdk->process(textFromHost(googleIdToken, "googleIdToken")));
  });
}

// ---- CVSDKAuthDataSource ---------------------------------------------------------------------------

CVSDK_EXPORT void CVSDKAuthDataSource_facebookLoginContext_completionHandler_(
    CVSDKObject* self, CVSDKObject* context, CVSDKErrorCompletionHandler completionHandler, void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    // dataSourceOf accepts library-made sources and HostAuthDataSource alike, as both are held as
    // AuthDataSource or a type derived from it.
    auto source = dataSourceOf(self);
    return holding(source, source->facebookLogin(contextFromHost(context)));
  });
}
CVSDK_EXPORT void CVSDKAuthDataSource_forgotPasswordEmail_completionHandler(
    CVSDKObject* self, const char* email, CVSDKErrorCompletionHandler completionHandler, void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto source = dataSourceOf(self);
    return holding(source, source->forgotPassword(textFromHost(email, "email")));
  });
}
CVSDK_EXPORT void CVSDKAuthDataSource_googleLoginIdToken_completionHandler_(
    CVSDKObject* self, const char* idToken, CVSDKErrorCompletionHandler completionHandler, void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto source = dataSourceOf(self);
    return holding(source, source->googleLogin(textFromHost(idToken, "idToken")));
  });
}
CVSDK_EXPORT void CVSDKAuthDataSource_isEmailVerifiedWithCompletionHandler(CVSDKObject* self,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto source = dataSourceOf(self);
    return holding(source, source->isEmailVerified());
  });
}
CVSDK_EXPORT void CVSDKAuthDataSource_loginAnonymousWithCompletionHandler(
    CVSDKObject* self, CVSDKErrorCompletionHandler completionHandler, void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto source = dataSourceOf(self);
    return holding(source, source->loginAnonymous());
  });
}
CVSDK_EXPORT void CVSDKAuthDataSource_loginWithCredentialsEmail_password_completionHandler_(
    CVSDKObject* self, const char* email, const char* password, CVSDKErrorCompletionHandler completionHandler,
    void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto source = dataSourceOf(self);
    return holding(source,
                   source->loginWithCredentials(textFromHost(email, "email"), textFromHost(password, "password")));
  });
}
CVSDK_EXPORT void CVSDKAuthDataSource_registerUserCredentialsEmail_password_completionHandler_(
    CVSDKObject* self, const char* email, const char* password, CVSDKErrorCompletionHandler completionHandler,
    void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto source = dataSourceOf(self);
    return holding(source,
                   source->registerUserCredentials(textFromHost(email, "email"), textFromHost(password, "password")));
  });
}
CVSDK_EXPORT void CVSDKAuthDataSource_sendEmailVerificationWithCompletionHandler(
    CVSDKObject* self, CVSDKErrorCompletionHandler completionHandler, void* handlerContext) {
  startOperation(__func__, completionHandler, handlerContext, [&] {
    auto source = dataSourceOf(self);
    return holding(source, source->sendEmailVerification());
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKAuthDataSource_token(CVSDKObject* self) {
  // The source is looked up first, so a wrong self fails before any flow is made. The Flow then
  // crosses as a handle made by toHost, and detach gives the host the owning reference.
  return guard(__func__, kNone, [&] { return toHost(dataSourceOf(self)->token()).detach(); });
}
CVSDK_EXPORT CVSDKObject* CVSDKAuthDataSource_initWithFunctions(const CVSDKAuthDataSourceFunctions* functions) {
  return initFromHostTable(__func__, functions, [](const CVSDKAuthDataSourceFunctions& table) {
    required(table.facebookLoginContext_completionHandler_, "facebookLoginContext_completionHandler_");
    required(table.forgotPasswordEmail_completionHandler, "forgotPasswordEmail_completionHandler");
    required(table.googleLoginIdToken_completionHandler_, "googleLoginIdToken_completionHandler_");
    required(table.isEmailVerifiedWithCompletionHandler, "isEmailVerifiedWithCompletionHandler");
    required(table.loginAnonymousWithCompletionHandler, "loginAnonymousWithCompletionHandler");
    required(table.loginWithCredentialsEmail_password_completionHandler_,
             "loginWithCredentialsEmail_password_completionHandler_");
    required(table.registerUserCredentialsEmail_password_completionHandler_,
             "registerUserCredentialsEmail_password_completionHandler_");
    required(table.sendEmailVerificationWithCompletionHandler, "sendEmailVerificationWithCompletionHandler");
    // Unlike the other entries, token returns a stream handle instead of taking a completion, and
    // is required like the rest.
    required(table.token, "token");
    std::shared_ptr<AuthDataSource> source = std::make_shared<HostAuthDataSource>(table);
    // As for AuthApi, the pointer is typed as AuthDataSource so that dataSourceOf finds an exact
    // SharedObject<AuthDataSource>.
    return sharedToHost(source, cls::CVSDKAuthDataSource()).detach();
  });
}

}  // extern "C"
