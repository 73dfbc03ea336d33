/*
 * Checks the random source at two levels: exact mappings from a raw 64-bit draw to an int or
 * float, and the behaviour of seeded sequences and shuffles built on them. The generator is static
 * state shared by the tests, so each test that draws seeds it first and does not depend on what
 * ran before. IntFromRaw and FloatFromRaw take the raw value as an argument, which lets the
 * extremes be tested without waiting for a seed to produce them.
 */
#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

namespace engine {
namespace {

constexpr uint64_t kMaxRaw = std::numeric_limits<uint64_t>::max();

TEST(RandomTest, UsesTheStandardSixtyFourBitTwisterSoSeedsReplayEverywhere) {
    // The standard fixes the 10000th output of a default-seeded mt19937_64.
    Random::Seed(5489);
    for (int i = 0; i < 9999; ++i) Random::Next();
    EXPECT_EQ(Random::Next(), 9981545732273789042ull);
    // Drawing does not change the reported seed: it is still the value given to Seed after 10000
    // draws.
    EXPECT_EQ(Random::seed(), 5489u);
}

TEST(RandomTest, SameSeedGivesSameDraws) {
    // Reseeds on entry, so each call replays from the start. Int, float and Value draws are
    // interleaved and followed by a shuffle, so one comparison catches a change in how many raw
    // draws any of them takes.
    auto draw = [](uint64_t seed) {
        Random::Seed(seed);
        std::vector<double> values;
        for (int i = 0; i < 50; ++i) {
            values.push_back(Random::Range(-100, 100));
            values.push_back(Random::Range(-1.0f, 1.0f));
            values.push_back(Random::Value());
        }
        std::vector<int> items(20);
        std::iota(items.begin(), items.end(), 0);
        Random::Shuffle(items);
        values.insert(values.end(), items.begin(), items.end());
        return values;
    };
    EXPECT_EQ(draw(42), draw(42));
    EXPECT_NE(draw(42), draw(43));
}

// The range is scaled, not reduced by remainder: raw 2^63 is half of 2^64, so [0, 10) gives 5,
// where 2^63 % 10 would give 8. The last two rows span 2^32 - 1 values, a width that does not fit
// a signed 32-bit int.
TEST(RandomTest, IntFromRawCoversTheRangeWithExclusiveUpperBound) {
    struct Case {
        uint64_t raw;
        int min, maxExclusive, expected;
    };
    const Case cases[] = {
        {0, 0, 10, 0},
        {kMaxRaw, 0, 10, 9},
        {uint64_t{1} << 63, 0, 10, 5},
        {0, -5, -2, -5},
        {kMaxRaw, -5, -2, -3},
        {0, 7, 8, 7},
        {kMaxRaw, 7, 8, 7},
        {0, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
         std::numeric_limits<int>::min()},
        {kMaxRaw, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(),
         std::numeric_limits<int>::max() - 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Random::IntFromRaw(c.raw, c.min, c.maxExclusive), c.expected)
            << "raw " << c.raw << " in [" << c.min << ", " << c.maxExclusive << ")";
    }
}

TEST(RandomTest, EmptyIntRangeAnswersMinWithoutDrawing) {
    Random::Seed(7);
    const uint64_t expected = Random::Next();
    Random::Seed(7);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, -3), 5);
    // The first draw after seeding is still to come, so neither empty nor reversed range used one
    // up. A range that drew here would shift all later values of a replay.
    EXPECT_EQ(Random::Next(), expected);
}

TEST(RandomTest, IntRangeIsRoughlyUniform) {
    Random::Seed(2024);
    std::array<int, 6> counts{};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        const int value = Random::Range(10, 16);
        ASSERT_GE(value, 10);
        ASSERT_LT(value, 16);
        // The two assertions above keep the index within 0 to 5; a value outside the range ends
        // the test before it can write past the array.
        ++counts[static_cast<std::size_t>(value - 10)];
    }
    double chiSquare = 0;
    for (int count : counts) {
        const double expected = draws / 6.0;
        // With 10000 expected per value, a count of 10100 adds 100 * 100 / 10000 = 1 to the sum.
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    // 5 degrees of freedom; 20.5 is the 0.1 % tail. The seed is fixed, so this cannot flake.
    EXPECT_LT(chiSquare, 20.5);
}

TEST(RandomTest, FloatFromRawReachesBothBoundsExactly) {
    struct Case {
        float min, max;
    };
    // The reversed pair must start at 1.0 and end at 0.0. The widest pair has a span of twice the
    // largest float, which overflows to infinity if computed in float, and the last pair has no
    // width at all.
    const Case cases[] = {{0.0f, 1.0f},
                          {-5.0f, 5.0f},
                          {0.1f, 0.7f},
                          {1.0f, 0.0f},
                          {-std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
                          {3.0f, 3.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Random::FloatFromRaw(0, c.min, c.max), c.min) << c.min << ".." << c.max;
        EXPECT_EQ(Random::FloatFromRaw(kMaxRaw, c.min, c.max), c.max) << c.min << ".." << c.max;
        const float low = std::min(c.min, c.max), high = std::max(c.min, c.max);
        // Roughly tripling the raw value samples many magnitudes in few steps. The bound keeps raw
        // * 3 from wrapping around.
        for (uint64_t raw = 1; raw < kMaxRaw / 3; raw = raw * 3 + 12345) {
            const float value = Random::FloatFromRaw(raw, c.min, c.max);
            ASSERT_GE(value, low);
            ASSERT_LE(value, high);
        }
    }
}

TEST(RandomTest, FloatPointsAreEvenlySpacedOverTheRawDraws) {
    // 2^24 + 1 points share the 2^64 raw draws, about 2^40 each: the top one is as wide as the
    // others, so 1.0 is as likely as any other point.
    EXPECT_EQ(Random::FloatFromRaw(uint64_t{1} << 63, 0.0f, 1.0f), 0.5f);
    EXPECT_EQ(Random::FloatFromRaw(kMaxRaw - (uint64_t{1} << 39), 0.0f, 1.0f), 1.0f);
    // Bins are about 2^40 wide. Half a bin below the top still gives 1.0, while one and a half
    // bins below gives the next point down, 1 - 2^-24.
    EXPECT_EQ(Random::FloatFromRaw(kMaxRaw - (uint64_t{3} << 39), 0.0f, 1.0f),
              1.0f - 1.0f / 16777216.0f);
    // The same at the bottom: 2^39 is half a bin in and gives 0, and 3 * 2^39 is one and a half
    // bins in and gives the first step, 2^-24.
    EXPECT_EQ(Random::FloatFromRaw(uint64_t{1} << 39, 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(Random::FloatFromRaw(uint64_t{3} << 39, 0.0f, 1.0f), 1.0f / 16777216.0f);
}

TEST(RandomTest, ValueStaysInTheUnitInterval) {
    Random::Seed(99);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        const float value = Random::Value();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
        sum += value;
    }
    // The mean of 10000 uniform draws has a standard error of about 0.003, so 0.02 leaves wide
    // room.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
}

// Rebuilds the shuffle by hand from the same seed. This fixes the draw order, high half before low
// half for each element, and two draws per element, so 16 for eight.
TEST(RandomTest, ShuffleSortsByFresh128BitKeys) {
    Random::Seed(11);
    std::vector<std::pair<RandomKey, std::size_t>> keyed;
    for (std::size_t i = 0; i < 8; ++i) {
        RandomKey key;
        key.high = Random::Next();
        key.low = Random::Next();
        keyed.push_back({key, i});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::size_t> expected;
    for (const auto& entry : keyed) expected.push_back(entry.second);

    Random::Seed(11);
    EXPECT_EQ(Random::ShuffleOrder(8), expected);

    Random::Seed(11);
    std::vector<char> letters = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    Random::Shuffle(letters);
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // The order lists source indices: position i receives the element that stood at
        // expected[i]. If expected[0] were 3, the first letter would be 'd'.
        EXPECT_EQ(letters[i], static_cast<char>('a' + expected[i]));
    }
}

TEST(RandomTest, ShuffleKeepsEveryElementAndMovesMoveOnlyValues) {
    Random::Seed(5);
    std::vector<std::unique_ptr<int>> items;
    for (int i = 0; i < 30; ++i) items.push_back(std::make_unique<int>(i));
    Random::Shuffle(items);
    std::vector<int> values;
    for (const auto& item : items) {
        // A moved-from unique_ptr is null, so this catches an element that was lost on the way,
        // before it is dereferenced.
        ASSERT_NE(item, nullptr);
        values.push_back(*item);
    }
    std::vector<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> original(30);
    std::iota(original.begin(), original.end(), 0);
    EXPECT_EQ(sorted, original);
    EXPECT_NE(values, original);

    std::vector<int> empty;
    Random::Shuffle(empty);
    EXPECT_TRUE(empty.empty());
    std::vector<int> one = {4};
    Random::Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{4});
}

TEST(RandomTest, ShuffleReachesEveryPermutationOfThreeEvenly) {
    Random::Seed(123456789);
    std::map<std::vector<int>, int> counts;
    const int draws = 6000;
    for (int i = 0; i < draws; ++i) {
        std::vector<int> items = {0, 1, 2};
        Random::Shuffle(items);
        ++counts[items];
    }
    // A permutation that never came up has no map entry and would add nothing to the sum below, so
    // the count of entries must be checked first.
    ASSERT_EQ(counts.size(), 6u);
    double chiSquare = 0;
    for (const auto& [permutation, count] : counts) {
        const double expected = draws / 6.0;
        chiSquare += (count - expected) * (count - expected) / expected;
    }
    // 5 degrees of freedom, 0.1 % tail; fixed seed.
    EXPECT_LT(chiSquare, 20.5);
}

}  // namespace
}  // namespace engine
