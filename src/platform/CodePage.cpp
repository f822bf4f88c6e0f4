/*
 * Keeps the code page in force in one file-scope value, 0 meaning the process's ANSI code page,
 * and hands it to the native conversions. ScopedCodePage saves that value, replaces it, and
 * restores it when destroyed, so overrides nest in stack order.
 */
#include "platform/CodePage.h"

namespace platform {
namespace {
unsigned g_codePage = 0;
}  // namespace

bool IsLeadByte(unsigned char byte) { return native::IsLeadByteOf(g_codePage, byte); }

std::string WideToAnsiCodePage(const char16_t* text) {
  return native::WideToCodePage(g_codePage, text);
}

bool WideToAnsiCodePageExactly(const char16_t* text, std::string* narrow) {
  return native::WideToCodePageExactly(g_codePage, text, narrow);
}

std::u16string Utf8ToWide(const std::string& text) {
  std::u16string wide;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i++]);
    const int trail = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
    char32_t c = byte & (0x7F >> trail);
    bool valid = byte < 0x80 || (byte >= 0xC2 && byte <= 0xF4);
    for (int k = 0; k < trail; ++k) {
      // A missing or non-continuation byte ends the sequence without being consumed, so it is read
      // again as the start of the next character.
      if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      c = (c << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    if (!valid || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    // Characters above U+FFFF become a surrogate pair: U+1F600 gives 0xF600, so 0xD800+0x3D =
    // 0xD83D and 0xDC00+0x200 = 0xDE00.
    if (c >= 0x10000) {
      wide += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<char16_t>(c);
    }
  }
  return wide;
}

ScopedCodePage::ScopedCodePage(unsigned codePage) : m_previous(g_codePage) {
  g_codePage = codePage;
}
ScopedCodePage::~ScopedCodePage() { g_codePage = m_previous; }

}  // namespace platform
