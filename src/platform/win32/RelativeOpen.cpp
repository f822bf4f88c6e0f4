/*
 * Opens a name relative to a directory handle by calling NtCreateFile, found in ntdll at run time,
 * and turns a failing NTSTATUS into a Windows error code. The ANSI overload converts the name to
 * UTF-16 and passes it to the UTF-16 overload. That overload builds the UNICODE_STRING and
 * OBJECT_ATTRIBUTES, with root as the directory the name is resolved in.
 */
#include "platform/win32/RelativeOpen.h"

#include "platform/win32/Entries.h"
// <winternl.h> needs <windows.h> first.
#include <winternl.h>

namespace platform::win32 {

namespace {
using NtCreateFileFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                        PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
using StatusToErrorFn = ULONG(NTAPI*)(NTSTATUS);
}  // namespace

HANDLE OpenRelative(HANDLE root, const std::string& name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR descriptor,
                    ErrorCode* error) {
  // The name in the ANSI code page, as every other path of the program.
  const int length =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  // 0x7FFF characters is the most that fits, because UNICODE_STRING counts bytes in a USHORT and
  // 0x7FFF * 2 = 0xFFFE. A conversion that yields 0 reports the conversion's own error.
  if (length <= 0 || length > 0x7FFF) {
    *error = length <= 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE;
    return INVALID_HANDLE_VALUE;
  }
  std::u16string wide(static_cast<std::size_t>(length), u'\0');
  // The second pass fills the buffer measured by the first pass. No terminator is written, because
  // the input length is given explicitly.
  MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()),
                      reinterpret_cast<wchar_t*>(&wide[0]), length);
  return OpenRelative(root, wide, access, share, disposition, options, descriptor, error);
}

HANDLE OpenRelative(HANDLE root, const std::u16string& name, ACCESS_MASK access, ULONG share,
                    ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR descriptor,
                    ErrorCode* error) {
  // ntdll is in every process; looked up rather than imported, so the import table keeps to
  // the DLLs it names today.
  const HMODULE ntdll = GetModuleHandleA("ntdll");
  const auto create = FindEntry<NtCreateFileFn>(ntdll, "NtCreateFile");
  const auto toError = FindEntry<StatusToErrorFn>(ntdll, "RtlNtStatusToDosError");
  if (create == nullptr || toError == nullptr) {
    *error = ERROR_PROC_NOT_FOUND;
    return INVALID_HANDLE_VALUE;
  }
  // The checks are repeated here because this overload is also called directly, not only through
  // the ANSI one.
  if (name.empty() || name.size() > 0x7FFF) {
    *error = name.empty() ? ERROR_INVALID_NAME : ERROR_FILENAME_EXCED_RANGE;
    return INVALID_HANDLE_VALUE;
  }
  std::u16string copy = name;  // UNICODE_STRING takes a writable buffer
  UNICODE_STRING text;
  text.Buffer = reinterpret_cast<PWSTR>(&copy[0]);
  text.Length = static_cast<USHORT>(copy.size() * sizeof(WCHAR));
  text.MaximumLength = text.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &text, OBJ_CASE_INSENSITIVE, root, descriptor);
  IO_STATUS_BLOCK status{};
  HANDLE handle = INVALID_HANDLE_VALUE;
  // SYNCHRONIZE is added because FILE_SYNCHRONOUS_IO_NONALERT needs it. FILE_OPEN_REPARSE_POINT
  // makes a link open as itself.
  const NTSTATUS result = create(
      &handle, access | SYNCHRONIZE, &attributes, &status, nullptr, FILE_ATTRIBUTE_NORMAL, share,
      disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
  // Negative NTSTATUS values are errors and warnings; success and informational codes are never
  // negative.
  if (result < 0) {
    *error = toError(result);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

}  // namespace platform::win32
