#include "corvanta/models/datastore/app_info.h"

#include "corvanta/core/model/value.h"
#include "corvanta/core/text/masked_secret.h"
#include "corvanta/models/text_equality.h"

namespace corvanta {

std::int32_t AppInfo::hashCode() const noexcept { return hashFields(isFirstTime_, token_, localType_); }

std::string AppInfo::toString() const {
  RecordText text("AppInfo");
  // The token is a bearer credential: the text form, which hosts print and log, masks it.
  text.field("isFirstTime", isFirstTime_).field("token", maskedSecret(token_)).field("localType", localType_);
  return std::move(text).str();
}

bool operator==(const AppInfo& a, const AppInfo& b) {
  return a.isFirstTime_ == b.isFirstTime_ && sameText(a.token_, b.token_) && a.localType_ == b.localType_;
}

}  // namespace corvanta
