// Trigger contacts: entered once when a pair starts to touch, again only after separating.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/input/InputInstall.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"

namespace {

using Calls = std::vector<std::string>;

// Writes "receiver<other" for each contact it hears. It does not own the list, which must outlive
// it.
class TriggerRecorder : public engine::Cloneable<TriggerRecorder>, public engine::ITriggerEnter2D {
  public:
    explicit TriggerRecorder(Calls* calls) : calls_(calls) {}
    void OnTriggerEnter2D(engine::Collider2D& other) override {
        calls_->push_back(sceneObject().name() + "<" + other.sceneObject().name());
    }

  private:
    Calls* calls_;
};

class TriggerContactTest : public testing_support::EngineTest {
  protected:
    // The base set-up comes first because eng() and object creation rely on it. The piece starts 5
    // away from the target, out of reach, and is the only trigger of the two.
    void SetUp() override {
        EngineTest::SetUp();
        engine::InstallInput(eng());
        piece = &Make("piece", {-5, 0, 0}, true);
        target = &Make("target", {0, 0, 0}, false);
    }
    engine::SceneObject& Make(const std::string& name, engine::Vec3 at, bool trigger) {
        engine::SceneObject& o = engine::SceneObject::Create(name);
        o.transform().SetPosition(at);
        // With both radii 0.5, two circles touch once their centres are at most 1 apart.
        auto& c = o.AddComponent<engine::CircleCollider2D>();
        c.radius = 0.5f;
        c.isTrigger = trigger;
        o.AddComponent<TriggerRecorder>(&calls);
        return o;
    }
    // Setting the position reports nothing by itself; contacts are found during the step that
    // follows.
    void MoveTo(engine::SceneObject& o, float x) {
        o.transform().SetPosition({x, 0, 0});
        Step();
    }

    Calls calls;
    // Not owned; SetUp fills both before a test body runs.
    engine::SceneObject* piece = nullptr;
    engine::SceneObject* target = nullptr;
};

// The distances are 2, 0.5, 0.2, 0, 3 and 0.9, so the pair goes in, out and in again. Each entry
// tells both objects, though only the piece's collider is a trigger.
TEST_F(TriggerContactTest, TouchStaySeparateTouchAgainEntersTwice) {
    MoveTo(*piece, -2);
    EXPECT_TRUE(calls.empty());
    MoveTo(*piece, -0.5f);  // touching
    EXPECT_EQ(calls, (Calls{"piece<target", "target<piece"}));
    MoveTo(*piece, -0.2f);  // staying in contact
    MoveTo(*piece, 0);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(engine::Physics2D::contactCount(), 1u);
    MoveTo(*piece, 3);  // apart
    EXPECT_EQ(engine::Physics2D::contactCount(), 0u);
    MoveTo(*piece, 0.9f);  // touching again
    EXPECT_EQ(calls, (Calls{"piece<target", "target<piece", "piece<target", "target<piece"}));
}

// With the piece's trigger flag off the pair has no trigger left, so a full overlap neither calls
// a handler nor counts as a contact.
TEST_F(TriggerContactTest, TwoSolidCollidersNeverReport) {
    piece->GetComponent<engine::CircleCollider2D>()->isTrigger = false;
    MoveTo(*piece, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(engine::Physics2D::contactCount(), 0u);
}

TEST_F(TriggerContactTest, DisablingEndsTheContactSoReEnablingTouchesAnew) {
    MoveTo(*piece, 0);
    ASSERT_EQ(calls.size(), 2u);
    piece->GetComponent<engine::CircleCollider2D>()->SetEnabled(false);
    // This step sees the pair without the disabled collider and so ends the contact; the next one
    // then reports two new calls.
    Step();
    piece->GetComponent<engine::CircleCollider2D>()->SetEnabled(true);
    Step();
    EXPECT_EQ(calls.size(), 4u);
    // A deactivated object takes no part either.
    target->SetActive(false);
    Step();
    target->SetActive(true);
    Step();
    EXPECT_EQ(calls.size(), 6u);
}

// The piece's circle and box are both triggers on the same centre, yet no "piece<piece" appears.
// The target's recorder is disabled, so its side stays silent.
TEST_F(TriggerContactTest, OnlyEnabledHandlersHearAndCollidersOfOneObjectNeverPair) {
    target->GetComponent<TriggerRecorder>()->SetEnabled(false);
    auto& second = piece->AddComponent<engine::BoxCollider2D>();
    second.isTrigger = true;
    MoveTo(*piece, 0);
    // Two of the piece's colliders touch the target: two pairs, each reported to the piece.
    EXPECT_EQ(calls, (Calls{"piece<target", "piece<target"}));
}

// The target still hears of the contact although the piece's own handler moves it to x 10 in the
// same step. The contact is counted until the next step finds them apart, and its end calls
// nobody.
TEST_F(TriggerContactTest, AHandlerThatMovesThePieceAwayIsSeenNextStep) {
    struct Bouncer : engine::Cloneable<Bouncer>, engine::ITriggerEnter2D {
        void OnTriggerEnter2D(engine::Collider2D&) override { transform().SetPosition({10, 0, 0}); }
    };
    piece->AddComponent<Bouncer>();
    MoveTo(*piece, 0);
    EXPECT_EQ(calls, (Calls{"piece<target", "target<piece"}));
    EXPECT_EQ(engine::Physics2D::contactCount(), 1u);
    Step();
    EXPECT_EQ(engine::Physics2D::contactCount(), 0u);
    EXPECT_EQ(calls.size(), 2u);
}

}  // namespace
