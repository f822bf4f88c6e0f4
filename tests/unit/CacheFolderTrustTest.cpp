#include <gtest/gtest.h>

#include "package/CacheFolderTrust.h"

namespace {

using platform::AccessEntry;
constexpr const char* kUser = "S-1-5-21-1-2-3-1001";
constexpr const char* kOther = "S-1-5-21-1-2-3-1002";
constexpr const char* kUsers = "S-1-5-32-545";
constexpr const char* kEveryone = "S-1-1-0";
constexpr std::uint32_t kFull = 0x1f01ff;
constexpr std::uint32_t kRead = 0x1200a9;

// Entries: on the folder and inherited (OICI), on the folder alone, inherited only (OICIIO).
AccessEntry Both(const char* sid, std::uint32_t mask) { return {sid, true, mask, true, false}; }
AccessEntry Here(const char* sid, std::uint32_t mask) { return {sid, true, mask, false, false}; }
AccessEntry Inside(const char* sid, std::uint32_t mask) { return {sid, true, mask, true, true}; }
AccessEntry Deny(const char* sid, std::uint32_t mask) { return {sid, false, mask, true, false}; }

TEST(JudgeCacheFolder, OnlyAdministratorsMayChangeWhatIsKept) {
  const AccessEntry system = Both(platform::kSystemSid, kFull);
  const AccessEntry admins = Both(platform::kAdministratorsSid, kFull);
  const AccessEntry ownerReads = Here(platform::kOwnerRightsSid, kRead);
  struct Case {
    const char* what;
    std::string owner;
    bool hasDacl;
    std::vector<AccessEntry> entries;
    bool administrator;  // the running user is an elevated administrator
    CacheFolderTrust expected;
  };
  using T = CacheFolderTrust;
  const Case kCases[] = {
      {"made by this program (owner limited by OWNER RIGHTS)", kUser, true,
       {system, admins, Both(kUsers, kRead), Here(kUsers, 0x4), ownerReads}, false, T::kTrusted},
      {"owned by Administrators, users read", platform::kAdministratorsSid, true,
       {system, admins, Both(kUsers, kRead)}, false, T::kTrusted},
      {"owned by TrustedInstaller", platform::kTrustedInstallerSid, true,
       {system, admins, Both(platform::kTrustedInstallerSid, kFull)}, false, T::kTrusted},
      {"creator owner's rights inside, for each maker alone", platform::kSystemSid, true,
       {system, admins, Inside(platform::kCreatorOwnerSid, kFull), Here(kUsers, 0x4)}, false,
       T::kTrusted},
      {"a deny entry changes nothing", platform::kSystemSid, true,
       {system, admins, Deny(kEveryone, kFull)}, false, T::kTrusted},
      // The review's case: left to inherit from ProgramData, its maker owns it.
      {"inherited from ProgramData, made by this user", kUser, true,
       {system, admins, Inside(platform::kCreatorOwnerSid, kFull), Both(kUsers, kRead),
        Both(kUsers, 0x116)},
       false, T::kRunningUserMayFix},
      {"inherited from ProgramData, made by another user", kOther, true,
       {system, admins, Both(kUsers, kRead), Both(kUsers, 0x116)}, false, T::kUntrusted},
      {"the same, run by an elevated administrator", kOther, true,
       {system, admins, Both(kUsers, kRead), Both(kUsers, 0x116)}, true, T::kRunningUserMayFix},
      {"owned by this user, no entry of anyone else (implicit right to set the DACL)", kUser, true,
       {system, admins}, false, T::kRunningUserMayFix},
      {"owned by another user, no entry of anyone else", kOther, true, {system, admins}, false,
       T::kUntrusted},
      {"owned by another user, whose OWNER RIGHTS only read", kOther, true,
       {system, admins, ownerReads, Both(kUsers, kRead)}, false, T::kTrusted},
      {"owned by another user, whose OWNER RIGHTS give full control", kOther, true,
       {system, admins, Here(platform::kOwnerRightsSid, kFull)}, false, T::kUntrusted},
      {"owned by this user, but OWNER RIGHTS leave it no DACL change", kUser, true,
       {system, admins, ownerReads, Both(kEveryone, kFull)}, false, T::kUntrusted},
      {"no DACL: everyone may do everything", platform::kAdministratorsSid, false, {}, false,
       T::kUntrusted},
      {"no DACL, this user owns it", kUser, false, {}, false, T::kRunningUserMayFix},
      {"world-writable (Wine's mode 0777), owned by this user", kUser, true,
       {system, Both(kUser, kFull), Both(kEveryone, 0x1301ff)}, false, T::kRunningUserMayFix},
      {"this user may write files into it", platform::kSystemSid, true,
       {system, admins, Here(kUser, 0x2)}, false, T::kUntrusted},
      {"this user may delete what others keep there", platform::kSystemSid, true,
       {system, admins, Here(kUser, 0x40)}, false, T::kUntrusted},
      {"users may set its attributes", platform::kSystemSid, true,
       {system, admins, Here(kUsers, 0x100)}, false, T::kUntrusted},
      {"users may delete or rename it", platform::kSystemSid, true,
       {system, admins, Here(kUsers, 0x10000)}, false, T::kUntrusted},
      {"users may change its permissions", platform::kSystemSid, true,
       {system, admins, Here(kUsers, 0x40000)}, false, T::kUntrusted},
      {"users may take it over", platform::kSystemSid, true,
       {system, admins, Here(kUsers, 0x80000)}, false, T::kUntrusted},
      {"users get generic write", platform::kSystemSid, true,
       {system, admins, Here(kUsers, 0x40000000)}, false, T::kUntrusted},
      {"users may change what is made inside it", platform::kSystemSid, true,
       {system, admins, Inside(kUsers, 0x2)}, false, T::kUntrusted},
      {"users may append to what is made inside it", platform::kSystemSid, true,
       {system, admins, Inside(kUsers, 0x4)}, false, T::kUntrusted},
      {"an entry of a kind not understood", platform::kSystemSid, true,
       {system, admins, Both("unknown", ~0u)}, false, T::kUntrusted},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const platform::FolderSecurity folder{c.owner, c.hasDacl, c.entries};
    const platform::RunningUser user{kUser, c.administrator};
    EXPECT_EQ(c.expected, JudgeCacheFolder(folder, user));
  }
}

}  // namespace
