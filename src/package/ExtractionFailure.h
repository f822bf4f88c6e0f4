#pragma once

#include <string>

#include "package/FileHandle.h"
#include "platform/FileSystem.h"

// Raises an error of the Error::QvException family from the package store: with a system
// code the message adds the system's text; without one it is the text alone.
[[noreturn]] void FailExtraction(const char* function, int line, platform::ErrorCode error,
                                 std::string text);

// Raises the error unless folder (held) is a real folder at its path: a link is refused, as
// whoever made it chooses where the package would go, and so is a folder moved away.
void RefuseLink(const QvFileHandle& held, const std::string& folder, const char* function,
                int line);
