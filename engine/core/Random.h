// Random: the one random generator of the process.
//
// Every random draw of the engine and the game comes from this generator, so one seed replays a
// whole run. The generator is a 64-bit Mersenne Twister, whose output sequence is fixed by the
// C++ standard; the mapping of raw draws to ranges is our own (the standard's distributions are
// implementation-defined), so a seed gives the same results with every compiler and library.
// Until Seed is called the generator is seeded once from std::random_device; seed() tells which
// seed is in use so that a run can be logged and replayed.
//
// Ranges:
// - Range(int min, int maxExclusive): an integer in [min, maxExclusive). When maxExclusive <= min
//   the answer is min and no draw is consumed.
// - Range(float min, float max): a float with BOTH bounds included: one of 2^24 + 1 evenly spaced
//   points from min to max, the first exactly min and the last exactly max. The bounds may be
//   given in either order.
// - Value(): Range(0.0f, 1.0f).
// - Shuffle: every element gets a fresh random 128-bit key and the elements are sorted by key.
//   Ties (probability about n^2 / 2^129) are broken by the original position, so the result is
//   still a function of the seed alone.
// The mapping functions (IntFromRaw, FloatFromRaw) are public so that the extremes can be tested
// without hunting for a seed that produces them.
//
// Threading: calls are serialised by a lock, so use from several threads is safe, but the order
// of draws between threads (and so the reproducibility of a run) is then up to the scheduler.
// The game draws on the main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

struct RandomKey {
    uint64_t high = 0;
    uint64_t low = 0;
    friend auto operator<=>(const RandomKey&, const RandomKey&) = default;
};

class Random {
  public:
    static void Seed(uint64_t seed);
    // The seed last given to Seed, or the one drawn from the system on first use.
    static uint64_t seed();

    static int Range(int min, int maxExclusive);
    static float Range(float min, float max);
    static float Value();
    // The next raw 64-bit output of the generator.
    static uint64_t Next();

    // The order in which n elements end up after a shuffle: result[i] is the original index of
    // the element that lands at position i. Draws one 128-bit key per element.
    static std::vector<std::size_t> ShuffleOrder(std::size_t count);

    template <class T>
    static void Shuffle(std::vector<T>& items) {
        const std::vector<std::size_t> order = ShuffleOrder(items.size());
        std::vector<T> shuffled;
        shuffled.reserve(items.size());
        for (std::size_t index : order) shuffled.push_back(std::move(items[index]));
        items = std::move(shuffled);
    }

    // Maps one raw draw to [min, maxExclusive) by a 64x64 -> 128-bit multiply, keeping the high
    // half. Every value is hit by floor(2^64 / span) or one more raw draws: a bias below 2^-32
    // for any int range. Requires min < maxExclusive.
    static int IntFromRaw(uint64_t raw, int min, int maxExclusive);
    // Maps one raw draw to one of the 2^24 + 1 points from min to max; raw 0 gives min and raw
    // 2^64 - 1 gives max.
    static float FloatFromRaw(uint64_t raw, float min, float max);
};

}  // namespace engine
