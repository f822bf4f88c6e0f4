/*
 * Supplies the process-wide installer service for the host build. A single static HostMsi answers
 * every query as though nothing were installed and refuses installation. It hands out a
 * libmsi-backed object for reading package tables.
 */
#include "platform/FaultInjection.h"
#include "platform/MsiService.h"
#include "platform/posix/LibmsiInstaller.h"

namespace msi {

namespace {

// Returned by InstallProduct for every package.
constexpr std::uint32_t kPlatformUnsupported = 1633;  // ERROR_INSTALL_PLATFORM_UNSUPPORTED

// The host has a package reader but no Windows Installer: nothing is installed there and
// nothing can be.
class HostMsi : public IService {
 public:
  // Enumerations end at once, with the first index.
  std::uint32_t EnumProducts(std::uint32_t, char*) override { return kNoMoreItems; }
  std::uint32_t EnumRelatedProducts(const char*, std::uint32_t, std::uint32_t, char*) override {
    return kNoMoreItems;
  }
  std::uint32_t GetProductInfo(const char*, const char*, char16_t*, std::uint32_t*) override {
    return kUnknownProduct;
  }
  std::int32_t GetComponentPath(const char*, const char*, char16_t*, std::uint32_t*) override {
    return kStateUnknown;
  }
  std::int32_t LocateComponent(const char*, char16_t*, std::uint32_t*) override {
    return kStateUnknown;
  }
  // Reports the full UI level and ignores the level asked for.
  int SetInternalUI(int, void**) override { return kUiLevelFull; }
  std::uint32_t EnableLog(std::uint32_t, const char*, std::uint32_t) override { return kSuccess; }
  std::uint32_t InstallProduct(const char*, const char*) override { return kPlatformUnsupported; }
  // Every operation has its stand-in.
  std::uint32_t CheckBindings(std::string* missing) override {
    missing->clear();
    return kSuccess;
  }
  // Only an injected fault makes this fail.
  std::int32_t CreateInstallerObject(std::unique_ptr<IInstallerObject>* object) override {
    if (const std::uint32_t injected =
            platform::InjectedFault(platform::faults::kCreateInstallerObject))
      return static_cast<std::int32_t>(injected);
    *object = std::make_unique<platform::host::LibmsiInstaller>();
    return 0;
  }
};

}  // namespace

IService& SystemService() {
  // Created on the first call and kept until the process exits.
  static HostMsi service;
  return service;
}

}  // namespace msi
