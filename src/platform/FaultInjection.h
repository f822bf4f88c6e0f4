#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// An operation of the platform layer that can fail on a real machine, with the code it
// reports for the failure seen there most often (a sharing violation from an antivirus
// scanner, a full disk, a removed device) and, where the operation allocates, the code it
// reports when memory or system resources run out (0: it allocates nothing). Codes are in the
// operation's own terms: a Windows error code, or an HRESULT where it reports one.
struct FaultPoint {
  const char* name;
  std::uint32_t typical;
  std::uint32_t outOfMemory;
};

// Asked by each such operation before it asks the system: 0 lets it go on; any other value
// is the code it must fail with, as though the system had answered so. Always 0 unless a
// FaultInjector is alive, so the shipped program pays one pointer test per operation.
std::uint32_t InjectedFault(const FaultPoint& point);

enum class FaultKind {
  kTypical,
  kOutOfMemory,
};

// While alive, counts every operation that asks InjectedFault, in order, and makes the one
// numbered failAt (from 1; 0: none) fail with the code of kind. An operation that allocates
// nothing is not failed for kOutOfMemory: it is counted and goes on. One injector at a time.
class FaultInjector {
 public:
  FaultInjector(std::size_t failAt = 0, FaultKind kind = FaultKind::kTypical);
  // Fails the first call of point instead.
  explicit FaultInjector(const FaultPoint& point, FaultKind kind = FaultKind::kTypical);
  ~FaultInjector();
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  // The operations asked so far, in order.
  const std::vector<const FaultPoint*>& Calls() const { return m_calls; }
  // The code injected, 0 while none was.
  std::uint32_t Injected() const { return m_injected; }

 private:
  friend std::uint32_t InjectedFault(const FaultPoint& point);
  std::uint32_t Next(const FaultPoint& point);

  std::size_t m_failAt;
  const FaultPoint* m_failPoint = nullptr;
  FaultKind m_kind;
  std::vector<const FaultPoint*> m_calls;
  std::uint32_t m_injected = 0;
  FaultInjector* m_previous;
};

// Every operation of a run that can fail, in the order a run meets them. The codes, by name:
// 5 ACCESS_DENIED, 8 NOT_ENOUGH_MEMORY, 14 OUTOFMEMORY, 32 SHARING_VIOLATION, 112 DISK_FULL,
// 126 MOD_NOT_FOUND, 127 PROC_NOT_FOUND, 1117 IO_DEVICE, 1400 INVALID_WINDOW_HANDLE,
// 1450 NO_SYSTEM_RESOURCES, 1603 INSTALL_FAILURE, 1610 BAD_CONFIGURATION,
// 1739 RPC_S_UUID_NO_ADDRESS, 1813 RESOURCE_TYPE_NOT_FOUND; HRESULTs: 0x80010106
// RPC_E_CHANGED_MODE, 0x80020009 DISP_E_EXCEPTION, 0x80040154 REGDB_E_CLASSNOTREG,
// 0x80070005 E_ACCESSDENIED, 0x8007000E E_OUTOFMEMORY; 0xFFFFFFFA INSTALLSTATE_BADCONFIG.
namespace faults {
// Start-up.
inline constexpr FaultPoint kInitializeOle{"OleInitialize", 0x80010106u, 0x8007000Eu};
inline constexpr FaultPoint kLoadSystemLibrary{"LoadLibraryExA", 126, 8};
// The binding of msi.dll's entries, where the service is not msi.dll itself.
inline constexpr FaultPoint kCheckBindings{"msi.dll entries", 127, 8};
inline constexpr FaultPoint kQueryWow64{"IsWow64Process", 5, 0};
// The package cache folder.
inline constexpr FaultPoint kGetFolderPath{"SHGetFolderPathW", 0x80070005u, 0x8007000Eu};
inline constexpr FaultPoint kFindFirstEntry{"FindFirstFileA", 5, 8};
inline constexpr FaultPoint kMakeCacheDirectory{"CreateDirectoryA(MSI Cache)", 5, 8};
inline constexpr FaultPoint kHoldCacheFolder{"HoldCacheFolder", 32, 1450};
inline constexpr FaultPoint kIsLink{"IsLink", 1117, 0};
inline constexpr FaultPoint kReadFolderSecurity{"GetSecurityInfo", 5, 8};
inline constexpr FaultPoint kGetRunningUser{"GetTokenInformation", 5, 8};
inline constexpr FaultPoint kSetProtectedDacl{"SetKernelObjectSecurity", 5, 8};
inline constexpr FaultPoint kSetFolderAside{"SetFolderAside", 32, 1450};
inline constexpr FaultPoint kListEntries{"GetFileInformationByHandleEx(directory)", 1117, 1450};
inline constexpr FaultPoint kMakeEmptyFolderIn{"MakeEmptyFolderIn", 5, 1450};
// Extraction.
inline constexpr FaultPoint kCreateGuid{"CoCreateGuid", 1739, 14};
inline constexpr FaultPoint kFindMsiResource{"FindResourceA", 1813, 8};
inline constexpr FaultPoint kPrefetchResource{"PrefetchVirtualMemory", 5, 8};
inline constexpr FaultPoint kCreateFolderIn{"CreateFolderIn", 5, 1450};
inline constexpr FaultPoint kGetFileIdentity{"GetFileInformationByHandle", 1117, 0};
inline constexpr FaultPoint kCreateFileIn{"CreateFileIn", 5, 1450};
inline constexpr FaultPoint kWritePiece{"WriteFile", 112, 1450};
inline constexpr FaultPoint kOpenFileIn{"OpenFileIn", 32, 1450};
inline constexpr FaultPoint kReadPiece{"ReadFile", 1117, 1450};
inline constexpr FaultPoint kNamesHeldFile{"NamesHeldFile", 32, 1450};
// Windows Installer.
inline constexpr FaultPoint kCreateInstallerObject{"CoCreateInstance(WindowsInstaller.Installer)",
                                                   0x80040154u, 0x8007000Eu};
inline constexpr FaultPoint kFetchFirstString{"Installer.OpenDatabase", 0x80020009u, 0x8007000Eu};
inline constexpr FaultPoint kEnumProducts{"MsiEnumProductsA", 1610, 8};
inline constexpr FaultPoint kEnumRelatedProducts{"MsiEnumRelatedProductsA", 1610, 8};
inline constexpr FaultPoint kGetProductInfo{"MsiGetProductInfoW", 1610, 8};
inline constexpr FaultPoint kLocateComponent{"MsiLocateComponentW", 0xFFFFFFFAu, 0};
inline constexpr FaultPoint kGetComponentPath{"MsiGetComponentPathW", 0xFFFFFFFAu, 0};
inline constexpr FaultPoint kEnableLog{"MsiEnableLogA", 5, 8};
inline constexpr FaultPoint kInstallProduct{"MsiInstallProductA", 1603, 8};
// The boxes.
inline constexpr FaultPoint kMessageBox{"MessageBoxA", 1400, 8};
}  // namespace faults

}  // namespace platform
