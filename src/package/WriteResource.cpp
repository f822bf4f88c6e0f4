#include "package/WriteResource.h"

#include <cstring>
#include <vector>

#include "base/NarrowString.h"
#include "package/ExtractionFailure.h"
#include "package/FileWrite.h"
#include "package/FsPath.h"
#include "platform/Security.h"

namespace {
constexpr const char* kFunction = "WriteResourceToFile";
// Read back a piece at a time: 256 KiB read and compared fastest of 64 KiB to 4 MiB (a piece
// that stays in the processor's cache between the read and the comparison).
constexpr std::size_t kCompareChunk = 256 * 1024;

// Reads the file from its start in chunks and compares it with resource: no second copy of
// the package is made.
void CompareWithResource(const QvFileHandle& file, const char* path,
                         const platform::ResourceBytes& resource) {
  const auto* expected = static_cast<const unsigned char*>(resource.data);
  std::vector<unsigned char> chunk(kCompareChunk);
  std::size_t offset = 0;
  bool same = true;
  for (;;) {
    std::size_t read = 0;
    const platform::ErrorCode error =
        platform::ReadBytes(file.Handle(), chunk.data(), chunk.size(), &read);
    if (error != 0)
      FailExtraction(kFunction, __LINE__, error, FormatString("Failed to read file '%s'.", path));
    if (read == 0) break;
    // Bytes past the resource's end differ as much as changed ones.
    if (read > resource.size - offset || std::memcmp(chunk.data(), expected + offset, read) != 0) {
      same = false;
      break;
    }
    offset += read;
  }
  if (!same || offset != resource.size) {
    FailExtraction(
        kFunction, __LINE__, 0,
        FormatString("File '%s' does not hold the package that was written to it.", path));
  }
}

// Fails unless folder holds fileName alone: once the running user's right to add files is
// gone, nothing more can come, and what came before is not the run's to remove or to trust.
void RequireAlone(const QvFileHandle& folder, const std::string& fileName, const char* path) {
  std::vector<std::u16string> names;
  const std::string folderPath = GetParentFolder(path);
  if (const platform::ErrorCode error = platform::ListEntries(folder.Handle(), &names)) {
    FailExtraction(kFunction, __LINE__, error,
                   FormatString("Failed to list folder '%s'.", folderPath.c_str()));
  }
  std::string only;
  if (names.size() == 1 && WideToNarrowExactly(names[0].c_str(), &only) && only == fileName) return;
  FailExtraction(kFunction, __LINE__, 0,
                 FormatString("Folder '%s' holds more than the package written to it; the "
                              "package is not used.",
                              folderPath.c_str()));
}

// Opens fileName in folder for reading and checks that it is the file written.
QvFileHandle OpenWritten(const QvFileHandle& folder, const std::string& fileName, const char* path,
                         const platform::FileIdentity& written, bool besideWriter) {
  platform::ErrorCode error = 0;
  QvFileHandle reader(platform::OpenFileIn(folder.Handle(), fileName, besideWriter, &error));
  if (!reader.IsValid()) {
    FailExtraction(kFunction, __LINE__, error,
                   FormatString("Failed to open file '%s' for reading.", path));
  }
  platform::FileIdentity opened;
  if ((error = platform::GetFileIdentity(reader.Handle(), &opened)) != 0) {
    FailExtraction(kFunction, __LINE__, error, FormatString("Failed to identify file '%s'.", path));
  }
  if (!(opened == written)) {
    FailExtraction(
        kFunction, __LINE__, 0,
        FormatString("File '%s' does not hold the package that was written to it.", path));
  }
  return reader;
}
}  // namespace

QvFileHandle WriteResourceToFile(const QvFileHandle& folder, const std::string& fileName,
                                 const char* path, const platform::ResourceBytes& resource,
                                 const PackageSecurity& security) {
  platform::ErrorCode error = 0;
  QvFileWrite file(platform::CreateFileIn(folder.Handle(), fileName, security.newFile, &error));
  if (!file.IsValid()) {
    FailExtraction(kFunction, __LINE__, error, FormatString("Failed to create file '%s'.", path));
  }
  platform::FileIdentity written;
  try {
    if ((error = platform::GetFileIdentity(file.Handle(), &written)) != 0) {
      FailExtraction(kFunction, __LINE__, error,
                     FormatString("Failed to identify file '%s'.", path));
    }
    if ((error = platform::SetProtectedDacl(folder.Handle(), security.closedFolder)) != 0) {
      FailExtraction(kFunction, __LINE__, error,
                     FormatString("Failed to make '%s' changeable by administrators only.",
                                  GetParentFolder(path).c_str()));
    }
    RequireAlone(folder, fileName, path);
    // Straight from the loaded resource: no copy of the package is made. Its pages are
    // asked for ahead, in large reads, where they are not in memory yet.
    platform::PrefetchResource(resource);
    std::size_t count = 0;
    error = platform::WriteAllBytes(file.Handle(), resource.data, resource.size, &count);
    if (error != 0 || count != resource.size) {
      FailExtraction(kFunction, __LINE__, error,
                     FormatString("Failed to write file '%s': %lu of %lu bytes written.", path,
                                  static_cast<unsigned long>(count),
                                  static_cast<unsigned long>(resource.size)));
    }
    // Read by name below the held folder while the writer still holds the file, which this
    // open must share writing and deleting with.
    const QvFileHandle reader = OpenWritten(folder, fileName, path, written, true);
    CompareWithResource(reader, path, resource);
  } catch (...) {
    // Removed whatever name leads to it by now, and nothing else.
    platform::RemoveOnClose(file.Handle());
    throw;
  }
  // The file as read back is kept from here on: the descriptor leaves the running user no
  // right to delete it. Held read-only, sharing only reading: nobody may write, delete or
  // rename it while the run holds it.
  file.Close();
  QvFileHandle held = OpenWritten(folder, fileName, path, written, false);
  // Read once more through the hold: between the writer's close and the hold, a process that
  // opened the file with the right to set its DACL (the running user's own, in a standard
  // run) could have given itself write access. From here on nobody can open it for writing
  // (what the running user's own processes can still do is said in docs/security.md).
  CompareWithResource(held, path, resource);
  // Through the hold, and the folder's own handle: every user may read the package now.
  if ((error = platform::SetProtectedDacl(held.Handle(), security.keptFile)) != 0 ||
      (error = platform::SetProtectedDacl(folder.Handle(), security.keptFolder)) != 0) {
    FailExtraction(kFunction, __LINE__, error,
                   FormatString("Failed to make file '%s' readable by every user.", path));
  }
  return held;
}
