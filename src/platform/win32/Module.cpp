#include "platform/Module.h"

#include <string>
#include <type_traits>

#include "platform/FaultInjection.h"
#include "platform/win32/Entries.h"
#include "platform/win32/WindowsApi.h"

namespace platform {

namespace {
using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
// A wrong calling convention would compile and corrupt the stack of the 32-bit build.
static_assert(std::is_same_v<SetDefaultDllDirectoriesFn, decltype(&::SetDefaultDllDirectories)>,
              "SetDefaultDllDirectories is declared otherwise");

SetDefaultDllDirectoriesFn FindSetDefaultDllDirectories() {
  // Missing on Vista and 7 without KB2533623; where it is there, so are the LOAD_LIBRARY_SEARCH
  // flags (the documented test of their support).
  return win32::FindKernelEntry<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories");
}

// Loads name (ASCII) from the system folder by its full path, for a Windows without the search
// flags. Wide: a look-alike of a folder name the ANSI code page lacks would be another folder.
HMODULE LoadFromSystemFolder(const char* name, DWORD* failure) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) {
    *failure = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    return nullptr;
  }
  std::u16string path(reinterpret_cast<const char16_t*>(folder), length);
  path += u'\\';
  for (const char* c = name; *c; ++c) path += static_cast<char16_t>(static_cast<unsigned char>(*c));
  HMODULE module = LoadLibraryExW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr,
                                  LOAD_WITH_ALTERED_SEARCH_PATH);
  *failure = module ? ERROR_SUCCESS : GetLastError();
  return module;
}
}  // namespace

ModuleHandle LoadSystemLibrary(const char* name, std::uint32_t* error) {
  if (const std::uint32_t injected = InjectedFault(faults::kLoadSystemLibrary)) {
    if (error) *error = injected;
    return nullptr;
  }
  static const bool searchFlags = FindSetDefaultDllDirectories() != nullptr;
  DWORD failure = ERROR_SUCCESS;
  HMODULE module = nullptr;
  if (searchFlags) {
    module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    failure = module ? ERROR_SUCCESS : GetLastError();
  } else {
    module = LoadFromSystemFolder(name, &failure);
  }
  if (module == nullptr && error) *error = failure;
  return module;
}

void FreeLibraryModule(ModuleHandle module) {
  if (module) FreeLibrary(static_cast<HMODULE>(module));
}

ModuleHandle CurrentProcessModule() { return GetModuleHandleA(nullptr); }

const char* const* LibrariesLoadedLater() {
  // From two sources. The list that NSIS preloads for the same reason, with the Windows
  // version where each was seen pulled in by name; and what Wine loads over a full run, with
  // the upgrade question and with the "Error" box (WINEDEBUG=+loaddll), less Windows' known
  // DLLs and Wine's own. In this order: a DLL that loads others by name while it starts comes
  // after them (under Wine, msi.dll pulls in uxtheme.dll that way), or that load would search
  // the application folder before the list reached it.
  static const char* const kNames[] = {
      // NSIS's: OleInitialize pulls in uxtheme (Vista) and, through UuidCreate, cryptbase (7);
      // uxtheme pulls in dwmapi (7); the shell's folder lookups userenv, setupapi, apphelp,
      // propsys (Vista, XP); oleacc, clbcatq and ntmarta through COM, the shell and ACLs.
      "uxtheme.dll", "dwmapi.dll", "cryptbase.dll", "userenv.dll", "setupapi.dll", "apphelp.dll",
      "propsys.dll", "oleacc.dll", "clbcatq.dll", "ntmarta.dll", "version.dll",
      // Windows Installer, in this process: its user interface, the package's cabinet,
      // signatures and patches.
      "cabinet.dll", "crypt32.dll", "wintrust.dll", "rsaenh.dll", "bcrypt.dll", "mspatcha.dll",
      "odbccp32.dll", "mpr.dll", "dbghelp.dll", "sxs.dll",
      // The program's own run-time loads, last.
      "shfolder.dll", "msi.dll", nullptr};
  return kNames;
}

void PreloadLibrariesLoadedLater() {
  // The current directory leaves the search; the application folder stays first in it, which
  // is why the DLLs are loaded now, from the system folder by full path, and kept loaded.
  SetDllDirectoryA("");
  for (const char* const* name = LibrariesLoadedLater(); *name; ++name) {
    DWORD failure = ERROR_SUCCESS;
    LoadFromSystemFolder(*name, &failure);
  }
}

void RestrictLibrarySearchToSystem() {
  const auto setDirectories = FindSetDefaultDllDirectories();
  if (setDirectories == nullptr || !setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    PreloadLibrariesLoadedLater();
  }
}

}  // namespace platform
