#include "platform/Privileges.h"

#include "platform/win32/Owners.h"

namespace platform {

namespace {
// The token of the process, for changing and reading its privileges; null on failure.
HANDLE OpenOwnToken() {
  HANDLE token = nullptr;
  return OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)
             ? token
             : nullptr;
}
}  // namespace

ScopedAdministrativePrivileges::ScopedAdministrativePrivileges(bool enable) {
  if (!enable) return;
  const win32::UniqueKernelHandle token(OpenOwnToken());
  if (!token.IsValid()) return;
  constexpr const char* kNames[] = {"SeBackupPrivilege", "SeRestorePrivilege",
                                    "SeTakeOwnershipPrivilege"};
  constexpr DWORD kCount = sizeof(kNames) / sizeof(kNames[0]);
  // TOKEN_PRIVILEGES holds one LUID_AND_ATTRIBUTES; the others follow it.
  std::vector<unsigned char> wanted(sizeof(TOKEN_PRIVILEGES) +
                                    (kCount - 1) * sizeof(LUID_AND_ATTRIBUTES));
  auto* privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(wanted.data());
  privileges->PrivilegeCount = 0;
  for (const char* name : kNames) {
    LUID_AND_ATTRIBUTES& entry = privileges->Privileges[privileges->PrivilegeCount];
    if (!LookupPrivilegeValueA(nullptr, name, &entry.Luid)) continue;
    entry.Attributes = SE_PRIVILEGE_ENABLED;
    ++privileges->PrivilegeCount;
  }
  if (privileges->PrivilegeCount == 0) return;
  // A token that lacks some of them enables the others and reports ERROR_NOT_ALL_ASSIGNED:
  // the previous state then lists what was changed, which is what is restored.
  std::vector<unsigned char> previous(wanted.size());
  DWORD size = 0;
  if (AdjustTokenPrivileges(token.Get(), FALSE, privileges, static_cast<DWORD>(previous.size()),
                            reinterpret_cast<TOKEN_PRIVILEGES*>(previous.data()), &size)) {
    m_previous = std::move(previous);
  }
}

ScopedAdministrativePrivileges::~ScopedAdministrativePrivileges() {
  if (m_previous.empty()) return;
  const win32::UniqueKernelHandle token(OpenOwnToken());
  if (!token.IsValid()) return;
  AdjustTokenPrivileges(token.Get(), FALSE, reinterpret_cast<TOKEN_PRIVILEGES*>(m_previous.data()),
                        0, nullptr, nullptr);
}

}  // namespace platform
