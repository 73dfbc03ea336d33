/*
 * Exercises Event through plain lambdas and through methods bound to components. Each listener
 * appends to a shared vector, so the vector's content shows who ran and in which order.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Event.h"

using namespace engine;

namespace {

class Listener : public Component {
  public:
    std::vector<int>* out = nullptr;
    int tag = 0;
    // The tag fills the hundreds, so tag 2 called with 5 records 205. The out pointer must be set
    // before the first call.
    void On(int v) { out->push_back(tag * 100 + v); }
    void Other(int v) { out->push_back(-v); }
};

class EventTest : public testing_support::EngineTest {};

TEST_F(EventTest, OrderSnapshotAndRemovalDuringInvoke) {
    Event<int> e;
    std::vector<int> seen;
    // Declared ahead of the lambda that captures it by reference; the real id arrives only after
    // that listener is added.
    ListenerId second = 0;
    e.AddListener([&](int v) {
        seen.push_back(v);
        e.AddListener([&](int w) { seen.push_back(1000 + w); });  // runs from the next Invoke
        e.RemoveListener(second);
    });
    second = e.AddListener([&](int v) { seen.push_back(-v); });
    e.AddListener([&](int v) { seen.push_back(v * 10); });
    e.Invoke(1);
    // The removed second listener is skipped within the same Invoke, while the one just added has
    // to wait. During Invoke(2) the first listener adds another, which again does not run yet.
    EXPECT_EQ(seen, (std::vector<int>{1, 10}));
    seen.clear();
    e.Invoke(2);
    EXPECT_EQ(seen, (std::vector<int>{2, 20, 1002}));
}

TEST_F(EventTest, BoundListenersAreWeakAndRemovableByMethod) {
    std::vector<int> seen;
    SceneObject& o = SceneObject::Create("O");
    auto& a = o.AddComponent<Listener>();
    a.out = &seen;
    a.tag = 1;
    auto& b = o.AddComponent<Listener>();
    b.out = &seen;
    b.tag = 2;
    Event<int> e;
    e.AddListener(&a, &Listener::On);
    e.AddListener(&b, &Listener::On);
    e.AddListener(&b, &Listener::Other);
    e.Invoke(5);
    EXPECT_EQ(seen, (std::vector<int>{105, 205, -5}));

    e.RemoveListener(Ref<Listener>(b), &Listener::Other);
    Destroy(a);
    Step();
    seen.clear();
    e.Invoke(6);
    EXPECT_EQ(seen, (std::vector<int>{206})) << "the dead listener is skipped";
    // Only b's On is left: Other was removed by method, and a died at the end of the frame.
    EXPECT_EQ(e.listenerCount(), 1u);
}

TEST_F(EventTest, CopiesKeepOnlyPersistentListeners) {
    std::vector<int> seen;
    SceneObject& o = SceneObject::Create("O");
    auto& a = o.AddComponent<Listener>();
    a.out = &seen;
    Event<int> e;
    e.AddPersistentListener(&a, &Listener::On);
    e.AddListener([&](int v) { seen.push_back(v + 1); });
    Event<int> copy = e;
    // The tag is 0, so On records a plain 3. A copied lambda would have added a 4.
    copy.Invoke(3);
    EXPECT_EQ(seen, (std::vector<int>{3}));
}

TEST_F(EventTest, AListenerThrowingPropagatesToTheCaller) {
    Event<> e;
    int after = 0;
    e.AddListener([] { throw std::runtime_error("listener"); });
    e.AddListener([&] { ++after; });
    EXPECT_THROW(e.Invoke(), std::runtime_error);
    EXPECT_EQ(after, 0);
    // The list stays usable after the throw.
    e.AddListener([&] { ++after; });
    // The listener that threw is still in the list.
    EXPECT_EQ(e.listenerCount(), 3u);
}

}  // namespace
