// Prints, one per line and tab-separated, the security descriptors the program gives to what
// it makes, with their owners, for a run that is not elevated and for an elevated one:
//   object  NAME  ELEVATED  SDDL
// and every folder of the trust table with the program's judgements of it, in a standard run
// and in an elevated one:
//   case  WHAT  SDDL  STANDARD  ELEVATED
// and last the number of each:
//   end  OBJECTS  CASES
// for access_oracle.py, which asks Samba's access check what each lets whom do.
#include <cstdio>
#include <string>

#include "SddlText.h"
#include "TrustCases.h"
#include "platform/Security.h"

namespace {
// The owner a new object gets: the elevated run names Administrators in the descriptor
// itself; otherwise the system makes the running user the owner.
std::string WithOwner(const std::string& sddl) {
  return sddl.rfind("O:", 0) == 0 ? sddl : "O:" + std::string(trust_cases::kUser) + sddl;
}
}  // namespace

int main() {
  int printed = 0;
  for (const bool elevated : {false, true}) {
    const platform::RunningUser user{trust_cases::kUser, elevated};
    // A DACL set later keeps the owner the object was made with.
    const std::string owner = elevated ? "O:BA" : "O:" + std::string(trust_cases::kUser);
    const std::pair<const char*, std::string> objects[] = {
        {"cache", WithOwner(platform::CacheFolderSddl(user))},
        {"closed-cache", WithOwner(platform::ClosedCacheFolderSddl(user))},
        {"placeholder", WithOwner(platform::PlaceholderSddl(user))},
        {"new-folder", WithOwner(platform::NewFolderSddl(user))},
        {"closed-folder", owner + platform::ClosedFolderSddl()},
        {"kept-folder", owner + platform::KeptFolderSddl()},
        {"new-file", WithOwner(platform::NewFileSddl(user))},
        {"kept-file", owner + platform::KeptFileDacl(user, true)},
        {"passing-file", owner + platform::KeptFileDacl(user, false)},
    };
    if (elevated) {
      // Only an elevated run sets a folder aside.
      std::printf("object\tset-aside\t1\t%s\n", platform::SetAsideSddl().c_str());
      ++printed;
    }
    for (const auto& [name, sddl] : objects) {
      std::printf("object\t%s\t%d\t%s\n", name, elevated ? 1 : 0, sddl.c_str());
      ++printed;
    }
  }
  const std::vector<trust_cases::Case> cases = trust_cases::Cases();
  for (const trust_cases::Case& c : cases) {
    const platform::FolderSecurity folder = ReadSddl(c.sddl);
    const CacheFolderTrust standard = JudgeCacheFolder(folder, {trust_cases::kUser, false});
    const CacheFolderTrust elevated = JudgeCacheFolder(folder, {trust_cases::kUser, true});
    // The table's own verdicts too: a row that disagrees with the program is the unit test's
    // to report, one that disagrees with the access check is this one's.
    std::printf("case\t%s\t%s\t%s\t%s\n", c.what.c_str(), c.sddl.c_str(),
                trust_cases::Name(standard), trust_cases::Name(elevated));
  }
  // The counts, last: output cut short by a crash lacks them.
  std::printf("end\t%d\t%zu\n", printed, cases.size());
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
