#include "platform/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>

#include "platform/FaultInjection.h"
#include "platform/Guid.h"
#include "platform/Security.h"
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

using Step = host::FileFaults::Step;
// The path is found only where a test acts there: finding it allocates, and the runs that
// fail each allocation in turn must not meet more of them than the program makes.
void Meanwhile(Step step, int fd) {
  if (host::Faults().meanwhile) host::Faults().meanwhile(step, host::PathOf(fd));
}
void Meanwhile(Step step, const std::string& windowsPath) {
  if (host::Faults().meanwhile) host::Faults().meanwhile(step, host::ToHostPath(windowsPath));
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

ErrorCode MakeCacheDirectory(const std::string& path, const std::string& sddl) {
  if (const ErrorCode injected = InjectedFault(faults::kMakeCacheDirectory)) return injected;
  host::RecordDescriptor("cache", path, sddl);
  // The host's nearest to the cache folder's descriptor: others may list and read, not change.
  if (mkdir(host::ToHostPath(path).c_str(), 0755) != 0)
    return FromErrno(errno, kErrorAlreadyExists);
  Meanwhile(Step::kCacheMade, path);
  return 0;
}

void RemoveFile(const std::string& path) { unlink(host::ToHostPath(path).c_str()); }

// The host has no share modes: the handles only keep the entries open.
FileHandle HoldCacheFolder(const std::string& path, ErrorCode* error) {
  if ((*error = InjectedFault(faults::kHoldCacheFolder)) != 0) return InvalidFileHandle();
  // A file is opened too, as Windows opens one with backup semantics, for the caller to tell
  // it from a folder; a link is followed, as Wine follows a symbolic link.
  return OpenOrFail(path, O_RDONLY | O_NONBLOCK, 0, error);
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

FileHandle CreateFolderIn(FileHandle parent, const std::string& name, const std::string& sddl,
                          ErrorCode* error) {
  // The host's nearest to the GUID folder's descriptor: others may list and read. Unlike the
  // Windows call, making and opening are two steps here.
  if ((*error = InjectedFault(faults::kCreateFolderIn)) != 0) return InvalidFileHandle();
  host::RecordDescriptor("folder", name, sddl);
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

FileHandle CreateFileIn(FileHandle folder, const std::string& name, const std::string& sddl,
                        ErrorCode* error) {
  if ((*error = InjectedFault(faults::kCreateFileIn)) != 0) return InvalidFileHandle();
  host::RecordDescriptor("file", name, sddl);
  // Read-only from the start, as the kept descriptor: the creating descriptor writes anyway.
  const FileHandle made = OpenAtOrFail(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0444, error);
  if (made != InvalidFileHandle()) Meanwhile(Step::kCreated, ToDescriptor(made));
  return made;
}

// The host has no share modes: besideWriter changes nothing.
FileHandle OpenFileIn(FileHandle folder, const std::string& name, bool, ErrorCode* error) {
  if ((*error = InjectedFault(faults::kOpenFileIn)) != 0) return InvalidFileHandle();
  return OpenAtOrFail(folder, name, O_RDONLY, 0, error);
}

ErrorCode ListEntries(FileHandle folder, std::vector<std::u16string>* names) {
  if (const ErrorCode injected = InjectedFault(faults::kListEntries)) return injected;
  names->clear();
  // A directory stream of its own, from the start, on the same open folder.
  const int copy = dup(ToDescriptor(folder));
  DIR* directory = copy < 0 ? nullptr : fdopendir(copy);
  if (directory == nullptr) {
    const int error = errno;
    if (copy >= 0) close(copy);
    return FromErrno(error, 0);
  }
  const std::unique_ptr<DIR, int (*)(DIR*)> owner(directory, closedir);
  rewinddir(directory);
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    names->emplace_back(name.begin(), name.end());
  }
  return 0;
}

ErrorCode ListFoldersSetAside(const std::string& cache, std::vector<std::u16string>* names) {
  if (const ErrorCode injected = InjectedFault(faults::kListEntries)) return injected;
  const std::string host = host::ToHostPath(cache);
  const std::string parent = host.substr(0, host.rfind('/'));
  const std::string prefix = host.substr(host.rfind('/') + 1) + ".untrusted-{";
  DIR* directory = opendir(parent.c_str());
  if (directory == nullptr) return FromErrno(errno, 0);
  const std::unique_ptr<DIR, int (*)(DIR*)> owner(directory, closedir);
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (name.rfind(prefix, 0) != 0 || name.size() != prefix.size() + 37 ||
        !IsRegistryGuidText(name.substr(prefix.size() - 1))) {
      continue;
    }
    // A link is not followed, a file not listed.
    const int folder =
        openat(dirfd(directory), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
      if (errno == ENOTDIR || errno == ELOOP) continue;
      return FromErrno(errno, 0);
    }
    // Set aside by a run: root's (anyone may make a folder of that name).
    struct stat info {};
    if (fstat(folder, &info) != 0 || info.st_uid != 0) {
      close(folder);
      continue;
    }
    std::vector<std::u16string> held;
    const ErrorCode error = ListEntries(FromDescriptor(folder), &held);
    close(folder);
    if (error != 0) return error;
    names->insert(names->end(), held.begin(), held.end());
  }
  return 0;
}

ErrorCode MakeEmptyFolderIn(FileHandle parent, const std::u16string& name,
                            const std::string& sddl) {
  if (const ErrorCode injected = InjectedFault(faults::kMakeEmptyFolderIn)) return injected;
  std::string bytes;
  for (const char16_t unit : name) bytes.push_back(static_cast<char>(unit));
  host::RecordDescriptor("placeholder", bytes, sddl);
  // Nobody but root adds to it: the host's nearest to the placeholder's descriptor.
  return mkdirat(ToDescriptor(parent), bytes.c_str(), 0555) == 0
             ? 0
             : FromErrno(errno, kErrorAlreadyExists);
}

ErrorCode SetFolderAside(const std::string& path, const FileIdentity& identity,
                         const std::string& newPath, std::vector<std::u16string>* names) {
  if (const ErrorCode injected = InjectedFault(faults::kSetFolderAside)) return injected;
  names->clear();
  Meanwhile(Step::kJudged, path);
  // The entry itself: O_PATH with O_NOFOLLOW opens a link or a file as it is.
  ErrorCode error = 0;
  const FileHandle entry = OpenOrFail(path, O_PATH | O_NOFOLLOW, 0, &error);
  if (entry == InvalidFileHandle()) return error;
  // A link was held through it, as Wine holds one: it is the one judged while it still leads
  // to the folder held.
  struct stat info {
  }, led{};
  const bool link = fstat(ToDescriptor(entry), &info) == 0 && S_ISLNK(info.st_mode);
  const struct stat& judged = link && stat(host::ToHostPath(path).c_str(), &led) == 0 ? led : info;
  bool same = FileIdentity{static_cast<std::uint64_t>(judged.st_dev), judged.st_ino} == identity;
  if (same && S_ISDIR(info.st_mode)) {
    // Listed before the rename: what a product may have recorded as its installation source.
    const int folder = openat(ToDescriptor(entry), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    error = folder < 0 ? FromErrno(errno, 0) : ListEntries(FromDescriptor(folder), names);
    if (folder >= 0) close(folder);
  }
  close(ToDescriptor(entry));
  if (!same) return 2;  // ERROR_FILE_NOT_FOUND: another entry by now
  if (error != 0) return error;
  if (rename(host::ToHostPath(path).c_str(), host::ToHostPath(newPath).c_str()) != 0) {
    return FromErrno(errno, kErrorAlreadyExists);
  }
  // Marked as set aside: root's, as Windows makes it Administrators' (a failure leaves it
  // unmarked, out of what later runs keep the names of).
  host::RecordDescriptor("aside", newPath, SetAsideSddl());
  fchownat(AT_FDCWD, host::ToHostPath(newPath).c_str(), 0, 0, AT_SYMLINK_NOFOLLOW);
  Meanwhile(Step::kSetAside, path);
  return 0;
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

ErrorCode RemoveOnClose(FileHandle handle) {
  // The host has no delete disposition: the entry the descriptor refers to now is removed at
  // once.
  const int fd = ToDescriptor(handle);
  const std::string path = host::PathOf(fd);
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

HeldEntry LookAtHeld(FileHandle held, const std::string& path, ErrorCode* error) {
  if ((*error = InjectedFault(faults::kIsLink)) != 0) return HeldEntry::kMoved;
  struct stat info {
  }, named{};
  if (fstat(ToDescriptor(held), &info) != 0) {
    *error = FromErrno(errno, 0);
    return HeldEntry::kMoved;
  }
  if (lstat(host::ToHostPath(path).c_str(), &named) != 0) {
    // No entry any more means the folder moved; any other failure is the system's answer.
    if (errno != ENOENT && errno != ENOTDIR) *error = FromErrno(errno, 0);
    return HeldEntry::kMoved;
  }
  if (S_ISLNK(named.st_mode)) return HeldEntry::kLink;
  return S_ISDIR(info.st_mode) ? HeldEntry::kFolder : HeldEntry::kFile;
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
  Meanwhile(Step::kWritten, ToDescriptor(file));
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
