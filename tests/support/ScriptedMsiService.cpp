/*
 * Implements the scripted installer's answers. Each call first appends its name and its arguments,
 * as text, to calls; it then returns an injected fault if one is set for it, and otherwise answers
 * from the public tables. The sized calls go through CopySized, which converts the UTF-8 table
 * text to UTF-16 and follows the length rules of the wide msi.dll functions. CheckBindings is the
 * one call that is not recorded. CreateInstallerObject hands off to the system service unless
 * createResult is set.
 */
#include "ScriptedMsiService.h"

#include <cstdio>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/FaultInjection.h"

namespace {
constexpr std::int32_t kStateLocal = 3;  // INSTALLSTATE_LOCAL
namespace faults = platform::faults;
using platform::InjectedFault;

// A null pointer is recorded as "(null)" and is also looked up under that key, so a table entry
// keyed "(null)" answers a null argument.
std::string Text(const char* text) { return text ? text : "(null)"; }
std::string Number(long long value) { return std::to_string(value); }

// Copies value as msi.dll does: on success *length is the length written; when it does not
// fit, *length is the length needed and the answer is "more data".
bool CopySized(const std::string& value, char16_t* buffer, std::uint32_t* length) {
  // The scripted texts are UTF-8, as the test sources are.
  const std::u16string wide = platform::Utf8ToWide(value);
  // Strictly less, because the terminator needs one more unit. With "abc" and *length 3 it does
  // not fit and *length stays 3. A retry with 4 copies four units and sets *length to 3.
  const bool fits = wide.size() < *length;
  if (fits) std::memcpy(buffer, wide.c_str(), (wide.size() + 1) * sizeof(char16_t));
  *length = static_cast<std::uint32_t>(wide.size());
  return fits;
}
}  // namespace

std::vector<std::string> ScriptedMsiService::CallNames() const {
  std::vector<std::string> names;
  for (const Call& call : calls) names.push_back(call.name);
  return names;
}

std::vector<ScriptedMsiService::Call> ScriptedMsiService::CallsNamed(
    const std::string& name) const {
  std::vector<Call> found;
  for (const Call& call : calls) {
    if (call.name == name) found.push_back(call);
  }
  return found;
}

std::uint32_t ScriptedMsiService::EnumProducts(std::uint32_t index, char* buffer) {
  // Recorded before the fault check, so a test still sees the attempt when the call is made to
  // fail.
  calls.push_back({"MsiEnumProductsA", {Number(index)}});
  if (const std::uint32_t injected = InjectedFault(faults::kEnumProducts)) return injected;
  if (index >= installedProducts.size()) return msi::kNoMoreItems;
  // The copy is cut to 63 characters plus a terminator.
  std::snprintf(buffer, 64, "%s", installedProducts[index].c_str());
  return msi::kSuccess;
}

std::uint32_t ScriptedMsiService::EnumRelatedProducts(const char* upgradeCode,
                                                      std::uint32_t reserved, std::uint32_t index,
                                                      char* buffer) {
  calls.push_back(
      {"MsiEnumRelatedProductsA", {Text(upgradeCode), Number(reserved), Number(index)}});
  if (const std::uint32_t injected = InjectedFault(faults::kEnumRelatedProducts)) return injected;
  const auto family = relatedProducts.find(Text(upgradeCode));
  if (family == relatedProducts.end() || index >= family->second.size()) return msi::kNoMoreItems;
  // At most 38 characters and a terminator are written.
  std::snprintf(buffer, 39, "%s", family->second[index].c_str());
  return msi::kSuccess;
}

std::uint32_t ScriptedMsiService::GetProductInfo(const char* product, const char* attribute,
                                                 char16_t* buffer, std::uint32_t* length) {
  // The recorded length is the buffer size passed in, taken before *length is overwritten.
  calls.push_back({"MsiGetProductInfoW", {Text(product), Text(attribute), Number(*length)}});
  if (const std::uint32_t injected = InjectedFault(faults::kGetProductInfo)) return injected;
  // Checked before the lookup, so even an unknown product answers "more data" with the claimed
  // length and leaves the buffer untouched.
  if (claimedLength != 0) {
    *length = claimedLength;
    return msi::kMoreData;
  }
  const auto value = productInfo.find({Text(product), Text(attribute)});
  if (value == productInfo.end()) return msi::kUnknownProduct;
  return CopySized(value->second, buffer, length) ? msi::kSuccess : msi::kMoreData;
}

std::int32_t ScriptedMsiService::GetComponentPath(const char* product, const char* component,
                                                  char16_t* buffer, std::uint32_t* length) {
  calls.push_back({"MsiGetComponentPathW", {Text(product), Text(component), Number(*length)}});
  if (const std::uint32_t injected = InjectedFault(faults::kGetComponentPath))
    return static_cast<std::int32_t>(injected);
  if (claimedLength != 0) {
    *length = claimedLength;
    return msi::kStateMoreData;
  }
  const auto path = componentPaths.find({Text(product), Text(component)});
  if (path == componentPaths.end()) return msi::kStateUnknown;
  // A path that fits answers kStateLocal, as a locally installed component would.
  return CopySized(path->second, buffer, length) ? kStateLocal : msi::kStateMoreData;
}

std::int32_t ScriptedMsiService::LocateComponent(const char* component, char16_t* buffer,
                                                 std::uint32_t* length) {
  calls.push_back({"MsiLocateComponentW", {Text(component), Number(*length)}});
  if (const std::uint32_t injected = InjectedFault(faults::kLocateComponent))
    return static_cast<std::int32_t>(injected);
  const auto path = locatedComponents.find(Text(component));
  if (path == locatedComponents.end()) return msi::kStateUnknown;
  return CopySized(path->second, buffer, length) ? kStateLocal : msi::kStateMoreData;
}

int ScriptedMsiService::SetInternalUI(int level, void** ownerWindow) {
  // Records whether an owner pointer was passed and whether it points at a non-null window. Level
  // is ignored, and the answer is kUiLevelFull every time.
  calls.push_back({"MsiSetInternalUI",
                   {Number(level), ownerWindow ? "owner" : "(null)",
                    ownerWindow && *ownerWindow ? "set" : "null"}});
  return msi::kUiLevelFull;
}

std::uint32_t ScriptedMsiService::EnableLog(std::uint32_t mode, const char* path,
                                            std::uint32_t attributes) {
  calls.push_back({"MsiEnableLogA", {Number(mode), Text(path), Number(attributes)}});
  if (const std::uint32_t injected = InjectedFault(faults::kEnableLog)) return injected;
  return msi::kSuccess;
}

std::uint32_t ScriptedMsiService::InstallProduct(const char* packagePath, const char* properties) {
  calls.push_back({"MsiInstallProductA", {Text(packagePath), Text(properties)}});
  if (const std::uint32_t injected = InjectedFault(faults::kInstallProduct)) return injected;
  // onInstall runs only when no fault is injected, before installResult is returned.
  if (onInstall) onInstall(packagePath);
  return installResult;
}

std::uint32_t ScriptedMsiService::CheckBindings(std::string* missing) {
  // An injected failure names MsiInstallProductA as the missing entry. Otherwise missingEntry and
  // bindingsError are answered as scripted.
  if (const std::uint32_t injected = InjectedFault(faults::kCheckBindings)) {
    *missing = "MsiInstallProductA";
    return injected;
  }
  *missing = missingEntry;
  return bindingsError;
}

std::int32_t ScriptedMsiService::CreateInstallerObject(
    std::unique_ptr<msi::IInstallerObject>* object) {
  calls.push_back({"CreateInstallerObject", {}});
  // A non-zero createResult is returned without asking the system service, and object is left as
  // it was.
  if (createResult != 0) return createResult;
  return msi::SystemService().CreateInstallerObject(object);
}
