/*
 * Builds the trust table used both by the unit test and by the descriptor printer. Each row pairs
 * a description and an owner-plus-DACL SDDL with the verdict JudgeCacheFolder is expected to give
 * in a standard run and in an elevated one. The rows reuse the descriptors the program itself
 * makes, a ProgramData-like set of inherited entries, and single extra rights on an
 * administrators' folder. Name turns each verdict into the short word printed in the tab-separated
 * output.
 */
#include "TrustCases.h"

namespace trust_cases {

namespace {
// The DACL part must start with "D:", so "O:" + owner + "D:P..." reads back as an owner and a
// DACL.
std::string Owned(const std::string& owner, const std::string& dacl) { return "O:" + owner + dacl; }
}  // namespace

// Each row lists the description, the SDDL, then the verdict expected in a standard run and the
// one expected in an elevated run.
std::vector<Case> Cases() {
  using T = CacheFolderTrust;
  // Both runs are the same kUser; they differ only in elevation.
  const platform::RunningUser standard{kUser, false};
  const platform::RunningUser elevated{kUser, true};
  // As Windows makes ProgramData's folders inherit, and as SYSTEM and Administrators hold them.
  const std::string admins = "(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  // Used after a bare "D:", without P, as for a DACL inherited from the parent. The IO entry for
  // CO applies only to what is made inside the folder.
  const std::string programData =
      admins + "(A;OICIIO;FA;;;CO)(A;OICI;0x1200a9;;;BU)(A;OICI;0x116;;;BU)";
  // Made for the standard user and reused under kOther, so the same DACL is judged by its owner
  // alone: trusted for this user, but untrusted and set aside for another.
  const std::string ours = platform::CacheFolderSddl(standard);
  // The owner of most single-right rows, so that only the added entry differs from a trusted
  // folder.
  const std::string sys = platform::kSystemSid;
  const std::string user = kUser;
  // The user's SID sits inside this DACL, so the string is built from user; Owned adds the owner
  // at its row.
  const std::string wineWorldWritable =
      "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + ")(A;OICI;0x1301ff;;;WD)";
  // Every row owned by kOther, and both rows without a DACL, expect untrusted in a standard run
  // and set-aside when elevated. In the single-right rows, rights to change the permissions, take
  // the folder over or get generic all expect set-aside when elevated, while rights to write,
  // append, delete, rename or set attributes expect fix. The standard run calls all of them
  // untrusted. The two elevated rows use the descriptors as produced, without Owned.
  return {
      // What the program makes.
      {"made by this program for this user", Owned(kUser, ours), T::kTrusted,
       T::kRunningUserMayFix},
      {"made by this program for another standard user, who may hold a handle from then",
       Owned(kOther, ours), T::kUntrusted, T::kSetAside},
      {"made by this program in an elevated run", platform::CacheFolderSddl(elevated), T::kTrusted,
       T::kTrusted},
      {"made anew by an elevated run, before users may add folders to it",
       platform::ClosedCacheFolderSddl(elevated), T::kTrusted, T::kTrusted},
      // Administrative owners.
      {"owned by Administrators, users read", "O:BAD:P" + admins + "(A;OICI;0x1200a9;;;BU)",
       T::kTrusted, T::kTrusted},
      {"owned by TrustedInstaller",
       Owned(platform::kTrustedInstallerSid,
             "D:P" + admins + "(A;OICI;FA;;;" + platform::kTrustedInstallerSid + ")"),
       T::kTrusted, T::kTrusted},
      {"creator owner's rights inside, for each maker alone",
       Owned(sys, "D:P" + admins + "(A;OICIIO;FA;;;CO)(A;;0x4;;;BU)"), T::kTrusted, T::kTrusted},
      {"a deny entry changes nothing", Owned(sys, "D:P" + admins + "(D;OICI;FA;;;WD)"), T::kTrusted,
       T::kTrusted},
      // Inherited from ProgramData: its maker owns it and every user may write into it.
      {"inherited from ProgramData, made by this user", Owned(kUser, "D:" + programData),
       T::kRunningUserMayFix, T::kRunningUserMayFix},
      {"inherited from ProgramData, made by another user", Owned(kOther, "D:" + programData),
       T::kUntrusted, T::kSetAside},
      // Owners without an entry of anyone else.
      {"owned by this user, no entry of anyone else (implicit right to set the DACL)",
       Owned(kUser, "D:P" + admins), T::kRunningUserMayFix, T::kRunningUserMayFix},
      {"owned by another user, no entry of anyone else", Owned(kOther, "D:P" + admins),
       T::kUntrusted, T::kSetAside},
      {"owned by another user, whose OWNER RIGHTS only read",
       Owned(kOther, "D:P" + admins + "(A;;0x1200a9;;;OW)(A;OICI;0x1200a9;;;BU)"), T::kUntrusted,
       T::kSetAside},
      {"owned by another user, whose OWNER RIGHTS give full control",
       Owned(kOther, "D:P" + admins + "(A;;FA;;;OW)"), T::kUntrusted, T::kSetAside},
      {"owned by this user, but OWNER RIGHTS leave it no DACL change and everyone has full control",
       Owned(kUser, "D:P" + admins + "(A;;0x1200a9;;;OW)(A;OICI;FA;;;WD)"), T::kUntrusted,
       T::kSetAside},
      {"owned by this user, whose DACL lacks Administrators and leaves it reading (the owner is "
       "set with the restore privilege)",
       Owned(kUser, "D:P(A;;0x1200a9;;;OW)(A;OICI;0x1200a9;;;BU)"), T::kTrusted,
       T::kRunningUserMayFix},
      // No DACL: everybody may have opened it with every right.
      {"no DACL, owned by Administrators", "O:BAD:NO_ACCESS_CONTROL", T::kUntrusted, T::kSetAside},
      {"no DACL, this user owns it", Owned(kUser, "D:NO_ACCESS_CONTROL"), T::kUntrusted,
       T::kSetAside},
      // Wine's picture of a folder of mode 0777: write, delete and delete-child for Everyone,
      // not the right to set the DACL or the owner.
      {"world-writable as Wine shows it, owned by this user", Owned(kUser, wineWorldWritable),
       T::kRunningUserMayFix, T::kRunningUserMayFix},
      {"everyone has full control, owned by this user", Owned(kUser, "D:P(A;OICI;FA;;;WD)"),
       T::kUntrusted, T::kSetAside},
      // Single rights of others, on an administrators' folder.
      {"this user may write files into it", Owned(sys, "D:P" + admins + "(A;;0x2;;;" + user + ")"),
       T::kUntrusted, T::kRunningUserMayFix},
      {"this user may delete what others keep there",
       Owned(sys, "D:P" + admins + "(A;;0x40;;;" + user + ")"), T::kUntrusted,
       T::kRunningUserMayFix},
      {"users may set its attributes", Owned(sys, "D:P" + admins + "(A;;0x100;;;BU)"),
       T::kUntrusted, T::kRunningUserMayFix},
      {"users may delete or rename it", Owned(sys, "D:P" + admins + "(A;;0x10000;;;BU)"),
       T::kUntrusted, T::kRunningUserMayFix},
      {"users may change its permissions", Owned(sys, "D:P" + admins + "(A;;0x40000;;;BU)"),
       T::kUntrusted, T::kSetAside},
      {"users may take it over", Owned(sys, "D:P" + admins + "(A;;0x80000;;;BU)"), T::kUntrusted,
       T::kSetAside},
      {"users get generic all", Owned(sys, "D:P" + admins + "(A;;0x10000000;;;BU)"), T::kUntrusted,
       T::kSetAside},
      {"users get generic write", Owned(sys, "D:P" + admins + "(A;;0x40000000;;;BU)"),
       T::kUntrusted, T::kRunningUserMayFix},
      {"users may change what is made inside it",
       Owned(sys, "D:P" + admins + "(A;OICIIO;0x2;;;BU)"), T::kUntrusted, T::kRunningUserMayFix},
      {"users may append to what is made inside it",
       Owned(sys, "D:P" + admins + "(A;OICIIO;0x4;;;BU)"), T::kUntrusted, T::kRunningUserMayFix},
      {"another user may set the DACL of what is made inside it, not of the folder",
       Owned(sys, "D:P" + admins + "(A;OICIIO;0x40000;;;" + std::string(kOther) + ")"),
       T::kUntrusted, T::kRunningUserMayFix},
  };
}

// Gives the words written in the STANDARD and ELEVATED columns of the printed cases. A value
// outside the four enumerators falls through the switch to "?".
const char* Name(CacheFolderTrust trust) {
  switch (trust) {
    case CacheFolderTrust::kTrusted:
      return "trusted";
    case CacheFolderTrust::kRunningUserMayFix:
      return "fix";
    case CacheFolderTrust::kSetAside:
      return "set-aside";
    case CacheFolderTrust::kUntrusted:
      return "untrusted";
  }
  return "?";
}

}  // namespace trust_cases
