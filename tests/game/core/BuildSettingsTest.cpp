// The per-build settings: defaults, the strict reading, the checks of the forms the game relies
// on, the source path beside the file, and the shipped file itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "TempFolder.h"
#include "game/core/BuildSettings.h"

namespace {

namespace fs = std::filesystem;
using Tavrek::Fyndle17::BuildSettings;

// Checks the build settings by two routes: Parse, which fills a local record from JSON text and
// reports problems through an error string, and Load, which reads a file and replaces the settings
// that Current returns. The parse tests need no disk; the load test writes its files into a
// temporary folder that lives from SetUp to TearDown. Since the current settings are static and
// outlive a test, they are reset on both sides of each one. The last test loads the real
// configuration file and holds it to placeholder values.
class BuildSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BuildSettings::Reset();
        temp_.emplace("fyndle17-settings");
        dir = temp_->path();
    }
    void TearDown() override {
        BuildSettings::Reset();
        temp_.reset();
    }
    // The unnamed stream is destroyed at the end of its statement, so the text is flushed and the
    // file closed before the path is handed to Load. Binary mode keeps the bytes exactly as given
    // on every platform.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Optional so that the folder can be created in SetUp and destroyed in TearDown, rather than
    // living as long as the fixture object.
    std::optional<testing_support::TempFolder> temp_;
    fs::path dir;
};

TEST_F(BuildSettingsTest, AnEmptyObjectKeepsEveryDefault) {
    BuildSettings s;
    std::string error;
    ASSERT_TRUE(BuildSettings::Parse("{}", s, error)) << error;
    EXPECT_EQ(s.makerSiteUrl, "http://www.example.com");
    EXPECT_EQ(s.MoreAppsHomeUrl(), "http://www.example.com/");
    EXPECT_EQ(s.storePackageId, "com.example.fyndle17");
    EXPECT_EQ(s.remoteConfigSource, "");
    EXPECT_EQ(s.analyticsUploadUrl, "");
    EXPECT_TRUE(s.accessLog);
    EXPECT_FALSE(s.testMode);
    EXPECT_FALSE(s.parentalGate);
    EXPECT_EQ(s.ads.appId, "example-ads-app-id");
    EXPECT_TRUE(s.ads.testDevices.empty());
    // The default is false, so reading true here shows that the value came from the text.
    ASSERT_TRUE(BuildSettings::Parse(R"({"parentalGate":true})", s, error)) << error;
    EXPECT_TRUE(s.parentalGate);
}

TEST_F(BuildSettingsTest, TheMoreAppsAddressIsTheSettingElseTheSiteWithASlash) {
    BuildSettings s;
    std::string error;
    ASSERT_TRUE(BuildSettings::Parse(R"({"makerSiteUrl":"https://maker.example","moreAppsUrl":""})",
                                     s, error));
    EXPECT_EQ(s.MoreAppsHomeUrl(), "https://maker.example/");
    ASSERT_TRUE(BuildSettings::Parse(R"({"moreAppsUrl":"https://apps.example/list/"})", s, error))
        << error;
    // An explicit address comes back unchanged; its own trailing slash is not doubled.
    EXPECT_EQ(s.MoreAppsHomeUrl(), "https://apps.example/list/");
    // No site and no address: nothing to open (the button then stays silent).
    ASSERT_TRUE(BuildSettings::Parse(R"({"makerSiteUrl":"","moreAppsUrl":""})", s, error)) << error;
    EXPECT_EQ(s.MoreAppsHomeUrl(), "");
}

// Each case pairs a JSON text with a fragment of the expected message, which names the offending
// key and, for lists, the index: in ["A",2] the number is element 1. The last case fails although
// its key is unknown, because 1e400 is beyond the range of a double and the JSON parser rejects
// the number itself.
TEST_F(BuildSettingsTest, RefusesWrongTypesAndMalformedValuesAndLeavesTheRecordAsItWas) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {R"({"testMode":1})", "testMode: expected true or false"},
        {R"({"accessLog":"false"})", "accessLog: expected true or false"},
        {R"({"parentalGate":1})", "parentalGate: expected true or false"},
        {R"({"ads":{"testDevices":["A",2]}})", "ads.testDevices[1]: expected a string"},
        {R"({"makerSiteUrl":"http://www.example.com/"})",
         "makerSiteUrl: expected scheme and host only"},
        {R"({"makerSiteUrl":"http://www.example.com/apps"})",
         "makerSiteUrl: expected scheme and host only"},
        {R"({"makerSiteUrl":"ftp://www.example.com"})",
         "makerSiteUrl: expected an http:// or https:// address"},
        {R"({"makerSiteUrl":"http://"})", "makerSiteUrl: the address \"http://\" has no host"},
        {R"({"moreAppsUrl":"http://www.example.com/?a=1"})",
         "moreAppsUrl: the address must not carry a query"},
        {R"({"moreAppsUrl":"http://www.example.com/a b"})",
         "moreAppsUrl: the address \"http://www.example.com/a b\" contains a blank"},
        {R"({"analyticsUploadUrl":"www.example.com"})",
         "analyticsUploadUrl: expected an http:// or https://"},
        {R"({"remoteConfigSource":"https://"})",
         "remoteConfigSource: the address \"https://\" has no host"},
        {R"({"storePackageId":""})", "storePackageId: expected a package identifier"},
        {R"({"storePackageId":"fyndle"})", "storePackageId: expected a package identifier"},
        {R"({"storePackageId":"com..fyndle"})", "storePackageId: expected a package identifier"},
        {R"({"storePackageId":"com.1fyndle"})", "storePackageId: expected a package identifier"},
        {R"({"storePackageId":"com.fyndle-17"})", "storePackageId: expected a package identifier"},
        {R"({"ads":{"testDevices":["A"],"testDevicesNotForInterstitials":["B"]}})",
         "ads.testDevicesNotForInterstitials[0]: \"B\" is not one of ads.testDevices"},
        {R"([])", "expected a JSON object"},
        {R"({"unknownButLarge": 1e400})", "not valid JSON"},
    };
    for (const auto& [text, message] : cases) {
        BuildSettings s;
        // A value other than the default, which is empty. A failed Parse that reset the record
        // would lose it just as one that wrote into it would.
        s.remoteConfigSource = "kept";
        std::string error;
        EXPECT_FALSE(BuildSettings::Parse(text, s, error)) << text;
        // Searches for the fragment instead of comparing whole strings, so a message may carry
        // more text around it.
        EXPECT_NE(error.find(message), std::string::npos) << text << " -> " << error;
        EXPECT_EQ(s.remoteConfigSource, "kept") << text;
        // Catches a refused address that was stored before it was checked, as in the makerSiteUrl
        // cases.
        EXPECT_EQ(s.makerSiteUrl, "http://www.example.com") << text;
    }
}

// Only a plain relative path is joined to the folder, and ".." is resolved:
// "../shared/remote.json" under /etc/game gives /etc/shared/remote.json. Absolute paths and
// addresses with a scheme pass through, and an empty source stays empty instead of turning into
// the folder.
TEST_F(BuildSettingsTest, ARelativeSourcePathIsTakenFromTheSettingsFolder) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"remote.json", "/etc/game/remote.json"},
        {"../shared/remote.json", "/etc/shared/remote.json"},
        {"/srv/remote.json", "/srv/remote.json"},
        {"file:///srv/remote.json", "file:///srv/remote.json"},
        {"http://config.example/remote.json", "http://config.example/remote.json"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases) {
        BuildSettings s;
        std::string error;
        // The text is glued together without escaping, so a path added to the cases must not
        // contain quotes or backslashes.
        ASSERT_TRUE(BuildSettings::Parse(R"({"remoteConfigSource":")" + given + "\"}", s, error,
                                         "/etc/game"))
            << error;
        EXPECT_EQ(s.remoteConfigSource, expected) << given;
    }
}

TEST_F(BuildSettingsTest, InterstitialRequestsLeaveOutTheExcludedTestDevices) {
    BuildSettings s;
    std::string error;
    ASSERT_TRUE(BuildSettings::Parse(
        R"({"ads":{"testDevices":["A","B","C","D"],"testDevicesNotForInterstitials":["C"]}})", s,
        error))
        << error;
    // The exclusion is applied when InterstitialTestDevices is called: the full list still holds
    // C, and the filtered one keeps the order of the rest.
    EXPECT_EQ(s.ads.testDevices, (std::vector<std::string>{"A", "B", "C", "D"}));
    EXPECT_EQ(s.ads.InterstitialTestDevices(), (std::vector<std::string>{"A", "B", "D"}));
}

TEST_F(BuildSettingsTest, LoadReplacesTheCurrentSettingsOnlyWhenTheFileIsGood) {
    std::string error;
    ASSERT_TRUE(BuildSettings::Load(
        Write("good.json", R"({"testMode":true,"remoteConfigSource":"r.json"})"), error))
        << error;
    EXPECT_TRUE(BuildSettings::Current().testMode);
    // Load passes on the folder of the file it reads, so "r.json" resolves beside good.json and
    // not against the working directory.
    EXPECT_EQ(BuildSettings::Current().remoteConfigSource, (dir / "r.json").string());

    // testMode is valid here and only storePackageId is wrong, as it has no dot. If good fields
    // were applied one by one, testMode would drop to false and the check below would fail.
    EXPECT_FALSE(BuildSettings::Load(
        Write("bad.json", R"({"testMode":false,"storePackageId":"x"})"), error));
    EXPECT_NE(error.find("bad.json: storePackageId"), std::string::npos) << error;
    EXPECT_TRUE(BuildSettings::Current().testMode);

    // A missing file is an error too, not a request for defaults; falling back to them would also
    // turn testMode off.
    EXPECT_FALSE(BuildSettings::Load(dir / "absent.json", error));
    EXPECT_NE(error.find("absent.json: no such file"), std::string::npos) << error;
    EXPECT_TRUE(BuildSettings::Current().testMode);
}

TEST_F(BuildSettingsTest, TheShippedFileIsValidAndHoldsOnlyExampleValues) {
    // Climbs three folders from this source file, so the test finds the configuration only while
    // both keep their places in the tree. If the compiler is given a relative path, the working
    // directory matters as well.
    const fs::path shipped =
        fs::path(__FILE__).parent_path() / ".." / ".." / ".." / "config" / "settings.json";
    std::string error;
    ASSERT_TRUE(BuildSettings::Load(shipped, error)) << error;
    const BuildSettings& s = BuildSettings::Current();
    EXPECT_FALSE(s.testMode);
    EXPECT_FALSE(s.parentalGate);
    EXPECT_TRUE(s.accessLog);
    EXPECT_EQ(s.makerSiteUrl, "http://www.example.com");
    EXPECT_EQ(s.MoreAppsHomeUrl(), "http://www.example.com/");
    EXPECT_EQ(s.remoteConfigSource, "");
    EXPECT_EQ(s.ads.testDevices.size(), 13u);
    // One fewer than the full list, so exactly one of the listed devices is excluded from
    // interstitials.
    EXPECT_EQ(s.ads.InterstitialTestDevices().size(), 12u);
    // rfind with position 0 can match only at the very start, which makes it a prefix test. The
    // case matters: device ids use capitals, the app and unit ids below lower case.
    for (const std::string& id : s.ads.testDevices) EXPECT_EQ(id.rfind("EXAMPLE-", 0), 0u) << id;
    for (const std::string* id : {&s.ads.appId, &s.ads.bannerUnitIdJa, &s.ads.bannerUnitIdOther,
                                  &s.ads.sampleBannerUnitId, &s.ads.interstitialUnitIdJa,
                                  &s.ads.interstitialUnitIdOther, &s.ads.sampleInterstitialUnitId})
        EXPECT_EQ(id->rfind("example-", 0), 0u) << *id;
}

}  // namespace
