// The back-off of failed ad loads, shared by the interstitials (GoogleMobileAdsClient) and the
// rewarded video (RewardVideoAdManager).
//
// The table holds the seconds of real time to wait before the next load after the 1st, 2nd,
// 3rd, 4th and 5th-and-later failed load. Each owner keeps its own copy and its own position;
// NextDelay takes the wait at the position (clamped into the table, so an edited position
// stays in range) and moves the position on. The position is never moved back in a run, so
// every failure after the fifth waits the last entry.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace Tavrek::Helper::Ads {

using DelayedCallTimeTable = std::array<float, 5>;

inline constexpr DelayedCallTimeTable kDelayedCallTimeTable{1, 5, 20, 40, 60};

inline float NextDelay(const DelayedCallTimeTable& table, int32_t& index) {
    const auto last = static_cast<int32_t>(table.size()) - 1;
    index = std::clamp(index, 0, last);
    const float wait = table[static_cast<std::size_t>(index)];
    ++index;
    return wait;
}

}  // namespace Tavrek::Helper::Ads
