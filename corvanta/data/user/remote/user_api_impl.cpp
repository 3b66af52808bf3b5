/*
 * Forwards each user request to the shared HTTP client with the parameterless user route: GET
 * reads the profile, POST with no body registers it, and PUT sends the given user as the body.
 */
#include "corvanta/data/user/remote/user_api_impl.h"

#include <utility>

#include "corvanta/data/user/remote/user_path.h"

namespace corvanta {

UserApiImpl::UserApiImpl(std::shared_ptr<HttpClient> client) : client_(std::move(client)) {}

// Each request keeps the client alive while it runs.

Task<UserResponse> UserApiImpl::getUser() {
  auto client = client_;
  co_return co_await client->get<UserResponse>(UserPath{});
}

Task<UserResponse> UserApiImpl::registerUser() {
  auto client = client_;
  co_return co_await client->post<UserResponse>(UserPath{});
}

Task<UserResponse> UserApiImpl::updateUser(User user) {
  auto client = client_;
  // `user` is a by-value coroutine parameter, so it lives in the coroutine frame until the PUT has
  // finished.
  co_return co_await client->put<UserResponse>(UserPath{}, user);
}

}  // namespace corvanta
