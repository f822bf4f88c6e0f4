/*
 * Implements the file helpers that tests use with Windows paths. On Windows a path is used as
 * given; elsewhere NativePath maps it to the host file system through ToHostPath before any
 * standard or POSIX call. Most failures yield an empty or false answer rather than a test failure.
 * OpenHandleCount is the exception and reports when it cannot count.
 */
#include "TestFiles.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
static std::string NativePath(const std::string& path) { return path; }
static int ProcessId() { return _getpid(); }
#else
#include <unistd.h>

#include "platform/posix/HostDrive.h"
static std::string NativePath(const std::string& path) { return platform::host::ToHostPath(path); }
static int ProcessId() { return static_cast<int>(getpid()); }
#endif

std::vector<unsigned char> ReadFileBytes(const std::string& windowsPath) {
  // In one read: a byte at a time takes a second for a package under the sanitizers.
  std::ifstream in(NativePath(windowsPath), std::ios::binary | std::ios::ate);
  // The file is opened at its end, so tellg gives the size; a failed open gives -1 and an empty
  // answer. A short read also empties the result, so an empty file and an unreadable one answer
  // alike.
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) return {};
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!in) bytes.clear();
  return bytes;
}

bool FileExists(const std::string& windowsPath) {
  struct stat info;
  return stat(NativePath(windowsPath).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void WriteTextFile(const std::string& windowsPath, const std::string& text) {
  // A temporary stream: an existing file is truncated, and a failure to open or write is not
  // reported.
  std::ofstream(NativePath(windowsPath), std::ios::binary) << text;
}

std::string NewScratchPath(const std::string& name) {
  static std::atomic<int> counter{0};
  // The process id keeps parallel test processes apart, and the atomic counter keeps repeated
  // names apart across threads. For example, "pkg" in process 42 gives C:\qv-scratch-42\pkg-0,
  // then pkg-1.
  return "C:\\qv-scratch-" + std::to_string(ProcessId()) + "\\" + name + "-" +
         std::to_string(counter++);
}

std::vector<std::string> ListFolder(const std::string& windowsPath) {
  std::vector<std::string> names;
  DIR* folder = opendir(NativePath(windowsPath).c_str());
  if (!folder) return names;
  // Names come in the order readdir gives them, unsorted.
  while (dirent* entry = readdir(folder)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(folder);
  return names;
}

void RemoveTree(const std::string& windowsPath) {
  namespace fs = std::filesystem;
  const fs::path root(NativePath(windowsPath));
  std::error_code ignored;
  // The kept packages and their folders are read-only.
  fs::permissions(root, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (fs::recursive_directory_iterator it(root, ignored), end; !ignored && it != end;
       it.increment(ignored)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root, ignored);
}

std::size_t OpenHandleCount() {
#if defined(_WIN32)
  // Wine answers GetProcessHandleCount with 0; the system's handle table lists them all.
  struct Entry {
    ULONG process;
    UCHAR type;
    UCHAR flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  struct Table {
    ULONG count;
    Entry entries[1];
  };
  using QueryFn = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<QueryFn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll"), "NtQuerySystemInformation")));
  constexpr ULONG kSystemHandleInformation = 16;
  constexpr LONG kLengthMismatch = static_cast<LONG>(0xC0000004);
  std::vector<unsigned char> buffer(1 << 16);
  ULONG needed = 0;
  LONG status;
  // Starts at 64 KiB and doubles while the table does not fit; any other negative status fails the
  // test and counts zero.
  while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()),
                         &needed)) == kLengthMismatch) {
    buffer.resize(buffer.size() * 2);
  }
  if (status < 0) {
    ADD_FAILURE() << "the handle table cannot be read: " << std::hex << status;
    return 0;
  }
  const auto* table = reinterpret_cast<const Table*>(buffer.data());
  std::size_t count = 0;
  // The table holds the handles of every process; only those of this process are counted.
  for (ULONG i = 0; i < table->count; ++i) {
    if (table->entries[i].process == GetCurrentProcessId()) ++count;
  }
  return count;
#else
  const std::size_t count = ListFolder("Z:\\proc\\self\\fd").size();
  // The listing itself holds one open: none at all means the folder could not be read.
  if (count == 0) ADD_FAILURE() << "/proc/self/fd cannot be read";
  return count;
#endif
}
