/*
 * Wraps OLE start-up so an injected fault code can replace OleInitialize's result; shutdown calls
 * straight through.
 */
#include "platform/Com.h"

#include "platform/FaultInjection.h"
#include "platform/win32/WindowsApi.h"

namespace platform {
long InitializeOle() {
  if (const std::uint32_t injected = InjectedFault(faults::kInitializeOle))
    return static_cast<long>(injected);
  return OleInitialize(nullptr);
}
void UninitializeOle() { OleUninitialize(); }
}  // namespace platform
