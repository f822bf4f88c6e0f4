#include <gtest/gtest.h>

#include <stdexcept>

#include "base/NarrowString.h"
#include "platform/CodePage.h"

namespace {

TEST(TrimString, RemovesCRuntimeWhiteSpaceAtBothEnds) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case kCases[] = {
      {"", ""},       {" \t\r\n \v\f", ""}, {"\tabc \r\n", "abc"},
      {"a b", "a b"}, {"  x", "x"},         {"x  ", "x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(c.expected, TrimString(c.input));
  }
}

TEST(TrimString, KeepsDoubleByteCharactersWhole) {
  const platform::ScopedCodePage shiftJis(932);
  // 0x81 0x40 is the full-width space of Shift-JIS: one character, not white space.
  EXPECT_EQ("\x81\x40", TrimString(" \x81\x40 "));
  // A lead byte takes the next byte as its trail, whatever it is, as CharNextA does.
  EXPECT_EQ("a\x81\t", TrimString("a\x81\t "));
  // A lead byte as the last byte stays.
  EXPECT_EQ("a\x81", TrimString(" a\x81"));
}

TEST(Format, HexWithPrefixAndZeroWithout) {
  struct Case {
    unsigned value;
    const char* expected;
  };
  const Case kCases[] = {{0, "(0) x"}, {255, "(0xff) x"}, {0x80070005u, "(0x80070005) x"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, FormatString("(%#x) %s", c.value, "x"));
  }
}

TEST(Format, ReplacesTheWholeContent) {
  std::string text = "a much longer text that was there before";
  Format(text, "%d-%s", 7, "z");
  EXPECT_EQ("7-z", text);
  Format(text, "%s", "");
  EXPECT_TRUE(text.empty());
}

TEST(Format, LongResultIsRenderedWhole) {
  const std::string big(5000, 'q');
  EXPECT_EQ(big + "!", FormatString("%s!", big.c_str()));
}

TEST(Format, NullFormatIsTheFrameworksInvalidArgument) {
  std::string text;
  const char* noFormat = nullptr;
  EXPECT_THROW(FormatV(text, noFormat, nullptr), std::invalid_argument);
}

TEST(WideToNarrow, NullAndEmptyGiveEmpty) {
  EXPECT_EQ("", WideToNarrow(nullptr));
  EXPECT_EQ("", WideToNarrow(u""));
  EXPECT_EQ("{ABC-1}", WideToNarrow(u"{ABC-1}"));
}

#if defined(_WIN32)
// The test bed runs Wine with an English locale: the thread's ANSI code page is 1252.
TEST(WideToNarrow, ConvertsWithTheThreadCodePageAndItsDefaultCharacter) {
  EXPECT_EQ("caf\xE9", WideToNarrow(u"caf\u00E9"));
  EXPECT_EQ("\x80", WideToNarrow(u"\u20AC"));
  EXPECT_EQ("?", WideToNarrow(u"\u4E00"));
}
#else
TEST(WideToNarrow, HostConvertsToUtf8) {
  EXPECT_EQ("caf\xC3\xA9", WideToNarrow(u"caf\u00E9"));
  EXPECT_EQ("\xF0\x9F\x98\x80", WideToNarrow(u"\U0001F600"));
  EXPECT_EQ("?x", WideToNarrow(u"\xD800x"));
}
#endif

// The rules a name from the system meets on its way into narrow text, in each code page the
// program meets: the host converts with the C library's tables, Windows builds with the
// system's own (under Wine here), so both sides of the platform answer the same table.
TEST(WideToNarrowExactly, CarriesWhatFitsAndRefusesLookAlikesAndDefaults) {
  struct Case {
    unsigned codePage;
    const char16_t* name;
    bool exact;
    const char* narrow;  // the exact form, or the name as shown; null: not compared
  };
  const Case kCases[] = {
      {1252, u"C:\\ProgramData", true, "C:\\ProgramData"},
      {1252, u"C:\\Program Files\\Caf\u00E9 \u20AC", true, "C:\\Program Files\\Caf\xE9 \x80"},
      // Look-alikes the system would put in: S for Sigma, a separator for a full-width one.
      {1252, u"C:\\\u03A3daten", false, "C:\\?daten"},
      {1252, u"C:\\Quenvar\uFF3CHalcyon", false, "C:\\Quenvar?Halcyon"},
      // No form at all: the default character.
      {1252, u"C:\\Quenvar \u4E2D\u6587", false, "C:\\Quenvar ??"},
      // Double-byte forms whose trail byte is 0x5C, the separator's value.
      {932, u"C:\\\u8868\u793A\\x", true, "C:\\\x95\x5C\x8E\xA6\\x"},
      {932, u"a\uFF3Cb", true,
       "a\x81\x5F"
       "b"},
      {932, u"Caf\u00E9", false, "Caf?"},
      {936, u"\u4E2D\u6587", true, "\xD6\xD0\xCE\xC4"},
      {950, u"\u529F\\", true, "\xA5\x5C\\"},
      // UTF-8 holds every name; only an unpaired surrogate has no form.
      {65001, u"C:\\\u03A3daten\\\u4E2D\uFF3C", true,
       "C:\\\xCE\xA3"
       "daten\\\xE4\xB8\xAD\xEF\xBC\xBC"},
      {65001,
       u"a\xD800"
       "b",
       false, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.codePage << " " << c.narrow);
    const platform::ScopedCodePage codePage(c.codePage);
    std::string narrow = "left over";
    EXPECT_EQ(c.exact, WideToNarrowExactly(c.name, &narrow));
    if (c.narrow) {
      EXPECT_EQ(c.narrow, narrow);
    }
  }
  std::string narrow = "left over";
  EXPECT_TRUE(WideToNarrowExactly(nullptr, &narrow));
  EXPECT_EQ("", narrow);
}

}  // namespace
