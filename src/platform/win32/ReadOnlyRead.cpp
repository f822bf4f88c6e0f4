/*
 * Reads one row of the Property table through msi.dll. It opens the database read-only, opens and
 * executes a query view, fetches the first record and takes field 1. MsiHandle closes each handle
 * when it leaves scope, in reverse order of opening, and the first call that fails ends the read
 * with its code.
 */
#include "platform/win32/ReadOnlyRead.h"

#include "platform/win32/WindowsApi.h"

#include <msiquery.h>

namespace platform::win32 {
namespace {
// Owns one handle of msi.dll.
class MsiHandle {
 public:
  MsiHandle() = default;
  MsiHandle(const MsiHandle&) = delete;
  MsiHandle& operator=(const MsiHandle&) = delete;
  ~MsiHandle() {
    if (m_handle != 0) MsiCloseHandle(m_handle);
  }
  MSIHANDLE* Out() { return &m_handle; }
  MSIHANDLE Get() const { return m_handle; }

 private:
  MSIHANDLE m_handle = 0;
};
}  // namespace

unsigned ReadPropertyReadOnly(const std::string& path, const std::string& property,
                              std::string* value) {
  MsiHandle database;
  UINT result = MsiOpenDatabaseA(path.c_str(), MSIDBOPEN_READONLY, database.Out());
  if (result != ERROR_SUCCESS) return result;
  MsiHandle view;
  const std::string sql = "SELECT `Value` FROM `Property` WHERE `Property`='" + property + "'";
  result = MsiDatabaseOpenViewA(database.Get(), sql.c_str(), view.Out());
  if (result != ERROR_SUCCESS) return result;
  result = MsiViewExecute(view.Get(), 0);
  if (result != ERROR_SUCCESS) return result;
  MsiHandle record;
  // A property that is absent makes the fetch fail, and that code is returned like any other
  // failure.
  result = MsiViewFetch(view.Get(), record.Out());
  if (result != ERROR_SUCCESS) return result;
  // A value longer than this buffer makes MsiRecordGetStringA fail with ERROR_MORE_DATA, which is
  // returned as it is.
  char buffer[256] = {};
  DWORD size = sizeof buffer;
  result = MsiRecordGetStringA(record.Get(), 1, buffer, &size);
  if (result != ERROR_SUCCESS) return result;
  // On success, size is the length written without the terminator.
  value->assign(buffer, size);
  return 0;
}

}  // namespace platform::win32
