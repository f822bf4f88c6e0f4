#include "platform/FileSystem.h"

#include <algorithm>
#include <vector>

#include "platform/win32/Owners.h"
// <sddl.h> needs <windows.h> first.
#include <sddl.h>

namespace platform {

namespace {
constexpr DWORD kLargestRead = 1u << 30;  // ReadFile counts in a DWORD; stay well inside it
// Written a piece at a time: measured under Wine, one 211 MB WriteFile took from 60 to 850 ms,
// the same bytes in pieces of 1 MiB a steady 60 ms (the system throttles a writer of many
// dirty pages in one call in long pauses). Windows' own copies move pieces of this order.
constexpr DWORD kWritePiece = 1u << 20;

// The SDDL form of the running user's SID, or the empty text with the error code set.
std::string CurrentUserSid(ErrorCode* error) {
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) {
    *error = GetLastError();
    return std::string();
  }
  const win32::UniqueKernelHandle token(rawToken);
  DWORD size = 0;
  // The first call only measures the record.
  GetTokenInformation(token.Get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> record(size);
  if (size == 0 || !GetTokenInformation(token.Get(), TokenUser, record.data(), size, &size)) {
    *error = GetLastError();
    return std::string();
  }
  char* text = nullptr;
  if (!ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(record.data())->User.Sid, &text)) {
    *error = GetLastError();
    return std::string();
  }
  const win32::UniqueLocalMemory owner(text);
  return std::string(text);
}
}  // namespace

FileHandle InvalidFileHandle() { return INVALID_HANDLE_VALUE; }

bool FindFirstEntry(const std::string& pattern) {
  WIN32_FIND_DATAA entry;
  win32::UniqueFindHandle search(FindFirstFileA(pattern.c_str(), &entry));
  return search.IsValid();
}

ErrorCode MakeDirectory(const std::string& path) {
  return CreateDirectoryA(path.c_str(), nullptr) ? 0 : GetLastError();
}

ErrorCode MakePrivateDirectory(const std::string& path) {
  ErrorCode error = 0;
  const std::string user = CurrentUserSid(&error);
  if (user.empty()) return error;
  const std::string sddl = PrivateFolderSddl(user);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return GetLastError();
  }
  const win32::UniqueLocalMemory owner(descriptor);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  return CreateDirectoryA(path.c_str(), &attributes) ? 0 : GetLastError();
}

void RemoveFile(const std::string& path) { DeleteFileA(path.c_str()); }

namespace {
FileHandle OpenFolder(const std::string& path, DWORD extraAccess, ErrorCode* error) {
  // A folder opens only with backup semantics. No FILE_SHARE_DELETE: a rename or a delete
  // needs DELETE access, which this handle's sharing refuses. A junction is opened itself,
  // so that IsLink sees it.
  HANDLE folder = CreateFileA(
      path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE | extraAccess,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) *error = GetLastError();
  return folder;
}
}  // namespace

FileHandle OpenFolderDenyingDelete(const std::string& path, ErrorCode* error) {
  return OpenFolder(path, 0, error);
}

FileHandle OpenOwnFolder(const std::string& path, ErrorCode* error) {
  return OpenFolder(path, DELETE, error);
}

bool GetFileIdentity(FileHandle file, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return false;
  identity->volume = info.dwVolumeSerialNumber;
  identity->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

ErrorCode RemoveOnClose(FileHandle handle) {
  FILE_DISPOSITION_INFO disposition{TRUE};
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition))
             ? 0
             : GetLastError();
}

void RemoveFileIfSame(const std::string& path, const FileIdentity& identity) {
  const win32::UniqueFileHandle file(
      CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  FileIdentity found;
  if (file.IsValid() && GetFileIdentity(file.Get(), &found) && found == identity) {
    RemoveOnClose(file.Get());
  }
}

bool IsLink(FileHandle folder, const std::string& path) {
  // Windows reports a junction on the handle that opened it; Wine follows a symbolic link
  // when opening but reports it on the path. Either answer is taken.
  BY_HANDLE_FILE_INFORMATION held{};
  if (!GetFileInformationByHandle(folder, &held)) return true;
  const DWORD named = GetFileAttributesA(path.c_str());
  return (held.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
         !(held.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || named == INVALID_FILE_ATTRIBUTES ||
         (named & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool NamesHeldFile(const std::string& path, FileHandle held) {
  // Attributes only: such an open conflicts with no sharing mode, so it works while the file
  // is held.
  const win32::UniqueFileHandle named(CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  FileIdentity a, b;
  return named.IsValid() && GetFileIdentity(named.Get(), &a) && GetFileIdentity(held, &b) && a == b;
}

FileHandle CreateNewFileForWrite(const std::string& path, ErrorCode* error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) *error = GetLastError();
  return file;
}

FileHandle OpenFileForSharedRead(const std::string& path, ErrorCode* error) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) *error = GetLastError();
  return file;
}

ErrorCode WriteAllBytes(FileHandle file, const void* data, std::size_t size, std::size_t* written) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  *written = 0;
  while (*written < size) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - *written, kWritePiece));
    DWORD done = 0;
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
  DWORD done = 0;
  const BOOL ok = ReadFile(
      file, buffer, static_cast<DWORD>(std::min<std::size_t>(size, kLargestRead)), &done, nullptr);
  *read = done;
  return ok ? 0 : GetLastError();
}

void CloseFile(FileHandle file) { CloseHandle(file); }

}  // namespace platform
