#include "package/PackageDesc.h"

#include <cstring>
#include <vector>

#include "base/NarrowString.h"
#include "base/QvException.h"
#include "framework/Afx.h"
#include "package/CacheFolderTrust.h"
#include "package/FileWrite.h"
#include "package/Folders.h"
#include "platform/FileSystem.h"
#include "platform/Guid.h"
#include "platform/Security.h"

namespace {
constexpr const char* kSource = "PackageDesc";
constexpr const char* kConstructor = "CMsiPackageDesc::CMsiPackageDesc";
constexpr const char* kWriteResource = "WriteResourceToFile";
// Read back a piece at a time: 256 KiB read and compared fastest of 64 KiB to 4 MiB (a piece
// that stays in the processor's cache between the read and the comparison).
constexpr std::size_t kCompareChunk = 256 * 1024;

// With a system code the message adds the system's text; without one it is the text alone.
[[noreturn]] void Fail(const char* function, int line, platform::ErrorCode error,
                       std::string text) {
  if (error != 0) {
    throw Error::QvExceptionCommon(kSource, function, line, error, std::move(text));
  }
  throw Error::QvExceptionText(kSource, function, line, std::move(text));
}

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
      Fail(kWriteResource, __LINE__, error, FormatString("Failed to read file '%s'.", path));
    if (read == 0) break;
    // Bytes past the resource's end differ as much as changed ones.
    if (read > resource.size - offset || std::memcmp(chunk.data(), expected + offset, read) != 0) {
      same = false;
      break;
    }
    offset += read;
  }
  if (!same || offset != resource.size) {
    Fail(kWriteResource, __LINE__, 0,
         FormatString("File '%s' does not hold the package that was written to it.", path));
  }
}

// Raises the error unless folder is a real folder here: a link is refused, whoever made it
// chooses where the package would go.
void RefuseLink(const QvFileHandle& held, const std::string& folder, const char* function,
                int line) {
  platform::ErrorCode error = 0;
  const bool link = platform::IsLink(held.Handle(), folder, &error);
  if (error != 0) {
    Fail(function, line, error, FormatString("Failed to look at folder '%s'.", folder.c_str()));
  }
  if (link) {
    Fail(function, line, 0,
         FormatString("Folder '%s' is a link to another place; no package is written through it.",
                      folder.c_str()));
  }
}

// Holds "MSI Cache" for the run, so that it cannot be renamed or replaced by a link while the
// package below it is in use, and makes sure that only administrators can change what is kept
// there: the kept package is the product's installation source, which Windows Installer's
// service reads again, as SYSTEM, for every later repair. *user is the running user, as read
// for the judgement.
QvFileHandle HoldSafeCacheFolder(const std::string& cache, platform::RunningUser* user) {
  platform::ErrorCode error = 0;
  QvFileHandle held(platform::HoldCacheFolder(cache, &error));
  if (!held.IsValid()) {
    Fail(kConstructor, __LINE__, error, FormatString("Failed to open folder '%s'.", cache.c_str()));
  }
  RefuseLink(held, cache, kConstructor, __LINE__);
  platform::FolderSecurity security;
  if ((error = platform::ReadFolderSecurity(held.Handle(), &security)) != 0 ||
      (error = platform::GetRunningUser(user)) != 0) {
    Fail(kConstructor, __LINE__, error,
         FormatString("Failed to read the permissions of folder '%s'.", cache.c_str()));
  }
  const std::string unsafe = FormatString(
      "Other users could change the packages kept in folder '%s'; no package is written to it.",
      cache.c_str());
  switch (JudgeCacheFolder(security, *user)) {
    case CacheFolderTrust::kTrusted:
      break;
    case CacheFolderTrust::kRunningUserMayFix:
      // Through the held handle: the folder judged is the folder changed. Not read back and
      // judged again: Wine keeps no DACLs, and on Windows the call either set them all or
      // failed.
      error = platform::SetProtectedDacl(held.Handle(), platform::CacheFolderSddl());
      if (error != 0) Fail(kConstructor, __LINE__, error, unsafe);
      break;
    case CacheFolderTrust::kUntrusted:
      Fail(kConstructor, __LINE__, 0, unsafe);
  }
  return held;
}

// Path without its last component and the separator before it.
std::string ParentOf(const std::string& path) {
  const std::size_t separator = path.rfind('\\');
  return separator == std::string::npos ? std::string() : path.substr(0, separator);
}
}  // namespace

CMsiPackageDesc::CMsiPackageDesc(unsigned short resourceId, const std::string& fileName,
                                 bool keepFile)
    : m_keepFile(keepFile) {
  CacheFolderFailure failure;
  m_path = GetPackageCacheFolder(&failure);
  if (m_path.empty()) {
    if (failure.folder.empty()) {
      Fail(kConstructor, __LINE__, failure.error,
           "Failed to find the common application data folder.");
    }
    Fail(kConstructor, __LINE__, failure.error,
         FormatString("Failed to create folder '%s'.", failure.folder.c_str()));
  }
  platform::RunningUser user;
  m_cache = HoldSafeCacheFolder(m_path, &user);

  std::uint32_t guidError = 0;
  const std::string guid = CreateGuidString(&guidError);
  if (guidError != 0) {
    Fail(kConstructor, __LINE__, guidError,
         FormatString("Failed to make a new folder name in folder '%s'.", m_path.c_str()));
  }
  m_path.AppendComponent(guid.c_str());
  const QvFsPath folder = m_path;
  m_path.AppendComponent(fileName.c_str());

  const platform::ResourceBytes resource =
      platform::FindMsiResource(AfxGetResourceHandle(), resourceId);
  if (resource.data == nullptr || resource.size == 0) {
    Fail(kConstructor, __LINE__, 0,
         FormatString("Failed to find the package for file '%s' in the setup program.",
                      m_path.c_str()));
  }

  // New, never reused (a folder that is already there may belong to someone else), made and
  // held in one step below the held cache folder, private to the run until the package in it
  // has been read back.
  platform::ErrorCode error = 0;
  m_folder = QvFileHandle(platform::CreateFolderIn(m_cache.Handle(), guid,
                                                   platform::PrivateFolderSddl(user.sid), &error));
  if (!m_folder.IsValid()) {
    Fail(kConstructor, __LINE__, error,
         FormatString("Failed to create folder '%s'.", folder.c_str()));
  }
  platform::FileIdentity folderIdentity;
  if ((error = platform::GetFileIdentity(m_folder.Handle(), &folderIdentity)) != 0) {
    // Nothing is in it yet.
    m_folder.Close();
    platform::RemoveEmptyFolderIn(m_cache.Handle(), guid);
    Fail(kConstructor, __LINE__, error,
         FormatString("Failed to identify folder '%s'.", folder.c_str()));
  }
  try {
    m_package = WriteResourceToFile(m_folder, fileName, m_path.c_str(), resource);
    // A kept package is from now on changeable by SYSTEM and Administrators only, the user
    // who ran the program included: the file first, while the folder still lets this run
    // delete it after a failure. (One that is not kept is deleted by this run's user.)
    const char* part = m_path.c_str();
    if (m_keepFile)
      error = platform::SetProtectedDacl(m_package.Handle(), platform::KeptFileSddl());
    if (m_keepFile && error == 0) {
      part = folder.c_str();
      error = platform::SetProtectedDacl(m_folder.Handle(), platform::KeptFolderSddl());
    }
    if (error != 0) {
      Fail(kConstructor, __LINE__, error,
           FormatString("Failed to make '%s' changeable by administrators only.", part));
    }
  } catch (...) {
    // Nothing of the failed run stays, and nothing else goes: each entry is removed by its
    // name below its held folder only when it is still what this run made.
    if (m_package.IsValid()) {
      platform::FileIdentity file;
      const bool known = platform::GetFileIdentity(m_package.Handle(), &file) == 0;
      m_package.Close();
      if (known) platform::RemoveIfSame(m_folder.Handle(), fileName, file);
    }
    m_folder.Close();
    platform::RemoveIfSame(m_cache.Handle(), guid, folderIdentity);
    throw;
  }
}

void CMsiPackageDesc::CheckHeld() const {
  if (!m_package.IsValid()) return;
  // The folders are looked at again too: a folder that became a link since the run began
  // would lead the path elsewhere.
  const std::string folder = ParentOf(m_path);
  RefuseLink(m_cache, ParentOf(folder), "CMsiPackageDesc::CheckHeld", __LINE__);
  RefuseLink(m_folder, folder, "CMsiPackageDesc::CheckHeld", __LINE__);
  platform::ErrorCode error = 0;
  const bool same = platform::NamesHeldFile(m_path, m_package.Handle(), &error);
  if (error != 0) {
    Fail("CMsiPackageDesc::CheckHeld", __LINE__, error,
         FormatString("Failed to look at file '%s'.", m_path.c_str()));
  }
  if (same) return;
  Fail("CMsiPackageDesc::CheckHeld", __LINE__, 0,
       FormatString("File '%s' is no longer the package that was written to it.", m_path.c_str()));
}

CMsiPackageDesc::CMsiPackageDesc(QvFsPath existingPath, bool keepFile)
    : m_keepFile(keepFile), m_path(std::move(existingPath)) {}

CMsiPackageDesc::~CMsiPackageDesc() {
  if (!m_package.IsValid()) {
    if (!m_keepFile) platform::RemoveFile(m_path);
    return;
  }
  // A file held without delete sharing cannot be deleted, not even by its holder. One that
  // this descriptor wrote is removed below its held folder, only while it is still that file.
  platform::FileIdentity written;
  const bool known = platform::GetFileIdentity(m_package.Handle(), &written) == 0;
  m_package.Close();
  if (!m_keepFile && known) {
    platform::RemoveIfSame(m_folder.Handle(), m_path.GetFileName(), written);
  }
}

std::string CreateGuidString(std::uint32_t* error) {
  std::uint8_t bytes[16] = {};
  // On failure the GUID stays all zero, and the caller learns why.
  const std::uint32_t failure = platform::CreateGuidBytes(bytes);
  if (error) *error = failure;
  char16_t text[128] = {};
  platform::GuidToRegistryText(bytes, text, 127);
  return WideToNarrow(text);
}

QvFileHandle WriteResourceToFile(const QvFileHandle& folder, const std::string& fileName,
                                 const char* path, const platform::ResourceBytes& resource) {
  platform::ErrorCode error = 0;
  // What was created, so that a failure removes that file and nothing else, even where the
  // name leads elsewhere by then.
  platform::FileIdentity written;
  {
    QvFileWrite file(platform::CreateFileIn(folder.Handle(), fileName, &error));
    if (!file.IsValid()) {
      Fail(kWriteResource, __LINE__, error, FormatString("Failed to create file '%s'.", path));
    }
    if ((error = platform::GetFileIdentity(file.Handle(), &written)) != 0) {
      platform::RemoveOnClose(file.Handle());
      file.Close();
      Fail(kWriteResource, __LINE__, error, FormatString("Failed to identify file '%s'.", path));
    }
    // Straight from the loaded resource: no copy of the package is made. Its pages are
    // asked for ahead, in large reads, where they are not in memory yet.
    platform::PrefetchResource(resource);
    std::size_t count = 0;
    error = platform::WriteAllBytes(file.Handle(), resource.data, resource.size, &count);
    if (error != 0 || count != resource.size) {
      platform::RemoveOnClose(file.Handle());
      file.Close();
      Fail(kWriteResource, __LINE__, error,
           FormatString("Failed to write file '%s': %lu of %lu bytes written.", path,
                        static_cast<unsigned long>(count),
                        static_cast<unsigned long>(resource.size)));
    }
  }
  // The read handle shares only reading, so it cannot be opened while a delete-capable handle
  // is: the file is removed after a failure from here on only if the name still leads to it.
  QvFileHandle held(platform::OpenFileIn(folder.Handle(), fileName, &error));
  if (!held.IsValid()) {
    platform::RemoveIfSame(folder.Handle(), fileName, written);
    Fail(kWriteResource, __LINE__, error,
         FormatString("Failed to open file '%s' for reading.", path));
  }
  try {
    platform::FileIdentity opened;
    if ((error = platform::GetFileIdentity(held.Handle(), &opened)) != 0) {
      Fail(kWriteResource, __LINE__, error, FormatString("Failed to identify file '%s'.", path));
    }
    if (!(opened == written)) {
      Fail(kWriteResource, __LINE__, 0,
           FormatString("File '%s' does not hold the package that was written to it.", path));
    }
    CompareWithResource(held, path, resource);
  } catch (...) {
    held.Close();
    platform::RemoveIfSame(folder.Handle(), fileName, written);
    throw;
  }
  return held;
}
