#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A kernel file handle (HANDLE on Windows). Null and InvalidFileHandle() are both "no file".
using FileHandle = void*;
FileHandle InvalidFileHandle();

// A Windows error code (GetLastError); 0 is success. The host maps errno onto these codes.
using ErrorCode = std::uint32_t;
constexpr ErrorCode kErrorAlreadyExists = 183;  // ERROR_ALREADY_EXISTS

// Starts a search for pattern and closes it again: true when it found an entry.
bool FindFirstEntry(const std::string& pattern);
// Creates one folder, no security attributes.
ErrorCode MakeDirectory(const std::string& path);
// Creates "MSI Cache" (an existing folder is kErrorAlreadyExists) with the descriptor sddl.
ErrorCode MakeCacheDirectory(const std::string& path, const std::string& sddl);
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
// Holds "MSI Cache": while the handle lives, nobody can delete or rename it (delete sharing
// denied; reading and writing inside stay possible). A link at path (a junction or a symbolic
// link) is opened itself where the system allows it, not followed. The handle may read the
// folder's security descriptor, and set its DACL where the running user may. Sets *error on
// failure.
FileHandle HoldCacheFolder(const std::string& path, ErrorCode* error);
// What the entry held, and the entry at its path, are now.
enum class HeldEntry {
  kFolder,  // a folder, the one at its path
  kLink,    // a link (a junction, a symbolic link, a mount point): its contents live elsewhere,
            // wherever whoever made the link chooses
  kFile,    // a file
  kMoved,   // no entry at the path any more: the held one was moved away
};
// When the held entry or its path cannot be looked at, *error is the system's code and the
// answer is kMoved.
HeldEntry LookAtHeld(FileHandle held, const std::string& path, ErrorCode* error);
// Whether the held folder is anything but the folder at its path: a link, a file or one moved
// away is as foreign as a link.
inline bool IsLink(FileHandle folder, const std::string& path, ErrorCode* error) {
  return LookAtHeld(folder, path, error) != HeldEntry::kFolder;
}
// Whether path names the very file that held refers to (the same volume and file number):
// false when the name now leads to another file, or to none. When that cannot be told,
// *error is the system's code and the answer is false.
bool NamesHeldFile(const std::string& path, FileHandle held, ErrorCode* error);

// The entries below are made and opened by name inside a held folder (parent), never by a
// full path: the name is looked up once, below that folder.
// The handle that creates a file or folder has the access it asks for, whatever the
// descriptor it gives the new entry allows: Windows checks a new object's DACL at later opens
// only (the right to create it is checked against the parent's DACL).
// A new folder with the security descriptor sddl, held as HoldCacheFolder holds, with the
// rights to set its DACL and to delete it (for the clean-up after a failure; others' opens
// must then share deleting, which they need for nothing but renaming and deleting); an
// existing entry is kErrorAlreadyExists.
FileHandle CreateFolderIn(FileHandle parent, const std::string& name, const std::string& sddl,
                          ErrorCode* error);
// A new file with the security descriptor sddl, with write and delete access; others may
// read. An existing entry is kErrorAlreadyExists.
FileHandle CreateFileIn(FileHandle folder, const std::string& name, const std::string& sddl,
                        ErrorCode* error);
// Read access; others may read too, but nobody may write, delete or rename the file while the
// handle lives, and the handle may set the file's DACL (where the DACL lets the running user).
// besideWriter: read access alone, and the open also admits the run's own handle that wrote
// the file, and so shares writing and deleting for as long as it lives.
FileHandle OpenFileIn(FileHandle folder, const std::string& name, bool besideWriter,
                      ErrorCode* error);
// The names of the entries of the folder that handle refers to (opened with list access),
// "." and ".." left out, as the system spells them: UTF-16 on Windows; on the host each byte
// of a name is one unit.
ErrorCode ListEntries(FileHandle folder, std::vector<std::u16string>* names);
// Makes an empty folder named name, spelled as ListEntries gives it, below parent with the
// security descriptor sddl, and closes it. An existing entry is kErrorAlreadyExists.
ErrorCode MakeEmptyFolderIn(FileHandle parent, const std::u16string& name, const std::string& sddl);
// The names held by each folder beside cache named cache followed by ".untrusted-{GUID}" (the
// folders that earlier runs set aside), listed through a handle on each; a link or a file of
// such a name is skipped. An error of any of them ends the listing.
ErrorCode ListFoldersSetAside(const std::string& cache, std::vector<std::u16string>* names);
// Renames the entry at path, when it is still the one of identity (a link there is renamed
// itself, not followed), to newPath beside it; nothing in it is changed. *names: what the
// folder held just before, listed through the handle that renames it (none for a link or a
// file).
ErrorCode SetFolderAside(const std::string& path, const FileIdentity& identity,
                         const std::string& newPath, std::vector<std::u16string>* names);
// Writes until every byte is written or a write fails. *written counts the bytes written;
// a write that succeeds without progress ends the loop with the error 0 and a short count.
ErrorCode WriteAllBytes(FileHandle file, const void* data, std::size_t size, std::size_t* written);
// One read of at most size bytes; *read is 0 at the end of the file.
ErrorCode ReadBytes(FileHandle file, void* buffer, std::size_t size, std::size_t* read);
void CloseFile(FileHandle file);

}  // namespace platform
