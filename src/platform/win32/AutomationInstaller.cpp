/*
 * Reads one string from an MSI package through the Windows Installer automation object over
 * IDispatch. Create starts the object and keeps its dispatch interface. FetchFirstString calls
 * OpenDatabase, OpenView, Execute and Fetch in that order, each result feeding the next call, and
 * reads field 1 of the first row. Failures in FetchFirstString throw msi::ComError carrying the
 * HRESULT, while Create returns its HRESULT instead.
 */
#include "platform/win32/AutomationInstaller.h"

#include <vector>

#include "platform/CodePage.h"
#include "platform/FaultInjection.h"

namespace platform::win32 {

namespace {

// {000C1090-0000-0000-C000-000000000046}: both the class and its dispatch interface.
constexpr GUID kInstallerId = {0x000C1090, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
constexpr DWORD kAllContexts = 23;  // CLSCTX_ALL: in-process, handler, local and remote server

constexpr DISPID kOpenDatabase = 4;  // Installer.OpenDatabase(path, mode)
constexpr DISPID kOpenView = 3;      // Database.OpenView(sql)
constexpr DISPID kExecute = 1;       // View.Execute()
constexpr DISPID kFetch = 2;         // View.Fetch()
constexpr DISPID kStringData = 1;    // Record.StringData(field), a property
constexpr LONG kOpenReadOnly = 0;    // msiOpenDatabaseModeReadOnly

void ThrowIfFailed(HRESULT result) {
  if (FAILED(result)) throw msi::ComError{static_cast<std::int32_t>(result)};
}

// Narrow text in the system's ANSI code page to a BSTR.
UniqueBstr ToBstr(const std::string& text) {
  const int length = static_cast<int>(text.size());
  // Handled first because MultiByteToWideChar fails on a zero length.
  if (length == 0) return UniqueBstr(SysAllocString(L""));
  // The first call only measures; SysAllocStringLen then reserves that many characters plus a
  // terminator for the second call to fill.
  const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
  if (wide <= 0) throw msi::ComError{static_cast<std::int32_t>(HRESULT_FROM_WIN32(GetLastError()))};
  UniqueBstr result(SysAllocStringLen(nullptr, static_cast<UINT>(wide)));
  if (!result.IsValid()) throw msi::ComError{static_cast<std::int32_t>(E_OUTOFMEMORY)};
  MultiByteToWideChar(CP_ACP, 0, text.data(), length, result.Get(), wide);
  return result;
}

// The arguments of one call, in their natural order; each VARIANT owns what it holds.
class Arguments {
 public:
  void AddText(const std::string& text) {
    VARIANT& slot = Add();
    slot.vt = VT_BSTR;
    // Release hands the BSTR to the VARIANT, so the destructor's VariantClear frees it.
    slot.bstrVal = ToBstr(text).Release();
  }
  void AddInt32(LONG value) {
    VARIANT& slot = Add();
    slot.vt = VT_I4;
    slot.lVal = value;
  }
  // IDispatch::Invoke takes them last first.
  DISPPARAMS Params() {
    DISPPARAMS params{};
    params.cArgs = static_cast<UINT>(m_values.size());
    params.rgvarg = m_values.empty() ? nullptr : m_values.data();
    return params;
  }
  ~Arguments() {
    for (VARIANT& value : m_values) VariantClear(&value);
  }

 private:
  VARIANT& Add() {
    // Inserting at the front stores arguments reversed: AddText(path) then AddInt32(0) leaves {0,
    // path}, the last-first order Invoke expects.
    m_values.insert(m_values.begin(), VARIANT{});
    VariantInit(&m_values.front());
    return m_values.front();
  }
  std::vector<VARIANT> m_values;
};

void Invoke(IDispatch* object, DISPID member, WORD kind, Arguments& arguments,
            UniqueVariant& result) {
  DISPPARAMS params = arguments.Params();
  EXCEPINFO exception{};
  const HRESULT hr = object->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &params,
                                    result.Get(), &exception, nullptr);
  // The exception strings are freed before ThrowIfFailed can throw, so a failing call does not
  // leak them.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrHelpFile);
  ThrowIfFailed(hr);
}

// A method that must give an object back.
ComPtr<IDispatch> InvokeForObject(IDispatch* object, DISPID member, Arguments& arguments) {
  UniqueVariant result;
  Invoke(object, member, DISPATCH_METHOD, arguments, result);
  // A null object is treated like a wrong type and reported as E_POINTER.
  if (result.Value().vt != VT_DISPATCH || result.Value().pdispVal == nullptr) {
    throw msi::ComError{static_cast<std::int32_t>(E_POINTER)};
  }
  ComPtr<IDispatch> answer;
  *answer.Receive() = result.Value().pdispVal;
  // The VARIANT keeps its own reference, so AddRef gives answer a separate one.
  answer->AddRef();
  return answer;
}

}  // namespace

std::int32_t AutomationInstaller::Create(std::unique_ptr<msi::IInstallerObject>* object) {
  if (const std::uint32_t injected = InjectedFault(faults::kCreateInstallerObject))
    return static_cast<std::int32_t>(injected);
  ComPtr<IUnknown> unknown;
  // IUnknown is requested first, OleRun puts the object into its running state, and only then is
  // the dispatch interface queried, using the class id as the interface id.
  HRESULT hr = CoCreateInstance(kInstallerId, nullptr, kAllContexts, IID_IUnknown,
                                reinterpret_cast<void**>(unknown.Receive()));
  if (FAILED(hr)) return hr;
  hr = OleRun(unknown.Get());
  if (FAILED(hr)) return hr;
  ComPtr<IDispatch> dispatch;
  hr = unknown->QueryInterface(kInstallerId, reinterpret_cast<void**>(dispatch.Receive()));
  if (FAILED(hr)) return hr;
  *object = std::make_unique<AutomationInstaller>(std::move(dispatch));
  return S_OK;
}

bool AutomationInstaller::FetchFirstString(const std::string& path, const std::string& sql,
                                           std::string* value) {
  if (const std::uint32_t injected = InjectedFault(faults::kFetchFirstString))
    throw msi::ComError{static_cast<std::int32_t>(injected)};
  Arguments openArguments;
  openArguments.AddText(path);
  openArguments.AddInt32(kOpenReadOnly);
  // Opened read-only; the ComPtrs release the database and the view on return or on a throw.
  ComPtr<IDispatch> database = InvokeForObject(m_installer.Get(), kOpenDatabase, openArguments);

  Arguments viewArguments;
  viewArguments.AddText(sql);
  ComPtr<IDispatch> view = InvokeForObject(database.Get(), kOpenView, viewArguments);

  Arguments none;
  UniqueVariant ignored;
  // Execute's result is discarded, but a failure still throws.
  Invoke(view.Get(), kExecute, DISPATCH_METHOD, none, ignored);

  UniqueVariant record;
  Invoke(view.Get(), kFetch, DISPATCH_METHOD, none, record);
  // No row left: Fetch answers Nothing.
  if (record.Value().vt != VT_DISPATCH || record.Value().pdispVal == nullptr) return false;

  Arguments fieldArguments;
  fieldArguments.AddInt32(1);
  UniqueVariant text;
  // Field 1 is read as a property, not called as a method.
  Invoke(record.Value().pdispVal, kStringData, DISPATCH_PROPERTYGET, fieldArguments, text);
  // Any type but a BSTR counts as a mismatch, so a row without text fails rather than returning
  // empty.
  if (text.Value().vt != VT_BSTR)
    throw msi::ComError{static_cast<std::int32_t>(DISP_E_TYPEMISMATCH)};
  // A null BSTR is the empty text.
  const auto* wide = reinterpret_cast<const char16_t*>(text.Value().bstrVal);
  *value = (wide == nullptr || *wide == u'\0') ? std::string() : WideToAnsiCodePage(wide);
  return true;
}

}  // namespace platform::win32
