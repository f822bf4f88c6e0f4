#include "platform/FileSystem.h"

namespace platform {

std::string PrivateFolderSddl(const std::string& userSid) {
  // P: protected, nothing inherited from the parent. OICI: files and folders made inside
  // inherit the entry. FA: full control. SY: SYSTEM, BA: Administrators. FRFX: read and
  // execute for BU, every user: the kept package is the product's installation source, which
  // Windows Installer reads again when another user repairs or changes the product. No other
  // user may write, delete or change permissions.
  return "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;" + userSid + ")(A;OICI;FRFX;;;BU)";
}

}  // namespace platform
