/*
 * Tests the check toggle: its state flag, the tick object that displays it, the change event and
 * the click sound. The fixture builds a small toggle by hand, and its listener turns each event
 * into a text that also records the last sound and whether the state was already up to date. One
 * string comparison therefore checks the value, the order of sound before event, and the order of
 * state before event. Silent operations leave both the change list and the sound list empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TitleSceneFixture.h"
#include "engine/automation/FieldRegistry.h"

namespace {

using namespace title_test;
using Strings = std::vector<std::string>;

class UguiCheckToggleTest : public TitleSceneTest {
  protected:
    void SetUp() override {
        TitleSceneTest::SetUp();
        MakeGameManager();
        engine::SceneObject& o = engine::SceneObject::Create("Toggle");
        // Kept inactive while the child and the listener are added, so both are in place when the
        // toggle is activated.
        o.SetActive(false);
        checked = &engine::SceneObject::Create("Checked", &o);
        toggle = &o.AddComponent<F::UguiCheckToggle>();
        toggle->onChange.AddListener([this](bool v) {
            // What a listener sees when it is told: the sound already asked for, the state set.
            changes.push_back(std::string(v ? "on" : "off") +
                              (sounds.empty() ? " silent" : " " + sounds.back()) +
                              (toggle->isOn == v ? "" : " stale"));
        });
        o.SetActive(true);
        Step();
        TakeSounds();
    }
    // Builds a pointer event with just the button filled in, the one field these tests vary.
    static engine::PointerEventData Press(int button) {
        engine::PointerEventData e;
        e.button = button;
        return e;
    }
    engine::SceneObject* checked = nullptr;
    F::UguiCheckToggle* toggle = nullptr;
    Strings changes;
};

TEST_F(UguiCheckToggleTest, FindsItsTickAndStartsOn) {
    EXPECT_EQ(toggle->checkedT.get(), checked);
    EXPECT_TRUE(toggle->isOn);
}

TEST_F(UguiCheckToggleTest, PrimaryPressTogglesWithTheSoundFirstAndTheEventLast) {
    // Starting from on, the first press turns the toggle off and the second turns it on again; the
    // tick object's active flag follows.
    toggle->OnPointerDown(Press(engine::PointerEventData::Primary));
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(checked->activeSelf());
    toggle->OnPointerDown(Press(engine::PointerEventData::Primary));
    EXPECT_TRUE(toggle->isOn);
    EXPECT_TRUE(checked->activeSelf());
    EXPECT_EQ(changes, (Strings{"off se:button_main", "on se:button_main"}));
}

TEST_F(UguiCheckToggleTest, OtherPointerButtonsChangeNothing) {
    for (int button : {engine::PointerEventData::Secondary, engine::PointerEventData::Middle}) {
        toggle->OnPointerDown(Press(button));
        EXPECT_TRUE(toggle->isOn);
        EXPECT_TRUE(checked->activeSelf());
    }
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(TakeSounds().empty());
}

TEST_F(UguiCheckToggleTest, EveryOperationEndsInItsState) {
    // One row: the state to prepare, the operation, the state expected afterwards, and the event
    // texts expected. An empty list means a silent operation.
    struct Case {
        const char* name;
        bool startOn;
        std::function<void(F::UguiCheckToggle&)> op;
        bool endOn;
        Strings changes;
    };
    const std::vector<Case> cases{
        {"ToOn(true)", false, [](auto& t) { t.ToOn(true); }, true, {}},
        {"ToOff(true)", true, [](auto& t) { t.ToOff(true); }, false, {}},
        {"ChangeToOn", false, [](auto& t) { t.ChangeToOn(); }, true, {"on se:button_main"}},
        {"ChangeToOff", true, [](auto& t) { t.ChangeToOff(); }, false, {"off se:button_main"}},
        // Switching to the state it already has still counts as a change.
        {"ChangeToOn when on", true, [](auto& t) { t.ChangeToOn(); }, true, {"on se:button_main"}},
        {"Toggle from off", false, [](auto& t) { t.Toggle(); }, true, {"on se:button_main"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The argument true makes the change silent, so preparing the state does not itself raise
        // an event.
        c.startOn ? toggle->ToOn(true) : toggle->ToOff(true);
        // Both lists are reset because the listener reads the last sound: one left from the
        // previous row could hide a missing one.
        changes.clear();
        sounds.clear();
        c.op(*toggle);
        EXPECT_EQ(toggle->isOn, c.endOn);
        EXPECT_EQ(checked->activeSelf(), c.endOn);
        EXPECT_EQ(changes, c.changes);
        // One sound for each event, and none for the silent operations.
        EXPECT_EQ(TakeSounds().size(), c.changes.size());
    }
}

TEST_F(UguiCheckToggleTest, SoundFollowsThePlayersSwitch) {
    // With sound effects off the event still arrives, but the listener finds no sound, hence "off
    // silent".
    gm->setSEOn(false);
    toggle->Toggle();
    EXPECT_EQ(changes, Strings{"off silent"});
}

TEST_F(UguiCheckToggleTest, TheTickKeepsItsSceneVisibilityUntilTheFirstChange) {
    engine::SceneObject& o = engine::SceneObject::Create("Toggle2");
    engine::SceneObject& tick = engine::SceneObject::Create("Checked", &o);
    // The tick starts hidden although the toggle starts on. Start-up leaves that mismatch alone;
    // even a silent ToOn on a toggle that is already on brings the tick into line.
    tick.SetActive(false);
    auto& t = o.AddComponent<F::UguiCheckToggle>();
    Step();
    EXPECT_TRUE(t.isOn);
    EXPECT_FALSE(tick.activeSelf());
    t.ToOn(true);
    EXPECT_TRUE(tick.activeSelf());
}

TEST_F(UguiCheckToggleTest, WithoutATickTheStateAndEventStillWork) {
    // There is no "Checked" child here, so checkedShown reports false while the state and the
    // event work as before.
    engine::SceneObject& o = engine::SceneObject::Create("Bare");
    auto& t = o.AddComponent<F::UguiCheckToggle>();
    std::vector<bool> seen;
    t.onChange.AddListener([&](bool v) { seen.push_back(v); });
    t.Toggle();
    EXPECT_FALSE(t.isOn);
    EXPECT_FALSE(t.checkedShown());
    EXPECT_EQ(seen, std::vector<bool>{false});
}

TEST_F(UguiCheckToggleTest, AutomationSeesTheState) {
    F::UguiCheckToggle::ExposeAutomationFields();
    toggle->Toggle();
    nlohmann::json v;
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*toggle, "isOn", v));
    EXPECT_EQ(v, false);
    ASSERT_TRUE(engine::automation::FieldRegistry::Read(*toggle, "checked", v));
    EXPECT_EQ(v, false);
}

}  // namespace
