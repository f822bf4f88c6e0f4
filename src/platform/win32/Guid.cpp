/*
 * Makes a new GUID with CoCreateGuid as 16 raw bytes and turns such bytes into braced registry
 * text with StringFromGUID2, copying between the bytes and the GUID record with memcpy, so the
 * byte order is that record's.
 */
#include "platform/Guid.h"

#include <cstring>

#include "platform/FaultInjection.h"
#include "platform/win32/WindowsApi.h"

namespace platform {

std::uint32_t CreateGuidBytes(std::uint8_t (&bytes)[16]) {
  if (const std::uint32_t injected = InjectedFault(faults::kCreateGuid)) {
    std::memset(bytes, 0, sizeof(bytes));
    return injected;
  }
  GUID guid{};
  const HRESULT result = CoCreateGuid(&guid);
  // Copied even on failure, so the zero-initialised record still leaves the bytes defined.
  std::memcpy(bytes, &guid, sizeof(guid));
  if (SUCCEEDED(result)) return 0;
  // The system has a text for the Windows error inside an HRESULT_FROM_WIN32.
  return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                    : static_cast<std::uint32_t>(result);
}

int GuidToRegistryText(const std::uint8_t (&bytes)[16], char16_t* buffer, int maxChars) {
  GUID guid;
  std::memcpy(&guid, bytes, sizeof(guid));
  return StringFromGUID2(guid, reinterpret_cast<LPOLESTR>(buffer), maxChars);
}

}  // namespace platform
