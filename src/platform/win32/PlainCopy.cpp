/*
 * Copies a file into a newly made folder with the stock calls and removes both again. The copy
 * returns the first failing call's error code, and the removal reports nothing.
 */
#include "platform/win32/PlainCopy.h"

#include "platform/win32/WindowsApi.h"

namespace platform::win32 {

unsigned long CopyIntoNewFolder(const std::string& source, const std::string& folder,
                                const std::string& target) {
  if (!CreateDirectoryA(folder.c_str(), nullptr)) return GetLastError();
  if (!CopyFileA(source.c_str(), target.c_str(), TRUE)) return GetLastError();
  return 0;
}

void RemoveCopy(const std::string& folder, const std::string& target) {
  // The file is deleted before the folder, because RemoveDirectoryA removes only an empty folder.
  DeleteFileA(target.c_str());
  RemoveDirectoryA(folder.c_str());
}

}  // namespace platform::win32
