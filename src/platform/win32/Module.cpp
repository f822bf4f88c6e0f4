#include "platform/Module.h"

#include <string>
#include <type_traits>

#include "platform/win32/Entries.h"
#include "platform/win32/WindowsApi.h"

namespace platform {

ModuleHandle LoadSystemLibrary(const char* name, std::uint32_t* error) {
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  DWORD failure = module ? ERROR_SUCCESS : GetLastError();
  if (module == nullptr && failure == ERROR_INVALID_PARAMETER) {
    // Vista and 7 without KB2533623 do not know the flag: name the system folder instead.
    char folder[MAX_PATH];
    const UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    failure = length == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    if (length != 0 && length < MAX_PATH) {
      const std::string path = std::string(folder, length) + "\\" + name;
      module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
      failure = module ? ERROR_SUCCESS : GetLastError();
    }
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
  // is why the DLLs are loaded now, from the system folder, and kept loaded.
  SetDllDirectoryA("");
  for (const char* const* name = LibrariesLoadedLater(); *name; ++name) LoadSystemLibrary(*name);
}

void RestrictLibrarySearchToSystem() {
  // Looked up by name: the entry is missing on Vista and 7 without KB2533623.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  // A wrong calling convention would compile and corrupt the stack of the 32-bit build.
  static_assert(std::is_same_v<SetDefaultDllDirectoriesFn, decltype(&::SetDefaultDllDirectories)>,
                "SetDefaultDllDirectories is declared otherwise");
  const auto setDirectories =
      win32::FindKernelEntry<SetDefaultDllDirectoriesFn>("SetDefaultDllDirectories");
  if (setDirectories == nullptr || !setDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) {
    PreloadLibrariesLoadedLater();
  }
}

}  // namespace platform
