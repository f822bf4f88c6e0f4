#pragma once

#include <string>

#include "package/FileHandle.h"
#include "platform/Resources.h"

// Writes resource, straight from the loaded bytes, to a new file fileName made with the
// descriptor fileSddl in the held folder (path is its full path, for messages). Once the file
// exists, the folder's DACL becomes folderSddl (the right to add it is taken back). The file
// is opened again for reading and compared with resource while the handle that made it still
// holds it, so that a failure up to there removes the file through that handle, even where
// the descriptor lets the running user no change. Returns a read handle that shares only
// reading. A failure raises an error of the Error::QvException family; once the file is read
// back whole it stays.
QvFileHandle WriteResourceToFile(const QvFileHandle& folder, const std::string& fileName,
                                 const char* path, const platform::ResourceBytes& resource,
                                 const std::string& fileSddl, const std::string& folderSddl);
