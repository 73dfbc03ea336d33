/*
 * Implements the handles' side of tweens: creating a node in the pool, and reading or changing it
 * later through its id. MakeTo fills the node's hot and warm records from a typed target, erasing
 * the value type. Later calls first resolve the id with Find, or with Controllable for playback
 * controls, which also turns away nested tweens. Settings write straight into the records, except
 * a sequence's delay, which becomes part of its timeline.
 */
#include "engine/tween/Tween.h"

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenNode.h"

namespace engine {

using namespace tween_detail;

namespace {

// The live node of a handle that its own controls may drive; null for an empty handle and,
// with a warning, for a tween that belongs to a sequence.
Node* Controllable(TweenId id, const char* control) {
    Node* n = Find(id);
    if (n && n->nested) {
        Log::Warning(std::string(control) +
                     " on a tween inside a sequence is ignored; control the sequence");
        return nullptr;
    }
    return n;
}

// The outermost sequence of a nested node, or the node itself.
const Node* Root(TweenId id) {
    const Node* n = Find(id);
    uint32_t index = id.index;
    // Climbs one parent at a time: a tween in an inner sequence placed in an outer one takes two
    // steps.
    while (n && n->nested) {
        index = Warm(index).parent;
        n = &At(index);
    }
    return n;
}

// The SetEnd overloads store components in channel order, x or r first, and must fill as many
// slots as the count that Tween::To passes to MakeTo.
void SetEnd(uint32_t i, float v) {
    EndOf(i, 0) = v;
}
void SetEnd(uint32_t i, Vec2 v) {
    EndOf(i, 0) = v.x, EndOf(i, 1) = v.y;
}
void SetEnd(uint32_t i, Vec3 v) {
    EndOf(i, 0) = v.x, EndOf(i, 1) = v.y, EndOf(i, 2) = v.z;
}
void SetEnd(uint32_t i, Color v) {
    EndOf(i, 0) = v.r, EndOf(i, 1) = v.g, EndOf(i, 2) = v.b, EndOf(i, 3) = v.a;
}

template <class T>
Tween MakeTo(const TweenTarget<T>& target, T end, double duration, TweenOptions options,
             uint8_t components) {
    ENGINE_ASSERT(duration >= 0, "a tween was given a negative duration");
    ENGINE_ASSERT(target.get && target.set, "a tween target needs both a getter and a setter");
    const TweenId id = Allocate(NodeKind::Tween);
    Node& n = At(id.index);
    n.components = components;
    n.channels = options.channels;
    n.owner = target.owner;
    n.context = target.context;
    // The pointer's real type is lost here and must be restored before a call; `components` tells
    // which value type it had.
    n.set = reinterpret_cast<void (*)()>(target.set);
    n.plainFloat = target.plain && components == 1;
    n.duration = duration;
    // Saves a division when time is normalised: 0.5 s gives a rate of 2. Zero duration gets 0 to
    // avoid dividing by zero.
    n.rate = duration > 0 ? static_cast<float>(1 / duration) : 0;
    NodeWarm& w = Warm(id.index);
    w.shortestRotation = options.shortestRotation;
    w.get = reinterpret_cast<void (*)()>(target.get);
    SetEnd(id.index, end);
    return Tween(id);
}

}  // namespace

bool TweenBase::IsActive() const {
    return Find(id_) != nullptr;
}

bool TweenBase::IsPlaying() const {
    // A nested tween refuses Play and Pause, so the outermost sequence's flag gives the answer.
    const Node* n = Root(id_);
    return n && n->playing;
}

bool TweenBase::IsComplete() const {
    // Warm takes a bare index, so Find must accept the handle first; a stale one could otherwise
    // read the slot's next tenant.
    return Find(id_) && Warm(id_.index).complete;
}

double TweenBase::Duration() const {
    const Node* n = Find(id_);
    return n ? n->duration : 0;
}

double TweenBase::Elapsed() const {
    const Node* n = Find(id_);
    return n ? n->position : 0;
}

int TweenBase::CompletedLoops() const {
    return Find(id_) ? Warm(id_.index).completedLoops : 0;
}

void TweenBase::Play() {
    // A completed tween stays stopped here; Restart is the way to run it again.
    if (Node* n = Controllable(id_, "Play"); n && !Warm(id_.index).complete) n->playing = true;
}

void TweenBase::Pause() {
    if (Node* n = Controllable(id_, "Pause")) {
        n->playing = false;
        ++Cold(id_.index).stamp;
    }
}

void TweenBase::Rewind() {
    if (Controllable(id_, "Rewind")) tween_detail::Rewind(id_.index, /*force=*/false);
}

void TweenBase::Restart() {
    if (!Controllable(id_, "Restart")) return;
    tween_detail::Rewind(id_.index, /*force=*/true);
    // Looks the node up afresh after the rewind, and sets the flag directly, without Play's test
    // for completion.
    if (Node* n = Find(id_)) n->playing = true;
}

void TweenBase::Kill() {
    if (Controllable(id_, "Kill")) KillNode(id_.index);
}

void TweenBase::SetDelayOf(double seconds) {
    Node* n = Find(id_);
    if (!n) return;
    ENGINE_ASSERT(seconds >= 0, "SetDelay was given a negative delay");
    if (n->kind == NodeKind::Sequence) {
        // Delays on a sequence add up, since each call shifts the timeline: 1 s set twice gives 2
        // s. On a single tween the later value replaces the earlier.
        Sequence(id_).PrependInterval(seconds);
        return;
    }
    ENGINE_ASSERT(!n->nested,
                  "SetDelay on a tween already placed in a sequence; set it before placing");
    Cold(id_.index).delay = seconds;
    NodeWarm& w = Warm(id_.index);
    // Once the tween has captured its start, the wait in progress is left alone and only the
    // stored delay changes.
    if (!w.captured) w.delayLeft = seconds;
}

void TweenBase::SetLoopsOf(int loops, LoopType type) {
    Node* n = Find(id_);
    if (!n) return;
    ENGINE_ASSERT(!n->nested,
                  "SetLoops on a tween already placed in a sequence; set it before placing");
    // Folds the counts into two forms, 1 or more for finite and -1 for endless: 0 becomes 1 and -5
    // becomes -1. Place relies on the sign to refuse endless tweens.
    Warm(id_.index).loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
    n->loopType = type;
}

void TweenBase::SetUpdateOf(bool realTime) {
    if (Node* n = Find(id_)) n->realTime = realTime;
}

void TweenBase::SetAutoKillOf(bool autoKill) {
    if (Find(id_)) Warm(id_.index).autoKill = autoKill;
}

void TweenBase::SetCallbackOf(Callback which, std::function<void()> callback) {
    Node* node = Find(id_);
    if (!node) return;
    // Read before the move below, after which `callback` no longer reliably tells whether it held
    // a function. An empty function clears the flag along with the callback.
    if (which == Callback::Start) node->hasOnStart = static_cast<bool>(callback);
    NodeCold& n = Cold(id_.index);
    switch (which) {
        case Callback::Start:
            n.onStart = std::move(callback);
            break;
        case Callback::Complete:
            n.onComplete = std::move(callback);
            break;
        case Callback::StepComplete:
            n.onStepComplete = std::move(callback);
            break;
        case Callback::Kill:
            n.onKill = std::move(callback);
            break;
    }
}

Tween& Tween::SetEase(Ease ease) {
    Node* n = Find(id_);
    if (!n) return *this;
    if (n->kind == NodeKind::Sequence) {
        Log::Warning("SetEase on a sequence is ignored; its timeline is linear, ease its tweens");
        return *this;
    }
    // Takes effect on the node at once, even if the tween is already running.
    n->ease = ease;
    return *this;
}

Tween Tween::To(const TweenTarget<float>& target, float end, double duration, TweenOptions o) {
    // The last argument must match the value type, here one float, because it is what the node
    // keeps of that type.
    return MakeTo(target, end, duration, o, 1);
}
Tween Tween::To(const TweenTarget<Vec2>& target, Vec2 end, double duration, TweenOptions o) {
    return MakeTo(target, end, duration, o, 2);
}
Tween Tween::To(const TweenTarget<Vec3>& target, Vec3 end, double duration, TweenOptions o) {
    return MakeTo(target, end, duration, o, 3);
}
Tween Tween::To(const TweenTarget<Color>& target, Color end, double duration, TweenOptions o) {
    return MakeTo(target, end, duration, o, 4);
}

}  // namespace engine
