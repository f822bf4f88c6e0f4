#pragma once

#include <cstdint>

namespace platform {

// A loaded module (HMODULE on Windows); null when none.
using ModuleHandle = void*;

// Loads a DLL from the system folder only, never from the executable's folder or the
// current directory, so that a file planted beside the setup program cannot be loaded. On
// failure *error, when given, is the system's code of the failed load.
ModuleHandle LoadSystemLibrary(const char* name, std::uint32_t* error = nullptr);
void FreeLibraryModule(ModuleHandle module);

// The module whose resources the program reads: the executable itself.
ModuleHandle CurrentProcessModule();

// Takes the application folder and the current directory out of the DLL search path for
// every later load. Called first thing at start-up. Where the system cannot restrict the
// search (SetDefaultDllDirectories is missing: Vista, and 7 without KB2533623), it falls back
// to PreloadLibrariesLoadedLater.
void RestrictLibrarySearchToSystem();

// The fallback, callable on its own so that a test can force it: takes the current directory
// out of the search and loads every DLL of LibrariesLoadedLater() from the system folder by its
// full path (as LoadSystemLibrary does where the search flags are missing), so
// that the loads by name that the system makes later in the run find them already loaded
// instead of searching the application folder first.
void PreloadLibrariesLoadedLater();
// The DLLs that a run, or the system on its behalf, loads by name after start-up and that
// are not known DLLs everywhere (never searched for): the one list, with why each is on it
// beside it.
const char* const* LibrariesLoadedLater();

}  // namespace platform
