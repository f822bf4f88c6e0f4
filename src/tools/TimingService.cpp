/*
 * Times the Windows Installer calls by forwarding each IService method to m_system and recording
 * its duration, in microseconds, under a name in m_calls. InstallProduct does not forward: it
 * notes the moment and reports a user exit, so the procedure stops there and nothing is installed.
 * Installer objects it creates are wrapped so that each property read is timed too. EnableLog and
 * CheckBindings pass through untimed.
 */
#include "tools/TimingService.h"

namespace {
// Times the automation object's reads; each is one package property read.
class TimingInstallerObject : public msi::IInstallerObject {
 public:
  TimingInstallerObject(std::unique_ptr<msi::IInstallerObject> object, TimingService& timing)
      : m_object(std::move(object)), m_timing(timing) {}

  bool FetchFirstString(const std::string& path, const std::string& sql,
                        std::string* value) override {
    // "... WHERE Property='Name'": the name is the label.
    const std::size_t open = sql.find('\'');
    // The label is what lies between the first quote and the last character: for "...WHERE
    // `Property`='ProductCode'" it is ProductCode. With no quote, the whole query becomes the
    // label.
    const std::string name =
        open == std::string::npos ? sql : sql.substr(open + 1, sql.size() - open - 2);
    const auto start = TimingService::Clock::now();
    const bool found = m_object->FetchFirstString(path, sql, value);
    m_timing.Record("read " + name + " (open, query, fetch)", start);
    return found;
  }

 private:
  std::unique_ptr<msi::IInstallerObject> m_object;
  // A reference, so the TimingService that created this object must outlive it.
  TimingService& m_timing;
};
}  // namespace

void TimingService::Record(const std::string& name, Clock::time_point start) {
  // Each name collects every duration recorded under it, so a name called twice keeps two entries.
  m_calls[name].push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
}

// Record runs after call returns, so the time covers only the call, and the call's result is
// passed back unchanged.
template <typename Call>
auto TimingService::Timed(const char* name, Call call) {
  const auto start = Clock::now();
  const auto result = call();
  Record(name, start);
  return result;
}

std::uint32_t TimingService::EnumProducts(std::uint32_t index, char* buffer) {
  return Timed("MsiEnumProductsA", [&] { return m_system.EnumProducts(index, buffer); });
}

std::uint32_t TimingService::EnumRelatedProducts(const char* upgradeCode, std::uint32_t reserved,
                                                 std::uint32_t index, char* buffer) {
  return Timed("MsiEnumRelatedProductsA",
               [&] { return m_system.EnumRelatedProducts(upgradeCode, reserved, index, buffer); });
}

std::uint32_t TimingService::GetProductInfo(const char* product, const char* attribute,
                                            char16_t* buffer, std::uint32_t* length) {
  return Timed("MsiGetProductInfoW",
               [&] { return m_system.GetProductInfo(product, attribute, buffer, length); });
}

std::int32_t TimingService::GetComponentPath(const char* product, const char* component,
                                             char16_t* buffer, std::uint32_t* length) {
  return Timed("MsiGetComponentPathW",
               [&] { return m_system.GetComponentPath(product, component, buffer, length); });
}

std::int32_t TimingService::LocateComponent(const char* component, char16_t* buffer,
                                            std::uint32_t* length) {
  return Timed("MsiLocateComponentW",
               [&] { return m_system.LocateComponent(component, buffer, length); });
}

int TimingService::SetInternalUI(int level, void** ownerWindow) {
  return Timed("MsiSetInternalUI", [&] { return m_system.SetInternalUI(level, ownerWindow); });
}

std::uint32_t TimingService::EnableLog(std::uint32_t mode, const char* path,
                                       std::uint32_t attributes) {
  return m_system.EnableLog(mode, path, attributes);
}

std::uint32_t TimingService::InstallProduct(const char*, const char*) {
  m_installCalledAt = Clock::now();
  // Returned without calling Windows Installer, so the caller sees the install as cancelled by the
  // user.
  return 1602;  // ERROR_INSTALL_USEREXIT
}

std::uint32_t TimingService::CheckBindings(std::string* missing) {
  return m_system.CheckBindings(missing);
}

std::int32_t TimingService::CreateInstallerObject(std::unique_ptr<msi::IInstallerObject>* object) {
  std::unique_ptr<msi::IInstallerObject> created;
  const std::int32_t result = Timed("create the automation object",
                                    [&] { return m_system.CreateInstallerObject(&created); });
  // Only a created object is wrapped. On failure, *object is left as it was and the error code
  // passes through.
  if (created) *object = std::make_unique<TimingInstallerObject>(std::move(created), *this);
  return result;
}
