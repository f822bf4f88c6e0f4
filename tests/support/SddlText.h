#pragma once

#include <string>

#include "platform/Security.h"

// The owner and DACL written in SDDL, as the program would read them from a folder: "O:" with
// a SID or an alias, "D:" with the flag P and entries (A or D; OI, CI, IO; FA or a 0x mask;
// a SID or an alias); "D:NO_ACCESS_CONTROL" is no DACL. Aliases: SY BA BU WD AU CO OW. What
// it cannot read fails the calling test.
platform::FolderSecurity ReadSddl(const std::string& sddl);
