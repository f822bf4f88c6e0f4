#pragma once

#include <string>

#include "platform/FileSystem.h"
#include "platform/win32/Owners.h"

namespace platform::win32 {

// Owner of a security descriptor made from SDDL text.
class SecurityDescriptor {
 public:
  // Null Get() on failure, with *error set.
  SecurityDescriptor(const std::string& sddl, ErrorCode* error);
  PSECURITY_DESCRIPTOR Get() const { return m_memory.Get(); }

 private:
  UniqueLocalMemory m_memory;
};

}  // namespace platform::win32
