#include "engine/tween/TweenManager.h"

#include <exception>
#include <string>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenNode.h"

namespace engine {
namespace tween_detail {

Chunks<Node> g_hot;
Chunks<NodeWarm> g_warm;
Chunks<NodeCold> g_cold;

namespace {

struct Pool {
    std::vector<uint32_t> free;  // popped from the back
    // Nodes that are not inside a sequence, in creation order. Entries of dead or nested nodes
    // stay until the next Update drops them, so the generation is kept to tell a reused slot.
    std::vector<TweenId> active;
    std::size_t live = 0;
    bool updating = false;
    AutoPlay autoPlay = AutoPlay::All;
};

Pool g_pool;

void Grow() {
    const auto first = static_cast<uint32_t>(g_hot.size()) * kChunkSize;
    g_hot.push_back(std::make_unique<Node[]>(kChunkSize));
    g_warm.push_back(std::make_unique<NodeWarm[]>(kChunkSize));
    g_cold.push_back(std::make_unique<NodeCold[]>(kChunkSize));
    // Reserved here so that killing a node never allocates.
    g_pool.free.reserve(static_cast<std::size_t>(first) + kChunkSize);
    for (uint32_t i = kChunkSize; i-- > 0;) g_pool.free.push_back(first + i);
    g_pool.active.reserve(static_cast<std::size_t>(first) + kChunkSize);
}

// Back to a free slot: callbacks released, the item buffer kept for reuse.
void Clear(uint32_t index) {
    Node& n = At(index);
    const uint32_t generation = n.generation;
    n = Node{};
    n.generation = generation;
    Warm(index) = NodeWarm{};
    NodeCold& cold = Cold(index);
    std::vector<Item> items = std::move(cold.items);
    items.clear();
    cold = NodeCold{};
    cold.items = std::move(items);
}

}  // namespace

Node* Find(TweenId id) {
    if (id.generation == 0 || (id.index >> kChunkBits) >= g_hot.size()) return nullptr;
    Node& n = At(id.index);
    return n.generation == id.generation && n.kind != NodeKind::Free ? &n : nullptr;
}

TweenId Allocate(NodeKind kind) {
    if (g_pool.free.empty()) Grow();
    const uint32_t index = g_pool.free.back();
    g_pool.free.pop_back();
    Node& n = At(index);
    n.kind = kind;
    n.ease = kind == NodeKind::Sequence ? Ease::Linear : Ease::OutQuad;
    n.playing = AutoPlays(kind);
    ++g_pool.live;
    const TweenId id{index, n.generation};
    g_pool.active.push_back(id);
    return id;
}

void KillNode(uint32_t index, bool silent) {
    Node& n = At(index);
    if (n.kind == NodeKind::Free) return;
    NodeCold& cold = Cold(index);
    std::function<void()> onKill;
    onKill.swap(cold.onKill);
    const NodeKind kind = n.kind;
    // Dead from here on: handles test empty and a second kill is a no-op, while the items
    // below are still read. The slot is not reusable until it is back on the free list.
    n.kind = NodeKind::Free;
    ++n.generation;
    if (kind == NodeKind::Sequence) {
        for (const Item& item : cold.items) {
            const bool owns = item.kind == Item::Kind::Tween || item.kind == Item::Kind::ChildStart;
            if (owns && Find(item.node)) KillNode(item.node.index, silent);
        }
    }
    Clear(index);
    g_pool.free.push_back(index);
    --g_pool.live;
    if (!silent && onKill) Invoke(onKill);
}

bool AutoPlays(NodeKind kind) {
    const AutoPlay a = g_pool.autoPlay;
    if (a == AutoPlay::All) return true;
    return kind == NodeKind::Tween ? a == AutoPlay::Tweens : a == AutoPlay::Sequences;
}

void Invoke(std::function<void()>& callback) {
    try {
        callback();
    } catch (const std::exception& e) {
        Log::Error(std::string("a tween callback threw: ") + e.what());
    } catch (const AssertionError& e) {  // only where asserts throw (tests)
        Log::Error("a tween callback asserted: " + e.message);
    } catch (...) {
        Log::Error("a tween callback threw an exception that is not a std::exception");
    }
}

}  // namespace tween_detail

using namespace tween_detail;

void Tweens::Update(double scaledDelta, double realDelta) {
    ENGINE_ASSERT(!g_pool.updating,
                  "Tweens::Update called from inside a tween callback; it runs once per frame");
    g_pool.updating = true;
    // Also on the way out of an assert thrown in a test.
    struct Finish {
        ~Finish() { g_pool.updating = false; }
    } finish;
    StepActive(g_pool.active, scaledDelta, realDelta);
}

void Tweens::KillAll() {
    // A snapshot: tweens created by OnKill callbacks survive.
    const std::vector<TweenId> snapshot = g_pool.active;
    for (const TweenId id : snapshot) {
        const Node* n = Find(id);
        if (n && !n->nested) KillNode(id.index);
    }
    if (g_pool.updating) return;  // Update is walking the list; it drops the dead itself
    std::erase_if(g_pool.active, [](TweenId id) {
        const Node* n = Find(id);
        return !n || n->nested;
    });
}

void Tweens::Reset() {
    ENGINE_ASSERT(!g_pool.updating, "Tweens::Reset called from inside a tween callback");
    const auto capacity = static_cast<uint32_t>(g_hot.size()) * kChunkSize;
    for (uint32_t i = 0; i < capacity; ++i) KillNode(i, /*silent=*/true);
    g_pool.active.clear();
    g_pool.autoPlay = AutoPlay::All;
}

void Tweens::SetDefaultAutoPlay(AutoPlay autoPlay) {
    g_pool.autoPlay = autoPlay;
}
AutoPlay Tweens::defaultAutoPlay() {
    return g_pool.autoPlay;
}
std::size_t Tweens::ActiveCount() {
    return g_pool.live;
}

}  // namespace engine
