#include "platform/CodePage.h"

#include <iconv.h>

#include <string>

namespace platform {
namespace {

// The code point at p (a surrogate pair taken whole), and where the next one starts; an
// unpaired surrogate is -1.
long NextCodePoint(const char16_t*& p) {
  const char32_t c = *p++;
  if (c >= 0xD800 && c <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF) {
    return static_cast<long>(0x10000 + ((c - 0xD800) << 10) + (*p++ - 0xDC00));
  }
  if (c >= 0xD800 && c <= 0xDFFF) return -1;
  return static_cast<long>(c);
}

void AppendUtf8(char32_t c, std::string& narrow) {
  if (c < 0x80) {
    narrow += static_cast<char>(c);
  } else if (c < 0x800) {
    narrow += static_cast<char>(0xC0 | (c >> 6));
    narrow += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    narrow += static_cast<char>(0xE0 | (c >> 12));
    narrow += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    narrow += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    narrow += static_cast<char>(0xF0 | (c >> 18));
    narrow += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    narrow += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    narrow += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The C library's converter for a Windows code page the tests use; UTF-8 (0 included) needs
// none.
const char* IconvName(unsigned codePage) {
  switch (codePage) {
    case 1252:
      return "CP1252";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    default:
      return nullptr;
  }
}

class Converter {
 public:
  // No name: nothing to convert with.
  explicit Converter(const char* name)
      : m_cd(name ? iconv_open(name, "UTF-32LE") : reinterpret_cast<iconv_t>(-1)) {}
  ~Converter() {
    if (Valid()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  // Appends c's form; false when the code page has none (iconv has no look-alikes).
  bool Append(char32_t c, std::string& narrow) {
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                  static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)};
    char out[16];
    char* inPointer = in;
    char* outPointer = out;
    std::size_t inLeft = sizeof(in);
    std::size_t outLeft = sizeof(out);
    iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(m_cd, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<std::size_t>(-1)) {
      return false;
    }
    narrow.append(out, outPointer);
    return true;
  }

 private:
  iconv_t m_cd;
};

// Each character the code page lacks becomes '?'; returns whether none did.
bool Convert(unsigned codePage, const char16_t* text, std::string* narrow) {
  narrow->clear();
  bool exact = true;
  const char* name = IconvName(codePage);
  Converter converter(name);
  for (const char16_t* p = text; *p;) {
    const long c = NextCodePoint(p);
    if (c >= 0 && name == nullptr) {
      AppendUtf8(static_cast<char32_t>(c), *narrow);
    } else if (c < 0 || !converter.Valid() ||
               !converter.Append(static_cast<char32_t>(c), *narrow)) {
      *narrow += '?';
      exact = false;
    }
  }
  return exact;
}

}  // namespace

bool native::IsLeadByteOf(unsigned codePage, unsigned char byte) {
  switch (codePage) {
    case 932:  // Shift-JIS
      return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    case 936:  // GBK
    case 949:  // Unified Hangul
    case 950:  // Big5
      return byte >= 0x81 && byte <= 0xFE;
    default:  // the host's own narrow encoding, UTF-8, has no double-byte lead bytes
      return false;
  }
}

std::string native::WideToCodePage(unsigned codePage, const char16_t* text) {
  std::string narrow;
  Convert(codePage, text, &narrow);
  return narrow;
}

bool native::WideToCodePageExactly(unsigned codePage, const char16_t* text, std::string* narrow) {
  return Convert(codePage, text, narrow);
}

}  // namespace platform
