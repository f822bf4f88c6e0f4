#include "package/SafeCacheFolder.h"

#include "base/NarrowString.h"
#include "package/CacheFolderTrust.h"
#include "package/ExtractionFailure.h"
#include "package/Folders.h"
#include "package/PackageDesc.h"

namespace {
constexpr const char* kFunction = "CMsiPackageDesc::CMsiPackageDesc";

std::string Unsafe(const std::string& cache) {
  return FormatString(
      "Other users could change the packages kept in folder '%s'; no package is written to it.",
      cache.c_str());
}

QvFsPath FindCacheFolder(const platform::RunningUser& user) {
  CacheFolderFailure failure;
  QvFsPath cache = GetPackageCacheFolder(&failure, &user);
  if (cache.empty()) {
    if (!failure.unrepresentable.empty()) {
      // The code page's lack is the whole reason: no system text to add.
      FailExtraction(
          kFunction, __LINE__, 0,
          FormatString("The common application data folder '%s' has characters that this "
                       "system's code page lacks (shown as ?); no package is written. Choose a "
                       "language for non-Unicode programs that has them.",
                       failure.unrepresentable.c_str()));
    }
    if (failure.folder.empty()) {
      FailExtraction(kFunction, __LINE__, failure.error,
                     "Failed to find the common application data folder.");
    }
    FailExtraction(kFunction, __LINE__, failure.error,
                   FormatString("Failed to create folder '%s'.", failure.folder.c_str()));
  }
  return cache;
}

// Renames the folder held, as judged, to "MSI Cache.untrusted-{GUID}" beside it and makes a
// new "MSI Cache" for user. Products whose installation source lies in the old folder find it
// gone at their next repair and ask for the source (running the setup program gives it
// anew), instead of reading there what others could change.
void SetAside(QvFileHandle* held, const std::string& cache, const platform::RunningUser& user) {
  platform::FileIdentity judged;
  platform::ErrorCode error = platform::GetFileIdentity(held->Handle(), &judged);
  if (error != 0) {
    FailExtraction(kFunction, __LINE__, error,
                   FormatString("Failed to identify folder '%s'.", cache.c_str()));
  }
  std::uint32_t guidError = 0;
  const std::string aside = cache + ".untrusted-" + CreateGuidString(&guidError);
  if (guidError != 0) {
    FailExtraction(
        kFunction, __LINE__, guidError,
        FormatString("Failed to make a new folder name for folder '%s'.", cache.c_str()));
  }
  // The held handle's sharing refuses the delete access that a rename needs.
  held->Close();
  if ((error = platform::SetFolderAside(cache, judged, aside)) != 0) {
    FailExtraction(
        kFunction, __LINE__, error,
        FormatString("Failed to set folder '%s' aside. ", cache.c_str()) + Unsafe(cache));
  }
  if ((error = platform::MakeCacheDirectory(cache, platform::CacheFolderSddl(user))) != 0) {
    FailExtraction(kFunction, __LINE__, error,
                   FormatString("Failed to create folder '%s'.", cache.c_str()));
  }
}
}  // namespace

QvFileHandle HoldSafeCacheFolder(const platform::RunningUser& user, QvFsPath* path) {
  *path = FindCacheFolder(user);
  const std::string cache = *path;
  for (bool madeAnew = false;; madeAnew = true) {
    platform::ErrorCode error = 0;
    QvFileHandle held(platform::HoldCacheFolder(cache, &error));
    if (!held.IsValid()) {
      FailExtraction(kFunction, __LINE__, error,
                     FormatString("Failed to open folder '%s'.", cache.c_str()));
    }
    RefuseLink(held, cache, kFunction, __LINE__);
    platform::FolderSecurity security;
    if ((error = platform::ReadFolderSecurity(held.Handle(), &security)) != 0) {
      FailExtraction(kFunction, __LINE__, error,
                     FormatString("Failed to read the permissions of folder '%s'.", cache.c_str()));
    }
    switch (JudgeCacheFolder(security, user)) {
      case CacheFolderTrust::kTrusted:
        return held;
      case CacheFolderTrust::kRunningUserMayFix:
        // Through the held handle: the folder judged is the folder changed. Not read back and
        // judged again: Wine keeps no DACLs, and on Windows the call either set them all or
        // failed.
        error = platform::SetProtectedDacl(held.Handle(), platform::CacheFolderSddl(user));
        if (error != 0) FailExtraction(kFunction, __LINE__, error, Unsafe(cache));
        return held;
      case CacheFolderTrust::kSetAside:
        // Once: a folder this run made that is not to be trusted was replaced by someone else.
        if (madeAnew) FailExtraction(kFunction, __LINE__, 0, Unsafe(cache));
        SetAside(&held, cache, user);
        break;
      case CacheFolderTrust::kUntrusted:
        FailExtraction(kFunction, __LINE__, 0,
                       Unsafe(cache) +
                           " Run the setup program once as an administrator: it sets that folder "
                           "aside and makes one that only administrators can change.");
    }
  }
}
