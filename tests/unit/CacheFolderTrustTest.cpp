#include <gtest/gtest.h>

#include "SddlText.h"
#include "TrustCases.h"
#include "package/CacheFolderTrust.h"

namespace {

TEST(JudgeCacheFolder, OnlyAdministratorsMayChangeWhatIsKept) {
  for (const trust_cases::Case& c : trust_cases::Cases()) {
    SCOPED_TRACE(c.what + ": " + c.sddl);
    const platform::FolderSecurity folder = ReadSddl(c.sddl);
    EXPECT_STREQ(trust_cases::Name(c.standard),
                 trust_cases::Name(JudgeCacheFolder(folder, {trust_cases::kUser, false})))
        << "standard run";
    EXPECT_STREQ(trust_cases::Name(c.elevated),
                 trust_cases::Name(JudgeCacheFolder(folder, {trust_cases::kUser, true})))
        << "elevated run";
  }
}

// An entry of a kind the program does not understand (object, callback) is read as granting
// everything to someone unknown.
TEST(JudgeCacheFolder, AnEntryOfAKindNotUnderstoodIsNeverTrusted) {
  platform::FolderSecurity folder = ReadSddl("O:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)");
  folder.entries.push_back({"unknown", true, ~0u, true, false});
  EXPECT_EQ(CacheFolderTrust::kUntrusted,
            JudgeCacheFolder(folder, platform::RunningUser{trust_cases::kUser, false}));
  EXPECT_EQ(CacheFolderTrust::kSetAside,
            JudgeCacheFolder(folder, platform::RunningUser{trust_cases::kUser, true}));
}

}  // namespace
