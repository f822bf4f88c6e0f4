// The package descriptor's property reads: each makes its own reader and opens the database
// anew, so no state survives from one read to the next.
#include "msi/MsiSql.h"
#include "package/PackageDesc.h"

std::string CMsiPackageDesc::ReadProperty(const char* name) const {
  // The reader's creation error comes first, before any path is examined.
  CMsiSql reader;
  CheckHeld();
  return reader.GetProperty(m_path, name);
}

std::string CMsiPackageDesc::GetProductCode() const { return ReadProperty("ProductCode"); }

std::string CMsiPackageDesc::GetUpgradeCode() const { return ReadProperty("UpgradeCode"); }

CVersionNumber CMsiPackageDesc::GetProductVersion() const {
  return CVersionNumber(ReadProperty("ProductVersion"), VersionSeparators);
}
