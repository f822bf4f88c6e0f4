// Lists what Windows Installer reports as installed, one product a line:
//   product code <TAB> name <TAB> version <TAB> folder
// The folder is InstallLocation, or the path of the component named after the product.
// Exits with 1 when the enumeration ends on anything but "no more items", so that a caller
// never takes a failed listing for an empty one.
// A developer's and the test bed's tool; not part of the product.
#include <cstdio>
#include <string>

#include "msi/ProductQueries.h"
#include "platform/MsiService.h"

int main() {
  char code[64] = {};
  std::uint32_t result = msi::kSuccess;
  for (std::uint32_t index = 0;
       (result = msi::SystemService().EnumProducts(index, code)) == msi::kSuccess; ++index) {
    std::string folder = QueryProductInfo(code, "InstallLocation");
    if (folder.empty()) folder = QueryComponentPath(code, code);
    std::printf("%s\t%s\t%s\t%s\n", code, QueryProductInfo(code, "ProductName").c_str(),
                QueryProductInfo(code, "VersionString").c_str(), folder.c_str());
  }
  if (result != msi::kNoMoreItems) {
    std::fprintf(stderr, "list_products: MsiEnumProducts failed with %u\n", result);
    return 1;
  }
  return 0;
}
