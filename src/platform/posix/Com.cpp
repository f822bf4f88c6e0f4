#include "platform/Com.h"

#include "platform/FaultInjection.h"

namespace platform {
// The host has no COM; the host service's reader needs none.
long InitializeOle() { return static_cast<long>(InjectedFault(faults::kInitializeOle)); }
void UninitializeOle() {}
}  // namespace platform
