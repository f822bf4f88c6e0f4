/*
 * Serves the two linked-in package blobs as MSI resources of the process module, and asks the
 * kernel to page one in ahead of use; an injected fault makes either call do nothing.
 */
#include "platform/Resources.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/FaultInjection.h"

// The package files are linked in as data blobs (HostPackages.S).
extern "C" {
extern const unsigned char qv_package_x64_begin[];
extern const unsigned char qv_package_x64_end[];
extern const unsigned char qv_package_x86_begin[];
extern const unsigned char qv_package_x86_end[];
}

namespace platform {

ResourceBytes FindMsiResource(ModuleHandle module, int id) {
  if (InjectedFault(faults::kFindMsiResource) != 0) return {};
  // Any other module, like any id but 129 and 130, yields an empty ResourceBytes.
  if (module != CurrentProcessModule()) return {};
  switch (id) {
    case 129:
      return {qv_package_x64_begin,
              static_cast<std::size_t>(qv_package_x64_end - qv_package_x64_begin)};
    case 130:
      return {qv_package_x86_begin,
              static_cast<std::size_t>(qv_package_x86_end - qv_package_x86_begin)};
    default:
      return {};
  }
}

void PrefetchResource(const ResourceBytes& resource) {
  if (resource.data == nullptr || resource.size == 0) return;
  if (InjectedFault(faults::kPrefetchResource) != 0) return;
  // The advice works on whole pages.
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // Rounds the start down to a page boundary, assuming a power-of-two page size: with 4096-byte
  // pages, data at 0x10010 gives begin 0x10000 and a length of size + 0x10.
  const auto begin = reinterpret_cast<std::uintptr_t>(resource.data) & ~(page - 1);
  const auto end = reinterpret_cast<std::uintptr_t>(resource.data) + resource.size;
  // The result is ignored: the advice only affects timing, not correctness.
  posix_madvise(reinterpret_cast<void*>(begin), end - begin, POSIX_MADV_WILLNEED);
}

}  // namespace platform
