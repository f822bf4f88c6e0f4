/*
 * Message boxes pass first through fault injection, then through a test handler if one is set,
 * then to the system. An injected fault returns 0 and shows nothing.
 */
#include "platform/MessageBox.h"

#include <utility>

#include "platform/FaultInjection.h"

namespace platform {
namespace {
ScopedMessageBoxOverride::Handler& CurrentHandler() {
  static ScopedMessageBoxOverride::Handler handler;
  return handler;
}
}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) {
  if (InjectedFault(faults::kMessageBox) != 0) return 0;
  if (CurrentHandler()) return CurrentHandler()(MessageBoxCall{text, caption, type});
  return native::ShowMessageBox(text, caption, type);
}

ScopedMessageBoxOverride::ScopedMessageBoxOverride(Handler handler)
    : m_previous(std::exchange(CurrentHandler(), std::move(handler))) {}

ScopedMessageBoxOverride::~ScopedMessageBoxOverride() { CurrentHandler() = std::move(m_previous); }

}  // namespace platform
