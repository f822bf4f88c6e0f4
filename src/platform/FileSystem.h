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
// Creates "MSI Cache" (an existing folder is kErrorAlreadyExists) with CacheFolderSddl.
ErrorCode MakeCacheDirectory(const std::string& path);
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
ErrorCode GetFileIdentity(FileHandle file, FileIdentity* identity);
// Removes the file or empty folder that handle (opened with delete access) refers to, when
// its last handle closes: whatever name leads to it by then, and nothing else.
ErrorCode RemoveOnClose(FileHandle handle);
// Removes the entry name of the folder that parent refers to, only when it is the file or
// empty folder of identity; a link there is not followed. For what the run made itself, once
// its own handle on it is closed.
void RemoveIfSame(FileHandle parent, const std::string& name, const FileIdentity& identity);
// Removes the entry name of the folder that parent refers to only when it is an empty folder
// (a link there is removed itself, never followed): for a folder the run made but could not
// identify.
void RemoveEmptyFolderIn(FileHandle parent, const std::string& name);
// Holds "MSI Cache": while the handle lives, nobody can delete or rename it (delete sharing
// denied; reading and writing inside stay possible). A link at path (a junction or a symbolic
// link) is opened itself where the system allows it, not followed. The handle may read the
// folder's security descriptor, and set its DACL where the running user may. Sets *error on
// failure.
FileHandle HoldCacheFolder(const std::string& path, ErrorCode* error);
// Whether the held folder, or the entry at its path, is a link (a reparse point): its
// contents live elsewhere, wherever whoever made the link chooses. When the folder cannot be
// looked at, *error is the system's code and the answer is true.
bool IsLink(FileHandle folder, const std::string& path, ErrorCode* error);
// Whether path names the very file that held refers to (the same volume and file number):
// false when the name now leads to another file, or to none. When that cannot be told,
// *error is the system's code and the answer is false.
bool NamesHeldFile(const std::string& path, FileHandle held, ErrorCode* error);

// The entries below are made and opened by name inside a held folder (parent), never by a
// full path: the name is looked up once, below that folder.
// A new folder with the security descriptor sddl, held as HoldCacheFolder holds (no delete
// access either, so others' opens need not share deleting), with the right to set its DACL;
// an existing entry is kErrorAlreadyExists.
FileHandle CreateFolderIn(FileHandle parent, const std::string& name, const std::string& sddl,
                          ErrorCode* error);
// A new file, with write and delete access; others may read. An existing entry is
// kErrorFileExists.
FileHandle CreateFileIn(FileHandle folder, const std::string& name, ErrorCode* error);
// Read access and the right to set the DACL; others may read too, but nobody may write,
// delete or rename the file while the handle lives.
FileHandle OpenFileIn(FileHandle folder, const std::string& name, ErrorCode* error);
// Writes until every byte is written or a write fails. *written counts the bytes written;
// a write that succeeds without progress ends the loop with the error 0 and a short count.
ErrorCode WriteAllBytes(FileHandle file, const void* data, std::size_t size, std::size_t* written);
// One read of at most size bytes; *read is 0 at the end of the file.
ErrorCode ReadBytes(FileHandle file, void* buffer, std::size_t size, std::size_t* read);
void CloseFile(FileHandle file);

}  // namespace platform
