#include "package/SafeCacheFolder.h"

#include <vector>

#include "base/NarrowString.h"
#include "package/CacheFolderTrust.h"
#include "package/ExtractionFailure.h"
#include "package/Folders.h"
#include "package/PackageDesc.h"
#include "platform/Privileges.h"

namespace {
constexpr const char* kFunction = "CMsiPackageDesc::CMsiPackageDesc";
constexpr platform::ErrorCode kAccessDenied = 5;  // ERROR_ACCESS_DENIED
// How often an elevated run sets aside what stands at the name before it gives up: each time
// after the first, someone made the name anew between the rename and the new folder.
constexpr int kSetAsideAttempts = 3;

std::string Unsafe(const std::string& cache) {
  return FormatString(
      "Other users could change the packages kept in folder '%s'; no package is written to it.",
      cache.c_str());
}

// What an elevated run does with what stands at the name, as advice to a standard run.
std::string AdministratorsRun(const char* what) {
  return FormatString(
      " Run the setup program once as an administrator: it sets %s aside and "
      "makes a folder that only administrators can change.",
      what);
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

// Renames what is held, as judged, to "MSI Cache.untrusted-{GUID}" beside it (a link itself,
// never what it leads to) and makes a new "MSI Cache" that nobody but administrators may add
// to yet. Adds to *names what the old folder held. Products whose installation source lies in
// the old folder meet an empty placeholder of the same name at their next repair, instead of
// reading there what others could change. Returns false when the name was taken again before
// the new folder was made.
bool SetAside(QvFileHandle* held, const std::string& cache, const platform::RunningUser& user,
              std::vector<std::u16string>* names) {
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
  std::vector<std::u16string> found;
  if ((error = platform::SetFolderAside(cache, judged, aside, &found)) != 0) {
    FailExtraction(
        kFunction, __LINE__, error,
        FormatString("Failed to set folder '%s' aside. ", cache.c_str()) + Unsafe(cache));
  }
  names->insert(names->end(), found.begin(), found.end());
  error = platform::MakeCacheDirectory(cache, platform::ClosedCacheFolderSddl(user));
  if (error == platform::kErrorAlreadyExists) return false;
  if (error != 0) {
    FailExtraction(kFunction, __LINE__, error,
                   FormatString("Failed to create folder '%s'.", cache.c_str()));
  }
  return true;
}

// Gives each name of the folders set aside an empty placeholder in the new folder, which
// nobody but administrators could add to until now, then lets every user make folders in it.
void OpenMadeAnew(const QvFileHandle& held, const std::string& cache,
                  const platform::RunningUser& user, const std::vector<std::u16string>& names) {
  const std::string placeholder = platform::PlaceholderSddl();
  for (const std::u16string& name : names) {
    platform::ErrorCode error = platform::MakeEmptyFolderIn(held.Handle(), name, placeholder);
    // The same name in two folders set aside one after the other.
    if (error == platform::kErrorAlreadyExists) error = 0;
    if (error != 0) {
      FailExtraction(kFunction, __LINE__, error,
                     FormatString("Failed to keep the names of the folder set aside in folder "
                                  "'%s'; no package is written to it.",
                                  cache.c_str()));
    }
  }
  if (const platform::ErrorCode error =
          platform::SetProtectedDacl(held.Handle(), platform::CacheFolderSddl(user))) {
    FailExtraction(kFunction, __LINE__, error,
                   FormatString("Failed to let users add folders to folder '%s'.", cache.c_str()));
  }
}

// Raises the error for what stands at the name and cannot be used, in a run that may not set
// it aside: what it is, and what an administrator's run does about it.
[[noreturn]] void Refuse(platform::HeldEntry entry, const std::string& cache,
                         const platform::FolderSecurity* security) {
  switch (entry) {
    case platform::HeldEntry::kLink:
      FailExtraction(kFunction, __LINE__, 0,
                     FormatString("Folder '%s' is a link to another place; no package is written "
                                  "through it.",
                                  cache.c_str()) +
                         AdministratorsRun("the link"));
    case platform::HeldEntry::kFile:
      FailExtraction(kFunction, __LINE__, 0,
                     FormatString("'%s' is a file, not a folder; no package is written to it.",
                                  cache.c_str()) +
                         AdministratorsRun("the file"));
    case platform::HeldEntry::kMoved:
      FailExtraction(kFunction, __LINE__, 0,
                     FormatString("Folder '%s' is a link to another place; no package is written "
                                  "through it.",
                                  cache.c_str()));
    case platform::HeldEntry::kFolder:
      break;
  }
  // An elevated run fixes some folders in place and sets others aside: the advice says which.
  const bool fixedInPlace =
      security != nullptr &&
      JudgeCacheFolder(*security, platform::RunningUser{"", true}) != CacheFolderTrust::kSetAside;
  FailExtraction(
      kFunction, __LINE__, 0,
      Unsafe(cache) + (fixedInPlace ? " Run the setup program once as an administrator: it makes "
                                      "that folder changeable by administrators only."
                                    : AdministratorsRun("that folder")));
}
}  // namespace

QvFileHandle HoldSafeCacheFolder(const platform::RunningUser& user, QvFsPath* path) {
  *path = FindCacheFolder(user);
  const std::string cache = *path;
  // Whatever another user left at the name, an elevated run opens, judges and renames it.
  const platform::ScopedAdministrativePrivileges privileges(user.administrator);
  std::vector<std::u16string> names;  // of every folder set aside by this run
  bool madeAnew = false;
  for (int attempts = 0;;) {
    platform::ErrorCode error = 0;
    QvFileHandle held(platform::HoldCacheFolder(cache, &error));
    if (!held.IsValid()) {
      // A folder that denies the running user even a look: only an elevated run passes it.
      FailExtraction(
          kFunction, __LINE__, error,
          FormatString("Failed to open folder '%s'.", cache.c_str()) +
              (error == kAccessDenied && !user.administrator ? AdministratorsRun("that folder")
                                                             : std::string()));
    }
    const platform::HeldEntry entry = platform::LookAtHeld(held.Handle(), cache, &error);
    if (error != 0) {
      FailExtraction(kFunction, __LINE__, error,
                     FormatString("Failed to look at folder '%s'.", cache.c_str()));
    }
    platform::FolderSecurity security;
    CacheFolderTrust trust = CacheFolderTrust::kUntrusted;
    if (entry == platform::HeldEntry::kFolder) {
      if ((error = platform::ReadFolderSecurity(held.Handle(), &security)) != 0) {
        FailExtraction(
            kFunction, __LINE__, error,
            FormatString("Failed to read the permissions of folder '%s'.", cache.c_str()));
      }
      trust = JudgeCacheFolder(security, user);
    } else if (user.administrator && entry != platform::HeldEntry::kMoved) {
      trust = CacheFolderTrust::kSetAside;
    }
    switch (trust) {
      case CacheFolderTrust::kTrusted:
        if (madeAnew) OpenMadeAnew(held, cache, user, names);
        return held;
      case CacheFolderTrust::kRunningUserMayFix:
        // The folder this run made (Wine reports its owner as the running user): the owner and
        // the DACL are set with the entry that opens it.
        if (madeAnew) {
          OpenMadeAnew(held, cache, user, names);
          return held;
        }
        // Through the held handle: the folder judged is the folder changed. Not read back and
        // judged again: Wine keeps no DACLs, and on Windows the call either set them all or
        // failed.
        error = platform::SetProtectedDacl(held.Handle(), platform::CacheFolderSddl(user));
        if (error != 0) FailExtraction(kFunction, __LINE__, error, Unsafe(cache));
        return held;
      case CacheFolderTrust::kSetAside:
        // Once made anew, only someone who may delete this run's folder could have put another
        // in its place.
        if (madeAnew) FailExtraction(kFunction, __LINE__, 0, Unsafe(cache));
        if (++attempts > kSetAsideAttempts) {
          FailExtraction(kFunction, __LINE__, 0,
                         FormatString("Folder '%s' was made again by someone else each time "
                                      "it was set aside. ",
                                      cache.c_str()) +
                             Unsafe(cache));
        }
        madeAnew = SetAside(&held, cache, user, &names);
        break;
      case CacheFolderTrust::kUntrusted:
        Refuse(entry, cache, entry == platform::HeldEntry::kFolder ? &security : nullptr);
    }
  }
}
