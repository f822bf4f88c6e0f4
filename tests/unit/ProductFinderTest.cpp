/*
 * Tests CProductFinder2 and the QueryProductInfo and QueryComponentPath helpers against
 * ScriptedMsiService. The fixture's override routes installer calls to that service for the length
 * of each test. The service answers from maps set up by each test, and logs every call with its
 * arguments as text so tests can check call counts and buffer sizes. A finder takes an upgrade
 * code and reads the first non-empty related product code. It then fills its record from product
 * properties, falling back to a component path for the install location. Further tests cover
 * buffer enlargement, refused lengths, version comparison, locating the old installation folder,
 * code page conversion and searching a package list.
 */
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "ScriptedMsiService.h"
#include "base/QvException.h"
#include "msi/ProductFinder2.h"
#include "msi/ProductQueries.h"
#include "msi/SizedText.h"
#include "package/PackageDesc.h"
#include "platform/CodePage.h"

namespace {

const char* const kFamily = "{11111111-0000-0000-0000-000000000001}";
const char* const kFirst = "{22222222-0000-0000-0000-000000000001}";
const char* const kSecond = "{22222222-0000-0000-0000-000000000002}";

class ProductFinder : public ::testing::Test {
 protected:
  ScriptedMsiService service;
  // Declared after service, so the override is built once the service exists and is destroyed
  // before it.
  msi::ScopedServiceOverride scope{service};
};

TEST_F(ProductFinder, FindsTheProductListedAtIndexZeroAndFillsTheRecord) {
  service.relatedProducts[kFamily] = {kFirst, kSecond};
  service.productInfo[{kFirst, "ProductName"}] = "Quenvar Halcyon";
  service.productInfo[{kFirst, "InstallLocation"}] = "C:\\Halcyon";
  service.productInfo[{kFirst, "Publisher"}] = "Quenvar";
  service.productInfo[{kFirst, "VersionString"}] = "1.0.4";
  service.productInfo[{kFirst, "VersionMajor"}] = "1";
  service.productInfo[{kFirst, "VersionMinor"}] = "0";
  service.productInfo[{kFirst, "InstallDate"}] = "20261210";
  const CProductFinder2 finder(kFamily);
  EXPECT_EQ(kFamily, finder.UpgradeCode);
  EXPECT_EQ(kFirst, finder.ProductCode);
  EXPECT_EQ("Quenvar Halcyon", finder.ProductName);
  EXPECT_EQ("C:\\Halcyon", finder.InstallLocation);
  EXPECT_EQ("Quenvar", finder.Publisher);
  EXPECT_EQ("1.0.4", finder.VersionString);
  EXPECT_EQ("1", finder.VersionMajor);
  EXPECT_EQ("0", finder.VersionMinor);
  EXPECT_EQ("20261210", finder.InstallDate);
  // A non-empty InstallLocation means the component-path fallback is never asked.
  EXPECT_TRUE(service.CallsNamed("MsiGetComponentPathW").empty());
}

// The empty product code at index 0 is skipped and index 1 is asked.
TEST_F(ProductFinder, EmptyAnswerMovesToTheNextIndex) {
  service.relatedProducts[kFamily] = {"", kSecond};
  const CProductFinder2 finder(kFamily);
  EXPECT_EQ(kSecond, finder.ProductCode);
}

// An empty upgrade code makes no installer call at all. Both the version check and the old path
// then answer negatively.
TEST_F(ProductFinder, EmptyUpgradeCodeAsksNothing) {
  const CProductFinder2 finder("");
  EXPECT_EQ("", finder.ProductCode);
  EXPECT_TRUE(service.calls.empty());
  EXPECT_FALSE(finder.IsInstalledVersionOlder(CVersionNumber("9", VersionSeparators)));
  EXPECT_EQ("", finder.GetOldInstallationPath());
}

TEST_F(ProductFinder, NothingInstalledLeavesAnEmptyRecord) {
  const CProductFinder2 finder(kFamily);
  EXPECT_EQ("", finder.ProductCode);
  // With no related product, even the upgrade code is left out of the record.
  EXPECT_EQ("", finder.UpgradeCode);
}

TEST_F(ProductFinder, EmptyInstallLocationFallsBackToTheProductsComponent) {
  service.relatedProducts[kFamily] = {kFirst};
  service.productInfo[{kFirst, "InstallLocation"}] = "";
  // The fallback asks for the component path using the product code as both the product and the
  // component id.
  service.componentPaths[{kFirst, kFirst}] = "C:\\Program Files\\Halcyon\\";
  const CProductFinder2 finder(kFamily);
  EXPECT_EQ("C:\\Program Files\\Halcyon\\", finder.InstallLocation);
}

TEST_F(ProductFinder, LongValuesComeBackWholeAfterOneEnlargement) {
  const std::string longValue(300, 'v');
  service.productInfo[{kFirst, "Publisher"}] = longValue;
  service.componentPaths[{kFirst, kFirst}] = "C:\\" + longValue;
  EXPECT_EQ(longValue, QueryProductInfo(kFirst, "Publisher"));
  EXPECT_EQ("C:\\" + longValue, QueryComponentPath(kFirst, kFirst));
  const auto infoCalls = service.CallsNamed("MsiGetProductInfoW");
  ASSERT_EQ(2u, infoCalls.size());
  // Argument 2 is the buffer size in characters. The first try uses 260. The reported 300
  // characters plus one for the terminator gives 301, and 303 plus one gives 304 for the path.
  EXPECT_EQ("260", infoCalls[0].arguments[2]);
  EXPECT_EQ("301", infoCalls[1].arguments[2]);
  const auto pathCalls = service.CallsNamed("MsiGetComponentPathW");
  ASSERT_EQ(2u, pathCalls.size());
  EXPECT_EQ("304", pathCalls[1].arguments[2]);
}

TEST_F(ProductFinder, AnEndlessOrHugeLengthGivesNoValue) {
  // 0xFFFFFFFF + 1 wraps to 0 in a 32-bit size_t; lengths near 2^31 exhaust its memory.
  const std::uint32_t kLengths[] = {0xFFFFFFFFu, 0x80000000u, msi::kMaxSizedTextChars};
  for (const std::uint32_t claimed : kLengths) {
    SCOPED_TRACE(claimed);
    service.calls.clear();
    service.productInfo[{kFirst, "Publisher"}] = "Quenvar";
    service.claimedLength = claimed;
    EXPECT_EQ("", QueryProductInfo(kFirst, "Publisher"));
    EXPECT_EQ("", QueryComponentPath(kFirst, kFirst));
    // Each query makes exactly one call, so a refused length is never retried.
    EXPECT_EQ(2u, service.calls.size()) << "asked again after an impossible length";
  }
  // Just below the cap the value is asked for with room for it.
  service.calls.clear();
  service.claimedLength = 0;
  service.productInfo[{kFirst, "Publisher"}] = std::string(msi::kMaxSizedTextChars - 1, 'p');
  // With the claimed length reset, one below kMaxSizedTextChars is read whole. The cap itself is
  // refused, as the loop above shows.
  EXPECT_EQ(msi::kMaxSizedTextChars - 1, QueryProductInfo(kFirst, "Publisher").size());
}

TEST_F(ProductFinder, QueriesGiveEmptyTextsForFailures) {
  EXPECT_EQ("", QueryProductInfo("", "ProductName"));
  // Product properties that were never scripted and an empty product code both give empty text
  // rather than an exception.
  EXPECT_EQ("", QueryProductInfo(kFirst, "ProductName"));
  EXPECT_EQ("", QueryComponentPath(kFirst, kFirst));
  EXPECT_EQ("", QueryComponentPath("", kFirst));
}

TEST_F(ProductFinder, InstalledVersionOlder) {
  struct Case {
    const char* installed;
    const char* package;
    bool older;
  };
  // Components compare as numbers: 1.9 is older than 1.10, a trailing ".0" changes nothing, and
  // leading zeros make "0000000000000001.5" read as 1.5. An empty installed version is never
  // older.
  const Case kCases[] = {
      {"1.0.4", "1.0.5", true},
      {"1.0.5", "1.0.5.0", false},
      {"2.0", "1.9", false},
      {"", "1.0", false},
      {"1.9", "1.10", true},
      // Longer than the first 16-character buffer: read whole, not compared cut.
      {"1.2.3.4.5.6.7.8.1", "1.2.3.4.5.6.7.8.2", true},
      {"0000000000000001.5", "1.4", false},
  };
  service.relatedProducts[kFamily] = {kFirst};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.installed) + " vs " + c.package);
    service.productInfo[{kFirst, "VersionString"}] = c.installed;
    // A new finder is built for each case because the version is read in the constructor.
    const CProductFinder2 finder(kFamily);
    EXPECT_EQ(c.older,
              finder.IsInstalledVersionOlder(CVersionNumber(c.package, VersionSeparators)));
  }
}

TEST_F(ProductFinder, NoVersionStringIsNotOlder) {
  service.relatedProducts[kFamily] = {kFirst};
  const CProductFinder2 finder(kFamily);
  EXPECT_FALSE(finder.IsInstalledVersionOlder(CVersionNumber("9.9", VersionSeparators)));
}

TEST_F(ProductFinder, OldInstallationPathComesFromTheProductsComponent) {
  service.relatedProducts[kFamily] = {kFirst};
  service.locatedComponents[kFirst] = "C:\\Program Files\\Quenvar Halcyon 1.0\\";
  const CProductFinder2 finder(kFamily);
  EXPECT_EQ("C:\\Program Files\\Quenvar Halcyon 1.0\\", finder.GetOldInstallationPath());
  const auto locate = service.CallsNamed("MsiLocateComponentW");
  ASSERT_EQ(1u, locate.size());
  EXPECT_EQ(kFirst, locate[0].arguments[0]);
  // MsiLocateComponentW gets the product code as the component id and a first buffer of 1024
  // characters.
  EXPECT_EQ("1024", locate[0].arguments[1]);
}

TEST_F(ProductFinder, OldInstallationPathLongerThanTheBufferIsReadWhole) {
  service.relatedProducts[kFamily] = {kFirst};
  // At 1503 characters the folder exceeds that first buffer.
  const std::string deep = "C:\\" + std::string(1500, 'd');
  service.locatedComponents[kFirst] = deep;
  const CProductFinder2 finder(kFamily);
  EXPECT_EQ(deep, finder.GetOldInstallationPath());
}

// The folder goes back to Windows Installer: carried exactly where the code page holds it,
// refused where only a look-alike would be left (O for Omega, '\' for the full-width one).
TEST_F(ProductFinder, OldInstallationPathIsExactOrRefused) {
  service.relatedProducts[kFamily] = {kFirst};
  service.locatedComponents[kFirst] = "C:\\Program Files\\Quenvar \u03A9 \u4E2D\uFF3CHalcyon\\";
  const CProductFinder2 finder(kFamily);
  {
    const platform::ScopedCodePage utf8(platform::kCodePageUtf8);
    EXPECT_EQ("C:\\Program Files\\Quenvar \u03A9 \u4E2D\uFF3CHalcyon\\",
              finder.GetOldInstallationPath());
  }
  // Code page 1252 lacks the Omega and the full-width characters. The message shows each of them
  // as '?' and names the folder.
  const platform::ScopedCodePage western(1252);
  try {
    finder.GetOldInstallationPath();
    FAIL() << "a folder the code page lacks was passed on";
  } catch (const Error::QvExceptionText& error) {
    EXPECT_NE(std::string::npos,
              error.GetMessage().find("The folder of the installed version, "
                                      "'C:\\Program Files\\Quenvar ? ??Halcyon\\', has characters"))
        << error.GetMessage();
  }
}

// Texts that are only recorded are no answer when they cannot be held exactly.
TEST_F(ProductFinder, RecordTextsTheCodePageLacksAreEmpty) {
  // Unlike the old installation path, record texts that cannot be held give empty strings instead
  // of an exception. The é exists in 1252 and arrives as byte 0xE9.
  const platform::ScopedCodePage western(1252);
  service.relatedProducts[kFamily] = {kFirst};
  service.productInfo[{kFirst, "ProductName"}] = "Quenvar \u03A9";
  service.productInfo[{kFirst, "Publisher"}] = "Quenvar Caf\u00E9";
  service.componentPaths[{kFirst, kFirst}] = "C:\\\u03A3daten\\";
  const CProductFinder2 finder(kFamily);
  EXPECT_EQ("", finder.ProductName);
  EXPECT_EQ("Quenvar Caf\xE9", finder.Publisher);
  EXPECT_EQ("", finder.InstallLocation);
}

TEST_F(ProductFinder, PackageWithAnInstalledFamily) {
  CMsiPackageDescVector list;
  list.push_back(
      CRefCountPtr<CMsiPackageDesc>(new CMsiPackageDesc(QvFsPath(fixtures::kOlder), true)));
  list.push_back(
      CRefCountPtr<CMsiPackageDesc>(new CMsiPackageDesc(QvFsPath(fixtures::kLongPublisher), true)));
  // Neither upgrade code has a related product yet, so no package is found.
  EXPECT_TRUE(list.FindPackageWithRelatedProduct().IsNull());

  service.relatedProducts[fixtures::kOtherUpgradeCode] = {kFirst};
  // Only the second package's family is installed, so it is the one found.
  EXPECT_EQ(list[1].Get(), list.FindPackageWithRelatedProduct().Get());
  service.relatedProducts[fixtures::kUpgradeCode] = {kSecond};
  // Once both families are installed, the earlier package in the list wins.
  EXPECT_EQ(list[0].Get(), list.FindPackageWithRelatedProduct().Get());
  // Every enumeration asks only index 0.
  for (const auto& call : service.CallsNamed("MsiEnumRelatedProductsA"))
    EXPECT_EQ("0", call.arguments[2]);
}

}  // namespace
