#pragma once

#include "platform/Security.h"

// Whether packages kept in "MSI Cache" are safe from everyone but the machine's
// administrators, judged from the folder's owner and DACL.
enum class CacheFolderTrust {
  kTrusted,            // used as it is
  kRunningUserMayFix,  // made safe in place, through the held handle, before it is used
  kSetAside,           // an elevated run renames it aside and makes a new one
  kUntrusted,          // refused
};

// A descriptor read at rest does not show who still holds a handle opened before it was
// read, so trust starts from the owner. Trusted when the owner is SYSTEM, Administrators,
// TrustedInstaller or the running user, and no one but SYSTEM, Administrators and
// TrustedInstaller may delete, rename, write into, set attributes of, or change the
// permissions or owner of the folder, or of what is made inside it (creating a folder in it is
// every user's right); the owner may always change the DACL unless an OWNER RIGHTS entry says
// what it may do. An elevated run also wants Administrators as the owner, so that later runs
// of every user trust the folder. Deny entries are not counted: a judgement that ignores them
// can only be stricter.
//
// Made safe in place only when no one but the running user and administrators could ever
// have opened the folder with the right to change its DACL or owner (a handle keeps what it
// was opened with), and the running user may set the DACL: by an entry for them or for a group
// of their token, as the owner unless OWNER RIGHTS forbid it, or, elevated, with the restore
// privilege. Otherwise an elevated run sets the folder aside, and any other run refuses it.
CacheFolderTrust JudgeCacheFolder(const platform::FolderSecurity& folder,
                                  const platform::RunningUser& user);

// Whether anyone but SYSTEM, Administrators, TrustedInstaller and the running user may delete or
// rename what the folder holds (delete-child on the folder), or change it (rights passed on to
// what is made inside). A folder made safe in place keeps what it holds: where this is so, the
// GUID folders in it, the installation sources of earlier installs, may be someone else's by
// now.
bool OthersMayReplaceWhatItHolds(const platform::FolderSecurity& folder,
                                 const platform::RunningUser& user);
