// The user data layer across the boundary: CVSDKUserApi, CVSDKUserDao, CVSDKUserDataSource and
// CVSDKUserRepository, each served both ways. See include/CVSDK/CVSDKUser.h.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "CVSDK/CVSDKUser.h"
#include "corvanta/host/bridge.h"
#include "corvanta/host/exports/user_export.h"
#include "corvanta/host/exports/models_export.h"
#include "corvanta/host/exports/storage_export.h"
#include "corvanta/host/host_implementation.h"

// Each of these four protocols gets a host implementation class below and an initWithFunctions
// export that wraps a host table in it.
CORVANTA_HOST_PROTOCOL(CVSDKUserApi)
CORVANTA_HOST_PROTOCOL(CVSDKUserDao)
CORVANTA_HOST_PROTOCOL(CVSDKUserDataSource)
CORVANTA_HOST_PROTOCOL(CVSDKUserRepository)

using namespace corvanta;
using namespace corvanta::host;

namespace {

// ---- host implementations -------------------------------------------------------------------

class HostUserApi final : public UserApi, HostImplementation<CVSDKUserApiFunctions> {
 public:
  using HostImplementation::HostImplementation;

  // Each method wraps one host table call in awaitHost. The lambda captures table_ by copy instead
  // of this, and it passes the completion object to the host, which answers through it.
  Task<UserResponse> getUser() override {
    return awaitHost<UserResponse>([table = table_](CVSDKObject* completion) {
      (*table)->getUserWithCompletionHandler((*table)->context, completion);
    });
  }
  // Takes no arguments, so only the table is captured. The host's context pointer, read from the
  // table, goes back to the host as the first argument of every call.
  Task<UserResponse> registerUser() override {
    return awaitHost<UserResponse>([table = table_](CVSDKObject* completion) {
      (*table)->registerUserWithCompletionHandler((*table)->context, completion);
    });
  }
  // toHost(user) runs when updateUser is called, not when the lambda runs, so the host object is
  // built once and held in the capture. value.get() lends it to the host for the call.
  Task<UserResponse> updateUser(User user) override {
    return awaitHost<UserResponse>([table = table_, value = toHost(user)](CVSDKObject* completion) {
      (*table)->updateUserUser_completionHandler((*table)->context, value.get(), completion);
    });
  }
};

// The two operations that return nothing use awaitHostCompletion and the two that return a Profile
// use awaitHost. This matches the error-only and value completion handlers of the exports below.
class HostUserDao final : public UserDao, HostImplementation<CVSDKUserDaoFunctions> {
 public:
  using HostImplementation::HostImplementation;

  // The email is moved into the capture, so the buffer behind the c_str() pointer belongs to the
  // lambda and lives as long as the lambda does.
  Task<void> deleteProfile(std::string email) override {
    return awaitHostCompletion([table = table_, email = std::move(email)](CVSDKObject* completion) {
      (*table)->deleteProfileEmail_completionHandler((*table)->context, email.c_str(), completion);
    });
  }
  // An absent email reaches the host as a null pointer. A present email, even an empty one, is
  // sent as its text, and the task may yield no Profile.
  Task<std::optional<Profile>> getProfileByEmail(std::optional<std::string> email) override {
    return awaitHost<std::optional<Profile>>([table = table_, email = std::move(email)](CVSDKObject* completion) {
      (*table)->getProfileByEmailEmail_completionHandler((*table)->context, email ? email->c_str() : nullptr,
                                                         completion);
    });
  }
  // The task's Profile is whatever the host completes with, not the argument it was given.
  Task<Profile> insert(Profile profile) override {
    return awaitHost<Profile>([table = table_, value = toHost(profile)](CVSDKObject* completion) {
      (*table)->insertProfile_completionHandler((*table)->context, value.get(), completion);
    });
  }
  Task<void> updateProfile(Profile profile) override {
    return awaitHostCompletion([table = table_, value = toHost(profile)](CVSDKObject* completion) {
      (*table)->updateProfileProfile_completionHandler((*table)->context, value.get(), completion);
    });
  }
};

// Makes the same three calls as HostUserApi, against the data source table; the two classes differ
// only in the interface they implement and the table type.
class HostUserDataSource final : public UserDataSource, HostImplementation<CVSDKUserDataSourceFunctions> {
 public:
  using HostImplementation::HostImplementation;

  Task<UserResponse> getUser() override {
    return awaitHost<UserResponse>([table = table_](CVSDKObject* completion) {
      (*table)->getUserWithCompletionHandler((*table)->context, completion);
    });
  }
  Task<UserResponse> registerUser() override {
    return awaitHost<UserResponse>([table = table_](CVSDKObject* completion) {
      (*table)->registerUserWithCompletionHandler((*table)->context, completion);
    });
  }
  Task<UserResponse> updateUser(User user) override {
    return awaitHost<UserResponse>([table = table_, value = toHost(user)](CVSDKObject* completion) {
      (*table)->updateUserUser_completionHandler((*table)->context, value.get(), completion);
    });
  }
};

// Unlike the api and the data source, the repository's tasks yield UserUi, and it adds
// updateUserPhoto, which takes no argument.
class HostUserRepository final : public UserRepository, HostImplementation<CVSDKUserRepositoryFunctions> {
 public:
  using HostImplementation::HostImplementation;

  Task<UserUi> getUser() override {
    return awaitHost<UserUi>([table = table_](CVSDKObject* completion) {
      (*table)->getUserWithCompletionHandler((*table)->context, completion);
    });
  }
  Task<UserUi> updateUser(User user) override {
    return awaitHost<UserUi>([table = table_, value = toHost(user)](CVSDKObject* completion) {
      (*table)->updateUserUser_completionHandler((*table)->context, value.get(), completion);
    });
  }
  Task<UserUi> updateUserPhoto() override {
    return awaitHost<UserUi>([table = table_](CVSDKObject* completion) {
      (*table)->updateUserPhotoWithCompletionHandler((*table)->context, completion);
    });
  }
};

}  // namespace

extern "C" {

// ---- CVSDKUserApi ------------------------------------------------------------------------------

CVSDK_EXPORT void CVSDKUserApi_getUserWithCompletionHandler(CVSDKObject* self, CVSDKCompletionHandler completionHandler,
                                                            void* context) {
  // self may be a core UserApi or one built by CVSDKUserApi_initWithFunctions. In the second case
  // getUser runs HostUserApi::getUser, which calls back into the host's own table.
  startOperation(__func__, completionHandler, context, [&] {
    auto api = sharedFromHost<UserApi>(self, "self");
    // api is handed to holding along with its task because this local shared_ptr ends when the
    // lambda returns, while the task started from it can still be running.
    return holding(api, api->getUser());
  });
}
CVSDK_EXPORT void CVSDKUserApi_registerUserWithCompletionHandler(CVSDKObject* self,
                                                                 CVSDKCompletionHandler completionHandler,
                                                                 void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto api = sharedFromHost<UserApi>(self, "self");
    return holding(api, api->registerUser());
  });
}
CVSDK_EXPORT void CVSDKUserApi_updateUserUser_completionHandler(CVSDKObject* self, CVSDKObject* user,
                                                                CVSDKCompletionHandler completionHandler,
                                                                void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto api = sharedFromHost<UserApi>(self, "self");
    // The user is converted with fromHost<User> before updateUser runs. If self is host-built,
    // HostUserApi turns it back into a host object with toHost.
    return holding(api, api->updateUser(fromHost<User>(user, "user")));
  });
}
// Lists the same three table functions that HostUserApi calls through table_, so this list and the
// class's calls have to be kept in step.
CVSDK_EXPORT CVSDKObject* CVSDKUserApi_initWithFunctions(const CVSDKUserApiFunctions* functions) {
  return initWithHostTable<UserApi, HostUserApi>(
      __func__, functions,
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserApiFunctions, getUserWithCompletionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserApiFunctions, registerUserWithCompletionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserApiFunctions, updateUserUser_completionHandler));
}

// ---- CVSDKUserDao --------------------------------------------------------------------------------

CVSDK_EXPORT void CVSDKUserDao_deleteProfileEmail_completionHandler(CVSDKObject* self, const char* email,
                                                                    CVSDKErrorCompletionHandler completionHandler,
                                                                    void* context) {
  // Takes a CVSDKErrorCompletionHandler because deleteProfile yields Task<void>. The email is
  // required text and is converted under the name email.
  startOperation(__func__, completionHandler, context, [&] {
    auto dao = sharedFromHost<UserDao>(self, "self");
    return holding(dao, dao->deleteProfile(textFromHost(email, "email")));
  });
}
CVSDK_EXPORT void CVSDKUserDao_getProfileByEmailEmail_completionHandler(CVSDKObject* self, const char* email,
                                                                        CVSDKCompletionHandler completionHandler,
                                                                        void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto dao = sharedFromHost<UserDao>(self, "self");
    // Here the email is optional: a null pointer becomes an absent value, the mirror of
    // HostUserDao, which sends an absent email to the host as null.
    return holding(dao, dao->getProfileByEmail(optionalTextFromHost(email)));
  });
}
CVSDK_EXPORT void CVSDKUserDao_insertProfile_completionHandler(CVSDKObject* self, CVSDKObject* profile,
                                                               CVSDKCompletionHandler completionHandler,
                                                               void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto dao = sharedFromHost<UserDao>(self, "self");
    // Profile has a HostValue binding in storage_export.h, and fromHost<Profile> builds the
    // Profile passed to insert from the host object.
    return holding(dao, dao->insert(fromHost<Profile>(profile, "profile")));
  });
}
CVSDK_EXPORT void CVSDKUserDao_updateProfileProfile_completionHandler(CVSDKObject* self, CVSDKObject* profile,
                                                                      CVSDKErrorCompletionHandler completionHandler,
                                                                      void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto dao = sharedFromHost<UserDao>(self, "self");
    // Like deleteProfile, this yields Task<void>, so its export also takes an error-only
    // completion handler.
    return holding(dao, dao->updateProfile(fromHost<Profile>(profile, "profile")));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserDao_initWithFunctions(const CVSDKUserDaoFunctions* functions) {
  // Four entries, one for each table function that HostUserDao calls.
  return initWithHostTable<UserDao, HostUserDao>(
      __func__, functions,
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserDaoFunctions, deleteProfileEmail_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserDaoFunctions, getProfileByEmailEmail_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserDaoFunctions, insertProfile_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserDaoFunctions, updateProfileProfile_completionHandler));
}

// ---- CVSDKUserDataSource ---------------------------------------------------------------------------

CVSDK_EXPORT void CVSDKUserDataSource_getUserWithCompletionHandler(CVSDKObject* self,
                                                                   CVSDKCompletionHandler completionHandler,
                                                                   void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto source = sharedFromHost<UserDataSource>(self, "self");
    // The data source is held with its task in the same way as the api above, so a host-built
    // source stays alive until its call finishes.
    return holding(source, source->getUser());
  });
}
CVSDK_EXPORT void CVSDKUserDataSource_registerUserWithCompletionHandler(CVSDKObject* self,
                                                                        CVSDKCompletionHandler completionHandler,
                                                                        void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto source = sharedFromHost<UserDataSource>(self, "self");
    return holding(source, source->registerUser());
  });
}
CVSDK_EXPORT void CVSDKUserDataSource_updateUserUser_completionHandler(CVSDKObject* self, CVSDKObject* user,
                                                                       CVSDKCompletionHandler completionHandler,
                                                                       void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto source = sharedFromHost<UserDataSource>(self, "self");
    // The user is converted before updateUser runs, so a failed conversion stops the call before
    // any source method is reached.
    return holding(source, source->updateUser(fromHost<User>(user, "user")));
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserDataSource_initWithFunctions(const CVSDKUserDataSourceFunctions* functions) {
  // Lists the same three functions that HostUserDataSource calls through its table.
  return initWithHostTable<UserDataSource, HostUserDataSource>(
      __func__, functions,
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserDataSourceFunctions, getUserWithCompletionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserDataSourceFunctions, registerUserWithCompletionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserDataSourceFunctions, updateUserUser_completionHandler));
}

// ---- CVSDKUserRepository -----------------------------------------------------------------------------

CVSDK_EXPORT void CVSDKUserRepository_getUserWithCompletionHandler(CVSDKObject* self,
                                                                   CVSDKCompletionHandler completionHandler,
                                                                   void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = sharedFromHost<UserRepository>(self, "self");
    // The repository's tasks yield UserUi, so these completions carry a UserUi where the api and
    // the data source carry a UserResponse.
    return holding(repository, repository->getUser());
  });
}
CVSDK_EXPORT void CVSDKUserRepository_updateUserUser_completionHandler(CVSDKObject* self, CVSDKObject* user,
                                                                       CVSDKCompletionHandler completionHandler,
                                                                       void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = sharedFromHost<UserRepository>(self, "self");
    return holding(repository, repository->updateUser(fromHost<User>(user, "user")));
  });
}
CVSDK_EXPORT void CVSDKUserRepository_updateUserPhotoWithCompletionHandler(CVSDKObject* self,
                                                                           CVSDKCompletionHandler completionHandler,
                                                                           void* context) {
  startOperation(__func__, completionHandler, context, [&] {
    auto repository = sharedFromHost<UserRepository>(self, "self");
    // Takes nothing but self; the photo update needs no input from this call.
    return holding(repository, repository->updateUserPhoto());
  });
}
CVSDK_EXPORT CVSDKObject* CVSDKUserRepository_initWithFunctions(const CVSDKUserRepositoryFunctions* functions) {
  // Three entries, matching the three table calls in HostUserRepository, including
  // updateUserPhotoWithCompletionHandler.
  return initWithHostTable<UserRepository, HostUserRepository>(
      __func__, functions,
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserRepositoryFunctions, getUserWithCompletionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserRepositoryFunctions, updateUserUser_completionHandler),
      CORVANTA_HOST_TABLE_FUNCTION(CVSDKUserRepositoryFunctions, updateUserPhotoWithCompletionHandler));
}

}  // extern "C"
