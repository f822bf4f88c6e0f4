#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Fixtures.h"
#include "ScriptedMsiService.h"
#include "TestFiles.h"
#include "base/QvException.h"
#include "installer/ProductInstallerBase.h"
#include "package/Folders.h"
#include "package/PackageDesc.h"
#include "platform/FaultInjection.h"
#include "platform/FileSystem.h"
#include "platform/Security.h"

#if !defined(_WIN32)
#include "platform/ShellFolder.h"
#include "platform/posix/HostDrive.h"
using Step = platform::host::FileFaults::Step;
// A stand-in machine that records the descriptors it is given.
platform::host::FileFaults Recording() {
  platform::host::FileFaults faults;
  faults.recordDescriptors = true;
  return faults;
}
#endif

namespace {

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} with upper-case hexadecimal digits.
bool IsRegistryGuid(const std::string& text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  for (std::size_t i = 1; i < 37; ++i) {
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    const char c = text[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The error that constructing a descriptor raises; null, with a test failure, when none.
std::unique_ptr<Error::QvException> ExtractionError(unsigned short id, const char* fileName) {
  try {
    CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(id, fileName, true));
  } catch (const Error::QvException& error) {
    return std::unique_ptr<Error::QvException>(error.Clone());
  }
  ADD_FAILURE() << "no error";
  return nullptr;
}

// The system code of an error; 0 for a text error.
std::uint32_t ErrorCodeOf(const Error::QvException& error) {
  const auto* common = dynamic_cast<const Error::QvExceptionCommon*>(&error);
  return common ? common->ErrorCode() : 0;
}

// The GUID folder between the cache folder and the file name.
std::string GuidFolderOf(const std::string& path) {
  const std::size_t last = path.rfind('\\');
  const std::size_t before = path.rfind('\\', last - 1);
  return path.substr(before + 1, last - before - 1);
}

TEST(CreateGuidString, GivesNewRegistryFormGuids) {
  const std::string a = CreateGuidString();
  const std::string b = CreateGuidString();
  EXPECT_TRUE(IsRegistryGuid(a)) << a;
  EXPECT_NE(a, b);
}

TEST(CMsiPackageDesc, VariantsExtractTheirEmbeddedPackage) {
  struct Case {
    unsigned short id;
    const char* fileName;
    const char* embedded;
  };
  const Case kCases[] = {
      {CProductInstallerX64::kResourceId, CProductInstallerX64::kFileName, fixtures::kEmbeddedX64},
      {CProductInstallerX86::kResourceId, CProductInstallerX86::kFileName, fixtures::kEmbeddedX86},
  };
  const std::string cache = GetPackageCacheFolder();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fileName);
    CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(c.id, c.fileName, true));
    const std::string path = package->GetPath();
    EXPECT_EQ(cache + "\\" + GuidFolderOf(path) + "\\" + c.fileName, path);
    EXPECT_TRUE(IsRegistryGuid(GuidFolderOf(path)));
    const std::vector<unsigned char> bytes = ReadFileBytes(path);
    const std::vector<unsigned char> expected = ReadFileBytes(c.embedded);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected.size(), bytes.size());
    EXPECT_TRUE(expected == bytes) << "extracted bytes differ from " << c.embedded;
  }
}

TEST(CMsiPackageDesc, TwoDescriptorsGiveTwoGuidFolders) {
  CRefCountPtr<CMsiPackageDesc> first(new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true));
  CRefCountPtr<CMsiPackageDesc> second(new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true));
  EXPECT_NE(GuidFolderOf(first->GetPath()), GuidFolderOf(second->GetPath()));
  EXPECT_TRUE(FileExists(first->GetPath()));
  EXPECT_TRUE(FileExists(second->GetPath()));
}

TEST(CMsiPackageDesc, KeepFileDecidesWhetherTheFileOutlivesTheDescriptor) {
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "keep" : "delete");
    std::string path;
    {
      CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(130, "x.msi", keep));
      path = package->GetPath();
      EXPECT_TRUE(FileExists(path));
    }
    EXPECT_EQ(keep, FileExists(path));
    const std::string folder = path.substr(0, path.rfind('\\'));
    EXPECT_TRUE(QvFsPath(folder.c_str()).Exists());
  }
}

TEST(CMsiPackageDesc, GetPathGivesACopy) {
  CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(129, "a.msi", true));
  QvFsPath path = package->GetPath();
  path.AppendComponent("more");
  EXPECT_NE(path, package->GetPath());
  EXPECT_NE('\\', package->GetPath().back());
}

#if defined(_WIN32)
// Whether Everyone has an entry in what handle refers to, as the system reads it back.
bool EveryoneHasAnEntry(const QvFileHandle& handle) {
  platform::FolderSecurity security;
  EXPECT_EQ(0u, platform::ReadFolderSecurity(handle.Handle(), &security));
  return std::any_of(
      security.entries.begin(), security.entries.end(),
      [](const platform::AccessEntry& e) { return e.sid == platform::kEveryoneSid; });
}

#endif

// A folder and a file born with descriptors that leave the running user no right to change or
// delete them, in either run: the handles that made them write the file and remove both, as a
// failed extraction does, and nothing is left. Each is born with the descriptor given: Wine
// keeps a descriptor as the Unix mode, so one born closed reads back without an entry for
// Everyone, where one made without a descriptor reads as the default mode lets every user read.
TEST(CreateFolderIn, TheCreatingHandlesWriteAndRemoveWhatTheirDescriptorsDeny) {
  const std::string cache = GetPackageCacheFolder();
  platform::ErrorCode error = 0;
  const QvFileHandle parent(platform::HoldCacheFolder(cache, &error));
  ASSERT_TRUE(parent.IsValid()) << error;
  for (const bool elevated : {false, true}) {
    SCOPED_TRACE(elevated ? "elevated run" : "standard run");
    const platform::RunningUser user{"S-1-5-21-1-2-3-1001", elevated};
    const std::string guid = CreateGuidString();
    QvFileHandle folder(
        platform::CreateFolderIn(parent.Handle(), guid, platform::NewFolderSddl(user), &error));
    ASSERT_TRUE(folder.IsValid()) << error;
#if defined(_WIN32)
    EXPECT_FALSE(EveryoneHasAnEntry(folder)) << "the new folder lets others in";
#endif
    {
      const QvFileHandle file(
          platform::CreateFileIn(folder.Handle(), "x.msi", platform::NewFileSddl(user), &error));
      ASSERT_TRUE(file.IsValid()) << error;
#if defined(_WIN32)
      EXPECT_FALSE(EveryoneHasAnEntry(file)) << "the new package lets others in";
#endif
      EXPECT_EQ(0u, platform::SetProtectedDacl(folder.Handle(), platform::ClosedFolderSddl()));
      std::size_t written = 0;
      EXPECT_EQ(0u, platform::WriteAllBytes(file.Handle(), "package", 7, &written));
      EXPECT_EQ(7u, written);
      // Read as the extraction reads back: beside the writer, whose delete access others'
      // opens must share.
      const QvFileHandle reader(platform::OpenFileIn(folder.Handle(), "x.msi", true, &error));
      ASSERT_TRUE(reader.IsValid()) << error;
      char bytes[16] = {};
      std::size_t read = 0;
      EXPECT_EQ(0u, platform::ReadBytes(reader.Handle(), bytes, sizeof(bytes), &read));
      EXPECT_EQ("package", std::string(bytes, read));
      EXPECT_EQ(0u, platform::RemoveOnClose(file.Handle()));
    }
    EXPECT_EQ(0u, platform::RemoveOnClose(folder.Handle()));
    folder.Close();
    EXPECT_FALSE(QvFsPath((cache + "\\" + guid).c_str()).Exists());
  }
}


TEST(CMsiPackageDesc, MissingResourceIsAnErrorAndLeavesNothing) {
  const std::vector<std::string> before = ListFolder(GetPackageCacheFolder());
  const auto error = ExtractionError(999, "none.msi");
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(0u, ErrorCodeOf(*error));
  const std::string message = error->GetMessage();
  EXPECT_EQ(0u,
            message.find("Failed to find the package for file '" + GetPackageCacheFolder() + "\\{"))
      << message;
  EXPECT_NE(std::string::npos, message.find("\\none.msi' in the setup program.")) << message;
  EXPECT_EQ(before, ListFolder(GetPackageCacheFolder()));
}

#if !defined(_WIN32)
// What the user is told, and what stays on disk, when extraction meets a fault.
TEST(CMsiPackageDesc, AFailedExtractionIsAnErrorAndRemovesWhatItWrote) {
  const std::string cache = GetPackageCacheFolder();
  const std::string zeroFolder = cache + "\\{00000000-0000-0000-0000-000000000000}";
  const std::size_t packageSize = ReadFileBytes(fixtures::kEmbeddedX64).size();
  struct Case {
    const char* name;
    platform::host::FileFaults faults;
    const platform::FaultPoint* failing;  // null: none
    std::uint32_t errorCode;              // 0: a text error
    std::string messagePart;
  };
  platform::host::FileFaults fullDisk;
  fullDisk.writeLimit = 1000000;
  platform::host::FileFaults swapped;
  swapped.meanwhile = [](Step step, const std::string& hostPath) {
    if (step != Step::kWritten) return;
    // Another process rewrites one byte between the write and the read-back.
    std::FILE* file = std::fopen(hostPath.c_str(), "r+b");
    ASSERT_NE(nullptr, file);
    std::fseek(file, 4096, SEEK_SET);
    std::fputc(0x5A, file);
    std::fclose(file);
  };
  platform::host::FileFaults appended;
  appended.meanwhile = [](Step step, const std::string& hostPath) {
    if (step != Step::kWritten) return;
    std::FILE* file = std::fopen(hostPath.c_str(), "ab");
    ASSERT_NE(nullptr, file);
    std::fputc(0x5A, file);
    std::fclose(file);
  };
  const Case kCases[] = {
      // Not the all-zero folder: it may be another's, planted there.
      {"no new GUID",
       {},
       &platform::faults::kCreateGuid,
       1739,
       "Failed to make a new folder name in folder '" + cache + "'."},
      {"the disk is full", fullDisk, nullptr, 112, "Failed to write file '" + cache + "\\{"},
      {"the bytes differ on read-back", swapped, nullptr, 0, "File '" + cache + "\\{"},
      {"a byte follows the package on read-back", appended, nullptr, 0, "File '" + cache + "\\{"},
  };
  // A folder of another's under the all-zero GUID, with a file of its own.
  ASSERT_TRUE(QvFsPath(zeroFolder.c_str()).CreateDirectoryTree());
  WriteTextFile(zeroFolder + "\\QvHalcyonSetupENx64.msi", "planted");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> before = ListFolder(cache);
    const platform::host::ScopedFileFaults faults(c.faults);
    std::optional<platform::FaultInjector> injector;
    if (c.failing) injector.emplace(*c.failing);
    const auto error = ExtractionError(129, "QvHalcyonSetupENx64.msi");
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(c.errorCode, ErrorCodeOf(*error));
    EXPECT_NE(std::string::npos, error->GetMessage().find(c.messagePart)) << error->GetMessage();
    EXPECT_EQ(before, ListFolder(cache)) << "a GUID folder or file was left";
  }
  EXPECT_EQ(std::vector<unsigned char>({'p', 'l', 'a', 'n', 't', 'e', 'd'}),
            ReadFileBytes(zeroFolder + "\\QvHalcyonSetupENx64.msi"));

  // The count in the full-disk message is the bytes that reached the disk.
  platform::host::FileFaults cut;
  cut.writeLimit = 4194304;
  const platform::host::ScopedFileFaults faults(cut);
  const auto error = ExtractionError(129, "x.msi");
  ASSERT_NE(nullptr, error);
  EXPECT_NE(
      std::string::npos,
      error->GetMessage().find(": 4194304 of " + std::to_string(packageSize) + " bytes written."))
      << error->GetMessage();
}

TEST(CMsiPackageDesc, WithoutACacheFolderNothingIsWritten) {
  struct Case {
    const char* name;
    const char* appData;  // null: the shell-folder library is missing
    std::string message;
  };
  // The stand-in shell fails a folder path that does not fit its buffer, as the shell does.
  const std::string tooLong = "C:\\" + std::string(platform::kFolderPathBufferSize, 'x');
  const Case kCases[] = {
      {"no shell-folder library", nullptr,
       "(0x7e) Failed to find the common application data folder."},
      {"a folder path the shell cannot return", tooLong.c_str(),
       "(0x7a) Failed to find the common application data folder."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const platform::host::ScopedCommonAppData appData(c.appData);
    const auto error = ExtractionError(129, "QvHalcyonSetupENx64.msi");
    ASSERT_NE(nullptr, error);
    EXPECT_EQ(c.message, error->GetMessage());
  }
  for (const std::string& name : ListFolder(".")) {
    EXPECT_NE('{', name[0]) << name << ": a GUID folder in the current folder";
  }
}

// After the file was made, its folder is moved away and another's folder of the same name,
// holding a file of the package's name, put in its place (Windows refuses the move while the
// folder is held; the host allows it). The read-back goes through the held folder, so it reads
// what the run wrote; the first use of the path finds that the name leads to another file; and
// a package that is not kept is removed where it is, not by the name that leads elsewhere.
TEST(CMsiPackageDesc, AFolderMovedAwayIsFoundAndNothingOfAnothersIsRemoved) {
  std::string moved;
  platform::host::FileFaults redirected;
  redirected.meanwhile = [&moved](Step step, const std::string& hostPath) {
    if (step != Step::kWritten) return;
    const std::filesystem::path folder = std::filesystem::path(hostPath).parent_path();
    moved = folder.string() + ".moved";
    std::filesystem::rename(folder, moved);
    std::filesystem::create_directory(folder);
    std::FILE* file = std::fopen(hostPath.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fputs("another's", file);
    std::fclose(file);
  };
  std::string path;
  {
    CRefCountPtr<CMsiPackageDesc> package;
    {
      const platform::host::ScopedFileFaults faults(redirected);
      package = new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", false);
    }
    path = package->GetPath();
    try {
      package->GetUpgradeCode();
      ADD_FAILURE() << "the other file was read";
    } catch (const Error::QvException& error) {
      EXPECT_EQ("File '" + path + "' is no longer the package that was written to it.",
                error.GetMessage());
    }
  }
  const std::string host = platform::host::ToHostPath(path);
  const std::vector<unsigned char> left = ReadFileBytes(path);
  EXPECT_EQ("another's", std::string(left.begin(), left.end()))
      << "the other folder's file was removed";
  // The package, not kept, was removed where its held folder is now.
  EXPECT_FALSE(std::filesystem::exists(moved + "/QvHalcyonSetupENx64.msi"));
  EXPECT_TRUE(std::filesystem::is_directory(moved));
  std::filesystem::remove_all(std::filesystem::path(host).parent_path());
  std::filesystem::remove_all(moved);
}

// "MSI Cache" of the running user's that everyone may write (an earlier version's, or made by
// hand) is made safe through the held handle before anything is written; the kept package
// is read-only (the host's stand-ins for the descriptors are file modes).
TEST(CMsiPackageDesc, AWorldWritableCacheOfTheUsersIsMadeSafeFirst) {
  const std::string appData = NewScratchPath("loose");
  ASSERT_TRUE(QvFsPath((appData + "\\MSI Cache").c_str()).CreateDirectoryTree());
  const std::string cache = platform::host::ToHostPath(appData + "\\MSI Cache");
  std::filesystem::permissions(cache, std::filesystem::perms::all);
  const platform::host::ScopedCommonAppData scoped(appData.c_str());
  CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true));
  EXPECT_EQ(std::filesystem::perms(0755), std::filesystem::status(cache).permissions());
  EXPECT_EQ(std::filesystem::perms(0444),
            std::filesystem::status(platform::host::ToHostPath(package->GetPath())).permissions());
}

// Another file put under the package's name (the held one moved away; Windows refuses the
// move, the host allows it) is found before the path is used.
TEST(CMsiPackageDesc, ThePathMustStillNameTheHeldFile) {
  CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true));
  const std::string path = package->GetPath();
  const std::string host = platform::host::ToHostPath(path);
  EXPECT_NO_THROW(package->CheckHeld());
  std::filesystem::rename(host, host + ".moved");
  std::filesystem::copy_file(platform::host::ToHostPath(fixtures::kNewer), host);
  try {
    package->GetProductCode();
    ADD_FAILURE() << "the other file was read";
  } catch (const Error::QvException& error) {
    EXPECT_EQ("File '" + path + "' is no longer the package that was written to it.",
              error.GetMessage());
  }
  EXPECT_THROW(package->CheckHeld(), Error::QvException);
  {
    // A reader that cannot be made is reported before the path is looked at.
    ScriptedMsiService service;
    service.createResult = static_cast<std::int32_t>(0x80040154);  // REGDB_E_CLASSNOTREG
    const msi::ScopedServiceOverride scope(service);
    try {
      package->GetProductVersion();
      ADD_FAILURE() << "no error";
    } catch (const Error::QvExceptionCommon& error) {
      EXPECT_EQ(0x80040154u, error.ErrorCode()) << error.GetMessage();
    }
  }
  std::filesystem::remove(host);
  std::filesystem::rename(host + ".moved", host);
  EXPECT_NO_THROW(package->CheckHeld());
}
#endif

#if !defined(_WIN32)
// "MSI Cache" made by another standard user (here a uid of no one's, with a mode that lets no
// one else change it), holding a GUID folder of an earlier run. Only root can make such a
// folder on the host; root stands for an elevated administrator, and a run as nobody for a
// standard user.
// The GUID folder of an earlier install, the source its product names for repairs.
constexpr const char* kEarlier = "{0EA2C3D4-0000-4000-8000-0000000000E1}";
// Another GUID folder's name, the nth.
std::string Again(int n) {
  return "{0EA2C3D4-0000-4000-8000-00000000000" + std::to_string(n) + "}";
}

class AnotherUsersCache : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a folder to another user";
    appData = NewScratchPath("theirs");
    cache = appData + "\\MSI Cache";
    ASSERT_TRUE(QvFsPath((cache + "\\" + kEarlier).c_str()).CreateDirectoryTree());
    WriteTextFile(cache + "\\" + kEarlier + "\\QvHalcyonSetupENx64.msi", "an earlier package");
    // The test's drive root is its own (made 0700): nobody may walk down to the folder.
    for (std::filesystem::path up = platform::host::ToHostPath(appData);
         up.string().size() >= platform::host::DriveRoot().size(); up = up.parent_path()) {
      std::filesystem::permissions(up, std::filesystem::perms(0755));
    }
    for (const std::string& path : {cache, cache + "\\" + kEarlier}) {
      ASSERT_EQ(0, chown(platform::host::ToHostPath(path).c_str(), 12345, 12345));
      std::filesystem::permissions(platform::host::ToHostPath(path), std::filesystem::perms(0755));
    }
    struct stat info {};
    ASSERT_EQ(0, stat(platform::host::ToHostPath(cache).c_str(), &info));
    planted = info.st_ino;
  }
  void TearDown() override {
    if (!appData.empty()) RemoveTree(appData);
  }
  std::string appData;
  std::string cache;
  ino_t planted = 0;
};

TEST_F(AnotherUsersCache, IsSetAsideByAnElevatedRunAndMadeAnew) {
  const platform::host::ScopedCommonAppData scoped(appData.c_str());
  const platform::host::ScopedFileFaults recorded(Recording());
  CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true));
  EXPECT_EQ(0u, package->GetPath().find(cache + "\\{")) << package->GetPath();
  struct stat made {
  }, kept{};
  ASSERT_EQ(0, stat(platform::host::ToHostPath(cache).c_str(), &made));
  EXPECT_NE(planted, made.st_ino) << "a new folder at the name";
  std::vector<std::string> aside;
  for (const std::string& name : ListFolder(appData)) {
    if (name.rfind("MSI Cache.untrusted-{", 0) == 0) aside.push_back(name);
  }
  ASSERT_EQ(1u, aside.size()) << "the old folder is set aside beside the new one";
  ASSERT_EQ(0, stat(platform::host::ToHostPath(appData + "\\" + aside[0]).c_str(), &kept));
  EXPECT_EQ(planted, kept.st_ino) << "the folder set aside is the one planted";
  const std::vector<unsigned char> earlier =
      ReadFileBytes(appData + "\\" + aside[0] + "\\" + kEarlier + "\\QvHalcyonSetupENx64.msi");
  EXPECT_EQ("an earlier package", std::string(earlier.begin(), earlier.end()));
  // The earlier folder's name is taken, by an empty folder nobody may fill, before users may
  // add folders to the new one: a product whose source lay there finds nothing to read.
  EXPECT_TRUE(ListFolder(cache + "\\" + kEarlier).empty());
  const std::vector<std::string>& log = platform::host::Faults().descriptors;
  const platform::RunningUser root{"S-1-5-21-0-0-0-0", true};
  const std::vector<std::string> expected = {
      "aside " + aside[0] + " " + platform::SetAsideSddl(),
      "cache MSI Cache " + platform::ClosedCacheFolderSddl(root),
      "placeholder " + std::string(kEarlier) + " " + platform::PlaceholderSddl(root),
      "set MSI Cache " + platform::CacheFolderSddl(root),
  };
  ASSERT_GE(log.size(), expected.size());
  EXPECT_EQ(expected, std::vector<std::string>(log.begin(), log.begin() + 4));
}

TEST_F(AnotherUsersCache, IsRefusedToAStandardUserWithWhatToDo) {
  const platform::host::ScopedCommonAppData scoped(appData.c_str());
  const std::vector<std::string> before = ListFolder(cache);
  std::unique_ptr<Error::QvException> error;
  ASSERT_EQ(0, seteuid(65534));
  try {
    CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(129, "x.msi", true));
  } catch (const Error::QvException& raised) {
    error.reset(raised.Clone());
  }
  ASSERT_EQ(0, seteuid(0));
  ASSERT_NE(nullptr, error) << "the folder was used";
  EXPECT_EQ("Other users could change the packages kept in folder '" + cache +
                "'; no package is written to it. Run the setup program once as an "
                "administrator: it sets that folder aside and makes a folder that only "
                "administrators can change.",
            error->GetMessage());
  EXPECT_EQ(before, ListFolder(cache));
}
#endif

#if !defined(_WIN32)
// Runs make as the host's standard user, nobody (root stands for an elevated administrator),
// and gives the error it raised, or null.
std::unique_ptr<Error::QvException> AsNobody(const std::function<void()>& make) {
  std::unique_ptr<Error::QvException> error;
  EXPECT_EQ(0, seteuid(65534));
  try {
    make();
  } catch (const Error::QvException& raised) {
    error.reset(raised.Clone());
  }
  EXPECT_EQ(0, seteuid(0));
  return error;
}

// The scratch folders down to folder, walkable by every user (the drive root is made 0700).
void OpenToEveryone(const std::string& folder) {
  for (std::filesystem::path up = platform::host::ToHostPath(folder);
       up.string().size() >= platform::host::DriveRoot().size(); up = up.parent_path()) {
    std::filesystem::permissions(up, std::filesystem::perms(0755));
  }
}

// The names beside "MSI Cache" that an elevated run set aside.
std::vector<std::string> SetAsideIn(const std::string& appData) {
  std::vector<std::string> aside;
  for (const std::string& name : ListFolder(appData)) {
    if (name.rfind("MSI Cache.untrusted-{", 0) == 0) aside.push_back(name);
  }
  return aside;
}

// Whatever stands at the name and is not a folder to use: refused, with what to do, by a
// standard run; set aside by an elevated one (the link itself, not what it leads to), which
// then writes the package into a folder of its own.
TEST(CMsiPackageDesc, WhatStandsAtTheNameIsSetAsideElevatedAndRefusedOtherwise) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const std::string theirs = NewScratchPath("theirs");
  ASSERT_TRUE(QvFsPath(theirs.c_str()).CreateDirectoryTree());
  struct Case {
    const char* name;
    std::function<void(const std::string& cache)> plant;
    std::string refusal;  // the standard run's, after the folder's path
  };
  const Case kCases[] = {
      {"a file", [](const std::string& cache) { WriteTextFile(cache, "a file, not a folder"); },
       "' is a file, not a folder; no package is written to it. Run the setup program once as "
       "an administrator: it sets the file aside and makes a folder that only administrators "
       "can change."},
      {"a link to another user's folder",
       [&](const std::string& cache) {
         std::filesystem::create_directory_symlink(platform::host::ToHostPath(theirs),
                                                   platform::host::ToHostPath(cache));
       },
       "' is a link to another place; no package is written through it. Run the setup program "
       "once as an administrator: it sets the link aside and makes a folder that only "
       "administrators can change."},
      {"a folder of another user that nobody else may open",
       [](const std::string& cache) {
         ASSERT_TRUE(QvFsPath(cache.c_str()).CreateDirectoryTree());
         const std::string host = platform::host::ToHostPath(cache);
         ASSERT_EQ(0, chown(host.c_str(), 12345, 12345));
         std::filesystem::permissions(host, std::filesystem::perms(0700));
       },
       "'. Run the setup program once as an administrator: it sets that folder aside and makes "
       "a folder that only administrators can change."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string appData = NewScratchPath("planted");
    ASSERT_TRUE(QvFsPath(appData.c_str()).CreateDirectoryTree());
    OpenToEveryone(appData);
    const std::string cache = appData + "\\MSI Cache";
    c.plant(cache);
    const platform::host::ScopedCommonAppData scoped(appData.c_str());
    const auto refused = AsNobody([] { CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true); });
    ASSERT_NE(nullptr, refused) << "the standard run used it";
    EXPECT_NE(std::string::npos, refused->GetMessage().find(cache + c.refusal))
        << refused->GetMessage();
    EXPECT_TRUE(SetAsideIn(appData).empty());

    CRefCountPtr<CMsiPackageDesc> package(
        new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true));
    EXPECT_EQ(0u, package->GetPath().find(cache + "\\{")) << package->GetPath();
    struct stat made {};
    ASSERT_EQ(0, lstat(platform::host::ToHostPath(cache).c_str(), &made));
    EXPECT_TRUE(S_ISDIR(made.st_mode)) << "a folder of the elevated run's";
    EXPECT_EQ(1u, SetAsideIn(appData).size()) << "what stood there is set aside beside it";
  }
  EXPECT_TRUE(ListFolder(theirs).empty()) << "written through the link, or the link followed";
}

// A stand-in machine where, at step, another user moves the folder at the name away and puts
// a folder of theirs in its place.
platform::host::FileFaults ReplacedAt(Step at) {
  platform::host::FileFaults faults;
  faults.meanwhile = [at](Step step, const std::string& hostPath) {
    if (step != at) return;
    std::filesystem::rename(hostPath, hostPath + ".moved");
    std::filesystem::create_directory(hostPath);
    ASSERT_EQ(0, chown(hostPath.c_str(), 12345, 12345));
  };
  return faults;
}

// Another user's folder, put at the name of the folder judged: the rename checks that it
// still has the folder judged, and renames nothing else.
TEST_F(AnotherUsersCache, IsSetAsideOnlyWhileItIsTheFolderJudged) {
  const platform::host::ScopedCommonAppData scoped(appData.c_str());
  const platform::host::ScopedFileFaults swap(ReplacedAt(Step::kJudged));
  const auto error = ExtractionError(129, "QvHalcyonSetupENx64.msi");
  ASSERT_NE(nullptr, error);
  EXPECT_EQ(2u, ErrorCodeOf(*error));
  EXPECT_NE(std::string::npos,
            error->GetMessage().find("Failed to set folder '" + cache + "' aside."))
      << error->GetMessage();
  EXPECT_TRUE(SetAsideIn(appData).empty());
}

// Someone makes the name again right after each rename: what they made is set aside in turn,
// and the new folder keeps the names of every folder set aside; when they win every round,
// the run gives up, saying why, and the next elevated run keeps the names that were left free
// (from the folders set aside beside it).
TEST_F(AnotherUsersCache, MadeAgainAfterTheRenameIsSetAsideInTurn) {
  for (const int remakes : {2, 3}) {
    SCOPED_TRACE(std::to_string(remakes) + " times made again");
    SetUp();
    const platform::host::ScopedCommonAppData scoped(appData.c_str());
    int made = 0;
    platform::host::FileFaults again;
    again.meanwhile = [&](Step step, const std::string& hostPath) {
      if (step != Step::kSetAside || made == remakes) return;
      ++made;
      std::filesystem::create_directories(hostPath + "/" + Again(made));
      ASSERT_EQ(0, chown(hostPath.c_str(), 12345, 12345));
    };
    std::unique_ptr<Error::QvException> error;
    std::string path;
    {
      const platform::host::ScopedFileFaults scopedAgain(again);
      try {
        path = CRefCountPtr<CMsiPackageDesc>(new CMsiPackageDesc(129, "x.msi", true))->GetPath();
      } catch (const Error::QvException& raised) {
        error.reset(raised.Clone());
      }
    }
    std::vector<std::string> expected = {Again(1), Again(2), kEarlier};
    if (remakes == 3) {
      ASSERT_NE(nullptr, error);
      EXPECT_EQ("Folder '" + cache +
                    "' was made again by someone else each time it was set "
                    "aside. Other users could change the packages kept in folder '" +
                    cache + "'; no package is written to it.",
                error->GetMessage());
      EXPECT_EQ(3u, SetAsideIn(appData).size());
      // The last one made stands at the name, and the names of the others are free in it;
      // its maker takes it away again. The next run, a standard user's, makes the folder and
      // keeps those names before anyone may add to it.
      EXPECT_EQ(std::vector<std::string>{Again(3)}, ListFolder(cache));
      RemoveTree(cache);
      OpenToEveryone(appData);
      std::filesystem::permissions(platform::host::ToHostPath(appData),
                                   std::filesystem::perms::all);
      error = AsNobody([&] {
        path = CRefCountPtr<CMsiPackageDesc>(new CMsiPackageDesc(129, "x.msi", true))->GetPath();
      });
    }
    ASSERT_EQ(nullptr, error) << error->GetMessage();
    EXPECT_EQ(3u, SetAsideIn(appData).size());
    std::vector<std::string> names = ListFolder(cache);
    names.erase(std::find(names.begin(), names.end(), GuidFolderOf(path)));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(expected, names) << "each name set aside is kept by a placeholder";
    TearDown();
  }
}

// The folder this run made, replaced before it was held (only an administrator could): the
// run uses nothing but the folder it made.
TEST_F(AnotherUsersCache, AFolderPutInPlaceOfTheOneMadeIsRefused) {
  const platform::host::ScopedCommonAppData scoped(appData.c_str());
  const platform::host::ScopedFileFaults replace(ReplacedAt(Step::kCacheMade));
  const auto error = ExtractionError(129, "QvHalcyonSetupENx64.msi");
  ASSERT_NE(nullptr, error);
  EXPECT_EQ("Other users could change the packages kept in folder '" + cache +
                "'; no package is written to it.",
            error->GetMessage());
  EXPECT_EQ(1u, SetAsideIn(appData).size()) << "set aside once, not again";
}

// The same folder holding an earlier install's GUID folder, which anyone could have replaced:
// not made safe in place, where the earlier folder would stay. A standard run refuses it with
// the advice; an elevated one sets it aside and keeps the earlier folder's name.
TEST(CMsiPackageDesc, AWorldWritableCacheHoldingEarlierInstallsIsNotKept) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  const std::string appData = NewScratchPath("loose");
  const std::string cache = appData + "\\MSI Cache";
  ASSERT_TRUE(QvFsPath((cache + "\\" + kEarlier).c_str()).CreateDirectoryTree());
  OpenToEveryone(appData);
  const std::string host = platform::host::ToHostPath(cache);
  ASSERT_EQ(0, chown(host.c_str(), 65534, 65534));
  std::filesystem::permissions(host, std::filesystem::perms::all);
  const platform::host::ScopedCommonAppData scoped(appData.c_str());
  const auto refused = AsNobody([] { CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true); });
  ASSERT_NE(nullptr, refused) << "made safe in place with what it holds";
  EXPECT_EQ("Other users could change the packages kept in folder '" + cache +
                "'; no package is written to it. Run the setup program once as an administrator: "
                "it sets that folder aside and makes a folder that only administrators can change.",
            refused->GetMessage());
  CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true));
  EXPECT_EQ(1u, SetAsideIn(appData).size());
  EXPECT_TRUE(ListFolder(cache + "\\" + kEarlier).empty()) << "the earlier name is kept, empty";
}

// A run's package and folder: born so that nobody else may open them, and only once the
// package is held may every user read it; the right to add it is gone before it is written.
TEST(CMsiPackageDesc, WhatARunMakesIsBornClosedAndOpenedOnceHeld) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run as another user";
  for (const bool elevated : {false, true}) {
    SCOPED_TRACE(elevated ? "elevated run" : "standard run");
    const std::string appData = NewScratchPath("birth");
    ASSERT_TRUE(QvFsPath(appData.c_str()).CreateDirectoryTree());
    OpenToEveryone(appData);
    std::filesystem::permissions(platform::host::ToHostPath(appData), std::filesystem::perms(0777));
    const platform::host::ScopedCommonAppData scoped(appData.c_str());
    const platform::host::ScopedFileFaults recorded(Recording());
    std::string path;
    const auto make = [&] {
      path = CRefCountPtr<CMsiPackageDesc>(new CMsiPackageDesc(129, "x.msi", true))->GetPath();
    };
    if (elevated) {
      make();
    } else {
      const auto error = AsNobody(make);
      ASSERT_EQ(nullptr, error) << error->GetMessage();
    }
    const platform::RunningUser user{"S-1-5-21-0-0-0-" + std::to_string(elevated ? 0 : 65534),
                                     elevated};
    const std::string guid = GuidFolderOf(path);
    const std::vector<std::string> expected = {
        // Made closed, and opened to users once the names of folders set aside are kept.
        "cache MSI Cache " + platform::ClosedCacheFolderSddl(user),
        "set MSI Cache " + platform::CacheFolderSddl(user),
        "folder " + guid + " " + platform::NewFolderSddl(user),
        "file x.msi " + platform::NewFileSddl(user),
        "set " + guid + " " + platform::ClosedFolderSddl(),
        "set x.msi " + platform::KeptFileDacl(user, true),
        "set " + guid + " " + platform::KeptFolderSddl(),
    };
    EXPECT_EQ(expected, platform::host::Faults().descriptors);
  }
}

// Something put beside the package while the running user could still add files: the run
// fails naming the folder, the package goes, and the right to add files is taken back.
TEST(CMsiPackageDesc, AGuidFolderHoldsItsPackageAlone) {
  const std::string appData = NewScratchPath("crowded");
  ASSERT_TRUE(QvFsPath(appData.c_str()).CreateDirectoryTree());
  const platform::host::ScopedCommonAppData scoped(appData.c_str());
  std::string folder;
  platform::host::FileFaults faults = Recording();
  // The first DACL set after the package was made is the one that closes the folder: the
  // stranger's file is there by then.
  faults.meanwhile = [&](Step step, const std::string& hostPath) {
    if (step != Step::kCreated) return;
    folder = hostPath.substr(0, hostPath.rfind('/'));
    std::FILE* stranger = std::fopen((folder + "/beside.dll").c_str(), "w");
    ASSERT_NE(nullptr, stranger);
    std::fclose(stranger);
  };
  const platform::host::ScopedFileFaults scopedFaults(faults);
  const auto error = ExtractionError(129, "QvHalcyonSetupENx64.msi");
  ASSERT_NE(nullptr, error);
  EXPECT_NE(std::string::npos, error->GetMessage().find("' holds more than the package written "
                                                        "to it; the package is not used."))
      << error->GetMessage();
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(std::vector<std::string>{"beside.dll"}, left) << "the package is removed, no more";
  const std::vector<std::string>& set = platform::host::Faults().descriptors;
  EXPECT_EQ("set " + folder.substr(folder.rfind('/') + 1) + " " + platform::ClosedFolderSddl(),
            set.back())
      << "the folder that stays is closed";
}
#endif

#if !defined(_WIN32)
// A folder whose path cannot be looked at is the system's failure to report, not a folder
// that moved; one whose path leads nowhere moved.
TEST(IsLink, OnlyAMissingEntryMeansTheFolderMoved) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to look as another user";
  const std::string parent = NewScratchPath("closed");
  const std::string folder = parent + "\\MSI Cache";
  ASSERT_TRUE(QvFsPath(folder.c_str()).CreateDirectoryTree());
  platform::ErrorCode error = 0;
  const QvFileHandle held(platform::HoldCacheFolder(folder, &error));
  ASSERT_TRUE(held.IsValid());
  EXPECT_FALSE(platform::IsLink(held.Handle(), folder, &error));
  EXPECT_EQ(0u, error);
  std::filesystem::permissions(platform::host::ToHostPath(parent), std::filesystem::perms(0700));
  ASSERT_EQ(0, seteuid(65534));
  const bool closed = platform::IsLink(held.Handle(), folder, &error);
  ASSERT_EQ(0, seteuid(0));
  EXPECT_TRUE(closed);
  EXPECT_EQ(5u, error) << "access denied is reported as such";
  std::filesystem::rename(platform::host::ToHostPath(folder),
                          platform::host::ToHostPath(parent + "\\moved"));
  EXPECT_TRUE(platform::IsLink(held.Handle(), folder, &error));
  EXPECT_EQ(0u, error);
  RemoveTree(parent);
}
#endif

TEST(CMsiPackageDescVector, ReleasesEachElementOnce) {
  CRefCountPtr<CMsiPackageDesc> package(new CMsiPackageDesc(QvFsPath("C:\\x.msi"), true));
  {
    CMsiPackageDescVector list;
    list.push_back(package);
    list.push_back(CRefCountPtr<CMsiPackageDesc>());
    EXPECT_EQ(2, package->GetRefCount());
  }
  EXPECT_EQ(1, package->GetRefCount());
}

}  // namespace
