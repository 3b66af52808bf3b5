#pragma once
// Conversions between the backend's user records and the display record. The conversions that
// involve the cached row are in profile_mappers.h.
#include "corvanta/models/remote/user/user.h"
#include "corvanta/models/remote/user/user_response.h"
#include "corvanta/models/ui/user/user_ui.h"

namespace corvanta {

// The display record of an answer: the picture reaches it only through the upload form, so
// `user.profilePicture` and `user.id` are dropped; an absent user type shows as Regular.
UserUi toUserUi(const UserResponse& response, bool isEmailVerified);

// The update body for a display record: no id, the upload form's key as the picture (the empty
// text without picture data), the user type always present.
User toUserRemote(const UserUi& userUi);

}  // namespace corvanta
