#include "package/CacheFolderTrust.h"

namespace {
using namespace platform::rights;

// What lets a holder change the folder itself, or replace what it holds.
constexpr std::uint32_t kChangesFolder = kAddFile | kWriteEa | kDeleteChild | kWriteAttributes |
                                         kDelete | kWriteDac | kWriteOwner | kGenericAll |
                                         kGenericWrite;
// On what is made inside, adding to it (appending to a file) is a change too.
constexpr std::uint32_t kChangesChildren = kChangesFolder | kAddSubfolder;

bool IsAdministrative(const std::string& sid) {
  return sid == platform::kSystemSid || sid == platform::kAdministratorsSid ||
         sid == platform::kTrustedInstallerSid;
}

// Whether entry lets its holder change the folder, or what is made inside it.
bool Grants(const platform::AccessEntry& entry) {
  return entry.allow && ((!entry.inheritOnly && (entry.mask & kChangesFolder)) ||
                         (entry.inherits && (entry.mask & kChangesChildren)));
}
}  // namespace

CacheFolderTrust JudgeCacheFolder(const platform::FolderSecurity& folder,
                                  const platform::RunningUser& user) {
  const bool ownerAdministrative = IsAdministrative(folder.owner);
  bool unsafe = !folder.hasDacl;
  bool ownerRightsStated = false;
  bool ownerRightsGrantDacl = false;
  for (const platform::AccessEntry& entry : folder.entries) {
    if (entry.sid == platform::kOwnerRightsSid && !entry.inheritOnly) {
      ownerRightsStated = true;
      if (entry.allow && (entry.mask & (kWriteDac | kGenericAll))) ownerRightsGrantDacl = true;
    }
    if (IsAdministrative(entry.sid)) continue;
    // OWNER RIGHTS stands for the owner: harmless when the owner is administrative.
    if (entry.sid == platform::kOwnerRightsSid && ownerAdministrative) continue;
    // CREATOR OWNER gives the maker of a folder inside rights on that folder alone.
    if (entry.sid == platform::kCreatorOwnerSid) continue;
    if (Grants(entry)) unsafe = true;
  }
  // Without an OWNER RIGHTS entry the owner may always set the DACL.
  const bool ownerMaySetDacl = !ownerRightsStated || ownerRightsGrantDacl;
  if (!ownerAdministrative && ownerMaySetDacl) unsafe = true;
  if (!unsafe) return CacheFolderTrust::kTrusted;
  // An elevated administrator may set any DACL; otherwise only the owner, if allowed.
  const bool runningUserMaySetDacl =
      user.administrator || (folder.owner == user.sid && ownerMaySetDacl);
  return runningUserMaySetDacl ? CacheFolderTrust::kRunningUserMayFix
                               : CacheFolderTrust::kUntrusted;
}
