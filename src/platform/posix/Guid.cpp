/*
 * Produces random version-4 GUID bytes from /dev/urandom and formats them as brace-enclosed UTF-16
 * registry text; an injected fault is checked before the device is read.
 */
#include "platform/Guid.h"

#include <cstdio>
#include <cstring>

#include "platform/FaultInjection.h"

namespace platform {

// Returns 0 on success, else an error code. An injected fault zeroes the bytes; a failed open or a
// short read leaves them as read.
std::uint32_t CreateGuidBytes(std::uint8_t (&bytes)[16]) {
  constexpr std::uint32_t kUuidNoAddress = 1739;  // RPC_S_UUID_NO_ADDRESS
  if (const std::uint32_t injected = InjectedFault(faults::kCreateGuid)) {
    std::memset(bytes, 0, sizeof(bytes));
    return injected;
  }
  std::FILE* random = std::fopen("/dev/urandom", "rb");
  if (random == nullptr) return kUuidNoAddress;
  const bool filled = std::fread(bytes, 1, sizeof(bytes), random) == sizeof(bytes);
  std::fclose(random);
  if (!filled) return kUuidNoAddress;
  // The low nibble stays random: 0xA7 becomes 0x47.
  bytes[7] = static_cast<std::uint8_t>((bytes[7] & 0x0F) | 0x40);  // version 4, Data3 little-endian
  // The top two bits become 10: 0xFF becomes 0xBF.
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return 0;
}

// Returns 39, the characters written including the terminator, or 0 with nothing written when
// maxChars is under 39.
int GuidToRegistryText(const std::uint8_t (&b)[16], char16_t* buffer, int maxChars) {
  constexpr int kChars = 39;  // 38 characters and the terminator
  if (maxChars < kChars) return 0;
  char text[kChars + 1];
  // Data1, Data2 and Data3 are stored little-endian, as in a Windows GUID.
  std::snprintf(text, sizeof(text),
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  // The text is ASCII, so each byte widens to one char16_t; the copy includes the terminator.
  for (int i = 0; i < kChars; ++i) buffer[i] = static_cast<char16_t>(text[i]);
  return kChars;
}

}  // namespace platform
