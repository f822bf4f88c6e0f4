// A whole run of the setup program, made again with each operation that can fail failing in
// turn, once with its typical error and once out of memory where it allocates. After each: the
// user saw what the failure calls for (the "Error" box, or nothing but the empty result), the
// cache holds nothing but a complete package, no handle stayed open, and Windows Installer
// was given only a package that was read back and is still the one written. On the host the
// C++ heap also runs out at each allocation in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "ScriptedMsiService.h"
#include "TestFiles.h"
#include "app/QvHalcyonSetupBootApp.h"
#include "base/NarrowString.h"
#include "package/Folders.h"
#include "platform/FaultInjection.h"
#include "platform/MessageBox.h"
#include "platform/OsVersion.h"

#if !defined(_WIN32)
#include "platform/posix/HostDrive.h"
#endif

#if !defined(_WIN32)
// The C++ heap of the host build, with a switch that makes one allocation fail: while
// g_allocations.armed, allocations are counted and the one numbered failAt throws.
namespace {
struct AllocationSwitch {
  bool armed = false;
  std::size_t count = 0;
  std::size_t failAt = 0;  // 0: none
};
AllocationSwitch g_allocations;

void* Allocate(std::size_t size) {
  if (g_allocations.armed && ++g_allocations.count == g_allocations.failAt) {
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size ? size : 1)) return memory;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
#endif

namespace {

using platform::FaultKind;
using platform::FaultPoint;

enum class Outcome {
  kInstalled,     // one install call, with the package read back
  kNotInstalled,  // the documented empty result: no "Error" box, nothing installed
  kErrorBox,      // one "Error" box, nothing installed
};

enum class Code {
  kNone,           // a text error
  kAsInjected,     // the code the operation failed with
  kOfWin32Result,  // the Windows error inside the HRESULT the operation failed with
};

// What a failure of point must give; after: the operation asked just before it ("" for any),
// where one operation serves several steps.
struct Rule {
  const char* point;
  const char* after;
  Outcome outcome;
  Code code;
  std::string message;  // the box's text holds it
};

std::vector<Rule> Rules(const std::string& cache) {
  const std::string guid = cache + "\\{";
  using O = Outcome;
  return {
      {"OleInitialize", "", O::kInstalled, Code::kNone, ""},
      {"msi.dll entries", "", O::kErrorBox, Code::kAsInjected,
       "Failed to find entry 'MsiInstallProductA' in 'msi.dll'."},
      {"LoadLibraryExA", "", O::kErrorBox, Code::kAsInjected,
       "Failed to find the common application data folder."},
      {"SHGetFolderPathW", "", O::kErrorBox, Code::kOfWin32Result,
       "Failed to find the common application data folder."},
      // The look only decides whether "MSI Cache" is made; a folder that is there is taken.
      {"FindFirstFileA", "", O::kInstalled, Code::kNone, ""},
      {"CreateDirectoryA(MSI Cache)", "", O::kErrorBox, Code::kAsInjected,
       "Failed to create folder '" + cache + "'."},
      {"HoldCacheFolder", "", O::kErrorBox, Code::kAsInjected,
       "Failed to open folder '" + cache + "'."},
      {"IsLink", "", O::kErrorBox, Code::kAsInjected, "Failed to look at folder '" + cache},
      {"GetSecurityInfo", "", O::kErrorBox, Code::kAsInjected,
       "Failed to read the permissions of folder '" + cache + "'."},
      {"GetTokenInformation", "", O::kErrorBox, Code::kAsInjected,
       "Failed to find out which user runs the setup program."},
      // Making "MSI Cache" safe, where the running user may: without it nothing is written.
      {"SetKernelObjectSecurity", "GetSecurityInfo", O::kErrorBox, Code::kAsInjected,
       "Other users could change the packages kept in folder '" + cache +
           "'; no package is written to it."},
      // Taking back the right to add the package to its folder, once it is there; letting every
      // user read the package through its hold (each after an identity).
      {"SetKernelObjectSecurity", "GetFileInformationByHandle", O::kErrorBox, Code::kAsInjected,
       "Failed to make "},
      // Then the folder, right after the package.
      {"SetKernelObjectSecurity", "", O::kErrorBox, Code::kAsInjected,
       "Failed to make file '" + guid},
      {"GetFileInformationByHandleEx(directory)", "", O::kErrorBox, Code::kAsInjected,
       "Failed to list folder '" + guid},
      // "MSI Cache" as the run made it: the folders set aside beside it listed, then the folder
      // opened to users.
      {"GetFileInformationByHandleEx(directory)", "GetSecurityInfo", O::kErrorBox,
       Code::kAsInjected, "Failed to list the folders set aside beside folder '" + cache + "'."},
      {"SetKernelObjectSecurity", "GetFileInformationByHandleEx(directory)", O::kErrorBox,
       Code::kAsInjected, "Failed to let users add folders to folder '" + cache + "'."},
      {"CoCreateGuid", "", O::kErrorBox, Code::kAsInjected,
       "Failed to make a new folder name in folder '" + cache + "'."},
      {"FindResourceA", "", O::kErrorBox, Code::kNone,
       "Failed to find the package for file '" + guid},
      {"CreateFolderIn", "", O::kErrorBox, Code::kAsInjected, "Failed to create folder '" + guid},
      {"GetFileInformationByHandle", "CreateFileIn", O::kErrorBox, Code::kAsInjected,
       "Failed to identify file '" + guid},
      {"GetFileInformationByHandle", "OpenFileIn", O::kErrorBox, Code::kAsInjected,
       "Failed to identify file '" + guid},
      {"GetFileInformationByHandle", "NamesHeldFile", O::kErrorBox, Code::kAsInjected,
       "Failed to look at file '" + guid},
      // Windows compares two identities there: the named file's, then the held one's.
      {"GetFileInformationByHandle", "GetFileInformationByHandle", O::kErrorBox, Code::kAsInjected,
       "Failed to look at file '" + guid},
      // Letting the package go after the install: nothing is removed, nothing to tell.
      {"GetFileInformationByHandle", "MsiInstallProductA", O::kInstalled, Code::kNone, ""},
      {"CreateFileIn", "", O::kErrorBox, Code::kAsInjected, "Failed to create file '" + guid},
      {"PrefetchVirtualMemory", "", O::kInstalled, Code::kNone, ""},
      {"WriteFile", "", O::kErrorBox, Code::kAsInjected, "Failed to write file '" + guid},
      {"OpenFileIn", "", O::kErrorBox, Code::kAsInjected, "Failed to open file '" + guid},
      {"ReadFile", "", O::kErrorBox, Code::kAsInjected, "Failed to read file '" + guid},
      {"NamesHeldFile", "", O::kErrorBox, Code::kAsInjected, "Failed to look at file '" + guid},
      {"CoCreateInstance(WindowsInstaller.Installer)", "", O::kErrorBox, Code::kAsInjected,
       "Failed to create Windows installer object."},
      {"Installer.OpenDatabase", "", O::kErrorBox, Code::kNone, "Failed to read '"},
      // Windows Installer's answers are never errors: a failed enumeration lists nothing, a
      // failed query gives an empty text, and the run goes on with what it has.
      {"MsiEnumProductsA", "", O::kInstalled, Code::kNone, ""},
      {"MsiEnumRelatedProductsA", "", O::kInstalled, Code::kNone, ""},
      {"MsiGetProductInfoW", "", O::kInstalled, Code::kNone, ""},
      {"MsiLocateComponentW", "", O::kInstalled, Code::kNone, ""},
      {"MsiGetComponentPathW", "", O::kInstalled, Code::kNone, ""},
      // A question that could not be shown was not answered Yes.
      {"MessageBoxA", "", O::kNotInstalled, Code::kNone, ""},
      {"MsiInstallProductA", "", O::kNotInstalled, Code::kNone, ""},
  };
}

const Rule* FindRule(const std::vector<Rule>& rules, const char* point, const char* before) {
  const Rule* general = nullptr;
  for (const Rule& rule : rules) {
    if (std::strcmp(rule.point, point) != 0) continue;
    if (rule.after[0] == '\0') general = &rule;
    if (before && std::strcmp(rule.after, before) == 0) return &rule;
  }
  return general;
}

struct RunRecord;

#if !defined(_WIN32)
// The test's own bookkeeping inside a run is not the program's: its allocations never fail.
struct PausedAllocations {
  PausedAllocations() : wasArmed(std::exchange(g_allocations.armed, false)) {}
  ~PausedAllocations() { g_allocations.armed = wasArmed; }
  bool wasArmed;
};
// Counts the run's allocations into record->allocations, failing the one numbered failAt
// (0: none).
struct ArmedAllocations {
  ArmedAllocations(std::size_t failAt, RunRecord* record);
  ~ArmedAllocations();
  RunRecord* record;
};
#else
// The Windows builds keep the system's heap.
struct PausedAllocations {
  ~PausedAllocations() {}
};
struct ArmedAllocations {
  ArmedAllocations(std::size_t, RunRecord*) {}
  ~ArmedAllocations() {}
};
#endif

struct RunRecord {
  std::vector<const FaultPoint*> calls;
  std::uint32_t injected = 0;
  std::vector<platform::MessageBoxCall> boxes;
  std::vector<std::string> installs;
  // At each install call: whether the file held the embedded package's bytes.
  std::vector<bool> installedWhole;
  std::string escaped;  // what left start-up that is not of the error family
  std::size_t allocations = 0;
};

#if !defined(_WIN32)
ArmedAllocations::ArmedAllocations(std::size_t failAt, RunRecord* record) : record(record) {
  g_allocations = AllocationSwitch{true, 0, failAt};
}
ArmedAllocations::~ArmedAllocations() {
  g_allocations.armed = false;
  record->allocations = g_allocations.count;
}
#endif

class FaultInjection : public ::testing::Test {
 protected:
  FaultInjection() : embedded(ReadFileBytes(fixtures::kEmbeddedX64)) {}

  void SetUp() override {
#if !defined(_WIN32)
    // A machine of its own, whose "MSI Cache" each run makes anew.
    appData.emplace(NewScratchPath("ProgramData").c_str());
#endif
    cache = GetPackageCacheFolder();
    ASSERT_FALSE(cache.empty());
    before = ListFolder(cache);
#if !defined(_WIN32)
    RemoveTree(cache);
#endif
  }

  // One run of start-up, with an older version installed and the question answered Yes.
  // failAt counts the platform's operations, or with allocations the C++ heap's (host).
  enum class Counting { kOperations, kAllocations };
  RunRecord Run(std::size_t failAt, FaultKind kind, Counting counting = Counting::kOperations) {
    RunRecord record;
    ScriptedMsiService service;
    service.relatedProducts[fixtures::kUpgradeCode] = {fixtures::kOlderProduct};
    service.productInfo[{fixtures::kOlderProduct, "VersionString"}] = "1.0.4";
    service.locatedComponents[fixtures::kOlderProduct] = "C:\\Program Files\\Quenvar Halcyon\\";
    service.onInstall = [&](const char* path) {
      const PausedAllocations paused;
      record.installs.push_back(path);
      record.installedWhole.push_back(ReadFileBytes(path) == embedded);
    };
    const msi::ScopedServiceOverride serviceScope(service);
    const platform::ScopedMessageBoxOverride boxes([&](const platform::MessageBoxCall& call) {
      const PausedAllocations paused;
      record.boxes.push_back(call);
      return call.caption == "Error" ? platform::kIdOk : platform::kIdYes;
    });
    const platform::ScopedWow64Override bitness(platform::Wow64Answer::kYes);
    QvHalcyonSetupBootApp app;
    std::optional<platform::FaultInjector> injector;
    if (counting == Counting::kOperations) injector.emplace(failAt, kind);
    {
      const ArmedAllocations armed(counting == Counting::kAllocations ? failAt : 0, &record);
      try {
        app.InitInstance();
      } catch (const std::exception& error) {
        record.escaped = error.what();
      } catch (...) {
        record.escaped = "an unknown exception";
      }
    }
    if (injector) {
      record.calls = injector->Calls();
      record.injected = injector->Injected();
    }
    return record;
  }

  // What the runs left in the cache: each new entry a GUID folder holding the whole package
  // and nothing else. Removes them for the next run.
  std::size_t TakeNewPackages() {
    std::size_t packages = 0;
    for (const std::string& name : ListFolder(cache)) {
      if (std::find(before.begin(), before.end(), name) != before.end()) continue;
      const std::string folder = cache + "\\" + name;
      const std::vector<std::string> inside = ListFolder(folder);
      EXPECT_EQ(std::vector<std::string>{"QvHalcyonSetupENx64.msi"}, inside) << folder;
      EXPECT_TRUE(ReadFileBytes(folder + "\\QvHalcyonSetupENx64.msi") == embedded)
          << folder << " holds a cut or changed package";
      ++packages;
      RemoveTree(folder);
    }
#if !defined(_WIN32)
    RemoveTree(cache);
#endif
    return packages;
  }

  std::vector<unsigned char> embedded;
  std::string cache;
  std::vector<std::string> before;
#if !defined(_WIN32)
  std::optional<platform::host::ScopedCommonAppData> appData;
#endif
};

std::string Listing(const std::vector<const FaultPoint*>& calls) {
  std::string text;
  for (std::size_t i = 0; i < calls.size();) {
    std::size_t same = i + 1;
    while (same < calls.size() && calls[same] == calls[i]) ++same;
    text += (text.empty() ? "" : ", ") + std::string(calls[i]->name);
    if (same - i > 1) text += " x" + std::to_string(same - i);
    i = same;
  }
  return text;
}

TEST_F(FaultInjection, EveryFailingOperationEndsAsTheRunMust) {
  const auto start = std::chrono::steady_clock::now();
  const RunRecord clean = Run(0, FaultKind::kTypical);
  std::cout << "one run: "
            << std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now() - start)
                   .count()
            << " ms\n";
  ASSERT_TRUE(clean.escaped.empty()) << clean.escaped;
  ASSERT_EQ(1u, clean.installs.size());
  ASSERT_EQ(1u, TakeNewPackages());
  // The path is checked against the held package right before Windows Installer gets it.
  const auto install =
      std::find(clean.calls.begin(), clean.calls.end(), &platform::faults::kInstallProduct);
  ASSERT_NE(clean.calls.end(), install);
  auto check = install;
  while (check != clean.calls.begin() && *(check - 1) == &platform::faults::kGetFileIdentity)
    --check;
  ASSERT_NE(clean.calls.begin(), check);
  EXPECT_EQ(&platform::faults::kNamesHeldFile, *(check - 1));
  std::cout << "operations of a run that can fail (" << clean.calls.size()
            << "): " << Listing(clean.calls) << "\n";
  const std::vector<Rule> rules = Rules(cache);
  // The package is read back whole through a second handle while the one that wrote it can
  // still remove it; from the open that follows, when the writer is gone, a failure leaves the
  // package kept, as a run that ended does.
  std::size_t extracted = 0;
  int opens = 0;
  for (std::size_t i = 0; i < clean.calls.size() && opens < 2; ++i) {
    if (clean.calls[i] == &platform::faults::kOpenFileIn && ++opens == 2) extracted = i;
  }
  ASSERT_NE(0u, extracted);

  // The system opens some handles once, for good, the first time it is asked for an error's
  // text: a failed run before the count makes them part of it.
  const auto bindings =
      std::find(clean.calls.begin(), clean.calls.end(), &platform::faults::kCheckBindings);
  ASSERT_NE(clean.calls.end(), bindings);
  Run(static_cast<std::size_t>(bindings - clean.calls.begin()) + 1, FaultKind::kTypical);

  std::map<std::string, int> failuresRun;
  for (std::size_t n = 1; n <= clean.calls.size(); ++n) {
    const FaultPoint* point = clean.calls[n - 1];
    for (const FaultKind kind : {FaultKind::kTypical, FaultKind::kOutOfMemory}) {
      if (kind == FaultKind::kOutOfMemory && point->outOfMemory == 0) continue;
      const char* before = n >= 2 ? clean.calls[n - 2]->name : nullptr;
      SCOPED_TRACE(std::to_string(n) + ": " + point->name + " after " +
                   (before ? before : "nothing") +
                   (kind == FaultKind::kTypical ? ", typical error" : ", out of memory"));
      // Counted around the run alone: the test's own reports may open handles of their own.
      const std::size_t handles = OpenHandleCount();
      const RunRecord run = Run(n, kind);
      EXPECT_EQ(handles, OpenHandleCount()) << "a handle stayed open";
      ++failuresRun[point->name];
      EXPECT_TRUE(run.escaped.empty()) << run.escaped;
      const std::uint32_t injected =
          kind == FaultKind::kTypical ? point->typical : point->outOfMemory;
      ASSERT_EQ(injected, run.injected) << "the run took another road before this operation";
      const Rule* rule = FindRule(rules, point->name, before);
      ASSERT_NE(nullptr, rule) << "no rule for this operation";

      std::vector<platform::MessageBoxCall> errors;
      for (const auto& box : run.boxes) {
        if (box.caption == "Error") errors.push_back(box);
      }
      const std::size_t kept = TakeNewPackages();
      switch (rule->outcome) {
        case Outcome::kInstalled:
          EXPECT_TRUE(errors.empty()) << errors.front().text;
          ASSERT_EQ(1u, run.installs.size());
          EXPECT_TRUE(run.installedWhole[0]);
          EXPECT_EQ(1u, kept);
          break;
        case Outcome::kNotInstalled:
          EXPECT_TRUE(errors.empty()) << errors.front().text;
          // The failed install call itself is the only one a refused install may make.
          EXPECT_TRUE(run.installs.empty()) << "installed";
          EXPECT_EQ(1u, kept);
          break;
        case Outcome::kErrorBox: {
          ASSERT_EQ(1u, errors.size());
          EXPECT_EQ(0x50010u, errors[0].type);
          EXPECT_TRUE(run.installs.empty()) << "installed after an error";
          EXPECT_NE(std::string::npos, errors[0].text.find(rule->message)) << errors[0].text;
          if (rule->code != Code::kNone) {
            const std::uint32_t code =
                rule->code == Code::kAsInjected ? injected : injected & 0xFFFFu;
            EXPECT_NE(std::string::npos, errors[0].text.find(FormatString("(%#x)", code)))
                << errors[0].text;
          }
          // Nothing cut or unverified stays; a package read back before the failure stays kept.
          EXPECT_EQ(n > extracted ? 1u : 0u, kept);
          break;
        }
      }
      for (std::size_t i = 0; i < run.installs.size(); ++i) {
        EXPECT_TRUE(run.installedWhole[i]) << "installed a package that is not whole";
      }
    }
  }
  std::string summary;
  int runs = 0;
  for (const auto& [name, count] : failuresRun) {
    summary += " " + name + " " + std::to_string(count);
    runs += count;
  }
  std::cout << runs << " runs with a failure; per operation:" << summary << "\n";
}

#if !defined(_WIN32)
// The C++ heap running out at each of the run's allocations in turn. Exhausted memory is not
// an error of the family: it leaves start-up as std::bad_alloc. What was made by then must not
// be left half-made, and nothing may leak or stay open.
TEST_F(FaultInjection, EveryFailingAllocationLeavesNothingHalfMade) {
  const RunRecord clean = Run(0, FaultKind::kTypical, Counting::kAllocations);
  ASSERT_TRUE(clean.escaped.empty()) << clean.escaped;
  ASSERT_EQ(1u, clean.installs.size());
  ASSERT_EQ(1u, TakeNewPackages());
  // Zero would mean the switch is not the heap in force (valgrind puts its own in place).
  ASSERT_LT(0u, clean.allocations);
  std::cout << "allocations of a run: " << clean.allocations << "\n";
  std::size_t escaped = 0;
  for (std::size_t n = 1; n <= clean.allocations; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    const std::size_t handles = OpenHandleCount();
    const RunRecord run = Run(n, FaultKind::kTypical, Counting::kAllocations);
    EXPECT_EQ(handles, OpenHandleCount()) << "a handle stayed open";
    if (!run.escaped.empty()) {
      EXPECT_EQ(std::string(std::bad_alloc().what()), run.escaped);
      ++escaped;
    }
    for (std::size_t i = 0; i < run.installs.size(); ++i) {
      EXPECT_TRUE(run.installedWhole[i]) << "installed a package that is not whole";
    }
    // Whatever stays is whole (checked there); nothing else stays.
    EXPECT_GE(1u, TakeNewPackages());
  }
  std::cout << escaped << " of " << clean.allocations
            << " failed allocations left start-up as std::bad_alloc\n";
}
#endif

}  // namespace
