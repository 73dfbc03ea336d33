/*
 * Answers point queries and detects new trigger contacts by comparing the pairs that overlap now
 * with those of the previous step. StepTriggerContacts measures all shapes first, builds the new
 * pair set in scratch, swaps it into contacts and only then calls handlers through Notify. That
 * state is static and outlives any one caller, so ResetContacts is what makes the next step start
 * with no history.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

// Identifies a pair regardless of argument order: ids with indices 7 and 3 are stored as 3, 7
// either way. The generation is part of the comparison, so a different object with the same index
// makes a different key.
struct PairKey {
    ObjectId a, b;  // ordered by (index, generation) so a pair has one key
    friend bool operator==(const PairKey&, const PairKey&) = default;
};

bool Less(ObjectId x, ObjectId y) {
    return x.index != y.index ? x.index < y.index : x.generation < y.generation;
}

PairKey KeyOf(const Collider2D& x, const Collider2D& y) {
    ObjectId a = x.id(), b = y.id();
    if (Less(b, a)) std::swap(a, b);
    return {a, b};
}

struct State {
    std::vector<PairKey> contacts;  // a handful of pairs: a vector beats a hash set here
    // The set under construction during a step; after the swap it holds the previous step's pairs
    // until the next step clears it. Keeping it here reuses its storage.
    std::vector<PairKey> scratch;
};

State& S() {
    static State state;
    return state;
}

// Collects handlers as weak handles before calling any, because a handler may add or remove
// components and upset a loop over the live list. Each is checked again just before its call, so
// one that died or was disabled meanwhile is skipped.
void Notify(SceneObject& object, Collider2D& other) {
    std::vector<Ref<Component>> handlers;
    for (const auto& c : object.components())
        if (dynamic_cast<ITriggerEnter2D*>(c.get())) handlers.emplace_back(c.get());
    for (auto& ref : handlers) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        try {
            dynamic_cast<ITriggerEnter2D*>(c)->OnTriggerEnter2D(other);
        } catch (const std::exception& e) {
            Log::Error(std::string("OnTriggerEnter2D of ") + c->typeName() + " threw: " + e.what());
        } catch (...) {
            Log::Error("OnTriggerEnter2D of " + c->typeName() + " threw a non-standard exception");
        }
    }
}

}  // namespace

std::vector<Collider2D*> Physics2D::OverlapPoint(Vec2 point) {
    std::vector<Collider2D*> out = Collider2D::Active();
    std::erase_if(out, [point](const Collider2D* c) { return !c->OverlapPoint(point); });
    return out;
}

bool Physics2D::Overlap(const Collider2D& a, const Collider2D& b) {
    return Overlaps(a.worldShape(), b.worldShape());
}

void Physics2D::StepTriggerContacts() {
    State& s = S();
    std::vector<Collider2D*> colliders = Collider2D::Active();
    std::vector<Shape2D> shapes;
    shapes.reserve(colliders.size());
    // Same index as colliders. Computing each shape once spares the pair loop from repeating the
    // transform work.
    for (Collider2D* c : colliders) shapes.push_back(c->worldShape());

    s.scratch.clear();
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> started;
    for (std::size_t i = 0; i < colliders.size(); ++i) {
        for (std::size_t j = i + 1; j < colliders.size(); ++j) {
            Collider2D& a = *colliders[i];
            Collider2D& b = *colliders[j];
            if (!a.isTrigger && !b.isTrigger) continue;
            if (&a.sceneObject() == &b.sceneObject()) continue;
            if (!Overlaps(shapes[i], shapes[j])) continue;
            PairKey key = KeyOf(a, b);
            s.scratch.push_back(key);
            // A pair overlapping in steps 1 and 2, apart in 3 and overlapping again in 4 is
            // reported in steps 1 and 4 only.
            if (std::find(s.contacts.begin(), s.contacts.end(), key) == s.contacts.end())
                started.emplace_back(&a, &b);
        }
    }
    // The new set is in place before any handler runs: a handler that moves or disables a
    // collider is seen at the next step, never half-way through this one.
    s.contacts.swap(s.scratch);

    for (auto& [ra, rb] : started) {
        // Handles are tested before each call because an earlier handler may have destroyed either
        // collider; the second test also covers what the first Notify did.
        if (Collider2D* a = ra.get(); a && rb) Notify(a->sceneObject(), *rb);
        if (Collider2D* b = rb.get(); b && ra) Notify(b->sceneObject(), *ra);
    }
}

// Pairs still overlapping after this are reported again at the next step.
void Physics2D::ResetContacts() {
    S().contacts.clear();
    S().scratch.clear();
}

std::size_t Physics2D::contactCount() {
    return S().contacts.size();
}

}  // namespace engine
