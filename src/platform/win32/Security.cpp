/*
 * Reads and writes Windows security through the Win32 security functions: the running user's SID
 * text and Administrators membership, a folder's owner and access entries, and a protected DACL
 * set from SDDL text. Every SID here is turned into text through SidText, which releases the
 * system's string once it has been copied. Each public function first asks InjectedFault and
 * returns any fault it injects.
 */
#include "platform/Security.h"

#include <vector>

#include "platform/FaultInjection.h"
#include "platform/win32/Owners.h"
#include "platform/win32/SecurityDescriptor.h"
// <sddl.h> and <aclapi.h> need <windows.h> first.
#include <aclapi.h>
#include <sddl.h>

namespace platform {

namespace {
std::string SidText(PSID sid, ErrorCode* error) {
  char* text = nullptr;
  if (!ConvertSidToStringSidA(sid, &text)) {
    *error = GetLastError();
    return std::string();
  }
  // The string from ConvertSidToStringSidA is handed to UniqueLocalMemory for release once the
  // std::string copy below has been made.
  const win32::UniqueLocalMemory owner(text);
  return std::string(text);
}
}  // namespace

ErrorCode GetRunningUser(RunningUser* user) {
  if (const ErrorCode injected = InjectedFault(faults::kGetRunningUser)) return injected;
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return GetLastError();
  const win32::UniqueKernelHandle token(rawToken);
  DWORD size = 0;
  // The first call only measures the record.
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> record(size);
  // When the measuring call reports no size, the error it left is returned.
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, record.data(), size, &size)) {
    return GetLastError();
  }
  ErrorCode error = 0;
  user->sid = SidText(reinterpret_cast<TOKEN_USER*>(record.data())->User.Sid, &error);
  if (user->sid.empty()) return error;
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD sidSize = sizeof(administrators);
  BOOL member = FALSE;
  // A null token makes CheckTokenMembership check the calling thread's own token, so the group
  // counts only when it is enabled there.
  if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &sidSize) ||
      !CheckTokenMembership(nullptr, administrators, &member)) {
    return GetLastError();
  }
  user->administrator = member != FALSE;
  return 0;
}

ErrorCode ReadFolderSecurity(FileHandle folder, FolderSecurity* security) {
  if (const ErrorCode injected = InjectedFault(faults::kReadFolderSecurity)) return injected;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD result = GetSecurityInfo(folder, SE_FILE_OBJECT,
                                       OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, nullptr, &dacl, nullptr, &descriptor);
  if (result != ERROR_SUCCESS) return result;
  // owner and dacl point into descriptor, so every SID is turned into text before descriptor is
  // freed on return.
  const win32::UniqueLocalMemory descriptorOwner(descriptor);
  ErrorCode error = 0;
  security->owner = owner ? SidText(owner, &error) : std::string();
  if (error != 0) return error;
  security->hasDacl = dacl != nullptr;
  security->entries.clear();
  // A null DACL leaves hasDacl false and the entry list empty.
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* raw = nullptr;
    if (!GetAce(dacl, i, &raw)) return GetLastError();
    const auto* header = static_cast<const ACE_HEADER*>(raw);
    AccessEntry entry;
    entry.inherits = (header->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) != 0;
    entry.inheritOnly = (header->AceFlags & INHERIT_ONLY_ACE) != 0;
    if (header->AceType == ACCESS_ALLOWED_ACE_TYPE || header->AceType == ACCESS_DENIED_ACE_TYPE) {
      // Both kinds share one layout: header, mask, SID.
      const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
      entry.allow = header->AceType == ACCESS_ALLOWED_ACE_TYPE;
      entry.mask = ace->Mask;
      // SidStart is the first DWORD of the SID, which is stored in place after the mask.
      entry.sid = SidText(const_cast<DWORD*>(&ace->SidStart), &error);
      if (error != 0) return error;
    } else {
      // Object, callback and audit kinds are not made by this program or by Windows for
      // folders of this kind: counted as granting everything to someone unknown.
      entry.allow = true;
      // All bits are set and the entry inherits, making it the widest entry possible, so a check
      // over the entries cannot take it for harmless.
      entry.mask = ~0u;
      entry.inherits = true;
      entry.sid = "unknown";
    }
    security->entries.push_back(entry);
  }
  return 0;
}

ErrorCode SetProtectedDacl(FileHandle handle, const std::string& sddl) {
  ErrorCode error = InjectedFault(faults::kSetProtectedDacl);
  if (error != 0) return error;
  const win32::SecurityDescriptor descriptor(sddl, &error);
  if (!descriptor.Get()) return error;
  // PROTECTED_DACL_SECURITY_INFORMATION stops entries from the parent from being inherited into
  // this DACL.
  SECURITY_INFORMATION parts = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (!GetSecurityDescriptorOwner(descriptor.Get(), &owner, &defaulted)) return GetLastError();
  // The owner is written only when the SDDL text names one (O:); otherwise the folder keeps its
  // owner.
  if (owner != nullptr) parts |= OWNER_SECURITY_INFORMATION;
  // On the handle alone: nothing is propagated to what the folder holds, by any name.
  return SetKernelObjectSecurity(handle, parts, descriptor.Get()) ? 0 : GetLastError();
}

}  // namespace platform
