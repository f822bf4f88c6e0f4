#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/NarrowString.h"

namespace msi {

template <typename Result>
struct SizedText {
  Result result;
  std::u16string text;   // what the buffer held up to its terminator
  std::uint32_t length;  // the length the service wrote back
};

// The one "buffer too small, grow and ask again" loop for Windows Installer's sized calls.
// ask(buffer, &length) receives room for length UTF-16 characters (terminator included); when it
// answers moreData, length holds the characters needed without the terminator, and the call
// is repeated with room for one more. A service that answers moreData without asking for
// more room, or for more than kMaxSizedTextChars, ends the loop with an empty text instead of
// asking forever (0xFFFFFFFF + 1 is 0) or running out of a 32-bit address space.
constexpr std::uint32_t kMaxSizedTextChars = 1u << 20;  // far beyond any Windows Installer text

template <typename Result, typename Ask>
SizedText<Result> AskGrowing(std::uint32_t initialChars, Result moreData, Ask ask) {
  std::vector<char16_t> buffer(initialChars, u'\0');
  for (;;) {
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    const Result result = ask(buffer.data(), &length);
    if (result != moreData) {
      return {result,
              std::u16string(buffer.begin(), std::find(buffer.begin(), buffer.end(), u'\0')),
              length};
    }
    if (length >= kMaxSizedTextChars || static_cast<std::uint64_t>(length) + 1 <= buffer.size()) {
      return {result, std::u16string(), 0};
    }
    buffer.assign(static_cast<std::size_t>(length) + 1, u'\0');
  }
}

// The service's text as narrow text, or "" when the ANSI code page cannot hold it exactly: a
// look-alike is no answer.
inline std::string ExactTextOrEmpty(const std::u16string& text) {
  std::string narrow;
  return WideToNarrowExactly(text.c_str(), &narrow) ? narrow : std::string();
}

}  // namespace msi
