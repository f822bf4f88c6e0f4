#include "platform/Privileges.h"

namespace platform {

// The host's administrator, root, passes every permission check without privileges.
ScopedAdministrativePrivileges::ScopedAdministrativePrivileges(bool) {}
ScopedAdministrativePrivileges::~ScopedAdministrativePrivileges() = default;

}  // namespace platform
