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
constexpr const char* kOwnerRightsSid = "S-1-3-4";   // replaces the owner's implicit rights

// Access rights of a file or folder entry (the Windows values).
namespace rights {
constexpr std::uint32_t kAddFile = 0x2;          // FILE_ADD_FILE, FILE_WRITE_DATA on a file
constexpr std::uint32_t kAddSubfolder = 0x4;     // FILE_ADD_SUBDIRECTORY, FILE_APPEND_DATA
constexpr std::uint32_t kWriteEa = 0x10;         // FILE_WRITE_EA
constexpr std::uint32_t kDeleteChild = 0x40;     // FILE_DELETE_CHILD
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
  bool allow = true;         // false: an access-denied entry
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
  bool administrator = false;  // Administrators is enabled in the token (elevated)
};

ErrorCode GetRunningUser(RunningUser* user);
// From the held folder itself (it must have been opened with read-control access).
ErrorCode ReadFolderSecurity(FileHandle folder, FolderSecurity* security);
// Replaces the DACL of the file or folder that handle refers to (opened with write-DAC access)
// with the one in sddl ("D:P..."), protected from inheritance. Owner and other parts stay.
ErrorCode SetProtectedDacl(FileHandle handle, const std::string& sddl);

// The descriptors the program gives, in SDDL.
// "MSI Cache" when the program creates it: SYSTEM and Administrators full control; every user
// may list and read it and create a folder in it, nothing more; its owner no more than that.
std::string CacheFolderSddl();
// A GUID folder while the run writes into it: as CacheFolderSddl, and full control for the
// running user (userSid, S-1-5-21-...) for the package's writing and read-back.
std::string PrivateFolderSddl(const std::string& userSid);
// The kept GUID folder and the kept package after the read-back: read and execute for every
// user and for the owner, every change for SYSTEM and Administrators only.
std::string KeptFolderSddl();
std::string KeptFileSddl();

}  // namespace platform
