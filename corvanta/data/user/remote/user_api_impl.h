#pragma once
// The three requests of the "user" resource over the backend's HTTP client, which adds the
// headers, checks the status and decodes the answer. Nothing is caught or retried here.
#include <memory>

#include "corvanta/data/core/network/http_client.h"
#include "corvanta/data/user/remote/user_api.h"

namespace corvanta {

class UserApiImpl final : public UserApi {
 public:
  explicit UserApiImpl(std::shared_ptr<HttpClient> client);

  Task<UserResponse> getUser() override;
  Task<UserResponse> registerUser() override;
  Task<UserResponse> updateUser(User user) override;

 private:
  std::shared_ptr<HttpClient> client_;
};

}  // namespace corvanta
