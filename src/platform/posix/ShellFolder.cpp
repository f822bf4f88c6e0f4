/*
 * Emulates the shell's folder lookup: copies the configured common application-data folder, as
 * UTF-16 with its terminator, into the caller's buffer, and creates its host folder when the
 * create flag is set.
 */
#include "platform/ShellFolder.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/FaultInjection.h"
#include "platform/posix/HostDrive.h"

namespace platform {

namespace {
constexpr int kFlagCreate = 0x8000;  // CSIDL_FLAG_CREATE
}  // namespace

// Every folderId returns the same folder; only the create flag is looked at, and the third
// argument is ignored.
std::int32_t CallGetFolderPath(ModuleHandle library, int folderId, std::uint32_t,
                               char16_t* buffer) {
  if (const std::uint32_t injected = InjectedFault(faults::kGetFolderPath))
    return static_cast<std::int32_t>(injected);
  const std::string* folder = host::CommonAppDataFolder();
  if (library == nullptr || folder == nullptr) {
    return static_cast<std::int32_t>(0x8007007F);  // HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)
  }
  const std::u16string wide = Utf8ToWide(*folder);
  // Using >= keeps room for the terminator.
  if (wide.size() >= kFolderPathBufferSize) {
    return static_cast<std::int32_t>(0x8007007A);  // HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)
  }
  if (folderId & kFlagCreate) {
    // As the shell does for CSIDL_FLAG_CREATE; a failure shows when the folder is used.
    std::error_code ignored;
    // Creation happens at the mapped path: "C:\ProgramData" becomes "<root>/c/ProgramData".
    std::filesystem::create_directories(host::ToHostPath(*folder), ignored);
  }
  std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  return 0;
}

}  // namespace platform
