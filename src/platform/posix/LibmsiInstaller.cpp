#include "platform/posix/LibmsiInstaller.h"

#include <dirent.h>
#include <libmsi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/FaultInjection.h"
#include "platform/posix/HostDrive.h"

namespace platform::host {

namespace {

constexpr std::int32_t kDispatchException =
    static_cast<std::int32_t>(0x80020009);  // DISP_E_EXCEPTION

// Owner of one GObject reference.
template <typename T>
class GObjectRef {
 public:
  explicit GObjectRef(T* object) : m_object(object) {}
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  ~GObjectRef() {
    if (m_object) g_object_unref(m_object);
  }
  T* Get() const { return m_object; }

 private:
  T* m_object;
};

class GErrorOwner {
 public:
  GErrorOwner() = default;
  GErrorOwner(const GErrorOwner&) = delete;
  GErrorOwner& operator=(const GErrorOwner&) = delete;
  ~GErrorOwner() {
    if (m_error) g_error_free(m_error);
  }
  GError** Receive() { return &m_error; }
  bool IsSet() const { return m_error != nullptr; }

 private:
  GError* m_error = nullptr;
};

[[noreturn]] void Fail() { throw msi::ComError{kDispatchException}; }

// Calls visit with each descriptor the process has open, but the listing's own.
template <typename Visit>
void ForEachDescriptor(Visit visit) {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return;
  const std::unique_ptr<DIR, int (*)(DIR*)> owner(folder, closedir);
  while (const dirent* entry = readdir(folder)) {
    const int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] != '.' && fd != dirfd(folder)) visit(fd);
  }
}

// libmsi (0.101) leaves the package file's descriptor open when the database goes: closes,
// when the read is over, what was opened on that file during it, and nothing else.
class PackageDescriptors {
 public:
  explicit PackageDescriptors(std::string hostPath) : m_hostPath(std::move(hostPath)) {
    ForEachDescriptor([this](int fd) { m_before.push_back(fd); });
    std::sort(m_before.begin(), m_before.end());
  }
  PackageDescriptors(const PackageDescriptors&) = delete;
  PackageDescriptors& operator=(const PackageDescriptors&) = delete;
  // Allocates nothing, so it cannot throw while an exception passes.
  ~PackageDescriptors() {
    struct stat package {};
    if (stat(m_hostPath.c_str(), &package) != 0) return;
    ForEachDescriptor([&](int fd) {
      struct stat opened {};
      if (!std::binary_search(m_before.begin(), m_before.end(), fd) && fstat(fd, &opened) == 0 &&
          opened.st_dev == package.st_dev && opened.st_ino == package.st_ino) {
        close(fd);
      }
    });
  }

 private:
  std::string m_hostPath;
  std::vector<int> m_before;
};

}  // namespace

bool LibmsiInstaller::FetchFirstString(const std::string& path, const std::string& sql,
                                       std::string* value) {
  if (const std::uint32_t injected = InjectedFault(faults::kFetchFirstString))
    throw msi::ComError{static_cast<std::int32_t>(injected)};
  const std::string hostPath = ToHostPath(path);
  const PackageDescriptors descriptors(hostPath);
  GErrorOwner openError;
  GObjectRef<LibmsiDatabase> database(libmsi_database_new(
      hostPath.c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, openError.Receive()));
  if (database.Get() == nullptr) Fail();

  GErrorOwner queryError;
  GObjectRef<LibmsiQuery> query(
      libmsi_query_new(database.Get(), sql.c_str(), queryError.Receive()));
  if (query.Get() == nullptr) Fail();

  GErrorOwner executeError;
  if (!libmsi_query_execute(query.Get(), nullptr, executeError.Receive())) Fail();

  GErrorOwner fetchError;
  GObjectRef<LibmsiRecord> record(libmsi_query_fetch(query.Get(), fetchError.Receive()));
  if (record.Get() == nullptr) {
    // libmsi ends the rows with no error set; anything else is a failure.
    if (fetchError.IsSet()) Fail();
    return false;
  }
  // Owned before it is copied: the copy may throw.
  const std::unique_ptr<gchar, void (*)(gpointer)> text(libmsi_record_get_string(record.Get(), 1),
                                                        g_free);
  *value = text ? text.get() : "";
  return true;
}

}  // namespace platform::host
