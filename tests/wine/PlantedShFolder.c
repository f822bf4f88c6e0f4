/* A hostile DLL, as an attacker would plant it beside a downloaded setup program under the
   name of a DLL the program or the system loads (SHFolder.dll, version.dll, ...): when it is
   loaded it adds a line "loaded <its file>" to a marker file. Placed in the system folder as
   SHFolder.dll instead, it records the arguments of each SHGetFolderPathW call in that file,
   so a test can check them. */
#include <stdio.h>
#include <windows.h>

/* Opens the marker file named by QV_PLANTED_MARKER; how: CREATE_ALWAYS or OPEN_ALWAYS. */
static HANDLE OpenMarker(DWORD how) {
  char marker[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("QV_PLANTED_MARKER", marker, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
  return CreateFileA(marker, GENERIC_WRITE, 0, NULL, how, FILE_ATTRIBUTE_NORMAL, NULL);
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) {
    char line[MAX_PATH + 16] = "loaded ";
    DWORD written = 0;
    HANDLE file = OpenMarker(OPEN_ALWAYS);
    GetModuleFileNameA(instance, line + 7, MAX_PATH);
    lstrcatA(line, "\n");
    if (file != INVALID_HANDLE_VALUE) {
      SetFilePointer(file, 0, NULL, FILE_END);
      WriteFile(file, line, (DWORD)lstrlenA(line), &written, NULL);
      CloseHandle(file);
    }
  }
  return TRUE;
}

HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path) {
  char line[160];
  DWORD written = 0;
  HANDLE file = OpenMarker(OPEN_ALWAYS);
  int length =
      snprintf(line, sizeof(line), "SHGetFolderPathW owner=%p folder=%#x token=%p flags=%lu\n",
               (void*)owner, (unsigned)folder, (void*)token, (unsigned long)flags);
  if (file != INVALID_HANDLE_VALUE) {
    SetFilePointer(file, 0, NULL, FILE_END);
    WriteFile(file, line, (DWORD)length, &written, NULL);
    CloseHandle(file);
  }
  lstrcpyW(path, L"C:\\planted");
  return S_OK;
}
