/* Starts a program as a standard user would: with this process's token, restricted so that
 * the Administrators group counts for denying only, and stripped of every privilege but the
 * one to traverse folders. Wine gives every process an elevated administrator's token; the
 * child sees itself as not a member of Administrators, and so takes a standard run's road.
 *   standard_user PROGRAM [ARGUMENTS...]
 * Exits with the program's exit code, or 255 when it could not be started. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

int main(void) {
  /* The command line as given, without this program's own name. */
  const char* line = GetCommandLineA();
  const int quoted = *line == '"';
  for (line += quoted; *line && (quoted ? *line != '"' : *line != ' '); ++line) {
  }
  if (quoted && *line) ++line;
  while (*line == ' ') ++line;
  if (!*line) {
    fprintf(stderr, "usage: standard_user PROGRAM [ARGUMENTS...]\n");
    return 255;
  }
  HANDLE token = NULL, restricted = NULL;
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(administrators);
  SID_AND_ATTRIBUTES deny = {administrators, 0};
  if (!OpenProcessToken(GetCurrentProcess(),
                        TOKEN_DUPLICATE | TOKEN_QUERY | TOKEN_ASSIGN_PRIMARY | TOKEN_ADJUST_DEFAULT,
                        &token) ||
      !CreateWellKnownSid(WinBuiltinAdministratorsSid, NULL, administrators, &size) ||
      !CreateRestrictedToken(token, DISABLE_MAX_PRIVILEGE, 1, &deny, 0, NULL, 0, NULL,
                             &restricted)) {
    fprintf(stderr, "standard_user: no restricted token (%lu)\n", GetLastError());
    return 255;
  }
  char* command = _strdup(line);
  STARTUPINFOA startup;
  PROCESS_INFORMATION process;
  memset(&startup, 0, sizeof(startup));
  startup.cb = sizeof(startup);
  if (!command || !CreateProcessAsUserA(restricted, NULL, command, NULL, NULL, FALSE, 0, NULL, NULL,
                                        &startup, &process)) {
    fprintf(stderr, "standard_user: not started (%lu)\n", GetLastError());
    return 255;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 255;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(restricted);
  CloseHandle(token);
  free(command);
  return (int)code;
}
