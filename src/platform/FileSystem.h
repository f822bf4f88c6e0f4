#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A kernel file handle (HANDLE on Windows). Null and InvalidFileHandle() are both "no file".
using FileHandle = void*;
FileHandle InvalidFileHandle();

// A Windows error code (GetLastError); 0 is success. The host maps errno onto these codes.
using ErrorCode = std::uint32_t;
constexpr ErrorCode kErrorFileExists = 80;      // ERROR_FILE_EXISTS
constexpr ErrorCode kErrorAlreadyExists = 183;  // ERROR_ALREADY_EXISTS

// Starts a search for pattern and closes it again: true when it found an entry.
bool FindFirstEntry(const std::string& pattern);
// Creates one folder, no security attributes.
ErrorCode MakeDirectory(const std::string& path);
// Creates one new folder (an existing one is kErrorAlreadyExists) with a protected DACL:
// full control for SYSTEM, Administrators and the user running the program, read and execute
// for every user, inherited by what is created inside, and nothing inherited from the parent.
ErrorCode MakePrivateDirectory(const std::string& path);
// The security descriptor MakePrivateDirectory gives, in SDDL, for the user whose SID is
// userSid (S-1-5-21-...).
std::string PrivateFolderSddl(const std::string& userSid);
// Result deliberately not reported: callers never look at it.
void RemoveFile(const std::string& path);

// The file an open handle refers to: its volume and its number there, unique while it exists.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
};
inline bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.volume == b.volume && a.index == b.index;
}
bool GetFileIdentity(FileHandle file, FileIdentity* identity);
// Removes the file or empty folder that handle (opened with delete access) refers to, when
// its last handle closes: whatever name leads to it by then, and nothing else.
ErrorCode RemoveOnClose(FileHandle handle);
// Removes the file at path only when it is the file of identity; a link there is not
// followed. For a file of one's own whose delete-capable handle is closed already.
void RemoveFileIfSame(const std::string& path, const FileIdentity& identity);

// Opens a folder so that, while the handle lives, nobody can delete or rename it (delete
// sharing denied; reading and writing inside stay possible). A link at path (a junction or a
// symbolic link) is opened itself where the system allows it, not followed. Sets *error on
// failure.
FileHandle OpenFolderDenyingDelete(const std::string& path, ErrorCode* error);
// Whether the held folder, or the entry at its path, is a link (a reparse point): its
// contents live elsewhere, wherever whoever made the link chooses.
bool IsLink(FileHandle folder, const std::string& path);
// Whether path names the very file that held refers to (the same volume and file number):
// false when the name now leads to another file, or to none.
bool NamesHeldFile(const std::string& path, FileHandle held);
// As OpenFolderDenyingDelete, with delete access too, for RemoveOnClose: only for a folder
// of one's own that nobody else opens (another's open must then share deleting).
FileHandle OpenOwnFolder(const std::string& path, ErrorCode* error);
// Write and delete access, others may read, created new: an existing file is
// kErrorFileExists.
FileHandle CreateNewFileForWrite(const std::string& path, ErrorCode* error);
// Read access only; others may read too, but nobody may write, delete or rename the file
// while the handle lives.
FileHandle OpenFileForSharedRead(const std::string& path, ErrorCode* error);

// Writes until every byte is written or a write fails. *written counts the bytes written;
// a write that succeeds without progress ends the loop with the error 0 and a short count.
ErrorCode WriteAllBytes(FileHandle file, const void* data, std::size_t size, std::size_t* written);
// One read of at most size bytes; *read is 0 at the end of the file.
ErrorCode ReadBytes(FileHandle file, void* buffer, std::size_t size, std::size_t* read);
void CloseFile(FileHandle file);

}  // namespace platform
