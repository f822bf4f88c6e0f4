#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Module.h"

namespace platform {

constexpr std::size_t kFolderPathBufferSize = 4096;

// Calls SHGetFolderPathW of the loaded shell-folder library with no owner window and no
// access token, and gives its HRESULT; buffer (kFolderPathBufferSize UTF-16 characters) holds
// the path on success. Wide: the folder's name may hold characters the ANSI code page lacks. When
// the library has no such entry, the result is the failed lookup's code as an HRESULT.
std::int32_t CallGetFolderPath(ModuleHandle library, int folderId, std::uint32_t flags,
                               char16_t* buffer);

}  // namespace platform
