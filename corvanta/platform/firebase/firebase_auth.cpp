#include "corvanta/platform/firebase/firebase_auth.h"

#include "corvanta/platform/firebase/rest_firebase_auth.h"

namespace corvanta {

std::shared_ptr<FirebaseAuth> FirebaseAuth::shared() {
  static const std::shared_ptr<FirebaseAuth> auth =
      std::make_shared<RestFirebaseAuth>(FirebaseAuthSettings::fromEnvironment(), HttpTransport::shared(),
                                         SessionFile::standardDirectory());
  return auth;
}

}  // namespace corvanta
