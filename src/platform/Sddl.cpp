// The security descriptors the program gives, as text: the same on every build, so that the
// host tests check what the Windows build passes.
#include "platform/Security.h"

namespace platform {

namespace {
// SY: SYSTEM, BA: Administrators, BU: every user, OW: OWNER RIGHTS (the owner's implicit right
// to change the DACL is gone where it stands). FA: full control. 0x1200a9: read and execute
// (list, read data, attributes and extended attributes, traverse, read control, synchronize).
// P: protected, nothing inherited from the parent. OICI: files and folders made inside inherit
// the entry.
constexpr const char* kAdministered = "(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
constexpr const char* kEveryUserReads = "(A;OICI;0x1200a9;;;BU)";

// An elevated run's objects belong to Administrators (the token may name that group as owner).
std::string Owner(const RunningUser& user) { return user.administrator ? "O:BA" : ""; }
}  // namespace

std::string CacheFolderSddl(const RunningUser& user) {
  // 0x4 on the folder alone: a new GUID folder per run, by any user; no adding files, no
  // deleting or renaming what others made, no attribute or permission changes.
  return Owner(user) + "D:P" + kAdministered + kEveryUserReads + "(A;;0x4;;;BU)(A;;0x1200a9;;;OW)";
}

std::string NewFolderSddl(const RunningUser& user) {
  // Windows checks the right to add a file against the folder's DACL when the file is
  // created, whatever the handle that names the folder may do; Administrators have it. Read
  // for every user from the start: the kept package is the product's installation source,
  // which Windows Installer reads again when another user repairs the product.
  const std::string addFile = user.administrator ? "" : "(A;;0x2;;;" + user.sid + ")";
  return Owner(user) + KeptFolderSddl() + addFile;
}

std::string KeptFolderSddl() {
  return std::string("D:P") + kAdministered + kEveryUserReads + "(A;OICI;0x1200a9;;;OW)";
}

std::string KeptFileSddl(const RunningUser& user) {
  return Owner(user) + "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;;0x1200a9;;;OW)";
}

std::string PassingFileSddl(const RunningUser& user) {
  return KeptFileSddl(user) + "(A;;0x10000;;;" + user.sid + ")";  // 0x10000: DELETE
}

}  // namespace platform
