#include "package/SafeCacheFolder.h"

#include <algorithm>
#include <vector>

#include "base/NarrowString.h"
#include "package/CacheFolderTrust.h"
#include "package/ExtractionFailure.h"
#include "package/Folders.h"
#include "package/PackageDesc.h"
#include "platform/Guid.h"
#include "platform/Privileges.h"

namespace {
constexpr const char* kFunction = "CMsiPackageDesc::CMsiPackageDesc";
constexpr platform::ErrorCode kAccessDenied = 5;  // ERROR_ACCESS_DENIED
constexpr platform::ErrorCode kFileNotFound = 2;  // ERROR_FILE_NOT_FOUND
constexpr platform::ErrorCode kPathNotFound = 3;  // ERROR_PATH_NOT_FOUND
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

QvFsPath FindCacheFolder(const platform::RunningUser& user, bool* made) {
  CacheFolderFailure failure;
  QvFsPath cache = GetPackageCacheFolder(&failure, &user, made);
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
// reading there what others could change. Returns 0, or the error of making the new folder:
// mostly someone else took the name again in between (their folder is judged next).
platform::ErrorCode SetAside(QvFileHandle* held, const std::string& cache,
                             const platform::RunningUser& user,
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
  return platform::MakeCacheDirectory(cache, platform::ClosedCacheFolderSddl(user));
}

// Whether the held folder holds anything.
bool HoldsEntries(const QvFileHandle& held, const std::string& cache) {
  std::vector<std::u16string> names;
  if (const platform::ErrorCode error = platform::ListEntries(held.Handle(), &names)) {
    FailExtraction(kFunction, __LINE__, error,
                   FormatString("Failed to list folder '%s'.", cache.c_str()));
  }
  return !names.empty();
}

// The judgement of a folder this run did not make: one that would be made safe in place is
// not, where it holds what others may have put in place of earlier installs' sources.
CacheFolderTrust JudgeHeld(const QvFileHandle& held, const std::string& cache,
                           const platform::FolderSecurity& security,
                           const platform::RunningUser& user) {
  const CacheFolderTrust trust = JudgeCacheFolder(security, user);
  if (trust != CacheFolderTrust::kRunningUserMayFix ||
      !OthersMayReplaceWhatItHolds(security, user) || !HoldsEntries(held, cache)) {
    return trust;
  }
  return user.administrator ? CacheFolderTrust::kSetAside : CacheFolderTrust::kUntrusted;
}

// Whether every user may make folders in the folder (an entry for Users with that right): an
// elevated run that gave up before it let them left it without.
bool UsersMayAddFolders(const platform::FolderSecurity& security) {
  for (const platform::AccessEntry& entry : security.entries) {
    if (entry.allow && !entry.inheritOnly && entry.sid == platform::kUsersSid &&
        (entry.mask & platform::rights::kAddSubfolder)) {
      return true;
    }
  }
  return false;
}

// Gives each name of the folders this run set aside, and each GUID folder's name in the
// folders set aside beside it before (a run that gave up left their names free), an empty
// placeholder in the new folder, which nobody but administrators could add to until now; then
// lets every user make folders in it.
void OpenToUsers(const QvFileHandle& held, const std::string& cache,
                 const platform::RunningUser& user, std::vector<std::u16string> names) {
  std::vector<std::u16string> earlier;
  if (const platform::ErrorCode error = platform::ListFoldersSetAside(cache, &earlier)) {
    FailExtraction(
        kFunction, __LINE__, error,
        FormatString("Failed to list the folders set aside beside folder '%s'.", cache.c_str()));
  }
  for (std::u16string& name : earlier) {
    if (platform::IsRegistryGuidText(name)) names.push_back(std::move(name));
  }
  // The folders this run set aside are beside it too.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const std::string placeholder = platform::PlaceholderSddl(user);
  for (const std::u16string& name : names) {
    platform::ErrorCode error = platform::MakeEmptyFolderIn(held.Handle(), name, placeholder);
    // The same name in two folders set aside, or kept by an earlier run.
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
[[noreturn]] void Refuse(platform::HeldEntry entry, const QvFileHandle& held,
                         const std::string& cache, const platform::FolderSecurity& security) {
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
                     FormatString("Folder '%s' was moved away while the setup program opened it; "
                                  "no package is written to it. Run the setup program again.",
                                  cache.c_str()));
    case platform::HeldEntry::kFolder:
      break;
  }
  // An elevated run fixes some folders in place and sets others aside: the advice says which.
  // The run of an administrator, another user than the one refused.
  const bool fixedInPlace =
      JudgeHeld(held, cache, security, {std::string(), true}) != CacheFolderTrust::kSetAside;
  FailExtraction(
      kFunction, __LINE__, 0,
      Unsafe(cache) + (fixedInPlace ? " Run the setup program once as an administrator: it makes "
                                      "that folder changeable by administrators only."
                                    : AdministratorsRun("that folder")));
}
}  // namespace

QvFileHandle HoldSafeCacheFolder(const platform::RunningUser& user, QvFsPath* path) {
  // A folder this run makes is opened to users by this run, once the names are kept.
  bool madeAnew = false;
  *path = FindCacheFolder(user, &madeAnew);
  const std::string cache = *path;
  // Whatever another user left at the name, an elevated run opens, judges and renames it.
  const platform::ScopedAdministrativePrivileges privileges(user.administrator);
  std::vector<std::u16string> names;  // of every folder set aside by this run
  platform::ErrorCode makeError = 0;  // of the new folder after the last set-aside
  for (int attempts = 0;;) {
    platform::ErrorCode error = 0;
    QvFileHandle held(platform::HoldCacheFolder(cache, &error));
    if (!held.IsValid() && makeError != 0 && (error == kFileNotFound || error == kPathNotFound)) {
      // Nobody else took the name: the new folder could not be made.
      FailExtraction(kFunction, __LINE__, makeError,
                     FormatString("Failed to create folder '%s'.", cache.c_str()));
    }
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
      trust = madeAnew ? JudgeCacheFolder(security, user) : JudgeHeld(held, cache, security, user);
    } else if (user.administrator && entry != platform::HeldEntry::kMoved) {
      trust = CacheFolderTrust::kSetAside;
    }
    switch (trust) {
      case CacheFolderTrust::kTrusted:
        if (madeAnew || (user.administrator && !UsersMayAddFolders(security))) {
          OpenToUsers(held, cache, user, names);
        }
        return held;
      case CacheFolderTrust::kRunningUserMayFix:
        // The folder this run made (Wine reports its owner as the running user): the owner and
        // the DACL are set with the entry that opens it.
        if (madeAnew) {
          OpenToUsers(held, cache, user, names);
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
        makeError = SetAside(&held, cache, user, &names);
        madeAnew = makeError == 0;
        break;
      case CacheFolderTrust::kUntrusted:
        Refuse(entry, held, cache, security);
    }
  }
}
