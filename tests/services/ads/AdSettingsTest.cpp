// The values of the ad service: banner sizes per device, and the emulation's settings as the
// command line gives them.
#include <gtest/gtest.h>

#include "services/ads/AdTypes.h"
#include "services/ads/NetworkEmulation.h"

namespace {

using namespace services::ads;

// The heights fit 15 % of the width, kept between 50 and 90: 320 gives 48 and is raised to 50, 411
// gives 61.65 and rounds to 62, 800 gives 120 and is cut to 90. The squat screen shows the second
// limit, 15 % of the screen height, giving way to the minimum of 50.
TEST(BannerSizeRule, AdaptiveHeightsGrowWithTheWidthFromPhoneToTablet) {
    const DeviceMetrics phone{1080, 2340, 2.625f};  // 411 x 891 dp
    const DeviceMetrics small{720, 1280, 2.0f};     // 360 x 640 dp
    const DeviceMetrics tablet{1600, 2560, 2.0f};   // 800 x 1280 dp
    const DeviceMetrics squat{1080, 720, 3.0f};     // 360 x 240 dp: 15 % is 36 dp, kept at 50
    struct Case {
        int width;
        DeviceMetrics device;
        int height;
    };
    for (const Case& c : std::vector<Case>{{320, small, 50},
                                           {360, small, 54},
                                           {411, phone, 62},
                                           {600, tablet, 90},
                                           {800, tablet, 90},
                                           {360, squat, 50},
                                           {0, phone, 0},
                                           {-5, phone, 0}}) {
        // A width of zero or below is kept in the result but gets height 0, which makes the size
        // invalid instead of raising an error.
        const AdSize size = BannerSizeRule::PortraitAnchoredAdaptive(c.width, c.device);
        EXPECT_EQ(size.height, c.height) << c.width;
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.type, AdSize::Type::AnchoredAdaptive);
        EXPECT_EQ(size.valid(), c.height > 0);
    }
}

TEST(BannerSizeRule, SmartBannersSpanTheScreenAndAreTallerOnTallScreens) {
    // 1080 / 2.625 is 411 dp wide and 2340 / 2.625 about 891 dp tall, which gets 90. The second
    // screen is 640 dp tall and gets 50.
    EXPECT_EQ(BannerSizeRule::Smart({1080, 2340, 2.625f}), (AdSize{AdSize::Type::Smart, 411, 90}));
    EXPECT_EQ(BannerSizeRule::Smart({720, 1280, 2.0f}), (AdSize{AdSize::Type::Smart, 360, 50}));
}

TEST(NetworkEmulation, SpecsChangeOnlyWhatTheyName) {
    // The same object takes every spec in turn, so settings from earlier calls must survive the
    // later ones.
    NetworkEmulation e;
    std::string error;
    ASSERT_TRUE(e.ApplyItems("fill=0.8,latency=0.4", error)) << error;
    EXPECT_DOUBLE_EQ(e.fill, 0.8);
    EXPECT_DOUBLE_EQ(e.latency, 0.4);
    EXPECT_DOUBLE_EQ(e.closeAfter, NetworkEmulation{}.closeAfter);
    // A bare word acts as a switch. The same setting is later cleared through its full name,
    // neverAnswer=false.
    ASSERT_TRUE(e.ApplyItems("never", error));
    EXPECT_TRUE(e.neverAnswer);
    ASSERT_TRUE(e.ApplyItems("off", error));
    EXPECT_FALSE(e.enabled);
    ASSERT_TRUE(e.ApplyItems("on,neverAnswer=false,rewardType=gems,seed=42,closeAfter=0", error))
        << error;
    EXPECT_TRUE(e.enabled);
    EXPECT_FALSE(e.neverAnswer);
    EXPECT_EQ(e.rewardType, "gems");
    EXPECT_EQ(e.seed, 42u);
    EXPECT_DOUBLE_EQ(e.closeAfter, 0);
}

TEST(NetworkEmulation, BadSpecsAreRefusedAndChangeNothing) {
    // Some rows start with or consist of items that are valid alone: fill=0.5 comes before an
    // empty item, and two error shares of 0.6 are refused because together they exceed 1.
    for (const char* items :
         {"fill=1.5", "fill=abc", "latency=-1", "speed=2", "sometimes", "fill=0.5,,latency=1",
          "networkErrors=0.6,internalErrors=0.6", "closeAfter=nan", "seed=-3", "fill="}) {
        NetworkEmulation e;
        // A value that differs from the row's own fill, so a spec applied halfway before its error
        // was found would show up.
        e.fill = 0.3;
        std::string error;
        EXPECT_FALSE(e.ApplyItems(items, error)) << items;
        EXPECT_FALSE(error.empty()) << items;
        EXPECT_DOUBLE_EQ(e.fill, 0.3) << items;
    }
}

TEST(NetworkEmulation, ItsSpecReadsBackAsTheSameValues) {
    NetworkEmulation e;
    std::string error;
    // 0.123456789 would be lost by printing at default stream precision, while 0.1 must still be
    // written briefly, as "fill=0.1,", not with a tail of digits.
    ASSERT_TRUE(e.ApplyItems("fill=0.1,jitter=0.123456789,rewardAmount=2.5", error));
    NetworkEmulation copy;
    ASSERT_TRUE(copy.ApplyItems(e.ToItems(), error)) << error << " " << e.ToItems();
    EXPECT_EQ(copy.ToItems(), e.ToItems());
    EXPECT_DOUBLE_EQ(copy.jitter, 0.123456789);
    EXPECT_NE(e.ToItems().find("fill=0.1,"), std::string::npos) << e.ToItems();
}

}  // namespace
