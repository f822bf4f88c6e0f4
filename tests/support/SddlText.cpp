/*
 * Turns SDDL text from the test tables into the FolderSecurity the program judges. It uses Sid for
 * aliases and Fields to split each entry. Anything it cannot read is reported as a non-fatal test
 * failure and then skipped.
 */
#include "SddlText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

namespace {
std::string Sid(const std::string& text) {
  static const std::map<std::string, std::string> kAliases = {
      {"SY", platform::kSystemSid},
      {"BA", platform::kAdministratorsSid},
      {"BU", "S-1-5-32-545"},
      {"WD", "S-1-1-0"},
      {"AU", "S-1-5-11"},
      {"CO", platform::kCreatorOwnerSid},
      {"OW", platform::kOwnerRightsSid},
  };
  const auto alias = kAliases.find(text);
  if (alias != kAliases.end()) return alias->second;
  // An unknown text that is not an "S-1-" SID fails the test but is still returned as given.
  EXPECT_EQ(0u, text.rfind("S-1-", 0)) << "not a SID: " << text;
  return text;
}

std::vector<std::string> Fields(const std::string& entry) {
  // Starts with one field and keeps empty ones: "A;;FA;;;SY" gives six fields, with the fourth and
  // fifth empty.
  std::vector<std::string> fields(1);
  for (const char c : entry) {
    if (c == ';') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}
}  // namespace

platform::FolderSecurity ReadSddl(const std::string& sddl) {
  platform::FolderSecurity security;
  const std::size_t dacl = sddl.find("D:");
  EXPECT_NE(std::string::npos, dacl) << sddl;
  if (dacl == std::string::npos) return security;
  // The owner lies between "O:" and "D:", so "O:BAD:P(...)" gives "BA".
  if (sddl.rfind("O:", 0) == 0) security.owner = Sid(sddl.substr(2, dacl - 2));
  const std::string entries = sddl.substr(dacl + 2);
  if (entries == "NO_ACCESS_CONTROL") {
    security.hasDacl = false;
    return security;
  }
  // Flags after "D:", such as P, are not read; only parenthesised entries become AccessEntry
  // values, and their fourth and fifth fields are ignored.
  for (std::size_t open = entries.find('('); open != std::string::npos;
       open = entries.find('(', open + 1)) {
    const std::size_t close = entries.find(')', open);
    const std::vector<std::string> fields = Fields(entries.substr(open + 1, close - open - 1));
    EXPECT_EQ(6u, fields.size()) << sddl;
    if (fields.size() != 6) continue;
    platform::AccessEntry entry;
    EXPECT_TRUE(fields[0] == "A" || fields[0] == "D") << sddl;
    entry.allow = fields[0] == "A";
    entry.inherits =
        fields[1].find("OI") != std::string::npos || fields[1].find("CI") != std::string::npos;
    entry.inheritOnly = fields[1].find("IO") != std::string::npos;
    entry.mask = fields[2] == "FA"
                     ? 0x1f01ffu
                     : static_cast<std::uint32_t>(std::strtoul(fields[2].c_str(), nullptr, 16));
    entry.sid = Sid(fields[5]);
    security.entries.push_back(entry);
  }
  return security;
}
