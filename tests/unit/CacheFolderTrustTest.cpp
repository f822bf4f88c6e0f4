#include <gtest/gtest.h>

#include "SddlText.h"
#include "TrustCases.h"
#include "package/CacheFolderTrust.h"

namespace {

TEST(JudgeCacheFolder, OnlyAdministratorsMayChangeWhatIsKept) {
  for (const trust_cases::Case& c : trust_cases::Cases()) {
    SCOPED_TRACE(c.what + ": " + c.sddl + (c.elevated ? ", elevated" : ""));
    const platform::RunningUser user{trust_cases::kUser, c.elevated};
    EXPECT_STREQ(trust_cases::Name(c.expected),
                 trust_cases::Name(JudgeCacheFolder(ReadSddl(c.sddl), user)));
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
