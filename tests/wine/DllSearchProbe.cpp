// Shows where the DLLs that a run loads later by name come from, after start-up's search
// restriction: with --normal as the setup program's entry does it, with --fallback as on a
// Windows without SetDefaultDllDirectories, with --none not at all (a control), with --start
// not at all and nothing loaded. Then each DLL of the list (or only NAME) is loaded by name,
// as the system loads it later, and its file is printed:
//   dll_search_probe MODE [NAME]   ->   <name> <path>
// --list prints the names alone.
#include <cstdio>
#include <cstring>

#include "platform/Module.h"
#include "platform/win32/WindowsApi.h"

int main(int argc, char** argv) {
  const char* mode = argc > 1 ? argv[1] : "";
  if (std::strcmp(mode, "--list") == 0) {
    for (const char* const* name = platform::LibrariesLoadedLater(); *name; ++name)
      std::printf("%s\n", *name);
    return 0;
  }
  if (std::strcmp(mode, "--normal") == 0) {
    platform::RestrictLibrarySearchToSystem();
  } else if (std::strcmp(mode, "--fallback") == 0) {
    platform::PreloadLibrariesLoadedLater();
  } else if (std::strcmp(mode, "--start") == 0) {
    std::printf("started\n");
    return 0;
  } else if (std::strcmp(mode, "--none") != 0) {
    std::fprintf(
        stderr,
        "usage: dll_search_probe --list | --normal | --fallback | --none | --start [NAME]\n");
    return 2;
  }
  const char* only = argc > 2 ? argv[2] : nullptr;
  for (const char* const* name = platform::LibrariesLoadedLater(); *name; ++name) {
    if (only && std::strcmp(only, *name) != 0) continue;
    HMODULE module = LoadLibraryA(*name);
    char path[MAX_PATH] = "(not loaded)";
    if (module) GetModuleFileNameA(module, path, MAX_PATH);
    std::printf("%s %s\n", *name, path);
  }
  // Ends without the DLLs' detach routines: under Wine one of the system's DLLs loaded here
  // waits at process exit for a service the test bed does not start, and the probe hung.
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 0);
  return 0;
}
