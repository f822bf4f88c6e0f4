/*
 * Checks how cache folders are judged, with each folder written as SDDL and read back through
 * ReadSddl. JudgeCacheFolder is run over the shared table in TrustCases.h, once for a standard run
 * and once for an elevated run. OthersMayReplaceWhatItHolds is run over a table of its own. A last
 * test adds an entry that SDDL cannot express, straight into the folder that was read.
 */
#include <gtest/gtest.h>

#include "SddlText.h"
#include "TrustCases.h"
#include "package/CacheFolderTrust.h"

namespace {

TEST(JudgeCacheFolder, OnlyAdministratorsMayChangeWhatIsKept) {
  for (const trust_cases::Case& c : trust_cases::Cases()) {
    // Each row is named together with its SDDL, so a failing expectation shows which folder it
    // came from.
    SCOPED_TRACE(c.what + ": " + c.sddl);
    const platform::FolderSecurity folder = ReadSddl(c.sddl);
    // The judgements are compared by their names rather than as enum values, so a failure prints
    // readable text.
    EXPECT_STREQ(trust_cases::Name(c.standard),
                 trust_cases::Name(JudgeCacheFolder(folder, {trust_cases::kUser, false})))
        << "standard run";
    EXPECT_STREQ(trust_cases::Name(c.elevated),
                 trust_cases::Name(JudgeCacheFolder(folder, {trust_cases::kUser, true})))
        << "elevated run";
  }
}

// Who else may have replaced what a folder made safe in place would keep.
TEST(OthersMayReplaceWhatItHolds, OnlyWhereSomeoneElseMayDeleteOrChangeWhatIsInside) {
  // Each row says only whether others could replace the contents. The flag holds for both standard
  // and elevated runs alike.
  struct Case {
    const char* what;
    std::string sddl;
    bool replaceable;
  };
  // In SDDL terms, these entries give SYSTEM and the built-in Administrators full access,
  // inherited by both files and folders. Most rows build on them.
  const std::string admins = "(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  const std::string user = trust_cases::kUser;
  const std::string other = trust_cases::kOther;
  const Case kCases[] = {
      {"administrators alone", "O:BAD:P" + admins, false},
      {"every user reads, and makes folders of their own",
       "O:BAD:P" + admins + "(A;OICI;0x1200a9;;;BU)(A;;0x4;;;BU)", false},
      {"creator owner's rights, each maker on its own folder",
       "O:BAD:P" + admins + "(A;OICIIO;FA;;;CO)", false},
      {"the running user's own full control",
       "O:" + user + "D:P" + admins + "(A;OICI;FA;;;" + user + ")", false},
      {"world-writable as Wine shows it",
       "O:" + user + "D:(A;OICI;FA;;;SY)(A;OICI;FA;;;" + user + ")(A;OICI;0x1301ff;;;WD)", true},
      {"users may delete what others keep", "O:BAD:P" + admins + "(A;;0x40;;;BU)", true},
      {"users may write into what is made inside", "O:BAD:P" + admins + "(A;OICIIO;0x2;;;BU)",
       true},
      {"another user's OWNER RIGHTS", "O:" + other + "D:P" + admins + "(A;OICI;FA;;;OW)", true},
      {"a deny entry", "O:BAD:P" + admins + "(D;OICI;FA;;;WD)", false},
      {"no DACL", "O:BAD:NO_ACCESS_CONTROL", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.sddl);
    // The same expectation is checked for both elevations, since the answer must not depend on
    // whether the run is elevated.
    for (const bool elevated : {false, true}) {
      EXPECT_EQ(c.replaceable,
                OthersMayReplaceWhatItHolds(ReadSddl(c.sddl), {trust_cases::kUser, elevated}));
    }
  }
}

// An entry of a kind the program does not understand (object, callback) is read as granting
// everything to someone unknown.
TEST(JudgeCacheFolder, AnEntryOfAKindNotUnderstoodIsNeverTrusted) {
  // The folder is owned by SYSTEM, and only SYSTEM and Administrators have entries in its
  // protected DACL.
  platform::FolderSecurity folder = ReadSddl("O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
  // The entry is added after reading, because SDDL has no way to write an entry of this kind.
  folder.entries.push_back({"unknown", true, ~0u, true, false});
  EXPECT_EQ(CacheFolderTrust::kUntrusted,
            JudgeCacheFolder(folder, platform::RunningUser{trust_cases::kUser, false}));
  // With the same unknown entry, a standard run and an elevated run reach different judgements.
  EXPECT_EQ(CacheFolderTrust::kSetAside,
            JudgeCacheFolder(folder, platform::RunningUser{trust_cases::kUser, true}));
}

}  // namespace
