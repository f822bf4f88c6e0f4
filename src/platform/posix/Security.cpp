// The host stands in for Windows security with file modes, as Wine does: the owner is the
// file's user, its rights those of the user bits, and everyone's those of the other bits.
#include "platform/Security.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include "platform/FaultInjection.h"
#include "platform/posix/Descriptor.h"
#include "platform/posix/HostDrive.h"

namespace platform {

namespace {
constexpr std::uint32_t kReadAndExecute = 0x1200a9;
constexpr std::uint32_t kModify = 0x1301bf;

std::string UserSid(uid_t uid) { return "S-1-5-21-0-0-0-" + std::to_string(uid); }
using host::ToDescriptor;
std::uint32_t RightsOf(mode_t bits, mode_t read, mode_t write) {
  return ((bits & write) ? kModify : 0) | ((bits & read) ? kReadAndExecute : 0);
}
}  // namespace

ErrorCode GetRunningUser(RunningUser* user) {
  if (const ErrorCode injected = InjectedFault(faults::kGetRunningUser)) return injected;
  user->sid = UserSid(geteuid());
  // root stands for an elevated administrator; its files stay its own, as under Wine, where
  // every run is elevated and the owner reads back as the running user.
  user->administrator = geteuid() == 0;
  return 0;
}

ErrorCode ReadFolderSecurity(FileHandle folder, FolderSecurity* security) {
  if (const ErrorCode injected = InjectedFault(faults::kReadFolderSecurity)) return injected;
  struct stat info {};
  if (fstat(ToDescriptor(folder), &info) != 0) return 5;  // ERROR_ACCESS_DENIED
  security->owner = UserSid(info.st_uid);
  security->hasDacl = true;
  security->entries = {
      {kSystemSid, true, 0x1f01ff, true, false},
      {security->owner, true, RightsOf(info.st_mode, S_IRUSR, S_IWUSR), true, false},
      {kEveryoneSid, true, RightsOf(info.st_mode, S_IROTH, S_IWOTH), true, false},
  };
  return 0;
}

ErrorCode SetProtectedDacl(FileHandle handle, const std::string& sddl) {
  if (const ErrorCode injected = InjectedFault(faults::kSetProtectedDacl)) return injected;
  struct stat info {};
  const int fd = ToDescriptor(handle);
  if (host::Faults().recordDescriptors) host::RecordDescriptor("set", host::PathOf(fd), sddl);
  if (fstat(fd, &info) != 0) return 5;
  // Files are read-only; folders stay the owner's to write, others' to read. An owner that
  // sddl names is not the host's to give.
  return fchmod(fd, S_ISDIR(info.st_mode) ? 0755 : 0444) == 0 ? 0 : 5;  // ERROR_ACCESS_DENIED
}

}  // namespace platform
