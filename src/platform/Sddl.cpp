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
// A package that is not kept: the running user may delete it.
std::string Deleter(const RunningUser& user, bool kept) {
  // 0x10100: DELETE, and the attributes, for a read-only one.
  return kept ? "" : "(A;;0x10100;;;" + user.sid + ")";
}
}  // namespace

std::string ClosedCacheFolderSddl(const RunningUser& user) {
  // 0x1600a9 for the owner: read, and the DACL (0x40000), so that a standard run's own hold
  // can open it to users once the names are kept.
  return Owner(user) + "D:P" + kAdministered + kEveryUserReads + "(A;;0x1600a9;;;OW)";
}

std::string CacheFolderSddl(const RunningUser& user) {
  // 0x4 on the folder alone: a new GUID folder per run, by any user; no adding files, no
  // deleting or renaming what others made, no attribute or permission changes.
  return Owner(user) + "D:P" + kAdministered + kEveryUserReads + "(A;;0x1200a9;;;OW)(A;;0x4;;;BU)";
}

std::string SetAsideSddl() {
  // On the folder alone, nothing passed on: what it holds keeps its own.
  return "O:BAD:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)";
}

std::string PlaceholderSddl(const RunningUser& user) {
  // 0x1d01a9: read and execute, attributes, delete, DACL and owner; not 0x2 or 0x4, so not
  // even an administrator adds to it without changing its DACL first.
  return Owner(user) +
         "D:P(A;;0x1d01a9;;;SY)(A;;0x1d01a9;;;BA)(A;;0x1200a9;;;BU)(A;;0x1200a9;;;OW)";
}

std::string NewFolderSddl(const RunningUser& user) {
  // Windows checks the right to add a file against the folder's DACL when the file is
  // created, whatever the handle that names the folder may do; Administrators have it.
  const std::string addFile = user.administrator ? "" : "(A;;0x2;;;" + user.sid + ")";
  return Owner(user) + ClosedFolderSddl() + addFile;
}

std::string ClosedFolderSddl() {
  return std::string("D:P") + kAdministered + "(A;OICI;0x1200a9;;;OW)";
}

std::string KeptFolderSddl() {
  // Read for every user: the kept package is the product's installation source, which Windows
  // Installer reads again when another user repairs the product.
  return ClosedFolderSddl() + kEveryUserReads;
}

std::string NewFileSddl(const RunningUser& user) {
  // 0x1600a9: read and execute, and the DACL (0x40000), so that the owner's hold, opened
  // read-only, can give every user read access once it holds the file.
  return Owner(user) + "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1600a9;;;OW)";
}

std::string KeptFileDacl(const RunningUser& user, bool kept) {
  return "D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;0x1200a9;;;BU)(A;;0x1200a9;;;OW)" + Deleter(user, kept);
}

}  // namespace platform
