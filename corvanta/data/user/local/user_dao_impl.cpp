/*
 * Runs each cache operation as a database statement on the calling thread and returns the result
 * through a task that is already finished. keepOnly and insertAlone each wrap their statements in
 * one transaction, so their steps are decided together rather than as the separate calls the
 * UserDao defaults make one after another.
 */
#include "corvanta/data/user/local/user_dao_impl.h"

#include <utility>

namespace corvanta {

UserDaoImpl::UserDaoImpl(std::shared_ptr<CorvantaDatabase> database) : database_(std::move(database)) {}

Task<void> UserDaoImpl::deleteProfile(std::string email) {
  database_->corvantaDatabaseQueries()->deleteProfile(email);
  co_return;
}

Task<std::optional<Profile>> UserDaoImpl::getProfileByEmail(std::optional<std::string> email) {
  auto queries = database_->corvantaDatabaseQueries();
  // With an e-mail the getProfile statement runs, without one the single-row statement; either
  // gives an empty optional when no row matches.
  if (email) co_return queries->getProfile(std::move(*email))->executeAsOneOrNull();
  co_return queries->getProfileSingle()->executeAsOneOrNull();
}

Task<Profile> UserDaoImpl::insert(Profile profile) {
  database_->corvantaDatabaseQueries()->insertProfile(profile.email(), profile.name(), profile.notificationsEnabled(),
                                                      profile.profilePicture(), profile.pushId(), profile.type());
  co_return profile;
}

Task<void> UserDaoImpl::updateProfile(Profile profile) {
  // The e-mail is passed twice: once as the new value and once as the key that selects the row, so
  // a row's key never changes here.
  database_->corvantaDatabaseQueries()->updateProfile(profile.email(), profile.name(), profile.notificationsEnabled(),
                                                      profile.profilePicture(), profile.pushId(), profile.type(),
                                                      profile.email());
  co_return;
}

Task<void> UserDaoImpl::keepOnly(Profile profile) {
  auto queries = database_->corvantaDatabaseQueries();
  // Decided inside one immediate transaction: whatever other writers did since the caller last
  // read the cache, the table ends with exactly this row.
  database_->transaction(false, [&](TransactionWithoutReturn&) {
    queries->keepOnlyProfile(profile.email(), profile.name(), profile.notificationsEnabled(),
                             profile.profilePicture(), profile.pushId(), profile.type());
  });
  co_return;
}

Task<Profile> UserDaoImpl::insertAlone(Profile profile) {
  auto queries = database_->corvantaDatabaseQueries();
  // One immediate transaction: a failed insert rolls the removal back with it.
  database_->transaction(false, [&](TransactionWithoutReturn&) {
    // Rows of other e-mails go before the insert, so the insert never meets them; a row of this
    // same e-mail stays and makes the insert fail.
    queries->deleteOtherProfiles(profile.email());
    queries->insertProfile(profile.email(), profile.name(), profile.notificationsEnabled(), profile.profilePicture(),
                           profile.pushId(), profile.type());
  });
  co_return profile;
}

}  // namespace corvanta
