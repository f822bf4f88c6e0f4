#pragma once

#include <string>

namespace platform::win32 {

// The benchmark's property read through msi.dll's own functions, the database opened
// read-only by number (MSIDBOPEN_READONLY): what the product's reads through the automation
// object cost without the copy that Wine's automation makes of the package at each open.
// Returns 0 and sets value, or the first failing call's error code.
unsigned ReadPropertyReadOnly(const std::string& path, const std::string& property,
                              std::string* value);

}  // namespace platform::win32
