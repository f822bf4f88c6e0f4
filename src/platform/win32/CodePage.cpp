#include "platform/CodePage.h"

#include <string>

#include "platform/win32/WindowsApi.h"

namespace platform {
namespace {

// CP_ACP, not CP_THREAD_ACP: the system's narrow-character functions convert with the
// process's code page, which the manifest can make UTF-8 while the thread's locale keeps its
// own.
UINT Resolve(unsigned codePage) { return codePage == 0 ? CP_ACP : codePage; }

bool IsUtf8(UINT codePage) {
  return codePage == CP_UTF8 || (codePage == CP_ACP && GetACP() == CP_UTF8);
}

// With -1 as the length both counts include the terminator. On failure, "".
std::string Convert(UINT codePage, DWORD flags, const wchar_t* wide, const char* defaultChar,
                    BOOL* usedDefault) {
  const int needed =
      WideCharToMultiByte(codePage, flags, wide, -1, nullptr, 0, defaultChar, usedDefault);
  if (needed <= 1) return std::string();
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  const int written =
      WideCharToMultiByte(codePage, flags, wide, -1, &narrow[0], needed, defaultChar, usedDefault);
  narrow.resize(written > 0 ? static_cast<std::size_t>(written - 1) : 0);
  return narrow;
}

bool ConvertsBackTo(UINT codePage, const std::string& narrow, const wchar_t* wide) {
  const int needed =
      MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, narrow.c_str(), -1, nullptr, 0);
  if (needed <= 0) return false;
  std::u16string back(static_cast<std::size_t>(needed), u'\0');
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, narrow.c_str(), -1,
                          reinterpret_cast<wchar_t*>(&back[0]), needed) != needed) {
    return false;
  }
  back.resize(static_cast<std::size_t>(needed - 1));
  return back == reinterpret_cast<const char16_t*>(wide);
}

}  // namespace

bool native::IsLeadByteOf(unsigned codePage, unsigned char byte) {
  return IsDBCSLeadByteEx(Resolve(codePage), byte) != FALSE;
}

std::string native::WideToCodePage(unsigned codePage, const char16_t* text) {
  return Convert(Resolve(codePage), 0, reinterpret_cast<const wchar_t*>(text), nullptr, nullptr);
}

bool native::WideToCodePageExactly(unsigned codePage, const char16_t* text, std::string* narrow) {
  const auto* wide = reinterpret_cast<const wchar_t*>(text);
  const UINT page = Resolve(codePage);
  if (*wide == L'\0') {
    narrow->clear();
    return true;
  }
  if (IsUtf8(page)) {
    // UTF-8 holds every character; only an unpaired surrogate has no form, which
    // WC_ERR_INVALID_CHARS turns into a failure (UTF-8 takes no other flag, and no default).
    // That flag is documented for CP_UTF8 itself, not for CP_ACP that stands for it.
    *narrow = Convert(CP_UTF8, WC_ERR_INVALID_CHARS, wide, nullptr, nullptr);
    if (!narrow->empty()) return true;
    *narrow = Convert(CP_UTF8, 0, wide, nullptr, nullptr);
    return false;
  }
  // WC_NO_BEST_FIT_CHARS: a character the code page lacks becomes the default character, never
  // a look-alike (Omega as O, a full-width backslash as a separator), and is reported.
  BOOL usedDefault = FALSE;
  *narrow = Convert(page, WC_NO_BEST_FIT_CHARS, wide, "?", &usedDefault);
  // The way back is checked too: it is what the system does with the text.
  return !narrow->empty() && !usedDefault && ConvertsBackTo(page, *narrow, wide);
}

}  // namespace platform
