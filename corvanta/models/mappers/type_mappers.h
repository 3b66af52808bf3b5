#pragma once
// Conversions between the three forms of the account type. Each maps an entry to the entry of the
// same meaning in the target enumeration; none depends on the entries' order.
#include "corvanta/models/local/local_type.h"
#include "corvanta/models/remote/user/remote_type.h"
#include "corvanta/models/ui/user/type.h"

namespace corvanta {

Type toType(LocalType localType) noexcept;
RemoteType toRemoteType(LocalType localType) noexcept;
LocalType toLocalType(Type type) noexcept;
RemoteType toRemoteType(Type type) noexcept;
LocalType toLocalType(RemoteType remoteType) noexcept;
Type toType(RemoteType remoteType) noexcept;

}  // namespace corvanta
