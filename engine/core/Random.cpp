/*
 * Keeps one lazily seeded generator behind a mutex and turns its raw draws into ints, floats and
 * shuffle orders. Draw takes the lock for one raw value, which the Range overloads hand to the
 * FromRaw mappings; those touch no shared state. ShuffleOrder locks once for all its keys, so
 * draws of other threads cannot fall between them. The mutex is not recursive: code that holds it
 * must call Engine, not Draw.
 */
#include "engine/core/Random.h"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <random>

namespace engine {
namespace {

struct State {
    std::mutex mutex;
    std::mt19937_64 engine;
    uint64_t seed = 0;
    bool seeded = false;
};

State& Shared() {
    static State state;
    return state;
}

// Callers hold the state's lock.
std::mt19937_64& Engine(State& state) {
    if (!state.seeded) {
        std::random_device device;
        state.seed = (static_cast<uint64_t>(device()) << 32) ^ static_cast<uint64_t>(device());
        state.engine.seed(state.seed);
        state.seeded = true;
    }
    return state.engine;
}

uint64_t Draw() {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    return Engine(state)();
}

// High 64 bits of the 128-bit product, from 32-bit halves (no compiler extension needed).
uint64_t MultiplyHigh(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & 0xFFFFFFFFu, aHigh = a >> 32;
    const uint64_t bLow = b & 0xFFFFFFFFu, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow;
    const uint64_t highLow = aHigh * bLow;
    const uint64_t lowHigh = aLow * bHigh;
    const uint64_t highHigh = aHigh * bHigh;
    // Three terms below 2^32 cannot overflow here, and the top half of the sum is the carry into
    // the high word. With a = b = 2^64 - 1 the sum is (2^32 - 2) + 1 + 1 = 2^32, a carry of 1.
    const uint64_t middle = (lowLow >> 32) + (highLow & 0xFFFFFFFFu) + (lowHigh & 0xFFFFFFFFu);
    return highHigh + (highLow >> 32) + (lowHigh >> 32) + (middle >> 32);
}

constexpr uint64_t kFloatSteps = uint64_t{1} << 24;

}  // namespace

void Random::Seed(uint64_t seed) {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    state.seed = seed;
    state.engine.seed(seed);
    state.seeded = true;
}

uint64_t Random::seed() {
    State& state = Shared();
    std::lock_guard lock(state.mutex);
    // Called for its side effect: it seeds the generator if nothing has yet, so the seed returned
    // is the one later draws follow.
    Engine(state);
    return state.seed;
}

uint64_t Random::Next() {
    return Draw();
}

int Random::IntFromRaw(uint64_t raw, int min, int maxExclusive) {
    // Widened before subtracting, since the span from the lowest to the highest int does not fit
    // an int. Example: min 10, maxExclusive 16 and raw 2^63 give span 6, offset 3, result 13.
    const auto span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - min);
    const uint64_t offset = MultiplyHigh(raw, span);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(offset));
}

float Random::FloatFromRaw(uint64_t raw, float min, float max) {
    // 2^24 + 1 points: the step count fits a float's mantissa, so k / 2^24 is exact and both
    // ends are reachable.
    const uint64_t k = MultiplyHigh(raw, kFloatSteps + 1);
    // Both ends return the bound itself, so no rounding in the sum below can shift them.
    if (k == 0) return min;
    if (k == kFloatSteps) return max;
    const double t = static_cast<double>(k) / static_cast<double>(kFloatSteps);
    // Double keeps max - min finite for any pair of finite floats; rounding the result to float
    // cannot leave the closed interval between two floats.
    const double value = static_cast<double>(min) + (static_cast<double>(max) - min) * t;
    return static_cast<float>(value);
}

int Random::Range(int min, int maxExclusive) {
    // A negative span would become a huge unsigned one in IntFromRaw.
    if (maxExclusive <= min) return min;
    return IntFromRaw(Draw(), min, maxExclusive);
}

float Random::Range(float min, float max) {
    return FloatFromRaw(Draw(), min, max);
}

float Random::Value() {
    return Range(0.0f, 1.0f);
}

std::vector<std::size_t> Random::ShuffleOrder(std::size_t count) {
    std::vector<RandomKey> keys(count);
    {
        State& state = Shared();
        std::lock_guard lock(state.mutex);
        std::mt19937_64& engine = Engine(state);
        for (RandomKey& key : keys) {
            key.high = engine();
            key.low = engine();
        }
    }
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
        // std::sort is not stable, so equal keys need the index comparison to give a fixed order.
        if (keys[a] != keys[b]) return keys[a] < keys[b];
        return a < b;
    });
    return order;
}

}  // namespace engine
