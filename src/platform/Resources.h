#pragma once

#include <cstddef>

#include "platform/Module.h"

namespace platform {

// The loaded bytes of a resource; they stay valid while the module is loaded.
struct ResourceBytes {
  const void* data = nullptr;
  std::size_t size = 0;
};

// The resource of type "MSI" named by the integer id, in no particular language.
// data is null when the module has no such resource.
ResourceBytes FindMsiResource(ModuleHandle module, int id);

// Asks the system to read the resource's pages from the program's file ahead of their use,
// in large reads, instead of one page fault at a time. Only a hint: where the system has no
// such request, or refuses it, the pages come in as they are touched.
void PrefetchResource(const ResourceBytes& resource);

}  // namespace platform
