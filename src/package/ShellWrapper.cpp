/*
 * Keeps the system folder's SHFolder.dll loaded from construction until destruction.
 */
#include "package/ShellWrapper.h"

// m_loadError is declared before m_module, so it is zeroed before the load writes to it.
QvShellWrapper::QvShellWrapper()
    : m_module(platform::LoadSystemLibrary("SHFolder.dll", &m_loadError)) {}

QvShellWrapper::~QvShellWrapper() {
  if (m_module) platform::FreeLibraryModule(m_module);
  m_module = nullptr;
}
