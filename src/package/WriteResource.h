#pragma once

#include <string>

#include "package/FileHandle.h"
#include "platform/Resources.h"

// The descriptors of one package and its folder, from the package's making to its hold.
struct PackageSecurity {
  std::string newFile;       // the package as it is made
  std::string closedFolder;  // the folder's, once the package is in it: nobody adds to it
  std::string keptFile;      // the package's DACL once held: every user reads it
  std::string keptFolder;    // the folder's, then
};

// Writes resource, straight from the loaded bytes, to a new file fileName made with the
// descriptor security.newFile in the held folder (path is its full path, for messages). Once
// the file exists, the folder's DACL becomes security.closedFolder (the right to add it is
// taken back), and the folder must hold the file alone. The file is opened again for reading
// and compared with resource while the handle that made it still holds it, so that a failure
// up to there removes the file through that handle, even where the descriptor lets the
// running user no change. Then it is held, sharing only reading, and only then may every
// user read it and list the folder (security.keptFile, security.keptFolder): until the hold,
// nobody else could open it in a way that breaks the run. Returns the hold. A failure raises
// an error of the Error::QvException family; once the file is read back whole it stays.
QvFileHandle WriteResourceToFile(const QvFileHandle& folder, const std::string& fileName,
                                 const char* path, const platform::ResourceBytes& resource,
                                 const PackageSecurity& security);
