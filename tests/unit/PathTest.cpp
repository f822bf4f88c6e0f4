/*
 * Tests the path and token helpers: QvFsPath joining a component onto a path, splitting off the
 * file name, stem and parent folder, and QvTokenList splitting text at delimiter characters and
 * joining the tokens back with commas. Each table-driven test loops over its cases under
 * SCOPED_TRACE, so a failure names the input that caused it. Several tests switch to code page 932
 * through platform::ScopedCodePage, where the trail byte of a double-byte character can equal '\'
 * (0x5C) or '.' (0x2E). Those tests check that such a byte is never taken for a separator, a dot
 * or a delimiter.
 */
#include <gtest/gtest.h>

#include <utility>

#include "package/FsPath.h"
#include "package/TokenList.h"
#include "platform/CodePage.h"

namespace {

// A separator is added only when the path is non-empty and does not already end in '\' or '/'. The
// component is never trimmed, so "C:\a" plus "\b" gives two backslashes. A null component acts
// like an empty one, and an empty path plus an empty component stays empty.
TEST(AppendComponent, AddsOneBackslashWhenNeeded) {
  struct Case {
    const char* path;
    const char* component;
    const char* expected;
  };
  const Case kCases[] = {
      {"", "b", "b"},
      {"C:", "b", "C:\\b"},
      {"C:\\a\\", "b", "C:\\a\\b"},
      {"C:/a/", "b", "C:/a/b"},
      {"C:\\a", "", "C:\\a\\"},
      {"C:\\a", "\\b", "C:\\a\\\\b"},
      {"C:\\a", nullptr, "C:\\a\\"},
      {"", "", ""},
  };
  for (const Case& c : kCases) {
    // The null component is shown as "(null)" because appending a null char pointer to a
    // std::string is undefined.
    SCOPED_TRACE(std::string(c.path) + " + " + (c.component ? c.component : "(null)"));
    QvFsPath path(c.path);
    EXPECT_EQ(c.expected, static_cast<std::string>(path.AppendComponent(c.component)));
  }
}

// Under code page 932 each path ends in a 0x5C trail byte, a lone lead byte or a real separator.
// Only a real '\' or '/' at the end stops a new backslash from being added before "MSI Cache".
TEST(AppendComponent, ADoubleByteCharacterEndingIn5CIsNoSeparator) {
  const platform::ScopedCodePage shiftJis(932);
  // 0x95 0x5C and 0x83 0x5C are kanji and katakana whose trail byte is a backslash.
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case kCases[] = {
      {"C:\\\x95\x5C", "C:\\\x95\x5C\\MSI Cache"},
      {"C:\\q\x83\x5C", "C:\\q\x83\x5C\\MSI Cache"},
      {"C:\\\x95\x5C\\", "C:\\\x95\x5C\\MSI Cache"},
      {"C:\\\x95\x5C/", "C:\\\x95\x5C/MSI Cache"},
      // A lead byte with no trail byte is a character of its own.
      {"C:\\\x95", "C:\\\x95\\MSI Cache"},
      // A single-byte character before a backslash: the backslash is a separator.
      {"C:\\\x95\x5C"
       "a\\",
       "C:\\\x95\x5C"
       "a\\MSI Cache"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    QvFsPath path(c.path);
    EXPECT_EQ(c.expected, static_cast<std::string>(path.AppendComponent("MSI Cache")));
  }
}

// The name is cut after the last backslash, and only a path without one is cut at its last '/'.
// That is why "a/b\c/d" keeps "c/d". The stem drops text from the last dot of the name alone, so
// "dir.x" never counts, "setup.en.msi" gives "setup.en" and ".msi" gives an empty stem.
TEST(GetFileName, CutsAtTheLastBackslashFirst) {
  struct Case {
    const char* path;
    const char* name;
    const char* stem;
  };
  const Case kCases[] = {
      {"C:\\dir\\setup.msi", "setup.msi", "setup"},
      {"a/b\\c/d", "c/d", "c/d"},
      {"a/b/c.x", "c.x", "c"},
      {"name", "name", "name"},
      {"C:\\dir\\", "", ""},
      {"", "", ""},
      {"C:\\dir.x\\setup.en.msi", "setup.en.msi", "setup.en"},
      {"C:\\dir.x\\readme", "readme", "readme"},
      {"C:\\dir\\.msi", ".msi", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    const QvFsPath path(c.path);
    EXPECT_EQ(c.name, static_cast<std::string>(path.GetFileName()));
    EXPECT_EQ(c.stem, static_cast<std::string>(path.GetFileNameNoExtension()));
  }
}

// The parent is the text before the file name with its one trailing separator removed. A path with
// no separator has an empty parent.
TEST(GetParentFolder, IsWhatGetFileNameLeavesWithoutItsSeparator) {
  const std::pair<const char*, const char*> kCases[] = {
      {"C:\\ProgramData\\MSI Cache\\{GUID}\\x.msi", "C:\\ProgramData\\MSI Cache\\{GUID}"},
      {"C:\\dir\\", "C:\\dir"},
      {"a/b", "a"},
      {"name", ""},
      {"", ""},
  };
  for (const auto& [path, parent] : kCases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(parent, static_cast<std::string>(GetParentFolder(QvFsPath(path))));
  }
}

TEST(GetFileName, NeverCutsADoubleByteCharacter) {
  const platform::ScopedCodePage shiftJis(932);
  // 0x95 0x5C (a kanji) has a backslash as its trail byte, 0x83 0x2E... is not used by
  // Shift-JIS, but 0x82 0x2E must not count as a dot either.
  const QvFsPath path(
      "C:\\\x95\x5C\\\x95\x5C"
      "a.msi");
  EXPECT_EQ(
      "\x95\x5C"
      "a.msi",
      static_cast<std::string>(path.GetFileName()));
  EXPECT_EQ(
      "\x95\x5C"
      "a",
      static_cast<std::string>(path.GetFileNameNoExtension()));
  // The 0x2E trail of 0x82 is part of that character, so the name has no extension and the stem is
  // the whole text.
  EXPECT_EQ(
      "x\x82\x2E"
      "y",
      static_cast<std::string>(QvFsPath("x\x82\x2E"
                                        "y")
                                   .GetFileNameNoExtension()));
}

// Changing the copy must leave the original untouched. The cast picks the const char* constructor,
// and a null pointer builds an empty path.
TEST(QvFsPath, IsAValue) {
  QvFsPath original("C:\\a");
  QvFsPath copy = original;
  copy.AppendComponent("b");
  EXPECT_EQ("C:\\a", static_cast<std::string>(original));
  EXPECT_EQ("", static_cast<std::string>(QvFsPath(static_cast<const char*>(nullptr))));
}

// A run of delimiters yields no empty tokens, and neither do leading or trailing runs, as the UNC
// case shows. Every character of the delimiter string splits. With trimming on, a token that trims
// to nothing ends the list, so "a; ;b" gives only "a".
TEST(QvTokenList, SplitsAtDelimiterRuns) {
  struct Case {
    const char* text;
    const char* delimiters;
    bool trim;
    std::vector<std::string> tokens;
  };
  const Case kCases[] = {
      {"a;;b;", ";", false, {"a", "b"}},
      {"a; ;b", ";", true, {"a"}},
      {"a; ;b", ";", false, {"a", " ", "b"}},
      {" x ; y ", ";", true, {"x", "y"}},
      {"", ";", false, {}},
      {";;;", ";", false, {}},
      {"C:/a//b/", "\\/", false, {"C:", "a", "b"}},
      {"\\\\server\\share\\dir", "\\/", false, {"server", "share", "dir"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.tokens, QvTokenList(c.text, c.delimiters, c.trim).Tokens());
  }
}

// The 0x5C trail byte stays inside the token "\x95\x5Cx". Only the real backslashes split.
TEST(QvTokenList, DoubleByteTrailIsNotADelimiter) {
  const platform::ScopedCodePage shiftJis(932);
  const std::vector<std::string> expected = {"C:",
                                             "\x95\x5C"
                                             "x",
                                             "y"};
  EXPECT_EQ(expected, QvTokenList("C:\\\x95\x5C"
                                  "x\\y",
                                  "\\/", false)
                          .Tokens());
}

// Join always uses a comma, whatever the split delimiters were. A default-constructed list is
// empty and joins to "".
TEST(QvTokenList, JoinsWithComma) {
  EXPECT_EQ("x,y,z", QvTokenList("x;y;z", ";", true).Join());
  EXPECT_EQ("x,y", QvTokenList("x y", " ", false).Join());
  const QvTokenList features;
  EXPECT_EQ("", features.Join());
  EXPECT_TRUE(features.Empty());
}

}  // namespace
