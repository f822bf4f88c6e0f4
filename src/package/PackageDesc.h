#pragma once

#include <string>
#include <vector>

#include "base/RefCounted.h"
#include "msi/VersionNumber.h"
#include "package/FileHandle.h"
#include "package/FsPath.h"
#include "platform/Resources.h"

// One embedded package, extracted to a new GUID folder of the package cache folder when the
// descriptor is made. Always held through CRefCountPtr.
//
// The cache folder is machine-wide and Windows Installer's service reads the package with
// more rights than the user, during the install and at every later repair. So "MSI Cache" is
// used only when no one but administrators can change what it holds (or once the running
// user has made it so); the GUID folder and the package are born with the descriptors they
// keep, changeable by SYSTEM and Administrators only (and owned by Administrators after an
// elevated run); the package is held from extraction until the descriptor is destroyed
// (after the install call): nobody may write, delete or rename the file, nor rename its
// folder, while the descriptor lives.
class CMsiPackageDesc : public CRefCountedT<FreeThreadedModel> {
 public:
  // Writes the "MSI" resource resourceId to <cache>\{GUID}\fileName: "MSI Cache" is held and
  // judged (HoldSafeCacheFolder); the GUID folder is created new below the held cache folder,
  // the file new below the held GUID folder; every byte is written, and the file is opened
  // again for reading and compared with the resource before anything reads it. A failure
  // raises an error of the Error::QvException family naming the path and the system's reason;
  // up to the read-back the file and the GUID folder it made are removed again.
  CMsiPackageDesc(unsigned short resourceId, const std::string& fileName, bool keepFile);
  // Describes a package file that is already on disk; nothing is written.
  CMsiPackageDesc(QvFsPath existingPath, bool keepFile);
  // Lets the file and its folder go; deletes the file when keep file is false. The GUID
  // folder always stays.
  ~CMsiPackageDesc() override;

  QvFsPath GetPath() const { return m_path; }
  // Raises an error of the Error::QvException family when the path no longer names the file
  // that was written and is held (another file put in its place, by any road): called right
  // before each use of the path.
  void CheckHeld() const;

  // Read from the package database at the path; a failed read raises the read error.
  std::string GetProductCode() const;
  std::string GetUpgradeCode() const;
  CVersionNumber GetProductVersion() const;

 private:
  // One property read by a reader of its own; the path is checked once the reader is made.
  std::string ReadProperty(const char* name) const;

  bool m_keepFile;
  QvFsPath m_path;
  // The cache folder and the GUID folder, held so that neither can be renamed away or
  // replaced by a link under the file.
  QvFileHandle m_cache;
  QvFileHandle m_folder;
  // Held read-only, sharing only reading.
  QvFileHandle m_package;
};

// An installer's ordered list of package descriptors.
class CMsiPackageDescVector : public std::vector<CRefCountPtr<CMsiPackageDesc>> {
 public:
  CMsiPackageDescVector() = default;
  CMsiPackageDescVector(const CMsiPackageDescVector&) = default;
  CMsiPackageDescVector& operator=(const CMsiPackageDescVector&) = default;
  // Releases the elements front to back.
  virtual ~CMsiPackageDescVector();

  // The first descriptor whose upgrade family has an installed product, or an empty holder.
  CRefCountPtr<CMsiPackageDesc> FindPackageWithRelatedProduct() const;
};

// A new GUID in registry form, {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}; all zeros when the
// system cannot make one, and then *error, when given, is the system's code of the reason.
std::string CreateGuidString(std::uint32_t* error = nullptr);
