// TweenNode: the pooled state behind Tween and Sequence handles (internal to engine/tween).
//
// A node's state is split by how often a frame touches it, into three parallel arrays indexed
// alike: Node (one cache line: everything a running float tween reads and writes in a step),
// NodeWarm (one line: loops, delay, start state, the other components of wider values) and
// NodeCold (callbacks, sequence timelines). A frame over many float tweens thus streams one
// line per tween.
//
// Storage is in fixed-size chunks that never move, so a node's address stays valid while a
// callback creates tweens. A node is identified by index plus generation; the generation is
// bumped when the node dies. Code that runs a callback keeps a Cursor and re-checks it
// afterwards: the callback may have killed, rewound or paused the node.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"

namespace engine::tween_detail {

inline constexpr uint32_t kNoParent = UINT32_MAX;

enum class NodeKind : uint8_t { Free, Tween, Sequence };

// An entry of a sequence's timeline.
struct Item {
    enum class Kind : uint8_t {
        Tween,       // a nested tween node (length 0: an instant "set")
        Callback,    // an inserted callback
        ChildStart,  // start of a flattened nested sequence: its OnStart
        ChildEnd,    // end of a flattened nested sequence: its OnStepComplete, OnComplete
    };
    Kind kind = Kind::Callback;
    bool dropped = false;  // nested tween killed (its target died)
    uint32_t order = 0;    // order of addition: breaks ties between items at the same time
    double start = 0;
    double length = 0;
    TweenId node;
    std::function<void()> callback;
};

struct alignas(64) Node {
    uint32_t generation = 1;
    NodeKind kind = NodeKind::Free;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    uint8_t components = 1;  // 1 float, 2 Vec2, 3 Vec3, 4 Color
    uint8_t channels = kAllChannels;
    bool playing : 1 = false;
    bool realTime : 1 = false;
    bool running : 1 = false;     // tween: past its delay and started; the step's fast path
    bool nested : 1 = false;      // inside a sequence, which drives it
    bool hasOnStart : 1 = false;  // spares a first step the trip to NodeCold
    bool plainFloat : 1 = false;  // one float that `context` points to: stored without `set`
    // 1 / duration (0 for none): a multiplication per step instead of a division. As a float
    // it is exact for power-of-two durations and within an ulp of the eased value otherwise.
    float rate = 0;
    double position = 0;  // inside the current loop, 0..duration
    double duration = 0;  // one loop
    // Tween target; get/set are the typed function pointers of TweenTarget<T>, T chosen by
    // `components`.
    ObjectId owner;
    void* context = nullptr;
    void (*set)() = nullptr;
    float start0 = 0;  // first component; the others are in NodeWarm
    float end0 = 0;
};
static_assert(sizeof(Node) == 64, "the per-step state is one cache line");

struct alignas(64) NodeWarm {
    uint32_t parent = kNoParent;  // the sequence that owns the node
    int32_t loops = 1;            // -1: without end
    int32_t completedLoops = 0;
    bool complete = false;
    bool captured = false;    // tween: start value read; sequence: started up and locked
    bool startFired = false;  // OnStart has run
    bool autoKill = true;
    bool shortestRotation = false;
    double delayLeft = 0;
    void (*get)() = nullptr;
    float rest[6] = {};  // start1, end1, start2, end2, start3, end3
};
static_assert(sizeof(NodeWarm) == 64, "loops, delay and wide values are one cache line");

struct NodeCold {
    // Bumped by controls (Pause, Rewind, Restart) so a step can tell that a callback
    // redirected the node.
    uint32_t stamp = 0;
    bool fresh = true;      // sequence: items at the playhead have not acted in this pass
    bool absorbed = false;  // sequence flattened into another one
    // Next to the stamp: a tween's first step reads both, and nothing else here.
    std::function<void()> onStart;
    std::function<void()> onStepComplete, onComplete, onKill;
    double delay = 0;
    // Sequence timeline.
    double lastPlacement = 0;  // where Join places
    uint32_t nextOrder = 0;
    std::vector<Item> items;
};

using CallbackSlot = std::function<void()> NodeCold::*;

// --- pool (TweenManager.cpp) ---
inline constexpr uint32_t kChunkBits = 9;
inline constexpr uint32_t kChunkSize = 1u << kChunkBits;
template <class T>
using Chunks = std::vector<std::unique_ptr<T[]>>;
extern Chunks<Node> g_hot;
extern Chunks<NodeWarm> g_warm;
extern Chunks<NodeCold> g_cold;

inline Node& At(uint32_t index) {
    return g_hot[index >> kChunkBits][index & (kChunkSize - 1)];
}
inline NodeWarm& Warm(uint32_t index) {
    return g_warm[index >> kChunkBits][index & (kChunkSize - 1)];
}
inline NodeCold& Cold(uint32_t index) {
    return g_cold[index >> kChunkBits][index & (kChunkSize - 1)];
}

// Start and end value of component i.
inline float& StartOf(uint32_t index, int i) {
    return i == 0 ? At(index).start0 : Warm(index).rest[2 * (i - 1)];
}
inline float& EndOf(uint32_t index, int i) {
    return i == 0 ? At(index).end0 : Warm(index).rest[2 * (i - 1) + 1];
}

// The live node named by the id, or null.
Node* Find(TweenId id);
TweenId Allocate(NodeKind kind);
// Kills the node (and a sequence's items): OnKill fires unless `silent`.
void KillNode(uint32_t index, bool silent = false);
bool AutoPlays(NodeKind kind);
// Runs a callback, catching and logging what it throws.
void Invoke(std::function<void()>& callback);

// A node at a moment: still the same node, not redirected by a control since.
struct Cursor {
    uint32_t index;
    uint32_t generation;
    uint32_t stamp;
};
inline Cursor CursorOf(uint32_t index) {
    return {index, At(index).generation, Cold(index).stamp};
}
inline bool Valid(const Cursor& c) {
    return At(c.index).generation == c.generation && Cold(c.index).stamp == c.stamp;
}

// --- stepping (TweenStep.cpp) ---
void Step(uint32_t index, double dt);
// One step for every entry present in `active` on entry, dropping the entries of dead or
// nested nodes; entries appended meanwhile (by callbacks) are kept and wait for the next frame.
void StepActive(std::vector<TweenId>& active, double scaledDelta, double realDelta);
// Back to the beginning, paused; `force` re-applies even when already there.
void Rewind(uint32_t index, bool force);
// Sorts a sequence's items and marks it started; no callbacks.
void StartUp(uint32_t index);

}  // namespace engine::tween_detail
