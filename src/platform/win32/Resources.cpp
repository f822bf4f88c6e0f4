#include "platform/Resources.h"

#include "platform/FaultInjection.h"
#include "platform/win32/Entries.h"
#include "platform/win32/WindowsApi.h"

namespace platform {

ResourceBytes FindMsiResource(ModuleHandle module, int id) {
  if (InjectedFault(faults::kFindMsiResource) != 0) return {};
  auto* instance = static_cast<HMODULE>(module);
  HRSRC info = FindResourceA(instance, MAKEINTRESOURCEA(id), "MSI");
  if (info == nullptr) return {};
  HGLOBAL loaded = LoadResource(instance, info);
  if (loaded == nullptr) return {};
  // Resource memory belongs to the module image: nothing to free.
  return ResourceBytes{LockResource(loaded), SizeofResource(instance, info)};
}

void PrefetchResource(const ResourceBytes& resource) {
  // Windows 8 and later; looked up by name, since the program starts on Vista too. The
  // headers declare its range type for Windows 8 only: the same two fields.
  struct RangeEntry {
    void* address;
    SIZE_T size;
  };
  using Prefetch = BOOL(WINAPI*)(HANDLE, ULONG_PTR, RangeEntry*, ULONG);
  const auto prefetch = win32::FindKernelEntry<Prefetch>("PrefetchVirtualMemory");
  if (prefetch == nullptr || resource.data == nullptr) return;
  if (InjectedFault(faults::kPrefetchResource) != 0) return;
  RangeEntry range{const_cast<void*>(resource.data), resource.size};
  prefetch(GetCurrentProcess(), 1, &range, 0);
}

}  // namespace platform
