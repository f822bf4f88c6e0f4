// Prints how long extracting the x64 package takes and how much private memory the process
// commits: the package is written straight from the loaded resource, so the private bytes
// must not grow by anything near the package's size (a copy would add its size). The image
// is page-aligned, so the resource pages are mapped from the file, not private memory.
// The first round is what a user meets: the image's pages come in as the package is
// written. Later rounds find them mapped.
//   extraction_bench [ROUNDS]
//   extraction_bench --copy FILE: the plain copy to compare with, in the same process kind
//   and to the same place: FILE copied into a new folder of the package cache.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/Afx.h"
#include "package/Folders.h"
#include "package/PackageDesc.h"
#include "platform/Resources.h"
#include "platform/win32/PlainCopy.h"
#include "platform/win32/ProcessMemory.h"

using platform::win32::ReadProcessMemory;

namespace {
using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int Copy(const char* source) {
  const auto start = Clock::now();
  QvFsPath folder = GetPackageCacheFolder();
  folder.AppendComponent(CreateGuidString().c_str());
  QvFsPath target = folder;
  target.AppendComponent("copy.msi");
  const unsigned long error = platform::win32::CopyIntoNewFolder(source, folder, target);
  if (error != 0) {
    std::printf("copy of %s failed: %lu\n", source, error);
    return 1;
  }
  const double took = MillisecondsSince(start);
  platform::win32::RemoveCopy(folder, target);
  std::printf("plain copy: %.1f ms\n", took);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--copy") == 0) return Copy(argv[2]);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  const auto before = ReadProcessMemory();
  std::size_t privatePeak = before.privateBytes;
  double first = 0;
  double later = 0;
  const std::size_t size = platform::FindMsiResource(AfxGetResourceHandle(), 129).size;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    // keep file false: each round's copy is deleted again.
    CRefCountPtr<CMsiPackageDesc> package(
        new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", false));
    const double took = MillisecondsSince(start);
    (i == 0 ? first : later) += took;
    const std::size_t now = ReadProcessMemory().privateBytes;
    if (now > privatePeak) privatePeak = now;
  }
  const auto after = ReadProcessMemory();
  std::printf("extraction of resource 129 (%zu bytes): first %.1f ms", size, first);
  if (rounds > 1) std::printf(", later rounds %.1f ms on average", later / (rounds - 1));
  std::printf("\nprivate bytes: %zu KB before, %zu KB at the peak (+%zu KB)\n",
              static_cast<size_t>(before.privateBytes / 1024),
              static_cast<size_t>(privatePeak / 1024),
              static_cast<size_t>((privatePeak - before.privateBytes) / 1024));
  std::printf("working set: %zu KB before, %zu KB after\n",
              static_cast<size_t>(before.workingSet / 1024),
              static_cast<size_t>(after.workingSet / 1024));
  return 0;
}
