/*
 * Converts SDDL text into a self-relative security descriptor and keeps it in a UniqueLocalMemory.
 * If the conversion fails, the member stays empty, so Get() returns null and *error holds
 * GetLastError.
 */
#include "platform/win32/SecurityDescriptor.h"

// <sddl.h> needs <windows.h> first.
#include <sddl.h>

namespace platform::win32 {

SecurityDescriptor::SecurityDescriptor(const std::string& sddl, ErrorCode* error) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    *error = GetLastError();
    return;
  }
  m_memory.Reset(descriptor);
}

}  // namespace platform::win32
