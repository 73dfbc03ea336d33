// Stepping of tweens and sequences: how a step's time is spent.
//
// [SECTION] Values: reading, capturing and writing a target
// [SECTION] Callbacks
// [SECTION] Single tweens: delay, start, loops with the leftover time passed on
// [SECTION] Sequences: sweeps of the playhead over the items, loops, rewinding
// [SECTION] Entry points: the frame's step (its common case inline), Rewind
//
// A sequence is a list of items sorted by (start, order of addition). A step moves the playhead
// of the current loop from p to q and every item whose span the move touches acts, in order
// (backwards in reverse order). Leftover time past the end of a loop is carried into the next.
// Instants (callbacks, zero-duration tweens) act when the playhead reaches them; at the start
// of a pass they act only if the pass is fresh (first play, after Rewind, each Restart loop),
// so the turning point of a Yoyo fires once.
#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"
#include "engine/tween/TweenNode.h"

namespace engine::tween_detail {
namespace {

// [SECTION] Values --------------------------------------------------------------------------

template <class T>
T Get(uint32_t index) {
    return reinterpret_cast<T (*)(void*)>(Warm(index).get)(At(index).context);
}
template <class T>
void Set(const Node& n, T value) {
    reinterpret_cast<void (*)(void*, T)>(n.set)(n.context, value);
}

void Read(uint32_t index, float* v) {
    switch (At(index).components) {
        case 1:
            v[0] = Get<float>(index);
            break;
        case 2: {
            const Vec2 p = Get<Vec2>(index);
            v[0] = p.x, v[1] = p.y;
            break;
        }
        case 3: {
            const Vec3 p = Get<Vec3>(index);
            v[0] = p.x, v[1] = p.y, v[2] = p.z;
            break;
        }
        default: {
            const Color c = Get<Color>(index);
            v[0] = c.r, v[1] = c.g, v[2] = c.b, v[3] = c.a;
            break;
        }
    }
}

void Write(const Node& n, const float* v) {
    switch (n.components) {
        case 1:
            Set(n, v[0]);
            break;
        case 2:
            Set(n, Vec2{v[0], v[1]});
            break;
        case 3:
            Set(n, Vec3{v[0], v[1], v[2]});
            break;
        default:
            Set(n, Color{v[0], v[1], v[2], v[3]});
            break;
    }
}

float Normalize360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360;
    return d >= 360 ? 0 : d;
}

void Capture(uint32_t index) {
    float current[4];
    Read(index, current);
    const int components = At(index).components;
    for (int i = 0; i < components; ++i) StartOf(index, i) = current[i];
    if (Warm(index).shortestRotation) {
        for (int i = 0; i < components; ++i) {
            const float from = Normalize360(StartOf(index, i));
            float change = Normalize360(EndOf(index, i)) - from;
            if (change > 180) change -= 360;
            if (change < -180) change += 360;
            StartOf(index, i) = from;
            EndOf(index, i) = from + change;
        }
    }
    Warm(index).captured = true;
}

float Mix(float from, float to, float e) {
    return e == 1 ? to : from + (to - from) * e;
}

[[gnu::noinline]] void ApplyComponents(uint32_t index, float e) {
    const Node& n = At(index);
    const uint8_t all = static_cast<uint8_t>((1u << n.components) - 1);
    float v[4];
    if ((n.channels & all) != all) Read(index, v);
    for (int i = 0; i < n.components; ++i) {
        if (n.channels & (1u << i)) v[i] = Mix(StartOf(index, i), EndOf(index, i), e);
    }
    Write(n, v);
}

// Writes the value at eased progress e into the target.
inline void Apply(uint32_t index, float e) {
    const Node& n = At(index);
    if (n.components == 1 && (n.channels & 1)) {
        const float value = Mix(n.start0, n.end0, e);
        if (n.plainFloat)
            *static_cast<float*>(n.context) = value;
        else
            Set(n, value);
    } else {
        ApplyComponents(index, e);
    }
}

// Eased progress at `position` inside loop `loop`.
inline float Progress(const Node& n, int32_t loop, double position) {
    if (n.duration <= 0) return 1;
    double t = position * n.rate;
    if (n.loopType == LoopType::Yoyo && (loop & 1)) t = 1 - t;
    return Evaluate(n.ease, static_cast<float>(t));
}

inline bool OwnerAlive(const Node& n) {
    return n.owner.index == 0 || IsAlive(n.owner);
}

// [SECTION] Callbacks -----------------------------------------------------------------------

// Runs one of the node's callbacks. The callback is moved out while it runs, so a callback
// that kills its own node does not destroy itself mid-call. False when the callback killed or
// redirected the node (the caller must stop).
bool Fire(const Cursor& c, CallbackSlot slot) {
    NodeCold& cold = Cold(c.index);
    if (!(cold.*slot)) return Valid(c);
    std::function<void()> callback;
    callback.swap(cold.*slot);
    Invoke(callback);
    if (At(c.index).generation != c.generation) return false;
    if (!(cold.*slot)) (cold.*slot).swap(callback);
    return cold.stamp == c.stamp;
}

// The node's end of the run: complete, callbacks, auto-kill.
void Complete(const Cursor& c) {
    At(c.index).playing = false;
    Warm(c.index).complete = true;
    if (!Fire(c, &NodeCold::onStepComplete)) return;
    if (!Fire(c, &NodeCold::onComplete)) return;
    if (Warm(c.index).autoKill) KillNode(c.index);
}

// [SECTION] Single tweens -------------------------------------------------------------------

void AdvanceTween(uint32_t index, double dt) {
    Node& n = At(index);
    NodeWarm& w = Warm(index);
    for (;;) {
        const double left = n.duration - n.position;
        if (dt < left) {
            n.position += dt;
            Apply(index, Progress(n, w.completedLoops, n.position));
            return;
        }
        dt -= left;
        n.position = n.duration;
        Apply(index, Progress(n, w.completedLoops, n.position));
        ++w.completedLoops;
        const Cursor c = CursorOf(index);
        if (n.duration <= 0 || (w.loops >= 0 && w.completedLoops >= w.loops)) {
            Complete(c);
            return;
        }
        if (!Fire(c, &NodeCold::onStepComplete)) return;
        if (!OwnerAlive(n)) {
            KillNode(index);
            return;
        }
        n.position = 0;
    }
}

void StepTween(uint32_t index, double dt) {
    NodeWarm& w = Warm(index);
    if (w.delayLeft > 0) {
        if (dt < w.delayLeft) {
            w.delayLeft -= dt;
            return;
        }
        dt -= w.delayLeft;
        w.delayLeft = 0;
    }
    if (!w.captured) Capture(index);
    At(index).running = true;
    if (!w.startFired) {
        w.startFired = true;
        if (At(index).hasOnStart && !Fire(CursorOf(index), &NodeCold::onStart)) return;
        if (!OwnerAlive(At(index))) {
            KillNode(index);
            return;
        }
    }
    AdvanceTween(index, dt);
}

// [SECTION] Sequences -----------------------------------------------------------------------

// The nested tween of an item when it is alive with a live target; drops the item otherwise
// (killing the tween: its OnKill runs). `parentOk` turns false when that ended the sequence.
bool LiveChild(const Cursor& seq, Item& item, bool& parentOk) {
    parentOk = true;
    const Node* child = Find(item.node);
    if (child && OwnerAlive(*child)) return true;
    item.dropped = true;
    if (child) {
        KillNode(item.node.index);
        parentOk = Valid(seq);
    }
    return false;
}

// Value of a nested tween at local time `local` (0..span, its loops included).
void ApplyNested(uint32_t child, double local, double span) {
    const Node& n = At(child);
    if (n.duration <= 0) {
        Apply(child, 1);
        return;
    }
    int32_t loop;
    double position;
    if (local >= span) {
        loop = std::max(Warm(child).loops, 1) - 1;
        position = n.duration;
    } else {
        loop = static_cast<int32_t>(local / n.duration);
        position = local - loop * n.duration;
    }
    Apply(child, Progress(n, loop, position));
}

// Loop ends of a nested tween reached at local time `local`.
int32_t LoopEndsAt(uint32_t child, double local) {
    const auto ends = static_cast<int32_t>(local / At(child).duration);
    return std::min(ends, std::max(Warm(child).loops, 1));
}

// Fires a nested node's callback; false when the sequence ended or was redirected.
bool FireChild(const Cursor& seq, TweenId child, CallbackSlot slot) {
    if (Find(child)) Fire(CursorOf(child.index), slot);
    return Valid(seq);
}

// First reach of a nested node: capture (tweens) and its OnStart, once.
bool StartChild(const Cursor& seq, TweenId id, bool silent) {
    const Node* child = Find(id);
    if (!child) return true;
    NodeWarm& w = Warm(id.index);
    if (!w.captured && child->kind == NodeKind::Tween) Capture(id.index);
    if (silent || w.startFired) return true;
    w.startFired = true;
    return FireChild(seq, id, &NodeCold::onStart);
}

bool ForwardSpan(const Cursor& seq, std::size_t i, double from, double to, bool silent) {
    Item& item = Cold(seq.index).items[i];
    bool ok;
    if (!LiveChild(seq, item, ok)) return ok;
    const TweenId id = item.node;
    if (!StartChild(seq, id, silent)) return false;
    if (!LiveChild(seq, item, ok)) return ok;  // OnStart may have ended the target
    const double span = item.length;
    from = std::clamp(from, 0.0, span);
    to = std::clamp(to, 0.0, span);
    ApplyNested(id.index, to, span);
    if (silent) return true;
    for (int32_t k = LoopEndsAt(id.index, from); k < LoopEndsAt(id.index, to); ++k) {
        if (!FireChild(seq, id, &NodeCold::onStepComplete)) return false;
    }
    if (to >= span && from < span) return FireChild(seq, id, &NodeCold::onComplete);
    return true;
}

bool FireItemCallback(const Cursor& seq, std::size_t i) {
    std::vector<Item>& items = Cold(seq.index).items;
    if (!items[i].callback) return true;
    std::function<void()> callback;
    callback.swap(items[i].callback);
    Invoke(callback);
    if (At(seq.index).generation != seq.generation) return false;
    // The items of a sequence that is still the same cannot have changed: it is locked.
    if (!items[i].callback) items[i].callback.swap(callback);
    return Cold(seq.index).stamp == seq.stamp;
}

bool ForwardInstant(const Cursor& seq, std::size_t i, bool silent) {
    Item& item = Cold(seq.index).items[i];
    switch (item.kind) {
        case Item::Kind::Callback:
            return silent || FireItemCallback(seq, i);
        case Item::Kind::ChildStart:
            return StartChild(seq, item.node, silent);
        case Item::Kind::ChildEnd:
            if (silent) return true;
            return FireChild(seq, item.node, &NodeCold::onStepComplete) &&
                   FireChild(seq, item.node, &NodeCold::onComplete);
        case Item::Kind::Tween: {
            bool ok;
            if (!LiveChild(seq, item, ok)) return ok;
            const TweenId id = item.node;
            if (!StartChild(seq, id, silent)) return false;
            if (!LiveChild(seq, item, ok)) return ok;
            Apply(id.index, 1);
            if (silent) return true;
            return FireChild(seq, id, &NodeCold::onStepComplete) &&
                   FireChild(seq, id, &NodeCold::onComplete);
        }
    }
    return true;
}

// Playhead forward from p to q (p <= q) inside one loop.
bool SweepForward(const Cursor& seq, double p, double q, bool fresh, bool silent) {
    for (std::size_t i = 0; i < Cold(seq.index).items.size(); ++i) {
        const Item& item = Cold(seq.index).items[i];
        if (item.dropped) continue;
        const double s = item.start;
        bool ok = true;
        if (item.length > 0) {
            if (s <= q && s + item.length > p) ok = ForwardSpan(seq, i, p - s, q - s, silent);
        } else if ((p < s && s <= q) || (fresh && s == p)) {
            ok = ForwardInstant(seq, i, silent);
        }
        if (!ok) return false;
    }
    return true;
}

// A nested tween of the timeline that has a start value to go back to; drops dead ones.
bool Rewindable(const Cursor& seq, Item& item, bool& parentOk) {
    parentOk = true;
    if (item.dropped || item.kind != Item::Kind::Tween) return false;
    return LiveChild(seq, item, parentOk) && Warm(item.node.index).captured;
}

// Values at time 0 of the items that start at 0, in order: the state a forward pass begins
// with (a zero-duration tween at the start shows its end value).
bool SettleStart(const Cursor& seq) {
    for (std::size_t i = 0; i < Cold(seq.index).items.size(); ++i) {
        Item& item = Cold(seq.index).items[i];
        if (item.start > 0) break;
        bool ok;
        const bool rewindable = Rewindable(seq, item, ok);
        if (!ok) return false;
        if (!rewindable) continue;
        if (item.length > 0) {
            ApplyNested(item.node.index, 0, item.length);
        } else {
            Apply(item.node.index, 1);
        }
    }
    return true;
}

// Playhead backward from p to q (p >= q) inside one loop (odd Yoyo loops).
bool SweepBackward(const Cursor& seq, double p, double q) {
    for (std::size_t i = Cold(seq.index).items.size(); i-- > 0;) {
        Item& item = Cold(seq.index).items[i];
        if (item.dropped) continue;
        const double s = item.start;
        if (item.kind == Item::Kind::Callback) {
            if (q <= s && s < p && !FireItemCallback(seq, i)) return false;
            continue;
        }
        if (item.kind != Item::Kind::Tween) continue;
        const bool touched = item.length > 0 ? (s < p && s + item.length > q) : (q < s && s <= p);
        if (!touched) continue;
        bool ok;
        if (!LiveChild(seq, item, ok)) {
            if (!ok) return false;
            continue;
        }
        if (!Warm(item.node.index).captured) Capture(item.node.index);
        if (item.length > 0) {
            ApplyNested(item.node.index, std::clamp(q - s, 0.0, item.length), item.length);
        } else {
            Apply(item.node.index, 0);
        }
    }
    return q > 0 || SettleStart(seq);
}

// Every nested tween back at its value of time 0; no callbacks.
bool RewindItems(const Cursor& seq) {
    for (std::size_t i = Cold(seq.index).items.size(); i-- > 0;) {
        Item& item = Cold(seq.index).items[i];
        if (item.start <= 0) break;
        bool ok;
        const bool rewindable = Rewindable(seq, item, ok);
        if (!ok) return false;
        if (!rewindable) continue;
        if (item.length > 0) {
            ApplyNested(item.node.index, 0, item.length);
        } else {
            Apply(item.node.index, 0);
        }
    }
    return SettleStart(seq);
}

void AdvanceSequence(uint32_t index, double dt) {
    Node& n = At(index);
    NodeWarm& w = Warm(index);
    NodeCold& cold = Cold(index);
    const Cursor c = CursorOf(index);
    for (;;) {
        const double length = n.duration;
        const double left = length - n.position;
        const bool reachesEnd = dt >= left;
        const double a = n.position;
        const double b = reachesEnd ? length : a + dt;
        const bool backward = n.loopType == LoopType::Yoyo && (w.completedLoops & 1);
        const bool ok = backward ? SweepBackward(c, length - a, length - b)
                                 : SweepForward(c, a, b, cold.fresh, /*silent=*/false);
        if (!ok) return;
        cold.fresh = false;
        n.position = b;
        if (!reachesEnd) return;
        dt -= left;
        ++w.completedLoops;
        if (length <= 0 || (w.loops >= 0 && w.completedLoops >= w.loops)) {
            Complete(c);
            return;
        }
        if (!Fire(c, &NodeCold::onStepComplete)) return;
        n.position = 0;
        if (n.loopType == LoopType::Restart) {
            if (!RewindItems(c)) return;
            cold.fresh = true;
        }
    }
}

void StepSequence(uint32_t index, double dt) {
    NodeWarm& w = Warm(index);
    if (!w.captured) StartUp(index);
    if (!w.startFired) {
        w.startFired = true;
        if (!Fire(CursorOf(index), &NodeCold::onStart)) return;
    }
    AdvanceSequence(index, dt);
}

// [SECTION] Entry points --------------------------------------------------------------------

// Everything but the common case: delays, starts, loop ends, sequences, dead targets.
[[gnu::noinline]] void StepSlow(uint32_t index, double dt) {
    const Node& n = At(index);
    if (n.kind == NodeKind::Tween && !OwnerAlive(n)) {
        KillNode(index);
        return;
    }
    if (!n.playing || dt <= 0) return;
    if (n.kind == NodeKind::Sequence) {
        StepSequence(index, dt);
    } else if (!n.running) {
        StepTween(index, dt);
    } else {
        AdvanceTween(index, dt);
    }
}

// The common case: a running Restart tween of a live target staying inside its loop. It reads
// and writes the node's first cache line only.
inline void StepFast(uint32_t index, double dt) {
    Node& n = At(index);
    if (n.running && n.playing && dt > 0 && n.loopType == LoopType::Restart && OwnerAlive(n)) {
        const double position = n.position + dt;
        if (position < n.duration) {
            n.position = position;
            Apply(index, Progress(n, 0, position));
            return;
        }
    }
    StepSlow(index, dt);
}

}  // namespace

void Step(uint32_t index, double dt) {
    StepFast(index, dt);
}

void StepActive(std::vector<TweenId>& active, double scaledDelta, double realDelta) {
    const std::size_t count = active.size();
    std::size_t kept = 0;
    // Compacts even when an assert thrown in a test leaves mid-way.
    struct Compact {
        std::vector<TweenId>& active;
        const std::size_t& kept;
        std::size_t count;
        ~Compact() {
            active.erase(active.begin() + static_cast<std::ptrdiff_t>(kept),
                         active.begin() + static_cast<std::ptrdiff_t>(count));
        }
    } compact{active, kept, count};
    for (std::size_t i = 0; i < count; ++i) {
        const TweenId id = active[i];
        const Node& n = At(id.index);
        if (n.generation != id.generation || n.nested) continue;
        active[kept++] = id;
        StepFast(id.index, n.realTime ? realDelta : scaledDelta);
    }
}

void StartUp(uint32_t index) {
    std::vector<Item>& items = Cold(index).items;
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.start < b.start || (a.start == b.start && a.order < b.order);
    });
    Warm(index).captured = true;
}

void Rewind(uint32_t index, bool force) {
    Node& n = At(index);
    NodeWarm& w = Warm(index);
    NodeCold& cold = Cold(index);
    n.playing = false;
    ++cold.stamp;
    if (n.kind == NodeKind::Tween) {
        const bool atStart =
            n.position == 0 && w.completedLoops == 0 && w.delayLeft == cold.delay && !w.complete;
        if (atStart && !force) return;
        n.position = 0;
        w.completedLoops = 0;
        w.complete = false;
        w.delayLeft = cold.delay;
        n.running = w.captured && w.startFired && w.delayLeft <= 0;
        if (!w.captured) return;
        if (!OwnerAlive(n)) {
            KillNode(index);
            return;
        }
        Apply(index, Progress(n, 0, 0));
        return;
    }
    const Cursor c = CursorOf(index);
    if (!w.captured) {
        // Never ran: start it up so that the items at time 0 capture and apply.
        StartUp(index);
        if (!SweepForward(c, 0, 0, /*fresh=*/true, /*silent=*/true)) return;
    } else if (n.position == 0 && w.completedLoops == 0 && cold.fresh && !w.complete && !force) {
        return;
    }
    n.position = 0;
    w.completedLoops = 0;
    w.complete = false;
    cold.fresh = true;
    RewindItems(c);
}

}  // namespace engine::tween_detail
