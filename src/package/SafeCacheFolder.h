#pragma once

#include "package/FileHandle.h"
#include "package/FsPath.h"
#include "platform/Security.h"

// Finds "MSI Cache" (made for user where it is missing), holds it for the run, so that it
// cannot be renamed or replaced by a link while a package below it is in use, and makes sure
// that only administrators can change what is kept there: the kept package is the product's
// installation source, which Windows Installer's service reads again, as SYSTEM, for every
// later repair. A folder the running user may make safe is made safe through the held handle;
// one that an elevated run cannot trust is renamed aside (nothing in it is deleted) and made
// anew; any other untrusted folder is refused. Returns the held folder, with its path in
// *path; a failure raises an error of the Error::QvException family naming the folder.
QvFileHandle HoldSafeCacheFolder(const platform::RunningUser& user, QvFsPath* path);
