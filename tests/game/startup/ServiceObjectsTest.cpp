// The service objects' templates and the objects made from them.
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "game/startup/ServiceObjects.h"

namespace {

// Counts its own awakenings, so a test can tell an object that woke once from one that never woke
// or woke twice.
class Marker : public engine::Cloneable<Marker> {
  public:
    int awakes = 0;

  protected:
    void Awake() override { ++awakes; }
};

class ServiceObjectsTest : public testing_support::EngineTest {};

TEST_F(ServiceObjectsTest, MakesARootNamedAsItsTemplateAtTheOriginAlreadyAwoken) {
    Tavrek::Helper::RegisterTemplate<Marker>("Marker");
    // This template is built by hand with an offset of (3, 4, 5). Finding the new object at the
    // origin therefore shows that the position is reset, not copied.
    engine::Resources::Register("Moved", [] {
        auto root = engine::SceneObject::CreateDetached("Moved");
        root->AddComponent<Marker>();
        root->transform().SetLocalPosition({3, 4, 5});
        return root;
    });
    for (const char* name : {"Marker", "Moved"}) {
        SCOPED_TRACE(name);
        engine::SceneObject* object = Tavrek::Helper::CreateFromTemplate(name, "Test");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->name(), name);
        EXPECT_EQ(object->parent(), nullptr);
        EXPECT_EQ(object->scene(), main);
        EXPECT_EQ(object->transform().localPosition().x, 0.0f);
        EXPECT_EQ(object->transform().localPosition().z, 0.0f);
        ASSERT_NE(object->GetComponent<Marker>(), nullptr);
        // No frame has run since the object was made, so it was awoken inside the call that
        // created it.
        EXPECT_EQ(object->GetComponent<Marker>()->awakes, 1);
    }
}

TEST_F(ServiceObjectsTest, BeforeAnySceneTheObjectGoesToThePersistentScene) {
    Tavrek::Helper::RegisterTemplate<Marker>("Marker");
    // With no active scene there is nowhere ordinary to put the object. It goes to the persistent
    // scene, and that scene must not become the active one as a side effect.
    engine::SceneManager::SetActiveScene(nullptr);
    engine::SceneObject* object = Tavrek::Helper::CreateFromTemplate("Marker", "Test");
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->scene()->isPersistent());
    EXPECT_EQ(engine::SceneManager::activeScene(), nullptr) << "the active scene is left as it was";
}

TEST_F(ServiceObjectsTest, AMissingTemplateIsNamedInTheErrorWithItsCaller) {
    // A missing template gives null, so callers must check the result. The second argument serves
    // as the prefix of the error line.
    EXPECT_EQ(Tavrek::Helper::CreateFromTemplate("Nothing", "Caller"), nullptr);
    EXPECT_TRUE(
        log->Contains(engine::LogLevel::Error, "Caller: no object template named \"Nothing\""));
}

}  // namespace
