#pragma once

#include "platform/Security.h"

// Whether packages kept in "MSI Cache" are safe from everyone but the machine's
// administrators, judged from the folder's owner and DACL.
enum class CacheFolderTrust {
  kTrusted,            // only SYSTEM, Administrators and TrustedInstaller can change it
  kRunningUserMayFix,  // others can, but the running user may set its DACL: the owner (unless
                       // an OWNER RIGHTS entry forbids it) or an elevated administrator
  kUntrusted,          // others can, and the running user cannot change that
};

// Trusted when no one but SYSTEM, Administrators and TrustedInstaller may delete, rename,
// write into, set attributes of, or change the permissions or owner of the folder, or of what
// is made inside it; creating a folder in it is every user's right. The owner may always
// change the DACL unless an OWNER RIGHTS entry says what it may do. Deny entries are not
// counted: a judgement that ignores them can only be stricter.
CacheFolderTrust JudgeCacheFolder(const platform::FolderSecurity& folder,
                                  const platform::RunningUser& user);
