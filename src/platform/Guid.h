#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Fills bytes with a new GUID (CoCreateGuid); returns 0, or the system's code of the reason
// it could not make one.
std::uint32_t CreateGuidBytes(std::uint8_t (&bytes)[16]);
// Writes the registry form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}, with at most maxChars
// characters including the terminator (StringFromGUID2); returns the characters written.
int GuidToRegistryText(const std::uint8_t (&bytes)[16], char16_t* buffer, int maxChars);

// Whether text is a GUID in registry form: "{" 8-4-4-4-12 hexadecimal digits "}", the names
// the program gives what it makes (either case of digit accepted).
template <typename String>
bool IsRegistryGuidText(const String& text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const auto c = text[i];
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (dash ? c != '-' : !hex) return false;
  }
  return true;
}

}  // namespace platform
