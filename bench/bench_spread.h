// Min / median / max of a benchmark's samples (blocks or rounds), the figures every
// benchmark here reports so that one noisy sample cannot decide a comparison.
#pragma once

#include <algorithm>
#include <vector>

namespace bench {

struct Spread {
    double min = 0, median = 0, max = 0;
};

inline Spread SpreadOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return {v.front(), n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.back()};
}

}  // namespace bench
