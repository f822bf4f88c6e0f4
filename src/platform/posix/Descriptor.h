#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

namespace platform::host {

// File descriptors are stored one up, so that descriptor 0 is not the null handle.
inline FileHandle FromDescriptor(int fd) {
  return reinterpret_cast<FileHandle>(static_cast<std::intptr_t>(fd) + 1);
}
inline int ToDescriptor(FileHandle file) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(file) - 1);
}

}  // namespace platform::host
