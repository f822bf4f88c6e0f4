/*
 * Maps Windows-style paths onto a host folder and keeps process-wide overrides for the drive root,
 * the common application-data folder and the file faults. Each override lives in a function-local
 * static reached through an accessor. Each Scoped class swaps its value in on construction and
 * restores the previous value on destruction, so nested scopes must end in reverse order.
 * ToHostPath reads the drive root on every call, so the same Windows path maps differently inside
 * and outside a ScopedDriveRoot.
 */
#include "platform/posix/HostDrive.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <utility>

namespace platform::host {

namespace {
// Empty means no override, and DriveRoot then falls back to the environment.
std::string& RootOverride() {
  static std::string root;
  return root;
}
bool g_appDataPresent = true;
std::string& AppData() {
  static std::string folder = "C:\\ProgramData";
  return folder;
}
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
FileFaults& CurrentFaults() {
  static FileFaults faults;
  return faults;
}
}  // namespace

std::string DriveRoot() {
  if (!RootOverride().empty()) return RootOverride();
  const char* fromEnvironment = std::getenv("QV_HOST_DRIVE_ROOT");
  // An empty variable counts as unset.
  return fromEnvironment && *fromEnvironment ? fromEnvironment : "/tmp/qv-host-drive";
}

std::string ToHostPath(const std::string& windowsPath) {
  std::string rest;
  std::string prefix;
  if (windowsPath.size() >= 2 && std::isalpha(static_cast<unsigned char>(windowsPath[0])) &&
      windowsPath[1] == ':') {
    const char drive = static_cast<char>(std::tolower(static_cast<unsigned char>(windowsPath[0])));
    // Z: is the host's own root, as under Wine.
    prefix = drive == 'z' ? std::string() : DriveRoot() + "/" + drive;
    rest = windowsPath.substr(2);
    // "C:dir\f" gives rest "/dir\f" and so "<root>/c/dir/f"; a bare "C:" gives "<root>/c".
    if (!rest.empty() && !IsSeparator(rest[0])) rest.insert(0, "/");
  } else if (windowsPath.size() >= 2 && IsSeparator(windowsPath[0]) &&
             IsSeparator(windowsPath[1])) {
    prefix = DriveRoot() + "/unc";
    // One leading separator is kept: "\\srv\s" becomes "<root>/unc/srv/s".
    rest = windowsPath.substr(1);
  } else if (!windowsPath.empty() && IsSeparator(windowsPath[0])) {
    prefix = DriveRoot() + "/c";
    rest = windowsPath;
  } else {
    // Relative paths get no prefix and stay relative to the current directory.
    rest = windowsPath;
  }
  for (char& c : rest) {
    if (c == '\\') c = '/';
  }
  return prefix + rest;
}

const std::string* CommonAppDataFolder() { return g_appDataPresent ? &AppData() : nullptr; }

ScopedDriveRoot::ScopedDriveRoot(std::string root)
    : m_previous(std::exchange(RootOverride(), std::move(root))) {}
ScopedDriveRoot::~ScopedDriveRoot() { RootOverride() = std::move(m_previous); }

ScopedCommonAppData::ScopedCommonAppData(const char* folder)
    : m_previousPresent(g_appDataPresent), m_previous(AppData()) {
  g_appDataPresent = folder != nullptr;
  // A null folder leaves the old text in place; only the flag hides it.
  if (folder) AppData() = folder;
}
ScopedCommonAppData::~ScopedCommonAppData() {
  g_appDataPresent = m_previousPresent;
  AppData() = m_previous;
}

FileFaults& Faults() { return CurrentFaults(); }

std::string PathOf(int fd) {
  char target[4096];
  const ssize_t length =
      readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
  // readlink writes no terminator, so the returned length bounds the copy; a failure (-1) or 0
  // gives the empty string.
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

void RecordDescriptor(const char* kind, const std::string& path, const std::string& sddl) {
  // With recording off this returns before anything is allocated.
  if (!CurrentFaults().recordDescriptors) return;
  const std::size_t cut = path.find_last_of("\\/");
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  CurrentFaults().descriptors.push_back(std::string(kind) + " " + name + " " + sddl);
}

ScopedFileFaults::ScopedFileFaults(FileFaults faults)
    : m_previous(std::exchange(CurrentFaults(), std::move(faults))) {}
ScopedFileFaults::~ScopedFileFaults() { CurrentFaults() = std::move(m_previous); }

}  // namespace platform::host
