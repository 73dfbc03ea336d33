/*
 * Builds a timeline as a flat list of timed items in a sequence's cold record, with the total
 * length kept on its node. A build call first passes through Buildable, then picks a start time,
 * updates lastPlacement and the duration, and adds an item unless it only adds an interval. Tweens
 * and nested sequences share one route, Place; intervals and callbacks edit the timeline directly.
 * lastPlacement carries a start time from one call to a later Join, so the order of the build
 * calls shapes the result.
 */
#include "engine/tween/Sequence.h"

#include <algorithm>
#include <optional>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenNode.h"

namespace engine {

using namespace tween_detail;

namespace {

// A sequence that may still be changed: its node and timeline.
struct Timeline {
    // The references serve one build call only; the next call looks the handle up again.
    TweenId id;
    Node& node;
    NodeCold& cold;
};

// Null for an empty handle; asserts for a sequence that can no longer change.
std::optional<Timeline> Buildable(TweenId id) {
    Node* n = Find(id);
    if (!n) return std::nullopt;
    ENGINE_ASSERT(!Warm(id.index).captured,
                  "changed a sequence after its first step (or Rewind); build it before it plays");
    // A placed sequence has handed its items over, so an item added to it now would not reach the
    // outer timeline.
    ENGINE_ASSERT(!Cold(id.index).absorbed,
                  "changed a sequence that was placed in another one; build it before placing");
    return Timeline{id, *n, Cold(id.index)};
}

// Leaves lastPlacement alone, so both callers set it to 0, the start of what they put in front.
void Shift(Timeline& seq, double by) {
    for (Item& item : seq.cold.items) item.start += by;
    seq.node.duration += by;
}

Item& Add(Timeline& seq, Item::Kind kind, double start) {
    Item& item = seq.cold.items.emplace_back();
    item.kind = kind;
    item.start = start;
    // Numbers items in the order they were added, which settles ties between equal start times
    // when Absorb sorts.
    item.order = seq.cold.nextOrder++;
    return item;
}

// Moves a nested sequence's items into the outer one at `at`.
void Absorb(Timeline& seq, TweenId childId, double at) {
    Node& child = At(childId.index);
    std::vector<Item>& items = Cold(childId.index).items;
    // The items get new order numbers as they are re-added below, so they must first be in playing
    // order, or items with equal starts could swap.
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.start < b.start || (a.start == b.start && a.order < b.order);
    });
    // Added before the nested items, and ChildEnd after them, so that at equal times the start
    // marker has the lowest order and the end marker the highest.
    Add(seq, Item::Kind::ChildStart, at).node = childId;
    for (Item& nested : items) {
        Item& item = Add(seq, nested.kind, nested.start + at);
        item.length = nested.length;
        item.node = nested.node;
        item.callback = std::move(nested.callback);
    }
    Add(seq, Item::Kind::ChildEnd, at + child.duration).node = childId;
    items.clear();
    Cold(childId.index).absorbed = true;
    child.nested = true;
    // The moved tweens keep the child as their parent; Root in Tween.cpp climbs from them through
    // the child to the outer sequence.
    Warm(childId.index).parent = seq.id.index;
}

enum class Where { Append, Join, Insert, Prepend };

void Place(TweenId seqId, const TweenBase& handle, Where where, double time) {
    std::optional<Timeline> seq = Buildable(seqId);
    if (!seq) return;
    const TweenId itemId = handle.id();
    const Node* item = Find(itemId);
    if (!item) {
        Log::Warning("a sequence was given an empty tween handle (killed or completed); skipped");
        return;
    }
    ENGINE_ASSERT(itemId != seqId, "placed a sequence inside itself");
    const NodeWarm& warm = Warm(itemId.index);
    ENGINE_ASSERT(!item->nested, "placed a tween that already belongs to a sequence");
    ENGINE_ASSERT(!warm.captured && !warm.startFired,
                  "placed a tween that has already run; place tweens before their first step");
    ENGINE_ASSERT(where != Where::Insert || time >= 0, "Insert was given a negative time");
    const bool isTween = item->kind == NodeKind::Tween;
    ENGINE_ASSERT(!isTween || warm.loops >= 0,
                  "placed a tween of endless loops in a sequence; it would never end");
    ENGINE_ASSERT(isTween || warm.loops == 1,
                  "placed a looping sequence in a sequence; loop the outer sequence instead");
    // A nested sequence needs no offset, because SetDelay has already turned its delay into an
    // interval on its own timeline.
    const double offset = isTween ? Cold(itemId.index).delay : 0;
    // Multiplying by loops relies on the endless value, -1, having been refused above.
    const double length = isTween ? item->duration * warm.loops : item->duration;
    double at = 0;
    switch (where) {
        case Where::Append:
            at = seq->node.duration;
            break;
        case Where::Join:
            at = seq->cold.lastPlacement;
            break;
        case Where::Insert:
            at = time;
            break;
        case Where::Prepend:
            // Makes room for delay and length together, while `at` stays 0. With 2 s present, a 1
            // s tween delayed by 0.5 s moves the old items by 1.5, starts at 0.5 and brings the
            // duration to 3.5.
            Shift(*seq, offset + length);
            break;
    }
    // Stored without the delay, so a Join lines up with the placement and not with the delayed
    // start. Appending a 1 s tween of 3 loops and 0.5 s delay at 2 stores 2, starts the item at
    // 2.5 and ends at 5.5.
    seq->cold.lastPlacement = at;
    seq->node.duration = std::max(seq->node.duration, at + offset + length);
    if (isTween) {
        Item& placed = Add(*seq, Item::Kind::Tween, at + offset);
        placed.length = length;
        placed.node = itemId;
        At(itemId.index).nested = true;
        Warm(itemId.index).parent = seqId.index;
    } else {
        Absorb(*seq, itemId, at);
    }
}

}  // namespace

Sequence Sequence::Create() {
    return Sequence(Allocate(NodeKind::Sequence));
}

Sequence& Sequence::Append(const TweenBase& item) {
    Place(id_, item, Where::Append, 0);
    return *this;
}

Sequence& Sequence::Join(const TweenBase& item) {
    Place(id_, item, Where::Join, 0);
    return *this;
}

Sequence& Sequence::Insert(double time, const TweenBase& item) {
    Place(id_, item, Where::Insert, time);
    return *this;
}

Sequence& Sequence::Prepend(const TweenBase& item) {
    Place(id_, item, Where::Prepend, 0);
    return *this;
}

Sequence& Sequence::AppendInterval(double seconds) {
    if (std::optional<Timeline> seq = Buildable(id_)) {
        ENGINE_ASSERT(seconds >= 0, "AppendInterval was given a negative interval");
        // Taken before the duration grows, so a following Join starts together with the interval,
        // not after it.
        seq->cold.lastPlacement = seq->node.duration;
        seq->node.duration += seconds;
    }
    return *this;
}

Sequence& Sequence::PrependInterval(double seconds) {
    if (std::optional<Timeline> seq = Buildable(id_)) {
        ENGINE_ASSERT(seconds >= 0, "PrependInterval was given a negative interval");
        Shift(*seq, seconds);
        seq->cold.lastPlacement = 0;
    }
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> callback) {
    if (std::optional<Timeline> seq = Buildable(id_)) {
        const double at = seq->node.duration;
        seq->cold.lastPlacement = at;
        // A callback takes no time: the duration stays as it is, and a following Append starts at
        // the same moment with a higher order.
        Add(*seq, Item::Kind::Callback, at).callback = std::move(callback);
    }
    return *this;
}

Sequence& Sequence::InsertCallback(double time, std::function<void()> callback) {
    if (std::optional<Timeline> seq = Buildable(id_)) {
        ENGINE_ASSERT(time >= 0, "InsertCallback was given a negative time");
        seq->cold.lastPlacement = time;
        // A callback beyond the current end stretches the timeline to reach it: time 5 on a 3 s
        // sequence makes it 5 s long.
        seq->node.duration = std::max(seq->node.duration, time);
        Add(*seq, Item::Kind::Callback, time).callback = std::move(callback);
    }
    return *this;
}

Tween DelayedCall(double seconds, std::function<void()> callback, bool realTime) {
    ENGINE_ASSERT(seconds >= 0, "DelayedCall was given a negative delay");
    Sequence call = Sequence::Create();
    // The callback is appended after the interval, so it sits exactly at `seconds`, the end of the
    // timeline.
    call.AppendInterval(seconds).AppendCallback(std::move(callback)).SetUpdate(realTime);
    call.Play();
    return call;
}

}  // namespace engine
