/*
 * Loads msi.dll from the system folder once, in the constructor of a function-local static, and
 * binds each entry through Bind. A failed load or the first failed lookup sets error, and
 * missingEntry names that first lookup, while the later lookups still run.
 */
#include "platform/win32/MsiLibrary.h"

#include "platform/Module.h"
#include "platform/win32/Entries.h"

namespace platform::win32 {

template <typename Function>
void MsiLibrary::Bind(const char* name, Function& target) {
  target = FindEntry<Function>(m_module.Get(), name);
  // Only the first failure is kept, so error and missingEntry stay a matching pair.
  if (target == nullptr && missingEntry == nullptr) {
    error = GetLastError();
    missingEntry = name;
  }
}

MsiLibrary::MsiLibrary() : m_module(static_cast<HMODULE>(LoadSystemLibrary("msi.dll", &error))) {
  if (!m_module.IsValid()) return;
  Bind("MsiEnumProductsA", enumProducts);
  Bind("MsiEnumRelatedProductsA", enumRelatedProducts);
  Bind("MsiGetProductInfoW", getProductInfo);
  Bind("MsiGetComponentPathW", getComponentPath);
  Bind("MsiLocateComponentW", locateComponent);
  Bind("MsiSetInternalUI", setInternalUI);
  Bind("MsiEnableLogA", enableLog);
  Bind("MsiInstallProductA", installProduct);
}

const MsiLibrary& MsiLibrary::Instance() {
  // Loaded on first use and kept until the process ends.
  static const MsiLibrary library;
  return library;
}

}  // namespace platform::win32
