#include "platform/FileSystem.h"

#include <algorithm>
#include <vector>

#include "platform/FaultInjection.h"
#include "platform/Guid.h"
#include "platform/Security.h"
#include "platform/win32/Owners.h"
#include "platform/win32/RelativeOpen.h"
#include "platform/win32/SecurityDescriptor.h"

namespace platform {

namespace {
// ERROR_REPARSE_POINT_ENCOUNTERED, which the headers of this tool chain lack.
constexpr DWORD kReparsePointEncountered = 4395;
constexpr DWORD kLargestRead = 1u << 30;  // ReadFile counts in a DWORD; stay well inside it
// Written a piece at a time: measured under Wine, one 211 MB WriteFile took from 60 to 850 ms,
// the same bytes in pieces of 1 MiB a steady 60 ms (the system throttles a writer of many
// dirty pages in one call in long pauses). Windows' own copies move pieces of this order.
constexpr DWORD kWritePiece = 1u << 20;
// Folders open with backup semantics. No FILE_SHARE_DELETE: a rename or a delete needs DELETE
// access, which this handle's sharing refuses.
constexpr DWORD kFolderShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kHeldFolderAccess =
    FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE;

}  // namespace

FileHandle InvalidFileHandle() { return INVALID_HANDLE_VALUE; }

bool FindFirstEntry(const std::string& pattern) {
  if (InjectedFault(faults::kFindFirstEntry) != 0) return false;
  WIN32_FIND_DATAA entry;
  win32::UniqueFindHandle search(FindFirstFileA(pattern.c_str(), &entry));
  return search.IsValid();
}

ErrorCode MakeDirectory(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr) ? 0 : GetLastError();
}

ErrorCode MakeCacheDirectory(const std::string& path, const std::string& sddl) {
  ErrorCode error = InjectedFault(faults::kMakeCacheDirectory);
  if (error != 0) return error;
  const win32::SecurityDescriptor descriptor(sddl, &error);
  if (!descriptor.Get()) return error;
  // Made by name below the parent folder, with FILE_CREATE and the link itself opened: a link
  // that stands at the name is an existing entry, never followed to make a folder where it
  // leads. (The name, "MSI Cache", holds no backslash, so the last one is the separator.)
  const std::size_t cut = path.rfind('\\');
  if (cut == std::string::npos) return ERROR_BAD_PATHNAME;
  const win32::UniqueFileHandle parent(
      CreateFileA(path.substr(0, cut).c_str(), FILE_TRAVERSE | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!parent.IsValid()) return GetLastError();
  const win32::UniqueFileHandle made(
      win32::OpenRelative(parent.Get(), path.substr(cut + 1), FILE_READ_ATTRIBUTES, kFolderShare,
                          FILE_CREATE, FILE_DIRECTORY_FILE, descriptor.Get(), &error));
  return made.IsValid() ? 0 : error;
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

FileHandle HoldCacheFolder(const std::string& path, ErrorCode* error) {
  // A junction is opened itself, so that IsLink sees it. The rights to set the DACL and the
  // owner are asked for first, as a folder that must be made safe needs them (the owner only
  // in an elevated run); a folder the user may not change is held without them.
  if ((*error = InjectedFault(faults::kHoldCacheFolder)) != 0) return INVALID_HANDLE_VALUE;
  for (const DWORD extra : {static_cast<DWORD>(WRITE_DAC | WRITE_OWNER),
                            static_cast<DWORD>(WRITE_DAC), static_cast<DWORD>(0)}) {
    HANDLE folder =
        CreateFileA(path.c_str(), kHeldFolderAccess | extra, kFolderShare, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder != INVALID_HANDLE_VALUE) return folder;
    *error = GetLastError();
    if (*error != ERROR_ACCESS_DENIED) break;
  }
  return INVALID_HANDLE_VALUE;
}

FileHandle CreateFolderIn(FileHandle parent, const std::string& name, const std::string& sddl,
                          ErrorCode* error) {
  if ((*error = InjectedFault(faults::kCreateFolderIn)) != 0) return INVALID_HANDLE_VALUE;
  const win32::SecurityDescriptor descriptor(sddl, error);
  if (!descriptor.Get()) return INVALID_HANDLE_VALUE;
  // The handle keeps the access it was opened with when the DACL is changed later: Windows
  // checks access when a handle is made, not when it is used.
  return win32::OpenRelative(
      parent, name, kHeldFolderAccess | WRITE_DAC | DELETE | FILE_WRITE_ATTRIBUTES, kFolderShare,
      FILE_CREATE, FILE_DIRECTORY_FILE, descriptor.Get(), error);
}

FileHandle CreateFileIn(FileHandle folder, const std::string& name, const std::string& sddl,
                        ErrorCode* error) {
  if ((*error = InjectedFault(faults::kCreateFileIn)) != 0) return INVALID_HANDLE_VALUE;
  const win32::SecurityDescriptor descriptor(sddl, error);
  if (!descriptor.Get()) return INVALID_HANDLE_VALUE;
  return win32::OpenRelative(folder, name, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ, FILE_CREATE, FILE_NON_DIRECTORY_FILE,
                             descriptor.Get(), error);
}

FileHandle OpenFileIn(FileHandle folder, const std::string& name, bool besideWriter,
                      ErrorCode* error) {
  if ((*error = InjectedFault(faults::kOpenFileIn)) != 0) return INVALID_HANDLE_VALUE;
  const DWORD share =
      besideWriter ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE : FILE_SHARE_READ;
  // The hold may set the DACL: WRITE_DAC is no data access, so it conflicts with no sharing
  // mode, and the hold is the one handle left on the file once the writer is closed.
  const ACCESS_MASK access = besideWriter ? GENERIC_READ : GENERIC_READ | WRITE_DAC;
  return win32::OpenRelative(folder, name, access, share, FILE_OPEN, FILE_NON_DIRECTORY_FILE,
                             nullptr, error);
}

ErrorCode ListEntries(FileHandle folder, std::vector<std::u16string>* names) {
  if (const ErrorCode injected = InjectedFault(faults::kListEntries)) return injected;
  names->clear();
  // DWORD-aligned, as the records are.
  std::vector<DWORD> buffer(16 * 1024);
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;;
       kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size() * sizeof(DWORD)))) {
      const DWORD error = GetLastError();
      return error == ERROR_NO_MORE_FILES ? 0 : error;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(bytes);
      std::u16string name(reinterpret_cast<const char16_t*>(entry->FileName),
                          entry->FileNameLength / sizeof(WCHAR));
      if (name != u"." && name != u"..") names->push_back(std::move(name));
      if (entry->NextEntryOffset == 0) break;
      bytes += entry->NextEntryOffset;
    }
  }
}

ErrorCode ListFoldersSetAside(const std::string& cache, std::vector<std::u16string>* names) {
  if (const ErrorCode injected = InjectedFault(faults::kListEntries)) return injected;
  const std::size_t cut = cache.rfind('\\') + 1;
  const std::string folderPart = cache.substr(0, cut);
  const std::string prefix = cache.substr(cut) + ".untrusted-{";
  WIN32_FIND_DATAA entry;
  win32::UniqueFindHandle search(FindFirstFileA((cache + ".untrusted-{*").c_str(), &entry));
  if (!search.IsValid()) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ? 0 : error;
  }
  do {
    const std::string name = entry.cFileName;
    // Named as this program names them, and a real folder: Wine reports a link on the found
    // entry only.
    if (name.size() != prefix.size() + 37 || name.compare(0, prefix.size(), prefix) != 0 ||
        !IsRegistryGuidText(name.substr(prefix.size() - 1)) ||
        !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      continue;
    }
    const win32::UniqueFileHandle folder(
        CreateFileA((folderPart + name).c_str(),
                    FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!folder.IsValid()) return GetLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.Get(), &info)) return GetLastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
    // Set aside by a run: Administrators' (anyone may make a folder of that name).
    FolderSecurity security;
    if (const ErrorCode error = ReadFolderSecurity(folder.Get(), &security)) return error;
    if (security.owner != kAdministratorsSid) continue;
    std::vector<std::u16string> held;
    if (const ErrorCode error = ListEntries(folder.Get(), &held)) return error;
    names->insert(names->end(), held.begin(), held.end());
  } while (FindNextFileA(search.Get(), &entry));
  const DWORD error = GetLastError();
  return error == ERROR_NO_MORE_FILES ? 0 : error;
}

ErrorCode MakeEmptyFolderIn(FileHandle parent, const std::u16string& name,
                            const std::string& sddl) {
  if (const ErrorCode injected = InjectedFault(faults::kMakeEmptyFolderIn)) return injected;
  ErrorCode error = 0;
  const win32::SecurityDescriptor descriptor(sddl, &error);
  if (!descriptor.Get()) return error;
  const win32::UniqueFileHandle made(
      win32::OpenRelative(parent, name, FILE_READ_ATTRIBUTES, kFolderShare, FILE_CREATE,
                          FILE_DIRECTORY_FILE, descriptor.Get(), &error));
  return made.IsValid() ? 0 : error;
}

ErrorCode SetFolderAside(const std::string& path, const FileIdentity& identity,
                         const std::string& newPath, std::vector<std::u16string>* names) {
  if (const ErrorCode injected = InjectedFault(faults::kSetFolderAside)) return injected;
  names->clear();
  // The entry itself, a link not followed. Others may go on reading and writing inside; a
  // rename or delete of their own is refused while this handle lives. Backup intent: with the
  // backup and restore privileges enabled, a DACL that denies Administrators is passed.
  // The rights to set its owner and DACL (the restore privilege grants them) mark it as set
  // aside; without them it is set aside unmarked.
  win32::UniqueFileHandle folder;
  for (const DWORD mark : {static_cast<DWORD>(WRITE_DAC | WRITE_OWNER), static_cast<DWORD>(0)}) {
    folder = win32::UniqueFileHandle(CreateFileA(
        path.c_str(), DELETE | FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE | mark,
        kFolderShare, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (folder.IsValid() || GetLastError() != ERROR_ACCESS_DENIED) break;
  }
  if (!folder.IsValid()) return GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(folder.Get(), &info)) return GetLastError();
  FileIdentity found;
  if (const ErrorCode error = GetFileIdentity(folder.Get(), &found)) return error;
  if (!(found == identity)) return ERROR_FILE_NOT_FOUND;  // another folder by now
  // A link at the path that the handle does not show was followed (Wine follows a symbolic
  // link, whatever the flag): renaming through it would move what the link leads to, another
  // user's folder, instead of the link.
  const DWORD named = GetFileAttributesA(path.c_str());
  if (named != INVALID_FILE_ATTRIBUTES && (named & FILE_ATTRIBUTE_REPARSE_POINT) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return kReparsePointEncountered;
  }
  // Listed before the rename, through the handle that renames: what a product may have
  // recorded as its installation source. A link or a file holds no names of its own here.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
      !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    if (const ErrorCode error = ListEntries(folder.Get(), names)) return error;
  }
  // The new name in the ANSI code page, as every other path of the program.
  const int length = MultiByteToWideChar(CP_ACP, 0, newPath.c_str(), -1, nullptr, 0);
  if (length <= 0) return GetLastError();
  std::vector<unsigned char> record(sizeof(FILE_RENAME_INFO) + length * sizeof(WCHAR));
  auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = nullptr;
  rename->FileNameLength = static_cast<DWORD>((length - 1) * sizeof(WCHAR));
  MultiByteToWideChar(CP_ACP, 0, newPath.c_str(), -1, rename->FileName, length);
  if (!SetFileInformationByHandle(folder.Get(), FileRenameInfo, rename,
                                  static_cast<DWORD>(record.size()))) {
    return GetLastError();
  }
  // Not marked, it is only left out of what later runs keep the names of: no failure of the
  // set-aside.
  SetProtectedDacl(folder.Get(), SetAsideSddl());
  return 0;
}

void RemoveIfSame(FileHandle parent, const std::string& name, const FileIdentity& identity) {
  ErrorCode error = 0;
  // Attributes too: RemoveOnClose may have to clear a read-only one.
  const win32::UniqueFileHandle entry(win32::OpenRelative(
      parent, name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN, 0, nullptr, &error));
  FileIdentity found;
  if (entry.IsValid() && GetFileIdentity(entry.Get(), &found) == 0 && found == identity) {
    RemoveOnClose(entry.Get());
  }
}

ErrorCode GetFileIdentity(FileHandle file, FileIdentity* identity) {
  if (const ErrorCode injected = InjectedFault(faults::kGetFileIdentity)) return injected;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return GetLastError();
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return 0;
}

ErrorCode RemoveOnClose(FileHandle handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)))
    return 0;
  const DWORD error = GetLastError();
  // The system refuses to delete a read-only entry this way. Wine shows a descriptor that
  // leaves its owner reading as that attribute (a standard run's GUID folder, seen when its
  // write fails on a full disk); it goes first, through the same handle, and comes back when
  // the entry stays.
  FILE_BASIC_INFO basic{};
  if (error != ERROR_ACCESS_DENIED ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic)) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    return error;
  }
  // Zero times stay as they are.
  basic.CreationTime.QuadPart = basic.LastAccessTime.QuadPart = 0;
  basic.LastWriteTime.QuadPart = basic.ChangeTime.QuadPart = 0;
  FILE_BASIC_INFO writable = basic;
  writable.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
  if (writable.FileAttributes == 0) writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(handle, FileBasicInfo, &writable, sizeof(writable))) return error;
  if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)))
    return 0;
  const DWORD again = GetLastError();
  SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic));
  return again;
}

HeldEntry LookAtHeld(FileHandle held, const std::string& path, ErrorCode* error) {
  // Windows reports a junction on the handle that opened it; Wine follows a symbolic link
  // when opening but reports it on the path. Either answer is taken.
  *error = InjectedFault(faults::kIsLink);
  BY_HANDLE_FILE_INFORMATION info{};
  if (*error == 0 && !GetFileInformationByHandle(held, &info)) *error = GetLastError();
  if (*error != 0) return HeldEntry::kMoved;
  const DWORD named = GetFileAttributesA(path.c_str());
  if (named == INVALID_FILE_ATTRIBUTES) {
    const DWORD failure = GetLastError();
    // No entry at the path any more: the held folder was moved away. Any other failure is
    // the system's answer, not a finding.
    if (failure != ERROR_FILE_NOT_FOUND && failure != ERROR_PATH_NOT_FOUND) *error = failure;
    return HeldEntry::kMoved;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
      (named & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return HeldEntry::kLink;
  }
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? HeldEntry::kFolder : HeldEntry::kFile;
}

bool NamesHeldFile(const std::string& path, FileHandle held, ErrorCode* error) {
  if ((*error = InjectedFault(faults::kNamesHeldFile)) != 0) return false;
  // Attributes only: such an open conflicts with no sharing mode, so it works while the file
  // is held.
  const win32::UniqueFileHandle named(CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!named.IsValid()) {
    const DWORD failure = GetLastError();
    // No file under the name is an answer: it is not the held one.
    if (failure != ERROR_FILE_NOT_FOUND && failure != ERROR_PATH_NOT_FOUND) *error = failure;
    return false;
  }
  FileIdentity a, b;
  if ((*error = GetFileIdentity(named.Get(), &a)) != 0 || (*error = GetFileIdentity(held, &b)) != 0)
    return false;
  return a == b;
}

ErrorCode WriteAllBytes(FileHandle file, const void* data, std::size_t size, std::size_t* written) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  *written = 0;
  while (*written < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - *written, kWritePiece));
    DWORD done = 0;
    if (const ErrorCode injected = InjectedFault(faults::kWritePiece)) return injected;
    if (!WriteFile(file, bytes + *written, chunk, &done, nullptr)) {
      const DWORD error = GetLastError();
      *written += done;
      return error;
    }
    if (done == 0) return 0;
    *written += done;
  }
  return 0;
}

ErrorCode ReadBytes(FileHandle file, void* buffer, std::size_t size, std::size_t* read) {
  *read = 0;
  if (const ErrorCode injected = InjectedFault(faults::kReadPiece)) return injected;
  DWORD done = 0;
  const BOOL ok = ReadFile(
      file, buffer, static_cast<DWORD>(std::min<std::size_t>(size, kLargestRead)), &done, nullptr);
  *read = done;
  return ok ? 0 : GetLastError();
}

void CloseFile(FileHandle file) { CloseHandle(file); }

}  // namespace platform
