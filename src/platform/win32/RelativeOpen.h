#pragma once

#include <string>

#include "platform/FileSystem.h"
#include "platform/win32/WindowsApi.h"

namespace platform::win32 {

// Opens or creates name inside the folder that root refers to (NtCreateFile with root as the
// root directory): the name is looked up once, below that very folder, wherever it is by now
// and whatever a path to it would lead to. disposition is FILE_CREATE or FILE_OPEN; options
// add FILE_DIRECTORY_FILE or FILE_NON_DIRECTORY_FILE; a link is opened itself, not followed.
// descriptor applies to what is created. Returns INVALID_HANDLE_VALUE with *error set (a
// Windows error code) on failure.
HANDLE OpenRelative(HANDLE root, const std::string& name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR descriptor,
                    ErrorCode* error);
// The same with the name as the system spells it, in UTF-16.
HANDLE OpenRelative(HANDLE root, const std::u16string& name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR descriptor,
                    ErrorCode* error);

}  // namespace platform::win32
