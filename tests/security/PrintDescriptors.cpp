// Prints, one per line and tab-separated, the security descriptors the program gives to what
// it makes, with their owners, for a run that is not elevated and for an elevated one:
//   object  NAME  ELEVATED  SDDL
// and every folder of the trust table with the program's judgement of it:
//   case  WHAT  ELEVATED  SDDL  JUDGEMENT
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
  for (const bool elevated : {false, true}) {
    const platform::RunningUser user{trust_cases::kUser, elevated};
    const std::string owner = elevated ? "O:BA" : "O:" + std::string(trust_cases::kUser);
    const std::pair<const char*, std::string> objects[] = {
        {"cache", WithOwner(platform::CacheFolderSddl(user))},
        {"new-folder", WithOwner(platform::NewFolderSddl(user))},
        // The folder keeps the owner it was made with when its DACL is replaced.
        {"kept-folder", owner + platform::KeptFolderSddl()},
        {"kept-file", WithOwner(platform::KeptFileSddl(user))},
        {"passing-file", WithOwner(platform::PassingFileSddl(user))},
    };
    for (const auto& [name, sddl] : objects) {
      std::printf("object\t%s\t%d\t%s\n", name, elevated ? 1 : 0, sddl.c_str());
    }
  }
  for (const trust_cases::Case& c : trust_cases::Cases()) {
    const platform::RunningUser user{trust_cases::kUser, c.elevated};
    std::printf("case\t%s\t%d\t%s\t%s\n", c.what.c_str(), c.elevated ? 1 : 0, c.sddl.c_str(),
                trust_cases::Name(JudgeCacheFolder(ReadSddl(c.sddl), user)));
  }
  return 0;
}
