#pragma once

#include "platform/Module.h"

// Owner of the loaded shell-folder library "SHFolder.dll", from the system folder only.
class QvShellWrapper {
 public:
  QvShellWrapper();
  QvShellWrapper(const QvShellWrapper&) = delete;
  QvShellWrapper& operator=(const QvShellWrapper&) = delete;
  virtual ~QvShellWrapper();

  // Null when the library did not load; then LoadError() is the system's code of the failure.
  platform::ModuleHandle Module() const { return m_module; }
  std::uint32_t LoadError() const { return m_loadError; }

 private:
  std::uint32_t m_loadError = 0;
  platform::ModuleHandle m_module;
};
