#include "package/Folders.h"

#include "base/NarrowString.h"
#include "package/ShellWrapper.h"
#include "platform/FileSystem.h"
#include "platform/ShellFolder.h"

namespace {
constexpr int kCommonAppDataCreate = 0x8023;   // CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE
constexpr std::uint32_t kDefaultLocation = 1;  // SHGFP_TYPE_DEFAULT, not a redirected folder
constexpr std::uint32_t kFacilityWin32 = 0x80070000u;  // HRESULT_FROM_WIN32's high word
constexpr std::uint32_t kNoUnicodeTranslation = 1113;  // ERROR_NO_UNICODE_TRANSLATION
}  // namespace

QvFsPath GetCommonAppDataFolder(std::uint32_t* error, std::string* shown) {
  const QvShellWrapper shell;
  if (shell.Module() == nullptr) {
    if (error) *error = shell.LoadError();
    return QvFsPath();
  }
  char16_t buffer[platform::kFolderPathBufferSize] = {};
  const std::int32_t result =
      platform::CallGetFolderPath(shell.Module(), kCommonAppDataCreate, kDefaultLocation, buffer);
  if (result < 0) {
    const auto code = static_cast<std::uint32_t>(result);
    // The system has a text for the Windows error inside an HRESULT_FROM_WIN32 more often
    // than for the HRESULT itself.
    if (error) *error = (code & 0xFFFF0000u) == kFacilityWin32 ? code & 0xFFFFu : code;
    return QvFsPath();
  }
  buffer[platform::kFolderPathBufferSize - 1] = u'\0';
  std::string folder;
  if (!WideToNarrowExactly(buffer, &folder)) {
    if (error) *error = kNoUnicodeTranslation;
    if (shown) *shown = folder;
    return QvFsPath();
  }
  return QvFsPath(folder);
}

QvFsPath GetPackageCacheFolder(CacheFolderFailure* failure, const platform::RunningUser* creator,
                               bool* made) {
  if (made) *made = false;
  std::uint32_t error = 0;
  std::string shown;
  QvFsPath folder = GetCommonAppDataFolder(&error, &shown);
  if (folder.empty()) {
    if (failure) *failure = CacheFolderFailure{QvFsPath(), error, shown};
    return QvFsPath();
  }
  folder.AppendComponent("MSI Cache");
  // Made with a descriptor of its own: left to inherit, it would let its maker and every user
  // change what others keep there. Made closed: the caller that made it gives the names of the
  // folders set aside beside it their placeholders before every user may add folders to it.
  // The application-data folder itself the shell made.
  if (!folder.Exists()) {
    error = platform::MakeCacheDirectory(
        folder, platform::ClosedCacheFolderSddl(creator ? *creator : platform::RunningUser()));
    if (error == 0 && made) *made = true;
    // Whatever stands there (a folder that appeared since the look, one that cannot be
    // listed, a file, a link) is as good as one that was there: it is held and judged before
    // use, and an elevated run sets aside what it cannot use.
    if (error == platform::kErrorAlreadyExists) error = 0;
    if (error != 0) {
      if (failure) *failure = CacheFolderFailure{folder, error, std::string()};
      return QvFsPath();
    }
  }
  return folder;
}
