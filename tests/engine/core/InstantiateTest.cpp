/*
 * Checks that Instantiate copies a whole object tree and returns the matching object or component
 * in the copy. Plain members carry over by value, while references reported by VisitRefs are
 * redirected when their target lies inside the copied tree and kept when it lies outside. Events
 * follow the same rule for persistent listeners and drop runtime ones.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Event.h"

using namespace engine;

namespace {

class Target : public Cloneable<Target> {
  public:
    int hits = 0;
    void Hit() { ++hits; }
};

class Holder : public Cloneable<Holder> {
  public:
    int score = 0;
    std::string label;
    Ref<SceneObject> inside;   // points into the copied tree
    Ref<SceneObject> outside;  // points elsewhere
    Ref<Target> target;
    SimpleEvent onTap;
    // Names each member the copy step must look at. A Ref left out here would not be offered for
    // redirecting and could still point into the original tree.
    void VisitRefs(RefVisitor& v) override {
        v(inside);
        v(outside);
        v(target);
        v(onTap);
    }
};

// Lacks Cloneable, so Instantiate has no way to copy it.
class NoCopy : public Component {};

class InstantiateTest : public testing_support::EngineTest {};

TEST_F(InstantiateTest, DeepCopyRemapsInsideReferencesAndKeepsOthers) {
    SceneObject& elsewhere = SceneObject::Create("Elsewhere");
    auto source = SceneObject::CreateDetached("Item");
    SceneObject& fig = *[&] {
        // Children of a detached template are built through a scene-less parent.
        return &SceneObject::Create("Fig", source.get());
    }();
    fig.transform().SetLocalPosition({1, 2, 0});
    fig.SetActive(false);
    Target& figTarget = fig.AddComponent<Target>();
    Holder& holder = source->AddComponent<Holder>();
    holder.score = 7;
    holder.label = "seven";
    holder.inside = Ref<SceneObject>(fig);
    holder.outside = Ref<SceneObject>(elsewhere);
    holder.target = Ref<Target>(figTarget);
    holder.onTap.AddPersistentListener(&figTarget, &Target::Hit);
    int runtimeCalls = 0;
    holder.onTap.AddListener([&] { ++runtimeCalls; });

    SceneObject& copy = Instantiate(*source);
    EXPECT_EQ(copy.name(), "Item (Clone)");
    // The template is detached and no parent is given, yet the copy lands in the main scene.
    EXPECT_EQ(copy.scene(), main);
    SceneObject* copyFig = copy.Find("Fig");
    ASSERT_NE(copyFig, nullptr);
    EXPECT_NE(copyFig, &fig);
    EXPECT_EQ(copyFig->name(), "Fig") << "only the copied root is renamed";
    EXPECT_FALSE(copyFig->activeSelf());
    EXPECT_EQ(copyFig->transform().localPosition(), (Vec3{1, 2, 0}));

    Holder* h = copy.GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->score, 7);
    EXPECT_EQ(h->label, "seven");
    EXPECT_EQ(h->inside.get(), copyFig);
    EXPECT_EQ(h->outside.get(), &elsewhere);
    // References to components are redirected as well as those to objects.
    EXPECT_EQ(h->target.get(), copyFig->GetComponent<Target>());

    h->onTap.Invoke();
    EXPECT_EQ(copyFig->GetComponent<Target>()->hits, 1) << "persistent listener follows the copy";
    EXPECT_EQ(figTarget.hits, 0);
    EXPECT_EQ(runtimeCalls, 0) << "runtime listeners stay with the original";
    EXPECT_EQ(h->onTap.listenerCount(), 1u);

    // The original keeps both listeners, so copying took nothing away from it.
    holder.onTap.Invoke();
    EXPECT_EQ(figTarget.hits, 1);
    EXPECT_EQ(runtimeCalls, 1);
}

TEST_F(InstantiateTest, CopyUnderAParentKeepsLocalOrWorldPlacement) {
    SceneObject& parent = SceneObject::Create("Parent");
    parent.transform().SetLocalPosition({10, 0, 0});
    parent.transform().SetLocalScale({2, 2, 1});
    auto source = SceneObject::CreateDetached("Thing");
    source->transform().SetLocalPosition({1, 1, 0});

    SceneObject& local = Instantiate(*source, &parent);
    EXPECT_EQ(local.parent(), &parent);
    EXPECT_EQ(local.transform().localPosition(), (Vec3{1, 1, 0}));
    // The parent's scale applies before its position: 10 + 2 * 1 = 12 and 0 + 2 * 1 = 2.
    EXPECT_EQ(local.transform().position(), (Vec3{12, 2, 0}));

    // With true the copy keeps its world placement, so its local values have to change. Its scale
    // of 1 under a parent scaled by 2 becomes 0.5, and z stays 1.
    SceneObject& world = Instantiate(*source, &parent, true);
    EXPECT_EQ(world.transform().position(), (Vec3{1, 1, 0}));
    EXPECT_EQ(world.transform().localScale(), (Vec3{0.5f, 0.5f, 1}));
}

TEST_F(InstantiateTest, ComponentWithoutCopyAsserts) {
    ThrowOnAssert throwing;
    auto source = SceneObject::CreateDetached("Bad");
    source->AddComponent<NoCopy>();
    EXPECT_THROW(Instantiate(*source), AssertionError);
}

TEST_F(InstantiateTest, InstantiateByComponentReturnsTheCopysComponent) {
    // This source is a live scene object, not a detached template. Passing one component still
    // copies its whole object, which is why the returned Holder sits on an object named "O
    // (Clone)".
    SceneObject& o = SceneObject::Create("O");
    o.AddComponent<Target>();
    Holder& h = o.AddComponent<Holder>();
    h.score = 3;
    Holder& copy = Instantiate(h);
    EXPECT_NE(&copy, &h);
    EXPECT_EQ(copy.score, 3);
    EXPECT_EQ(copy.sceneObject().name(), "O (Clone)");
}

}  // namespace
