/*
 * A file-scope pointer to the live injector routes each InjectedFault call to it. Each injector
 * saves the previous pointer and restores it when destroyed, so injectors must end in reverse
 * order of creation.
 */
#include "platform/FaultInjection.h"

namespace platform {

namespace {
FaultInjector* g_injector = nullptr;
}  // namespace

std::uint32_t InjectedFault(const FaultPoint& point) {
  return g_injector ? g_injector->Next(point) : 0;
}

FaultInjector::FaultInjector(std::size_t failAt, FaultKind kind)
    : m_failAt(failAt), m_kind(kind), m_previous(g_injector) {
  g_injector = this;
}

FaultInjector::FaultInjector(const FaultPoint& point, FaultKind kind) : FaultInjector(0, kind) {
  m_failPoint = &point;
}

FaultInjector::~FaultInjector() { g_injector = m_previous; }

std::uint32_t FaultInjector::Next(const FaultPoint& point) {
  m_calls.push_back(&point);
  const bool chosen =
      m_failPoint ? &point == m_failPoint && m_injected == 0 : m_calls.size() == m_failAt;
  if (!chosen) return 0;
  // For kOutOfMemory, a point whose outOfMemory is 0 yields 0, so the operation goes on.
  m_injected = m_kind == FaultKind::kTypical ? point.typical : point.outOfMemory;
  return m_injected;
}

}  // namespace platform
