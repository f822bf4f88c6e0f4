#pragma once

#include <string>

namespace platform::win32 {

// The benchmark's plain copy, what any Windows program would do: folder is created and
// source copied into it as target with CopyFileA. Returns 0 or the system's error code.
unsigned long CopyIntoNewFolder(const std::string& source, const std::string& folder,
                                const std::string& target);
// Deletes target and then folder again.
void RemoveCopy(const std::string& folder, const std::string& target);

}  // namespace platform::win32
