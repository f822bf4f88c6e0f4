#include "platform/posix/LibmsiInstaller.h"

#include <dirent.h>
#include <libmsi.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <utility>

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

std::vector<int> OpenDescriptors() {
  std::vector<int> open;
  if (DIR* folder = opendir("/proc/self/fd")) {
    while (const dirent* entry = readdir(folder)) {
      const int fd = std::atoi(entry->d_name);
      // Not the listing's own, whose number the next open takes.
      if (entry->d_name[0] != '.' && fd != dirfd(folder)) open.push_back(fd);
    }
    closedir(folder);
  }
  return open;
}

// libmsi (0.101) leaves the package file's descriptor open when the database goes: closes,
// when the read is over, what was opened on that file during it, and nothing else.
class PackageDescriptors {
 public:
  explicit PackageDescriptors(std::string hostPath)
      : m_hostPath(std::move(hostPath)), m_before(OpenDescriptors()) {}
  PackageDescriptors(const PackageDescriptors&) = delete;
  PackageDescriptors& operator=(const PackageDescriptors&) = delete;
  ~PackageDescriptors() {
    struct stat package {};
    if (stat(m_hostPath.c_str(), &package) != 0) return;
    for (const int fd : OpenDescriptors()) {
      struct stat opened {};
      if (std::find(m_before.begin(), m_before.end(), fd) == m_before.end() &&
          fstat(fd, &opened) == 0 && opened.st_dev == package.st_dev &&
          opened.st_ino == package.st_ino) {
        close(fd);
      }
    }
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
  const PackageDescriptors descriptors(ToHostPath(path));
  GErrorOwner openError;
  GObjectRef<LibmsiDatabase> database(libmsi_database_new(
      ToHostPath(path).c_str(), LIBMSI_DB_FLAGS_READONLY, nullptr, openError.Receive()));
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
  gchar* text = libmsi_record_get_string(record.Get(), 1);
  *value = text ? text : "";
  g_free(text);
  return true;
}

}  // namespace platform::host
