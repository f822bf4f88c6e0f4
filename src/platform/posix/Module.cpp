/*
 * Stands in for module loading: the two modules are static bytes whose addresses serve as handles,
 * and SHFolder.dll loads only while CommonAppDataFolder reports a folder.
 */
#include "platform/Module.h"

#include <cstring>

#include "platform/FaultInjection.h"
#include "platform/posix/HostDrive.h"

namespace platform {

namespace {
// Stand-ins for the two modules the program knows: itself and the shell-folder library.
char g_processModule;
char g_shellFolderModule;
}  // namespace

ModuleHandle LoadSystemLibrary(const char* name, std::uint32_t* error) {
  if (const std::uint32_t injected = InjectedFault(faults::kLoadSystemLibrary)) {
    if (error) *error = injected;
    return nullptr;
  }
  // The name must match exactly, case included.
  if (std::strcmp(name, "SHFolder.dll") == 0 && host::CommonAppDataFolder())
    return &g_shellFolderModule;
  if (error) *error = 126;  // ERROR_MOD_NOT_FOUND
  return nullptr;
}

// Handles are static addresses, so there is nothing to free.
void FreeLibraryModule(ModuleHandle) {}

ModuleHandle CurrentProcessModule() { return &g_processModule; }

void RestrictLibrarySearchToSystem() {}

void PreloadLibrariesLoadedLater() {}

const char* const* LibrariesLoadedLater() {
  static const char* const kNone[] = {nullptr};
  return kNone;
}

}  // namespace platform
