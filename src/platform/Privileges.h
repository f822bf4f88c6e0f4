#pragma once

#include <vector>

namespace platform {

// While alive, the backup, restore and take-ownership privileges are enabled in the process's
// token, where the token holds them (an elevated run's does): an open with backup semantics
// then passes a DACL that denies Administrators everything, and the owner of what is opened
// may be set to Administrators whatever the DACL grants. Where the token lacks them, or
// enable is false, nothing changes. Destruction restores the state found.
class ScopedAdministrativePrivileges {
 public:
  explicit ScopedAdministrativePrivileges(bool enable);
  ~ScopedAdministrativePrivileges();
  ScopedAdministrativePrivileges(const ScopedAdministrativePrivileges&) = delete;
  ScopedAdministrativePrivileges& operator=(const ScopedAdministrativePrivileges&) = delete;

 private:
  // The privileges' state before, as the system reported it; empty when nothing was changed.
  std::vector<unsigned char> m_previous;
};

}  // namespace platform
