#include "package/CacheFolderTrust.h"

namespace {
using namespace platform::rights;

// What lets a holder change the folder itself, or replace what it holds.
constexpr std::uint32_t kChangesFolder = kAddFile | kWriteEa | kDeleteChild | kWriteAttributes |
                                         kDelete | kWriteDac | kWriteOwner | kGenericAll |
                                         kGenericWrite;
// On what is made inside, adding to it (appending to a file) is a change too.
constexpr std::uint32_t kChangesChildren = kChangesFolder | kAddSubfolder;
// What lets a handle opened before a fix undo it: the DACL or the owner, set through it.
constexpr std::uint32_t kTakesOver = kWriteDac | kWriteOwner | kGenericAll;

bool IsAdministrative(const std::string& sid) {
  return sid == platform::kSystemSid || sid == platform::kAdministratorsSid ||
         sid == platform::kTrustedInstallerSid;
}

// Whether sid is in the running user's token, enabled.
bool InToken(const std::string& sid, const platform::RunningUser& user) {
  return sid == user.sid || sid == platform::kEveryoneSid || sid == platform::kUsersSid ||
         sid == platform::kAuthenticatedUsersSid ||
         (user.administrator && sid == platform::kAdministratorsSid);
}

// Whether entry lets its holder change the folder, or what is made inside it.
bool Grants(const platform::AccessEntry& entry) {
  return entry.allow && ((!entry.inheritOnly && (entry.mask & kChangesFolder)) ||
                         (entry.inherits && (entry.mask & kChangesChildren)));
}
}  // namespace

bool OthersMayReplaceWhatItHolds(const platform::FolderSecurity& folder,
                                 const platform::RunningUser& user) {
  if (!folder.hasDacl) return true;
  for (const platform::AccessEntry& entry : folder.entries) {
    if (!entry.allow || IsAdministrative(entry.sid) || entry.sid == platform::kCreatorOwnerSid ||
        entry.sid == user.sid)
      continue;
    // OWNER RIGHTS stands for the owner.
    if (entry.sid == platform::kOwnerRightsSid &&
        (IsAdministrative(folder.owner) || folder.owner == user.sid))
      continue;
    const std::uint32_t onFolder = entry.inheritOnly ? 0 : entry.mask;
    const std::uint32_t onChildren = entry.inherits ? entry.mask : 0;
    if ((onFolder & (kDeleteChild | kGenericAll)) || (onChildren & kChangesChildren)) return true;
  }
  return false;
}

CacheFolderTrust JudgeCacheFolder(const platform::FolderSecurity& folder,
                                  const platform::RunningUser& user) {
  const bool ownerAdministrative = IsAdministrative(folder.owner);
  const bool ownerIsUser = folder.owner == user.sid;
  bool othersChange = !folder.hasDacl;
  // Without a DACL everybody may open it with every right.
  bool othersTakeOver = !folder.hasDacl;
  bool ownerRightsStated = false;
  bool ownerRightsGrantDacl = false;
  bool entryLetsUserSetDacl = !folder.hasDacl;
  for (const platform::AccessEntry& entry : folder.entries) {
    if (entry.allow && !entry.inheritOnly && (entry.mask & (kWriteDac | kGenericAll)) &&
        InToken(entry.sid, user))
      entryLetsUserSetDacl = true;
    const bool ownerRights = entry.sid == platform::kOwnerRightsSid;
    if (ownerRights && !entry.inheritOnly) {
      ownerRightsStated = true;
      if (entry.allow && (entry.mask & (kWriteDac | kGenericAll))) ownerRightsGrantDacl = true;
    }
    if (IsAdministrative(entry.sid)) continue;
    // OWNER RIGHTS stands for the owner: harmless when the owner is administrative.
    if (ownerRights && ownerAdministrative) continue;
    // CREATOR OWNER gives the maker of a folder inside rights on that folder alone.
    if (entry.sid == platform::kCreatorOwnerSid) continue;
    if (Grants(entry)) othersChange = true;
    // The running user's own rights, and the owner's where the owner is the running user,
    // are the running user's to take back.
    const bool runningUsers = entry.sid == user.sid || (ownerRights && ownerIsUser);
    if (!runningUsers && entry.allow && !entry.inheritOnly && (entry.mask & kTakesOver))
      othersTakeOver = true;
  }
  // Without an OWNER RIGHTS entry the owner may always set the DACL.
  const bool ownerMaySetDacl = !ownerRightsStated || ownerRightsGrantDacl;
  if (!ownerAdministrative && ownerMaySetDacl) othersChange = true;
  // Another standard user's folder: whatever its DACL says now, its owner could have opened
  // it with every right before, and may hold that handle still.
  if (!ownerAdministrative && !ownerIsUser) othersTakeOver = true;

  const bool wantsAdministrators = user.administrator && !ownerAdministrative;
  if (!othersChange && !othersTakeOver && !wantsAdministrators) return CacheFolderTrust::kTrusted;
  // An elevated run sets the DACL and the owner with the restore privilege where no entry
  // lets it.
  const bool runningUserMaySetDacl = user.administrator || entryLetsUserSetDacl ||
                                     (InToken(folder.owner, user) && ownerMaySetDacl);
  if (!othersTakeOver && runningUserMaySetDacl) return CacheFolderTrust::kRunningUserMayFix;
  return user.administrator ? CacheFolderTrust::kSetAside : CacheFolderTrust::kUntrusted;
}
