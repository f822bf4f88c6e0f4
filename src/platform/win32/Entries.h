#pragma once

#include "platform/win32/WindowsApi.h"

namespace platform::win32 {

// The entry name of module as a pointer of type Function, or null when the module or the
// entry is missing (then GetLastError tells which). Function must be the entry's exact type:
// a wrong calling convention compiles and corrupts the stack of the 32-bit build.
template <typename Function>
Function FindEntry(HMODULE module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// An entry of kernel32, loaded in every process, that older Windows lacks: looked up by name.
template <typename Function>
Function FindKernelEntry(const char* name) {
  return FindEntry<Function>(GetModuleHandleA("kernel32"), name);
}

}  // namespace platform::win32
