#pragma once

#include "package/FsPath.h"
#include "platform/Security.h"

// The machine-wide application-data folder (C:\ProgramData on current Windows), or the empty
// path when the shell cannot tell; then *error, when given, is the system's code of the
// reason: the failed load of the shell-folder library or lookup of its entry, or the call's
// HRESULT (as its Windows error code when it carries one). A name the ANSI code page cannot
// hold exactly is no answer either (its look-alike would be another folder, which anyone may
// make): the error is then 1113 and *shown, when given, the name as far as it can be shown.
QvFsPath GetCommonAppDataFolder(std::uint32_t* error = nullptr, std::string* shown = nullptr);

// Why GetPackageCacheFolder gave the empty path: the folder it could not make (empty when the
// application-data folder is unknown) and the system's code of the failure.
struct CacheFolderFailure {
  QvFsPath folder;
  std::uint32_t error = 0;
  // The application-data folder as far as it can be shown, when the code page lacks
  // characters of its name.
  std::string unrepresentable;
};

// "MSI Cache" below the application-data folder, created when missing (with the descriptor
// ClosedCacheFolderSddl gives for creator, when given; *made, when given, tells whether this
// call made it); the empty path when it cannot be found or made, with the reason in *failure
// when given. Nothing is cached between calls.
QvFsPath GetPackageCacheFolder(CacheFolderFailure* failure = nullptr,
                               const platform::RunningUser* creator = nullptr,
                               bool* made = nullptr);
