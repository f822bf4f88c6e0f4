#include "platform/ShellFolder.h"

#include <type_traits>

#include "platform/FaultInjection.h"
#include "platform/win32/Entries.h"
#include "platform/win32/WindowsApi.h"
// <shlobj.h> needs <windows.h> first; only for the declaration the type is checked against.
#include <shlobj.h>

namespace platform {

std::int32_t CallGetFolderPath(ModuleHandle library, int folderId, std::uint32_t flags,
                               char16_t* buffer) {
  if (const std::uint32_t injected = InjectedFault(faults::kGetFolderPath))
    return static_cast<std::int32_t>(injected);
  using GetFolderPathFn = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
  // A wrong calling convention would compile and corrupt the stack of the 32-bit build.
  static_assert(std::is_same_v<GetFolderPathFn, decltype(&::SHGetFolderPathW)>,
                "SHGetFolderPathW is declared otherwise");
  const auto getFolderPath =
      win32::FindEntry<GetFolderPathFn>(static_cast<HMODULE>(library), "SHGetFolderPathW");
  if (getFolderPath == nullptr) {
    const DWORD error = GetLastError();
    return HRESULT_FROM_WIN32(error);
  }
  return getFolderPath(nullptr, folderId, nullptr, flags, reinterpret_cast<wchar_t*>(buffer));
}

}  // namespace platform
