/*
 * Turns package-store failures into exceptions of the Error::QvException family, all tagged with
 * one source name, and checks a held folder handle before a package is written through it.
 */
#include "package/ExtractionFailure.h"

#include "base/NarrowString.h"
#include "base/QvException.h"

namespace {
constexpr const char* kSource = "PackageDesc";
}  // namespace

void FailExtraction(const char* function, int line, platform::ErrorCode error, std::string text) {
  if (error != 0) {
    throw Error::QvExceptionCommon(kSource, function, line, error, std::move(text));
  }
  throw Error::QvExceptionText(kSource, function, line, std::move(text));
}

void RefuseLink(const QvFileHandle& held, const std::string& folder, const char* function,
                int line) {
  platform::ErrorCode error = 0;
  const bool link = platform::IsLink(held.Handle(), folder, &error);
  // A failed look is raised with its system code, so the link result is used only when the look
  // succeeded.
  if (error != 0) {
    FailExtraction(function, line, error,
                   FormatString("Failed to look at folder '%s'.", folder.c_str()));
  }
  if (link) {
    FailExtraction(
        function, line, 0,
        FormatString("Folder '%s' is a link to another place; no package is written through it.",
                     folder.c_str()));
  }
}
