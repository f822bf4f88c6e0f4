#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {

// Well-known SIDs, as the system writes them.
constexpr const char* kSystemSid = "S-1-5-18";
constexpr const char* kAdministratorsSid = "S-1-5-32-544";
constexpr const char* kTrustedInstallerSid =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
constexpr const char* kCreatorOwnerSid = "S-1-3-0";  // stands for whoever creates a child
// Groups in every standard user's token.
constexpr const char* kEveryoneSid = "S-1-1-0";
constexpr const char* kUsersSid = "S-1-5-32-545";
constexpr const char* kAuthenticatedUsersSid = "S-1-5-11";
constexpr const char* kOwnerRightsSid = "S-1-3-4";  // replaces the owner's implicit rights

// Access rights of a file or folder entry (the Windows values).
namespace rights {
constexpr std::uint32_t kAddFile = 0x2;       // FILE_ADD_FILE, FILE_WRITE_DATA on a file
constexpr std::uint32_t kAddSubfolder = 0x4;  // FILE_ADD_SUBDIRECTORY, FILE_APPEND_DATA
constexpr std::uint32_t kWriteEa = 0x10;      // FILE_WRITE_EA
constexpr std::uint32_t kDeleteChild = 0x40;  // FILE_DELETE_CHILD
constexpr std::uint32_t kWriteAttributes = 0x100;
constexpr std::uint32_t kDelete = 0x10000;
constexpr std::uint32_t kWriteDac = 0x40000;
constexpr std::uint32_t kWriteOwner = 0x80000;
constexpr std::uint32_t kGenericAll = 0x10000000;
constexpr std::uint32_t kGenericWrite = 0x40000000;
}  // namespace rights

// One entry of a DACL.
struct AccessEntry {
  std::string sid;
  bool allow = true;  // false: an access-denied entry
  std::uint32_t mask = 0;
  bool inherits = false;     // passed on to files or folders made inside (OI or CI)
  bool inheritOnly = false;  // applies to those only, not to the folder itself (IO)
};

// The owner and the DACL of a folder, as read from a handle on it.
struct FolderSecurity {
  std::string owner;
  bool hasDacl = true;  // no DACL at all grants everyone everything
  std::vector<AccessEntry> entries;
};

// The user the program runs as.
struct RunningUser {
  std::string sid;
  // Administrators is enabled in the token (an elevated run): what it makes belongs to
  // Administrators, and no process of a standard user can open the program's own process.
  bool administrator = false;
};

ErrorCode GetRunningUser(RunningUser* user);
// From the held folder itself (it must have been opened with read-control access).
ErrorCode ReadFolderSecurity(FileHandle folder, FolderSecurity* security);
// Replaces the DACL of the file or folder that handle refers to (opened with write-DAC access)
// with the one in sddl ("D:P..."), protected from inheritance; where sddl names an owner
// ("O:BA..."), the owner too (the handle needs write-owner access). Other parts stay.
ErrorCode SetProtectedDacl(FileHandle handle, const std::string& sddl);

// The descriptors the program gives, in SDDL. Those of an elevated run name Administrators as
// the owner, so that every later run of a standard user trusts them; otherwise the owner is
// the running user, whom an OWNER RIGHTS entry leaves no more than reading.
// "MSI Cache" when the program creates it or makes it safe: SYSTEM and Administrators full
// control; every user may list and read it and create a folder in it, nothing more.
std::string CacheFolderSddl(const RunningUser& user);
// "MSI Cache" as a run makes it, before every user may create folders in it: until every name
// of the folders set aside beside it is taken by a placeholder. The owner may set its DACL.
std::string ClosedCacheFolderSddl(const RunningUser& user);
// What a run set aside, renamed: Administrators' from then on, so that later runs tell it from
// a folder of that name that anyone may make beside it; every user may still list it.
std::string SetAsideSddl();
// A placeholder: an empty folder that keeps the name of one in a folder set aside. Every user
// and the owner may list it, nobody may add to it, only SYSTEM and Administrators may change
// its permissions, rename or delete it.
std::string PlaceholderSddl(const RunningUser& user);
// The objects of one run, from birth to kept:
// - A GUID folder as it is made: SYSTEM and Administrators full control, the owner reads; for
//   a run that is not elevated, the right to add a file, for the running user (S-1-5-21-...),
//   on the folder alone.
std::string NewFolderSddl(const RunningUser& user);
// - Once the package is there: that right is gone, and nobody but administrators adds to it.
std::string ClosedFolderSddl();
// - Once the package is held: every user may list it and read what it holds.
std::string KeptFolderSddl();
// - The package as it is made: every change for SYSTEM and Administrators only; the owner reads
//   and may set the DACL (for the hold, below); nobody else may open it, so that nobody else's
//   open can conflict with the writer, the read-back or the hold. No delete entry yet for a
//   package that is not kept: the writer deletes as its creator, and no other process of the
//   running user may open it for deleting before it is held.
std::string NewFileSddl(const RunningUser& user);
// - The package's DACL once it is held: every user and the owner read, nothing more; SYSTEM
//   and Administrators may change it. kept false: the running user may delete it too.
std::string KeptFileDacl(const RunningUser& user, bool kept);

}  // namespace platform
