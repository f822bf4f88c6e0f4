/*
 * Walks narrow text one character at a time, taking an ANSI code-page lead byte and the byte after
 * it as one character, so that a match against single-byte characters never lands on a trail byte;
 * both searches advance with NextCharPosition.
 */
#include "base/Multibyte.h"

#include <cstring>

#include "platform/CodePage.h"

std::size_t NextCharPosition(const std::string& text, std::size_t position) {
  const unsigned char byte = static_cast<unsigned char>(text[position]);
  // A lead byte at the very end has no trail byte to take with it.
  if (platform::IsLeadByte(byte) && position + 1 < text.size()) return position + 2;
  return position + 1;
}

std::size_t FindLastCharOf(const std::string& text, const char* chars) {
  std::size_t found = std::string::npos;
  for (std::size_t i = 0; i < text.size(); i = NextCharPosition(text, i)) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (platform::IsLeadByte(byte) && i + 1 < text.size()) continue;
    // The NUL byte is excluded because strchr would otherwise match the terminator of chars.
    if (text[i] != '\0' && std::strchr(chars, text[i]) != nullptr) found = i;
  }
  return found;
}

bool EndsWithCharOf(const std::string& text, const char* chars) {
  if (text.empty()) return false;
  std::size_t last = 0;
  for (std::size_t next = 0; next < text.size(); next = NextCharPosition(text, next)) last = next;
  // For "A" followed by a lead and a trail byte, last is 1, and 1 + 1 is not 3, so the answer is
  // false.
  return last + 1 == text.size() && text[last] != '\0' && std::strchr(chars, text[last]) != nullptr;
}
