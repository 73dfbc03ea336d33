#include "engine/input/BackKey.h"

namespace engine {
namespace {

struct State {
    int fresh = 0;    // pushed since the last input phase
    int waiting = 0;  // pushed before it, still takeable this frame
};
State& S() {
    static State state;
    return state;
}

}  // namespace

void BackKey::Push() {
    ++S().fresh;
}

int BackKey::Take() {
    const int n = S().waiting + S().fresh;
    S() = {};
    return n;
}

int BackKey::pending() {
    return S().waiting + S().fresh;
}

void BackKey::BeginFrame() {
    S().waiting = S().fresh;
    S().fresh = 0;
}

void BackKey::Clear() {
    S() = {};
}

}  // namespace engine
