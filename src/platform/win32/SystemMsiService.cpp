/*
 * Implements the msi IService on the installed Windows Installer. Each method takes its function
 * from MsiLibrary::Instance() and returns a fixed failure value when that entry is null, so a
 * missing export becomes an error code rather than a call through null. Wide-character calls get
 * their ASCII arguments widened for each call, and their DWORD lengths are bridged through
 * WithDwordLength. SystemService hands out one shared instance.
 */
#include <string>

#include "platform/MsiService.h"
#include "platform/win32/AutomationInstaller.h"
#include "platform/win32/MsiLibrary.h"

namespace msi {

namespace {

using platform::win32::MsiLibrary;

constexpr std::uint32_t kServiceUnavailable = ERROR_INSTALL_SERVICE_FAILURE;

// msi.dll's in/out lengths are DWORDs: passes *length in and the written-back length out.
template <typename Call>
auto WithDwordLength(std::uint32_t* length, Call call) {
  // The caller's uint32_t cannot be passed as DWORD*, because DWORD is unsigned long, a distinct
  // type. A local copy carries the length in and back out.
  DWORD inOut = *length;
  const auto result = call(&inOut);
  *length = inOut;
  return result;
}

// A code or attribute name (ASCII) for the wide functions.
std::u16string Widen(const char* text) {
  const int needed = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  // needed counts the terminator, so 0 on failure and 1 for an empty text both give an empty
  // string. For "ProductName", needed is 12 and the result keeps 11 characters.
  if (needed <= 1) return std::u16string();
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(&wide[0]), needed);
  wide.resize(static_cast<std::size_t>(needed - 1));
  return wide;
}

// char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the buffers are reinterpreted
// in place.
const wchar_t* Wide(const std::u16string& text) {
  return reinterpret_cast<const wchar_t*>(text.c_str());
}

wchar_t* Wide(char16_t* buffer) { return reinterpret_cast<wchar_t*>(buffer); }

class SystemMsi : public IService {
 public:
  std::uint32_t EnumProducts(std::uint32_t index, char* buffer) override {
    const auto& msi = MsiLibrary::Instance();
    return msi.enumProducts ? msi.enumProducts(index, buffer) : kServiceUnavailable;
  }
  std::uint32_t EnumRelatedProducts(const char* upgradeCode, std::uint32_t reserved,
                                    std::uint32_t index, char* buffer) override {
    const auto& msi = MsiLibrary::Instance();
    return msi.enumRelatedProducts ? msi.enumRelatedProducts(upgradeCode, reserved, index, buffer)
                                   : kServiceUnavailable;
  }
  std::uint32_t GetProductInfo(const char* product, const char* attribute, char16_t* buffer,
                               std::uint32_t* length) override {
    const auto& msi = MsiLibrary::Instance();
    if (!msi.getProductInfo) return kServiceUnavailable;
    return WithDwordLength(length, [&](DWORD* inOut) {
      // Each Widen temporary lives until the end of this full expression, so its pointer stays
      // valid for the whole call.
      return msi.getProductInfo(Wide(Widen(product)), Wide(Widen(attribute)), Wide(buffer), inOut);
    });
  }
  std::int32_t GetComponentPath(const char* product, const char* component, char16_t* buffer,
                                std::uint32_t* length) override {
    const auto& msi = MsiLibrary::Instance();
    // The component calls return an install state, so a missing entry maps to INSTALLSTATE_UNKNOWN
    // rather than an error code.
    if (!msi.getComponentPath) return INSTALLSTATE_UNKNOWN;
    return WithDwordLength(length, [&](DWORD* inOut) {
      return msi.getComponentPath(Wide(Widen(product)), Wide(Widen(component)), Wide(buffer),
                                  inOut);
    });
  }
  std::int32_t LocateComponent(const char* component, char16_t* buffer,
                               std::uint32_t* length) override {
    const auto& msi = MsiLibrary::Instance();
    if (!msi.locateComponent) return INSTALLSTATE_UNKNOWN;
    return WithDwordLength(length, [&](DWORD* inOut) {
      return msi.locateComponent(Wide(Widen(component)), Wide(buffer), inOut);
    });
  }
  int SetInternalUI(int level, void** ownerWindow) override {
    const auto& msi = MsiLibrary::Instance();
    // SetInternalUI returns the previous level; with no entry, INSTALLUILEVEL_NOCHANGE says that
    // nothing was changed.
    if (!msi.setInternalUI) return INSTALLUILEVEL_NOCHANGE;
    return msi.setInternalUI(static_cast<INSTALLUILEVEL>(level),
                             reinterpret_cast<HWND*>(ownerWindow));
  }
  std::uint32_t EnableLog(std::uint32_t mode, const char* path, std::uint32_t attributes) override {
    const auto& msi = MsiLibrary::Instance();
    return msi.enableLog ? msi.enableLog(mode, path, attributes) : kServiceUnavailable;
  }
  std::uint32_t InstallProduct(const char* packagePath, const char* properties) override {
    const auto& msi = MsiLibrary::Instance();
    return msi.installProduct ? msi.installProduct(packagePath, properties) : kServiceUnavailable;
  }
  std::uint32_t CheckBindings(std::string* missing) override {
    const auto& msi = MsiLibrary::Instance();
    *missing = msi.missingEntry ? msi.missingEntry : "";
    return msi.error;
  }
  std::int32_t CreateInstallerObject(std::unique_ptr<IInstallerObject>* object) override {
    return platform::win32::AutomationInstaller::Create(object);
  }
};

}  // namespace

IService& SystemService() {
  // A function-local static is built on first use, its initialization is thread-safe since C++11,
  // and there is one instance for the process.
  static SystemMsi service;
  return service;
}

}  // namespace msi
