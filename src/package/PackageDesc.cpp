#include "package/PackageDesc.h"

#include "base/NarrowString.h"
#include "framework/Afx.h"
#include "package/ExtractionFailure.h"
#include "package/SafeCacheFolder.h"
#include "package/WriteResource.h"
#include "platform/FileSystem.h"
#include "platform/Guid.h"
#include "platform/Security.h"

namespace {
constexpr const char* kConstructor = "CMsiPackageDesc::CMsiPackageDesc";
}  // namespace

CMsiPackageDesc::CMsiPackageDesc(unsigned short resourceId, const std::string& fileName,
                                 bool keepFile)
    : m_keepFile(keepFile) {
  platform::RunningUser user;
  if (const platform::ErrorCode error = platform::GetRunningUser(&user)) {
    FailExtraction(kConstructor, __LINE__, error,
                   "Failed to find out which user runs the setup program.");
  }
  m_cache = HoldSafeCacheFolder(user, &m_path);

  std::uint32_t guidError = 0;
  const std::string guid = CreateGuidString(&guidError);
  if (guidError != 0) {
    FailExtraction(
        kConstructor, __LINE__, guidError,
        FormatString("Failed to make a new folder name in folder '%s'.", m_path.c_str()));
  }
  m_path.AppendComponent(guid.c_str());
  const QvFsPath folder = m_path;
  m_path.AppendComponent(fileName.c_str());

  const platform::ResourceBytes resource =
      platform::FindMsiResource(AfxGetResourceHandle(), resourceId);
  if (resource.data == nullptr || resource.size == 0) {
    FailExtraction(kConstructor, __LINE__, 0,
                   FormatString("Failed to find the package for file '%s' in the setup program.",
                                m_path.c_str()));
  }

  // New, never reused (a folder that is already there may belong to someone else), made and
  // held in one step below the held cache folder, and born with the descriptor it keeps: the
  // running user may add the package to it, nothing else, and not for long.
  platform::ErrorCode error = 0;
  m_folder = QvFileHandle(
      platform::CreateFolderIn(m_cache.Handle(), guid, platform::NewFolderSddl(user), &error));
  if (!m_folder.IsValid()) {
    FailExtraction(kConstructor, __LINE__, error,
                   FormatString("Failed to create folder '%s'.", folder.c_str()));
  }
  try {
    m_package = WriteResourceToFile(
        m_folder, fileName, m_path.c_str(), resource,
        PackageSecurity{platform::NewFileSddl(user), platform::ClosedFolderSddl(),
                        platform::KeptFileDacl(user, m_keepFile), platform::KeptFolderSddl()});
  } catch (...) {
    // The running user's right to add files goes on every road: a folder that stays (it holds
    // what someone else put there) must not take more. Best effort: the error reported is the
    // one that ended the write.
    platform::SetProtectedDacl(m_folder.Handle(), platform::ClosedFolderSddl());
    // Through the handle that made it: the folder goes when the failed write left it empty
    // (the system refuses a folder that is not), whatever name leads to it by now.
    platform::RemoveOnClose(m_folder.Handle());
    m_folder.Close();
    throw;
  }
}

void CMsiPackageDesc::CheckHeld() const {
  if (!m_package.IsValid()) return;
  // The folders are looked at again too: a folder that became a link since the run began
  // would lead the path elsewhere.
  const QvFsPath folder = GetParentFolder(m_path);
  RefuseLink(m_cache, GetParentFolder(folder), "CMsiPackageDesc::CheckHeld", __LINE__);
  RefuseLink(m_folder, folder, "CMsiPackageDesc::CheckHeld", __LINE__);
  platform::ErrorCode error = 0;
  const bool same = platform::NamesHeldFile(m_path, m_package.Handle(), &error);
  if (error != 0) {
    FailExtraction("CMsiPackageDesc::CheckHeld", __LINE__, error,
                   FormatString("Failed to look at file '%s'.", m_path.c_str()));
  }
  if (same) return;
  FailExtraction(
      "CMsiPackageDesc::CheckHeld", __LINE__, 0,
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
