#include "corvanta/data/user/local/user_dao_impl.h"

#include <utility>

namespace corvanta {

namespace {

void writeProfile(CorvantaDatabaseQueries& queries, const Profile& profile, const std::string& key) {
  queries.updateProfile(profile.email(), profile.name(), profile.notificationsEnabled(), profile.profilePicture(),
                        profile.pushId(), profile.type(), key);
}

}  // namespace

UserDaoImpl::UserDaoImpl(std::shared_ptr<CorvantaDatabase> database) : database_(std::move(database)) {}

Task<void> UserDaoImpl::deleteProfile(std::string email) {
  database_->corvantaDatabaseQueries()->deleteProfile(email);
  co_return;
}

Task<std::optional<Profile>> UserDaoImpl::getProfileByEmail(std::optional<std::string> email) {
  auto queries = database_->corvantaDatabaseQueries();
  if (email) co_return queries->getProfile(std::move(*email))->executeAsOneOrNull();
  co_return queries->getProfileSingle()->executeAsOneOrNull();
}

Task<Profile> UserDaoImpl::insert(Profile profile) {
  database_->corvantaDatabaseQueries()->insertProfile(profile.email(), profile.name(), profile.notificationsEnabled(),
                                                      profile.profilePicture(), profile.pushId(), profile.type());
  co_return profile;
}

Task<void> UserDaoImpl::updateProfile(Profile profile) {
  writeProfile(*database_->corvantaDatabaseQueries(), profile, profile.email());
  co_return;
}

Task<void> UserDaoImpl::replaceProfile(std::string email, Profile profile) {
  auto queries = database_->corvantaDatabaseQueries();
  database_->transaction(false, [&](TransactionWithoutReturn&) {
    if (profile.email() != email) queries->deleteProfile(profile.email());
    writeProfile(*queries, profile, email);
  });
  co_return;
}

}  // namespace corvanta
