#pragma once

#include <string>

namespace platform {

// Narrow text is in the process's ANSI code page (CP_ACP): the one the system's
// narrow-character functions convert with, UTF-8 (65001) where Windows honours the manifest's
// active code page. The host's narrow encoding is UTF-8 too. A ScopedCodePage puts another
// code page in force for the functions below.
constexpr unsigned kCodePageUtf8 = 65001;

// Whether byte starts a double-byte character of the code page in force.
bool IsLeadByte(unsigned char byte);

// Converts a non-empty UTF-16 text with the code page in force, no flags and no
// caller-supplied default character: a character the code page lacks may become a look-alike
// letter or the default character. The host converts to UTF-8, with '?' for an unpaired
// surrogate.
std::string WideToAnsiCodePage(const char16_t* text);

// Converts a UTF-16 text with the code page in force so that it converts back to the same
// UTF-16: no look-alike letter, no default character, no unpaired surrogate. Returns false
// when that cannot be; *narrow then shows the text as far as the code page can, each
// character it lacks as '?'.
bool WideToAnsiCodePageExactly(const char16_t* text, std::string* narrow);

// UTF-8 to UTF-16, whatever the code page in force (for texts known to be UTF-8: the host's
// names, test scripts). A malformed sequence gives U+FFFD.
std::u16string Utf8ToWide(const std::string& text);

// Puts another code page in force (for example 932, Shift-JIS) while it lives.
class ScopedCodePage {
 public:
  explicit ScopedCodePage(unsigned codePage);
  ~ScopedCodePage();
  ScopedCodePage(const ScopedCodePage&) = delete;
  ScopedCodePage& operator=(const ScopedCodePage&) = delete;

 private:
  unsigned m_previous;
};

namespace native {
// codePage 0 means the process's ANSI code page.
bool IsLeadByteOf(unsigned codePage, unsigned char byte);
std::string WideToCodePage(unsigned codePage, const char16_t* text);
bool WideToCodePageExactly(unsigned codePage, const char16_t* text, std::string* narrow);
}  // namespace native

}  // namespace platform
