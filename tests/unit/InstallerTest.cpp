/*
 * Tests how a product installer chooses its property string and drives Windows Installer, and how
 * start-up reports what happens. Every call goes to a ScriptedMsiService, which records calls and
 * returns scripted answers. Message boxes are captured, and each is answered with a value the test
 * sets. The Proceed fixture installs both overrides for the life of each test. TestInstaller lets
 * tests steer CanProceed and the feature list. Other tests cover the real variants, which extract
 * their embedded package to the MSI Cache, the choice of variant by bitness, and InitInstance's
 * error box.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Fixtures.h"
#include "ScriptedMsiService.h"
#include "TestFiles.h"
#include "app/CreateProductInstaller.h"
#include "app/QvHalcyonSetupBootApp.h"
#include "base/QvException.h"
#include "installer/ProductInstallerBase.h"
#include "installer/PropertyString.h"
#include "package/Folders.h"
#include "platform/MessageBox.h"
#include "platform/OsVersion.h"

#if !defined(_WIN32)
#include <filesystem>

#include "platform/posix/HostDrive.h"
#endif

namespace {

// This is the property string expected when the same product is not installed and no features are
// named. QVSTSDATA is given as an empty quoted value.
const char* const kFresh = "ACTION=INSTALL QVSTSDATA=\"\"";
// This is the property string expected when the same product is installed and no features are
// named.
const char* const kReinstallAll = "ACTION=INSTALL REINSTALL=ALL REINSTALLMODE=vomus";
// The whole text of the upgrade question, compared exactly against the box's text.
const char* const kQuestion =
    "The installer has detected that an older version of the program is installed on this "
    "machine. The installer will now remove the old version and replace it with the new one. "
    "All settings will be retained.\nDo you want to continue?";

// An installer of the interactive line over a package file the test names.
class TestInstaller : public CProductInstallerBase {
 public:
  // Overrides the two hooks the base class asks about, so each test can set them through the
  // public fields below.
  TestInstaller(CRefCountPtr<CMsiPackageDesc> package, bool logging = false)
      : CProductInstallerBase(logging, package) {}
  bool CanProceed() override { return canProceed; }
  // Splits the feature text at ';'. The decision table shows that the empty string names no
  // feature.
  QvTokenList GetFeatures() override { return QvTokenList(features, ";", true); }

  bool canProceed = true;
  std::string features;
};

// Each call makes a new ref-counted descriptor of the demo package file, so installers never share
// one.
CRefCountPtr<CMsiPackageDesc> DemoPackage() {
  return CRefCountPtr<CMsiPackageDesc>(new CMsiPackageDesc(QvFsPath(fixtures::kDemoX64), true));
}

class Proceed : public ::testing::Test {
 protected:
  // Sets the application's name as start-up does. The caption checks in these tests expect
  // "Quenvar Halcyon".
  Proceed() { app.SetApplicationName(QvHalcyonSetupBootApp::kApplicationName); }

  // An older member of the family, installed under another product code.
  void InstallOlder(const char* version, const char* folder) {
    // Scripts three answers: the older product under the upgrade code, its version string, and its
    // located folder. That folder comes back as OLDINSTALLATIONPATH.
    service.relatedProducts[fixtures::kUpgradeCode] = {fixtures::kOlderProduct};
    service.productInfo[{fixtures::kOlderProduct, "VersionString"}] = version;
    service.locatedComponents[fixtures::kOlderProduct] = folder;
  }
  // Collects the second argument of every MsiInstallProductA call, which is its property string.
  // An empty result means no install was made.
  std::vector<std::string> InstallProperties() const {
    std::vector<std::string> properties;
    for (const auto& call : service.CallsNamed("MsiInstallProductA"))
      properties.push_back(call.arguments[1]);
    return properties;
  }

  QvHalcyonSetupBootApp app;
  ScriptedMsiService service;
  // Declared after service, so the override refers to a service that is already built. Members are
  // destroyed in reverse order, so the override ends before the service does.
  msi::ScopedServiceOverride scope{service};
  // Every box returns this reply, so tests set it before calling Proceed.
  int answer = platform::kIdYes;
  std::vector<platform::MessageBoxCall> boxes;
  // Records each box before answering it, so tests can check the count, the text, the caption and
  // the type.
  platform::ScopedMessageBoxOverride boxScope{[this](const platform::MessageBoxCall& call) {
    boxes.push_back(call);
    return answer;
  }};
};

// Rows cover both values of same, each with and without features. For example, same with "A;B"
// turns the ';' into ',' and gives REINSTALL=A,B REINSTALLMODE=vomus. Without the same product,
// "A;B" goes into ADDLOCAL and keeps QVSTSDATA.
TEST(ComposeBaseProperties, DecisionTable) {
  struct Case {
    bool same;
    const char* features;
    const char* expected;
  };
  const Case kCases[] = {
      {true, "", kReinstallAll},
      {false, "", kFresh},
      {true, "A;B", "ACTION=INSTALL REINSTALL=A,B REINSTALLMODE=vomus"},
      {false, "A;B", "ACTION=INSTALL ADDLOCAL=A,B QVSTSDATA=\"\""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.expected, ComposeBaseProperties(c.same, QvTokenList(c.features, ";", true)));
  }
}

// Each quote inside the folder is doubled. So C:\x" QVSTSDATA="injected stays a single quoted
// value instead of becoming a second property. An empty folder gives an empty quoted value.
TEST(OldInstallationPathSuffix, QuotesTheFolderAndDoublesQuotesInside) {
  EXPECT_EQ(" OLDINSTALLATIONPATH=\"C:\\Program Files\\Old\\\"",
            OldInstallationPathSuffix("C:\\Program Files\\Old\\"));
  EXPECT_EQ(" OLDINSTALLATIONPATH=\"C:\\x\"\" QVSTSDATA=\"\"injected\"",
            OldInstallationPathSuffix("C:\\x\" QVSTSDATA=\"injected"));
  EXPECT_EQ(" OLDINSTALLATIONPATH=\"\"", OldInstallationPathSuffix(""));
}

TEST_F(Proceed, FreshInstallInTheProceduresOrder) {
  TestInstaller installer(DemoPackage());
  const auto installed = installer.Proceed();
  EXPECT_FALSE(installed.IsNull());
  EXPECT_FALSE(installer.SameProductInstalled());
  EXPECT_EQ(kFresh, installer.PropertyString());
  EXPECT_TRUE(boxes.empty());
  // The exact sequence of calls. An installer object is created before each enumeration or query,
  // and the install comes last.
  const std::vector<std::string> expected = {
      "CreateInstallerObject", "MsiEnumRelatedProductsA",  // package choice
      "CreateInstallerObject", "MsiEnumProductsA",         // same-product test
      "MsiSetInternalUI",      "CreateInstallerObject",   "MsiEnumRelatedProductsA",  // the finder
      "CreateInstallerObject", "MsiGetProductInfoW",  // older-version test
      "MsiInstallProductA"};
  EXPECT_EQ(expected, service.CallNames());
  const auto ui = service.CallsNamed("MsiSetInternalUI");
  // Arguments are recorded as text, so the UI level, the owner window and the reply are compared
  // as strings.
  EXPECT_EQ("5", ui[0].arguments[0]);
  EXPECT_EQ("owner", ui[0].arguments[1]);
  EXPECT_EQ("null", ui[0].arguments[2]);
  const auto install = service.CallsNamed("MsiInstallProductA");
  EXPECT_EQ(fixtures::kDemoX64, install[0].arguments[0]);
  EXPECT_EQ(kFresh, install[0].arguments[1]);
}

TEST_F(Proceed, SameProductIsReinstalledWithoutAQuestion) {
  // The demo product is found among other installed products, not only when it is the sole one.
  service.installedProducts = {"{00000000-0000-0000-0000-000000000000}", fixtures::kDemoX64Product};
  service.relatedProducts[fixtures::kUpgradeCode] = {fixtures::kDemoX64Product};
  service.productInfo[{fixtures::kDemoX64Product, "VersionString"}] = "1.2.0.0";
  TestInstaller installer(DemoPackage());
  EXPECT_FALSE(installer.Proceed().IsNull());
  EXPECT_TRUE(installer.SameProductInstalled());
  EXPECT_EQ(std::vector<std::string>{kReinstallAll}, InstallProperties());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Proceed, ProductCodeInAnotherLetterCaseIsAnotherProduct) {
  // The product code is compared with its letter case intact, so the lower-case form does not
  // count as the same product.
  std::string lower = fixtures::kDemoX64Product;
  std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
  ASSERT_NE(lower, fixtures::kDemoX64Product);
  service.installedProducts = {lower};
  TestInstaller installer(DemoPackage());
  installer.Proceed();
  EXPECT_FALSE(installer.SameProductInstalled());
  EXPECT_EQ(std::vector<std::string>{kFresh}, InstallProperties());
}

TEST_F(Proceed, OlderVersionReplacedAfterYes) {
  // After Yes, the fresh form gets the old folder appended as OLDINSTALLATIONPATH. The question is
  // asked only once.
  InstallOlder("1.0.4", "C:\\Program Files\\Quenvar Halcyon 1.0\\");
  TestInstaller installer(DemoPackage());
  EXPECT_FALSE(installer.Proceed().IsNull());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(kQuestion, boxes[0].text);
  EXPECT_EQ("Quenvar Halcyon", boxes[0].caption);
  EXPECT_EQ(0x24u, boxes[0].type);
  EXPECT_EQ(
      std::vector<std::string>{std::string(kFresh) +
                               " OLDINSTALLATIONPATH=\"C:\\Program Files\\Quenvar Halcyon 1.0\\\""},
      InstallProperties());
}

TEST_F(Proceed, OlderVersionKeptAfterNoOrAFailedBox) {
  // A reply of 0 stands for a box that could not be shown. Like No, it gives a null result and no
  // install. The call log is cleared each round.
  for (const int reply : {platform::kIdNo, 0}) {
    SCOPED_TRACE(reply);
    service.calls.clear();
    InstallOlder("1.0.4", "C:\\Old\\");
    answer = reply;
    TestInstaller installer(DemoPackage());
    EXPECT_TRUE(installer.Proceed().IsNull());
    EXPECT_TRUE(InstallProperties().empty());
  }
}

TEST_F(Proceed, QuoteInTheOldFolderStaysInsideItsValue) {
  // The folder comes from Windows Installer and is quoted through the same suffix as in
  // OldInstallationPathSuffix.
  InstallOlder("1.0.4", "C:\\x\" QVSTSDATA=\"injected");
  TestInstaller installer(DemoPackage());
  installer.Proceed();
  EXPECT_EQ(std::vector<std::string>{std::string(kFresh) +
                                     " OLDINSTALLATIONPATH=\"C:\\x\"\" QVSTSDATA=\"\"injected\""},
            InstallProperties());
}

TEST_F(Proceed, NewerVersionInstalledGivesTheFreshFormWithoutAQuestion) {
  // Version 2.0 is not older than the package, so nothing is asked and no old path is appended.
  InstallOlder("2.0", "C:\\New\\");
  TestInstaller installer(DemoPackage());
  installer.Proceed();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(std::vector<std::string>{kFresh}, InstallProperties());
}

TEST_F(Proceed, SameProductWithALowerVersionGetsReinstallAllAndTheOldPath) {
  // This is the same product at version 1.1. It is still asked about, and it gets the reinstall
  // form with the old folder appended.
  service.installedProducts = {fixtures::kDemoX64Product};
  service.relatedProducts[fixtures::kUpgradeCode] = {fixtures::kDemoX64Product};
  service.productInfo[{fixtures::kDemoX64Product, "VersionString"}] = "1.1";
  service.locatedComponents[fixtures::kDemoX64Product] = "C:\\H\\";
  TestInstaller installer(DemoPackage());
  installer.Proceed();
  EXPECT_EQ(1u, boxes.size());
  EXPECT_EQ(
      std::vector<std::string>{std::string(kReinstallAll) + " OLDINSTALLATIONPATH=\"C:\\H\\\""},
      InstallProperties());
}

TEST_F(Proceed, FeaturesInBothForms) {
  TestInstaller fresh(DemoPackage());
  fresh.features = "A;B";
  fresh.Proceed();
  EXPECT_EQ("ACTION=INSTALL ADDLOCAL=A,B QVSTSDATA=\"\"", fresh.PropertyString());
  // From here on, the same product counts as installed, so the second installer composes the
  // REINSTALL form from the same features.
  service.installedProducts = {fixtures::kDemoX64Product};
  TestInstaller same(DemoPackage());
  same.features = "A;B";
  same.Proceed();
  EXPECT_EQ("ACTION=INSTALL REINSTALL=A,B REINSTALLMODE=vomus", same.PropertyString());
}

TEST_F(Proceed, ExtraArgumentsFollowDirectly) {
  TestInstaller installer(DemoPackage());
  installer.SetExtraArguments("X=1");
  installer.Proceed();
  // The extra arguments are appended with no separator, as in ...QVSTSDATA=""X=1.
  EXPECT_EQ(std::string(kFresh) + "X=1", installer.PropertyString());
}

TEST_F(Proceed, LoggingOnTheX64PackageWritesItsLog) {
  // This is a descriptor of the embedded x64 package rather than a file. With logging on, exactly
  // one MsiEnableLogA call is made, with a log path built from the package's name on c:\.
  TestInstaller installer(
      CRefCountPtr<CMsiPackageDesc>(new CMsiPackageDesc(129, "QvHalcyonSetupENx64.msi", true)),
      true);
  installer.Proceed();
  const auto log = service.CallsNamed("MsiEnableLogA");
  ASSERT_EQ(1u, log.size());
  EXPECT_EQ(std::to_string(0x3FDF), log[0].arguments[0]);
  EXPECT_EQ("c:\\QvHalcyonSetupENx64.log", log[0].arguments[1]);
  EXPECT_EQ("0", log[0].arguments[2]);
}

// With CanProceed false, the log step is the last call made and the property string stays empty.
// So CanProceed is asked after logging and before the properties are composed.
TEST_F(Proceed, CanProceedFalseStopsAfterTheLogStep) {
  TestInstaller installer(DemoPackage(), true);
  installer.canProceed = false;
  EXPECT_TRUE(installer.Proceed().IsNull());
  ASSERT_FALSE(service.calls.empty());
  EXPECT_EQ("MsiEnableLogA", service.calls.back().name);
  EXPECT_EQ("", installer.PropertyString());
}

TEST_F(Proceed, EveryNonZeroInstallResultGivesAnEmptyPointer) {
  // Every nonzero result gives a null pointer, whichever nonzero code it is.
  for (const std::uint32_t result : {1603u, 1602u, 3010u, 1u}) {
    SCOPED_TRACE(result);
    service.installResult = result;
    TestInstaller installer(DemoPackage());
    EXPECT_TRUE(installer.Proceed().IsNull());
  }
}

TEST_F(Proceed, NoPackageRaisesTheError) {
  // The thrown error's source, function, line and message are all pinned down, and no install may
  // follow.
  TestInstaller installer{CRefCountPtr<CMsiPackageDesc>()};
  try {
    installer.Proceed();
    ADD_FAILURE() << "no error";
  } catch (const Error::QvExceptionText& error) {
    EXPECT_EQ("ProductInstaller", error.Source());
    EXPECT_EQ("CProductInstaller::Proceed", error.FunctionName());
    EXPECT_EQ(45, error.Line());
    EXPECT_EQ("Failed to find product to be installed.", error.GetMessage());
  }
  EXPECT_TRUE(InstallProperties().empty());
}

TEST_F(Proceed, UnreadablePackageErrorPassesThroughBeforeAnyInstall) {
  // The error from reading a file that is not a database passes out of Proceed, before any install
  // call.
  TestInstaller installer(
      CRefCountPtr<CMsiPackageDesc>(new CMsiPackageDesc(QvFsPath(fixtures::kNotADatabase), true)));
  EXPECT_THROW(installer.Proceed(), Error::QvExceptionText);
  EXPECT_TRUE(InstallProperties().empty());
}

TEST_F(Proceed, ConfirmUpgradeOfTheRootClassAsksNothing) {
  // The root class confirms without showing a box, always proceeds, and names no features.
  CProductInstaller root(DemoPackage(), false);
  EXPECT_TRUE(root.ConfirmUpgrade());
  EXPECT_TRUE(root.CanProceed());
  EXPECT_TRUE(root.GetFeatures().Empty());
  EXPECT_TRUE(boxes.empty());
}

// The variant alone holds the package: the count is 1, GetDefaultPackage adds one while held, and
// the count goes back to 1. The path lies in a new folder under MSI Cache. Once the variant is
// gone, the file is still there and still equal to the embedded package.
template <typename Variant>
void ExpectOneExtractedPackage(const char* fileName, const char* embedded) {
  SCOPED_TRACE(fileName);
  std::string path;
  {
    Variant installer;
    ASSERT_EQ(1u, installer.Packages().size());
    const auto& package = installer.Packages().front();
    EXPECT_EQ(1, package->GetRefCount());
    {
      const auto held = installer.GetDefaultPackage();
      EXPECT_EQ(2, package->GetRefCount());
    }
    EXPECT_EQ(1, package->GetRefCount());
    path = package->GetPath();
    EXPECT_EQ(fileName, static_cast<std::string>(package->GetPath().GetFileName()));
    EXPECT_NE(std::string::npos, path.find("C:\\ProgramData\\MSI Cache\\{"));
  }
  // Destroying the variant leaves the package on disk.
  EXPECT_TRUE(ReadFileBytes(path) == ReadFileBytes(embedded));
}

TEST_F(Proceed, VariantsHoldOneExtractedPackage) {
  ExpectOneExtractedPackage<CProductInstallerX64>("QvHalcyonSetupENx64.msi",
                                                  fixtures::kEmbeddedX64);
  ExpectOneExtractedPackage<CProductInstallerX86>("QvHalcyonSetupENx86.msi",
                                                  fixtures::kEmbeddedX86);
}

// A single installer is asked three times, and only Yes confirms. The third box checks that the
// text, caption and type stay the same.
TEST_F(Proceed, VariantsAskBeforeAnUpgradeAndAcceptOnlyYes) {
  CProductInstallerX86 installer;
  for (const int reply : {platform::kIdYes, platform::kIdNo, 0}) {
    answer = reply;
    EXPECT_EQ(reply == platform::kIdYes, installer.ConfirmUpgrade());
  }
  ASSERT_EQ(3u, boxes.size());
  EXPECT_EQ(kQuestion, boxes[2].text);
  EXPECT_EQ("Quenvar Halcyon", boxes[2].caption);
  EXPECT_EQ(0x24u, boxes[2].type);
}

#if !defined(_WIN32)
// While the question is open another file is put under the package's name (Windows refuses
// to move the held package; the host does not): the install is never called with it.
TEST_F(Proceed, AnotherFileUnderThePackagesNameIsNeverInstalled) {
  // The box handler moves the extracted package aside and copies another file under its name
  // before answering Yes. Proceed must throw, and no install may happen.
  InstallOlder("1.0.4", "C:\\Program Files\\Quenvar Halcyon 1.0\\");
  CProductInstallerX64 installer;
  const std::string host = platform::host::ToHostPath(installer.GetDefaultPackage()->GetPath());
  const platform::ScopedMessageBoxOverride swapping([&](const platform::MessageBoxCall& call) {
    boxes.push_back(call);
    std::filesystem::rename(host, host + ".moved");
    std::filesystem::copy_file(platform::host::ToHostPath(fixtures::kNewer), host);
    return platform::kIdYes;
  });
  EXPECT_THROW(installer.Proceed(), Error::QvException);
  EXPECT_EQ(1u, boxes.size());
  EXPECT_TRUE(service.CallsNamed("MsiInstallProductA").empty());
}
#endif

// Only a Yes answer from the bitness check picks the x64 variant. An unavailable answer gets x86,
// the same as No.
TEST(CreateProductInstaller, ChoosesTheVariantByBitness) {
  struct Case {
    platform::Wow64Answer answer;
    const char* fileName;
  };
  const Case kCases[] = {
      {platform::Wow64Answer::kYes, "QvHalcyonSetupENx64.msi"},
      {platform::Wow64Answer::kNo, "QvHalcyonSetupENx86.msi"},
      {platform::Wow64Answer::kUnavailable, "QvHalcyonSetupENx86.msi"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.fileName);
    const platform::ScopedWow64Override bitness(c.answer);
    const auto installer = CreateProductInstaller();
    const bool isX64 = dynamic_cast<CProductInstallerX64*>(installer.get()) != nullptr;
    EXPECT_EQ(c.answer == platform::Wow64Answer::kYes, isX64);
    EXPECT_EQ(c.fileName,
              static_cast<std::string>(installer->Packages().front()->GetPath().GetFileName()));
  }
}

TEST_F(Proceed, StartUpReportsErrorsInTheErrorBoxAndReturnsFalse) {
  // A failing result from creating the installer object must reach the Error box as a hexadecimal
  // code, next to the message. Start-up still ends, returning false.
  service.createResult = static_cast<std::int32_t>(0x80040154);
  const platform::ScopedWow64Override bitness(platform::Wow64Answer::kYes);
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Error", boxes[0].caption);
  EXPECT_NE(std::string::npos, boxes[0].text.find("(0x80040154)"));
  EXPECT_NE(std::string::npos, boxes[0].text.find("Failed to create Windows installer object."));
  EXPECT_STREQ("Quenvar Halcyon", AfxGetModuleState()->m_lpszCurrentAppName);
  EXPECT_STREQ("Quenvar Halcyon", app.m_pszAppName);
}

TEST_F(Proceed, StartUpWithoutWindowsInstallerSaysSoAndWritesNothing) {
  struct Case {
    std::uint32_t error;
    const char* missing;
    const char* code;
    const char* text;
  };
  // When msi.dll is missing, or lacks an entry, a box shows the matching Win32 code. No Windows
  // Installer call is made, and the cache listing stays unchanged, so nothing was extracted.
  const Case kCases[] = {
      {126, "", "(0x7e)", "Failed to load 'msi.dll'."},  // ERROR_MOD_NOT_FOUND
      {127, "MsiInstallProductA", "(0x7f)",              // ERROR_PROC_NOT_FOUND
       "Failed to find entry 'MsiInstallProductA' in 'msi.dll'."},
  };
  const platform::ScopedWow64Override bitness(platform::Wow64Answer::kYes);
  const std::vector<std::string> before = ListFolder(GetPackageCacheFolder());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    boxes.clear();
    service.bindingsError = c.error;
    service.missingEntry = c.missing;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error", boxes[0].caption);
    EXPECT_NE(std::string::npos, boxes[0].text.find(c.code)) << boxes[0].text;
    EXPECT_NE(std::string::npos, boxes[0].text.find(c.text)) << boxes[0].text;
    EXPECT_TRUE(service.calls.empty());
  }
  EXPECT_EQ(before, ListFolder(GetPackageCacheFolder()));
}

// Even a successful run returns false from InitInstance, after exactly one install of a package
// under MSI Cache with the fresh form. ExitInstance then gives 0.
TEST_F(Proceed, StartUpRunsOneInstallAndReturnsFalse) {
  const platform::ScopedWow64Override bitness(platform::Wow64Answer::kYes);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(boxes.empty());
  const auto install = service.CallsNamed("MsiInstallProductA");
  ASSERT_EQ(1u, install.size());
  EXPECT_NE(std::string::npos, install[0].arguments[0].find("\\MSI Cache\\{"));
  EXPECT_EQ(kFresh, install[0].arguments[1]);
  EXPECT_EQ(0, app.ExitInstance());
}

}  // namespace
