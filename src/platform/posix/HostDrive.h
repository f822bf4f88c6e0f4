#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The host build stands in for a Windows machine: Windows paths are mapped onto a folder of
// the host ("the drive root"), so that the portable path code runs unchanged.
//   C:\a\b      -> <root>/c/a/b
//   Z:\a\b      -> /a/b (the host's root, as under Wine)
//   \\srv\s\d   -> <root>/unc/srv/s/d
//   \a          -> <root>/c/a
//   a\b         -> a/b (relative to the current directory)
namespace platform::host {

std::string ToHostPath(const std::string& windowsPath);

// The drive root: QV_HOST_DRIVE_ROOT, else /tmp/qv-host-drive, unless overridden.
std::string DriveRoot();

// The machine-wide application-data folder that the stand-in shell-folder library reports;
// "C:\ProgramData" unless overridden. An absent folder means "SHFolder.dll is not there".
const std::string* CommonAppDataFolder();

class ScopedDriveRoot {
 public:
  explicit ScopedDriveRoot(std::string root);
  ~ScopedDriveRoot();
  ScopedDriveRoot(const ScopedDriveRoot&) = delete;
  ScopedDriveRoot& operator=(const ScopedDriveRoot&) = delete;

 private:
  std::string m_previous;
};

// folder null: the shell-folder library is missing.
class ScopedCommonAppData {
 public:
  explicit ScopedCommonAppData(const char* folder);
  ~ScopedCommonAppData();
  ScopedCommonAppData(const ScopedCommonAppData&) = delete;
  ScopedCommonAppData& operator=(const ScopedCommonAppData&) = delete;

 private:
  bool m_previousPresent;
  std::string m_previous;
};

// Faults of the stand-in machine, for the failure paths of extraction.
struct FileFaults {
  // Where another process may act: a file was made (the run may still add to its folder), every
  // byte was written to it (before it is read back), "MSI Cache" was judged to be set aside
  // (before the rename opens it), its name was freed by the rename (before the new folder is
  // made), the new one was made (before it is held).
  enum class Step { kCreated, kWritten, kJudged, kSetAside, kCacheMade };
  // Bytes that writes may add in all before they fail as on a full volume.
  std::size_t writeLimit = SIZE_MAX;
  // Another process's chance to act at step, with the host path of the entry concerned.
  std::function<void(Step step, const std::string& hostPath)> meanwhile;
  // What writes have added since these faults came in force.
  std::size_t bytesWritten = 0;
  // With recordDescriptors, the security descriptor each creating or DACL-setting call was
  // given, in order, one line each: "KIND NAME SDDL" (KIND: cache, folder, file, placeholder,
  // set; NAME: the entry's last path component). The host keeps none of them, so this is where
  // tests judge them. Off by default: recording allocates, which the program does not.
  bool recordDescriptors = false;
  std::vector<std::string> descriptors;
};
FileFaults& Faults();
// Where the entry that the descriptor fd refers to is now, from the process's descriptor
// table; empty when that cannot be told.
std::string PathOf(int fd);
void RecordDescriptor(const char* kind, const std::string& path, const std::string& sddl);

class ScopedFileFaults {
 public:
  explicit ScopedFileFaults(FileFaults faults);
  ~ScopedFileFaults();
  ScopedFileFaults(const ScopedFileFaults&) = delete;
  ScopedFileFaults& operator=(const ScopedFileFaults&) = delete;

 private:
  FileFaults m_previous;
};

}  // namespace platform::host
