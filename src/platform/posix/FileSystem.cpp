#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/FaultInjection.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/HostDrive.h"

namespace platform {

namespace {
using host::FromDescriptor;
using host::ToDescriptor;

// The Windows code for an errno value; existing is the code an existing entry gives.
ErrorCode FromErrno(int error, ErrorCode existing) {
  switch (error) {
    case 0:
      return 0;
    case EEXIST:
      return existing;
    case ENOENT:
      return 3;  // ERROR_PATH_NOT_FOUND
    case ENOTDIR:
      return 267;  // ERROR_DIRECTORY
    case EACCES:
    case EPERM:
      return 5;  // ERROR_ACCESS_DENIED
    case ENOSPC:
    case EDQUOT:
      return 112;  // ERROR_DISK_FULL
    default:
      return 31;  // ERROR_GEN_FAILURE
  }
}

FileHandle OpenOrFail(const std::string& path, int flags, mode_t mode, ErrorCode* error,
                      ErrorCode existing = kErrorAlreadyExists) {
  const int fd = open(host::ToHostPath(path).c_str(), flags | O_CLOEXEC, mode);
  if (fd < 0) {
    *error = FromErrno(errno, existing);
    return InvalidFileHandle();
  }
  return FromDescriptor(fd);
}
}  // namespace

FileHandle InvalidFileHandle() {
  return reinterpret_cast<FileHandle>(static_cast<std::intptr_t>(-1));
}

bool FindFirstEntry(const std::string& pattern) {
  if (InjectedFault(faults::kFindFirstEntry) != 0) return false;
  // The only pattern in use is <folder>\*.*, which matches every entry, "." included.
  std::string folder = pattern;
  if (folder.size() >= 3 && folder.compare(folder.size() - 3, 3, "*.*") == 0)
    folder.resize(folder.size() - 3);
  std::string hostFolder = host::ToHostPath(folder);
  if (hostFolder.empty()) hostFolder = ".";
  DIR* directory = opendir(hostFolder.c_str());
  if (directory == nullptr) return false;
  closedir(directory);
  return true;
}

ErrorCode MakeDirectory(const std::string& path) {
  return mkdir(host::ToHostPath(path).c_str(), 0777) == 0 ? 0
                                                          : FromErrno(errno, kErrorAlreadyExists);
}

ErrorCode MakeCacheDirectory(const std::string& path, const std::string&) {
  if (const ErrorCode injected = InjectedFault(faults::kMakeCacheDirectory)) return injected;
  // The host's nearest to the cache folder's descriptor: others may list and read, not change.
  return mkdir(host::ToHostPath(path).c_str(), 0755) == 0 ? 0
                                                          : FromErrno(errno, kErrorAlreadyExists);
}

void RemoveFile(const std::string& path) { unlink(host::ToHostPath(path).c_str()); }

// The host has no share modes: the handles only keep the entries open.
FileHandle HoldCacheFolder(const std::string& path, ErrorCode* error) {
  if ((*error = InjectedFault(faults::kHoldCacheFolder)) != 0) return InvalidFileHandle();
  return OpenOrFail(path, O_RDONLY | O_DIRECTORY, 0, error);
}

namespace {
FileHandle OpenAtOrFail(FileHandle parent, const std::string& name, int flags, mode_t mode,
                        ErrorCode* error, ErrorCode existing = kErrorAlreadyExists) {
  const int fd = openat(ToDescriptor(parent), name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    *error = FromErrno(errno, existing);
    return InvalidFileHandle();
  }
  return FromDescriptor(fd);
}
}  // namespace

FileHandle CreateFolderIn(FileHandle parent, const std::string& name, const std::string&,
                          ErrorCode* error) {
  // The host's nearest to the GUID folder's descriptor: others may list and read. Unlike the
  // Windows call, making and opening are two steps here.
  if ((*error = InjectedFault(faults::kCreateFolderIn)) != 0) return InvalidFileHandle();
  const int fd = ToDescriptor(parent);
  if (mkdirat(fd, name.c_str(), 0755) != 0) {
    *error = FromErrno(errno, kErrorAlreadyExists);
    return InvalidFileHandle();
  }
  const FileHandle made = OpenAtOrFail(parent, name, O_RDONLY | O_DIRECTORY, 0, error);
  // Made by this call and still empty: it goes again (a link put there is not followed).
  if (made == InvalidFileHandle()) unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  return made;
}

FileHandle CreateFileIn(FileHandle folder, const std::string& name, const std::string&,
                        ErrorCode* error) {
  if ((*error = InjectedFault(faults::kCreateFileIn)) != 0) return InvalidFileHandle();
  // Read-only from the start, as the kept descriptor: the creating descriptor writes anyway.
  return OpenAtOrFail(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0444, error);
}

// The host has no share modes: besideWriter changes nothing.
FileHandle OpenFileIn(FileHandle folder, const std::string& name, bool, ErrorCode* error) {
  if ((*error = InjectedFault(faults::kOpenFileIn)) != 0) return InvalidFileHandle();
  return OpenAtOrFail(folder, name, O_RDONLY, 0, error);
}

ErrorCode SetFolderAside(const std::string& path, const FileIdentity& identity,
                         const std::string& newPath) {
  if (const ErrorCode injected = InjectedFault(faults::kSetFolderAside)) return injected;
  ErrorCode error = 0;
  const FileHandle folder = OpenOrFail(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, &error);
  if (folder == InvalidFileHandle()) return error;
  struct stat info {};
  const bool same = fstat(ToDescriptor(folder), &info) == 0 &&
                    FileIdentity{static_cast<std::uint64_t>(info.st_dev), info.st_ino} == identity;
  close(ToDescriptor(folder));
  if (!same) return 2;  // ERROR_FILE_NOT_FOUND: another folder by now
  return rename(host::ToHostPath(path).c_str(), host::ToHostPath(newPath).c_str()) == 0
             ? 0
             : FromErrno(errno, kErrorAlreadyExists);
}

namespace {
FileIdentity IdentityOf(const struct stat& info) {
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev), info.st_ino};
}
}  // namespace

ErrorCode GetFileIdentity(FileHandle file, FileIdentity* identity) {
  if (const ErrorCode injected = InjectedFault(faults::kGetFileIdentity)) return injected;
  struct stat info {};
  if (fstat(ToDescriptor(file), &info) != 0) return FromErrno(errno, 0);
  *identity = IdentityOf(info);
  return 0;
}

namespace {
// Where the entry that fd refers to is now, from the process's descriptor table; empty when
// that cannot be told.
std::string PathOf(int fd) {
  char target[4096];
  const ssize_t length =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}
}  // namespace

ErrorCode RemoveOnClose(FileHandle handle) {
  // The host has no delete disposition: the entry the descriptor refers to now is removed at
  // once.
  const int fd = ToDescriptor(handle);
  const std::string path = PathOf(fd);
  struct stat info {};
  if (path.empty() || fstat(fd, &info) != 0) return FromErrno(errno, 0);
  return (S_ISDIR(info.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str())) == 0
             ? 0
             : FromErrno(errno, 0);
}

void RemoveIfSame(FileHandle parent, const std::string& name, const FileIdentity& identity) {
  struct stat info {};
  const int fd = ToDescriptor(parent);
  if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(info) == identity) {
    unlinkat(fd, name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0);
  }
}

bool IsLink(FileHandle folder, const std::string& path, ErrorCode* error) {
  if ((*error = InjectedFault(faults::kIsLink)) != 0) return true;
  struct stat held {
  }, named{};
  if (fstat(ToDescriptor(folder), &held) != 0) {
    *error = FromErrno(errno, 0);
    return true;
  }
  if (!S_ISDIR(held.st_mode)) return true;
  if (lstat(host::ToHostPath(path).c_str(), &named) != 0) {
    // No entry any more means the folder moved; any other failure is the system's answer.
    if (errno != ENOENT && errno != ENOTDIR) *error = FromErrno(errno, 0);
    return true;
  }
  return S_ISLNK(named.st_mode);
}

bool NamesHeldFile(const std::string& path, FileHandle held, ErrorCode* error) {
  if ((*error = InjectedFault(faults::kNamesHeldFile)) != 0) return false;
  struct stat named {};
  if (stat(host::ToHostPath(path).c_str(), &named) != 0) {
    // No file under the name is an answer: it is not the held one.
    if (errno != ENOENT && errno != ENOTDIR) *error = FromErrno(errno, 0);
    return false;
  }
  FileIdentity heldIdentity;
  if ((*error = GetFileIdentity(held, &heldIdentity)) != 0) return false;
  return IdentityOf(named) == heldIdentity;
}

ErrorCode WriteAllBytes(FileHandle file, const void* data, std::size_t size, std::size_t* written) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  *written = 0;
  while (*written < size) {
    host::FileFaults& faults = host::Faults();
    const std::size_t room = faults.writeLimit - std::min(faults.bytesWritten, faults.writeLimit);
    if (room == 0) return FromErrno(ENOSPC, 0);
    if (const ErrorCode injected = InjectedFault(faults::kWritePiece)) return injected;
    const ssize_t done =
        write(ToDescriptor(file), bytes + *written, std::min(size - *written, room));
    if (done < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno, 0);
    }
    if (done == 0) return 0;
    *written += static_cast<std::size_t>(done);
    faults.bytesWritten += static_cast<std::size_t>(done);
  }
  if (host::Faults().afterWrite) {
    char target[4096];
    const ssize_t length = readlink(("/proc/self/fd/" + std::to_string(ToDescriptor(file))).c_str(),
                                    target, sizeof(target) - 1);
    if (length > 0)
      host::Faults().afterWrite(std::string(target, static_cast<std::size_t>(length)));
  }
  return 0;
}

ErrorCode ReadBytes(FileHandle file, void* buffer, std::size_t size, std::size_t* read) {
  *read = 0;
  if (const ErrorCode injected = InjectedFault(faults::kReadPiece)) return injected;
  ssize_t done;
  do {
    done = ::read(ToDescriptor(file), buffer, size);
  } while (done < 0 && errno == EINTR);
  *read = done < 0 ? 0 : static_cast<std::size_t>(done);
  return done < 0 ? FromErrno(errno, 0) : 0;
}

void CloseFile(FileHandle file) { close(ToDescriptor(file)); }

}  // namespace platform
