#pragma once

#include <string>
#include <vector>

#include "package/CacheFolderTrust.h"

// Folders as a run may meet "MSI Cache", in SDDL, with the judgement each must get: one table
// for the unit test and for the check of each row against Samba's access check.
namespace trust_cases {

constexpr const char* kUser = "S-1-5-21-1-2-3-1001";   // the running user
constexpr const char* kOther = "S-1-5-21-1-2-3-1002";  // another standard user

// One folder, with what a standard run and an elevated run of the running user make of it.
struct Case {
  std::string what;
  std::string sddl;  // with its owner
  CacheFolderTrust standard;
  CacheFolderTrust elevated;
};

std::vector<Case> Cases();
const char* Name(CacheFolderTrust trust);

}  // namespace trust_cases
