#pragma once

#include "package/FileHandle.h"
#include "package/FsPath.h"
#include "platform/Security.h"

// Finds "MSI Cache" (made for user where it is missing), holds it for the run, so that it
// cannot be renamed or replaced by a link while a package below it is in use, and makes sure
// that only administrators can change what is kept there: the kept package is the product's
// installation source, which Windows Installer's service reads again, as SYSTEM, for every
// later repair. A folder the running user may make safe is made safe through the held handle,
// unless others may have replaced what it holds. Whatever an elevated run cannot use (such a
// folder, a link, a file) it renames aside, nothing in it deleted, and it makes a new folder
// that users may add to only once every name of the folders set aside is kept by an empty
// placeholder; a standard run refuses it. Returns the held folder, with its path in *path; a
// failure raises an error of the Error::QvException family naming the folder.
QvFileHandle HoldSafeCacheFolder(const platform::RunningUser& user, QvFsPath* path);
