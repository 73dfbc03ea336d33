// The announcement dialog on its real canvas: which records show it and with which layout,
// what each button type does (close, callback, address, quit, in that order), and the
// records that must show nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/platform/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/dialogs/CommonDialog.h"
#include "game/scenes/CommonDialogScene.h"
#include "game/scenes/GameArt.h"

namespace {

namespace F = Tavrek::Fyndle17;
using engine::SceneObject;
using Tavrek::Helper::CommonDialog::CommonDialog;
using Settings = CommonDialog::CommonDialogSettings;

// Builds the real canvas for each test and gathers what a button press causes in one list, so that
// the order of closing and opening can be compared.
class CommonDialogTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Opened addresses, the open handler and the quit request are static application state.
        // They are reset before and after each test so that none of it carries over.
        engine::Application::ResetToDefaults();
        art = std::make_unique<F::GameArt>(FYNDLE_ASSETS_DIR, std::vector<std::string>{"menu"});
        canvas = &F::Scenes::BuildCommonDialog(*main, *art);
        Step();
    }
    void TearDown() override {
        engine::Application::ResetToDefaults();
        EngineTest::TearDown();
    }

    SceneObject& canvasObject() { return canvas->sceneObject(); }
    CommonDialog& dialog() { return *canvasObject().GetComponent<CommonDialog>(); }
    SceneObject& Child(const std::string& path) {
        SceneObject* o = canvasObject().Find(path);
        // A wrong path fails the test with its name instead of crashing on null.
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    std::string TextOf(const std::string& path) {
        return Child(path).GetComponent<engine::Text>()->text;
    }
    // A click as the player makes it: only a button that is on screen can be pressed.
    void Click(const std::string& path) {
        SceneObject& o = Child(path);
        // ASSERT_TRUE needs a function that returns void, and on failure it leaves only this
        // helper, so the button is not invoked.
        ASSERT_TRUE(o.activeInHierarchy()) << path << " is not on screen";
        o.GetComponent<engine::Button>()->onClick.Invoke();
    }
    bool Show(const std::string& json) {
        return CommonDialog::TryShow(&canvasObject(), json, [this] {
            // The callback notes whether the canvas was still active when it ran. A plain "closed"
            // therefore proves that the dialog was hidden before the callback was called.
            events.push_back(canvasObject().activeSelf() ? "closed (dialog up)" : "closed");
        });
    }
    // Records the state of the dialog and the opened addresses at the time of the callback.
    void TrackOrder() {
        // The reset to defaults also resets this handler, so it has to be installed again after
        // each reset.
        engine::Application::SetOpenUrlHandler([this](const std::string& url) {
            events.push_back("open:" + url +
                             (canvasObject().activeSelf() ? " (dialog up)" : " (dialog down)"));
        });
    }

    std::unique_ptr<F::GameArt> art;
    engine::Canvas* canvas = nullptr;
    // Callbacks and opened addresses share this list, which is what makes their order visible.
    std::vector<std::string> events;
};

TEST_F(CommonDialogTest, TheCanvasIsBuiltHiddenWithItsDialogAndBothLayouts) {
    EXPECT_EQ(canvasObject().name(), "CanvasCommonDialog");
    EXPECT_EQ(canvas->sortOrder, 50);
    // Here the canvas object itself is hidden, so showing the dialog means activating the canvas.
    EXPECT_FALSE(canvasObject().activeSelf());
    ASSERT_NE(canvasObject().GetComponent<CommonDialog>(), nullptr);
    for (const char* text : {CommonDialog::kCaptionPath, CommonDialog::kOneButtonTextPath,
                             CommonDialog::kButton1TextPath, CommonDialog::kButton2TextPath})
        EXPECT_NE(Child(text).GetComponent<engine::Text>(), nullptr) << text;
    for (const char* button :
         {"CommonDialog/Frame/1Button/Button", "CommonDialog/Frame/2Button/Button1",
          "CommonDialog/Frame/2Button/Button2"})
        EXPECT_NE(Child(button).GetComponent<engine::Button>(), nullptr) << button;
}

TEST_F(CommonDialogTest, RecordsThatAreNotToBeDisplayedOrCannotBeReadShowNothing) {
    // A record is refused when isDisplay is false or missing, when the text is not JSON or not an
    // object, and when a known member has the wrong type. The string "true" and the number 1 do
    // not count as true. A wrong type in a button or caption refuses the whole record even though
    // isDisplay is true.
    const std::vector<std::string> cases = {
        R"({"isDisplay": false})",
        R"({"isDisplay": false, "caption": "hello", "button1Text": "OK"})",
        R"({})",
        "not json at all",
        R"({"isDisplay": "true", "caption": "hello"})",
        R"({"isDisplay": 1})",
        R"({"isDisplay": true, "button1Type": "zero"})",
        R"({"isDisplay": true, "caption": 5})",
        R"([{"isDisplay": true}])",
        "",
    };
    for (const std::string& json : cases) {
        EXPECT_FALSE(Show(json)) << json;
        EXPECT_FALSE(canvasObject().activeSelf()) << json;
        // The texts must stay untouched as well: the second record carries the caption "hello",
        // which may not reach the canvas.
        EXPECT_TRUE(TextOf(CommonDialog::kCaptionPath).empty()) << json;
    }
    // A refused record must not leave its callback behind for a later dialog to call.
    EXPECT_FALSE(dialog().hasCloseCallback());
    EXPECT_TRUE(events.empty());
}

TEST_F(CommonDialogTest, MissingMembersKeepTheirDefaultsAndUnknownOnesAreIgnored) {
    Settings read;
    // The extra member holds an array, so an unknown member is skipped whatever its type.
    ASSERT_TRUE(CommonDialog::ReadSettings(
        R"({"isDisplay": true, "caption": "c", "extra": [1, 2], "button2Type": 4})", read));
    // Starts from the defaults and changes just the three members that the record names, so the
    // comparison covers the untouched ones too.
    Settings expected;
    expected.isDisplay = true;
    expected.caption = "c";
    expected.button2Type = 4;
    EXPECT_EQ(read, expected);
}

TEST_F(CommonDialogTest, OneOrTwoButtonsByWhetherTheSecondHasACaption) {
    struct Case {
        const char* json;
        bool twoButtons;
    };
    // An empty caption for the second button counts the same as a missing one, so only the last
    // record gets two buttons.
    const Case cases[] = {
        {R"({"isDisplay": true, "caption": "News", "button1Text": "OK"})", false},
        {R"({"isDisplay": true, "caption": "News", "button1Text": "OK", "button2Text": ""})",
         false},
        {R"({"isDisplay": true, "caption": "News", "button1Text": "OK", "button2Text": "Later"})",
         true},
    };
    for (const Case& c : cases) {
        // Hidden again so that each record has to show the canvas by itself.
        canvasObject().SetActive(false);
        ASSERT_TRUE(Show(c.json)) << c.json;
        Step();
        EXPECT_TRUE(canvasObject().activeInHierarchy()) << c.json;
        EXPECT_EQ(TextOf(CommonDialog::kCaptionPath), "News");
        EXPECT_EQ(Child(CommonDialog::kOneButtonPath).activeInHierarchy(), !c.twoButtons) << c.json;
        EXPECT_EQ(Child(CommonDialog::kTwoButtonPath).activeInHierarchy(), c.twoButtons) << c.json;
        // The first caption is written to both layouts whichever is visible. The second caption is
        // written each time too, so without one the text is empty.
        EXPECT_EQ(TextOf(CommonDialog::kOneButtonTextPath), "OK");
        EXPECT_EQ(TextOf(CommonDialog::kButton1TextPath), "OK");
        EXPECT_EQ(TextOf(CommonDialog::kButton2TextPath), c.twoButtons ? "Later" : "");
    }
}

TEST_F(CommonDialogTest, SetUpAloneDoesNotShowAndShowDialogDoes) {
    Settings s;
    s.isDisplay = true;
    s.caption = "Hi";
    // No callback is needed: null is accepted.
    dialog().SetUpDialog(s, nullptr);
    // Setting up fills in the texts while the canvas is still hidden, so the player never sees a
    // half-filled dialog.
    EXPECT_FALSE(canvasObject().activeSelf());
    EXPECT_EQ(TextOf(CommonDialog::kCaptionPath), "Hi");
    dialog().ShowDialog();
    EXPECT_TRUE(canvasObject().activeInHierarchy());
}

TEST_F(CommonDialogTest, EachButtonActsByItsOwnType) {
    TrackOrder();
    // events lists what must happen in order, staysUp tells whether the canvas is still active
    // after the click and quits whether the application was asked to quit.
    struct Case {
        const char* name;
        const char* json;
        const char* button;
        std::vector<std::string> events;
        bool staysUp;
        bool quits;
    };
    // Type 0 closes, 1 closes and then opens the address, 3 quits, and 2, 7 and -1 only open. With
    // type 1 the list reads "closed" and then the address with "(dialog down)", because the canvas
    // is hidden first. Type 2 opens with "(dialog up)" and does not call the callback. Quitting
    // neither closes nor opens anything, even with an address given. In the two-button records the
    // types differ, so a button that used the other one's type or address would fail.
    const Case cases[] = {
        {"one button, close",
         R"({"isDisplay": true, "button1Text": "OK", "button1Type": 0, "button1Url": "https://u1.example"})",
         "CommonDialog/Frame/1Button/Button",
         {"closed"},
         false,
         false},
        {"one button, close then open",
         R"({"isDisplay": true, "button1Text": "OK", "button1Type": 1, "button1Url": "https://a.example/1"})",
         "CommonDialog/Frame/1Button/Button",
         {"closed", "open:https://a.example/1 (dialog down)"},
         false,
         false},
        {"one button, open only",
         R"({"isDisplay": true, "button1Text": "OK", "button1Type": 2, "button1Url": "https://u1.example"})",
         "CommonDialog/Frame/1Button/Button",
         {"open:https://u1.example (dialog up)"},
         true,
         false},
        {"two buttons, first opens, second closes",
         R"({"isDisplay": true, "button1Text": "A", "button2Text": "B", "button1Type": 7, "button1Url": "https://u1.example",
             "button2Type": 0, "button2Url": "https://u2.example"})",
         "CommonDialog/Frame/2Button/Button1",
         {"open:https://u1.example (dialog up)"},
         true,
         false},
        {"two buttons, second closes then opens its own address",
         R"({"isDisplay": true, "button1Text": "A", "button2Text": "B", "button1Type": 3, "button1Url": "https://u1.example",
             "button2Type": 1, "button2Url": "https://u2.example"})",
         "CommonDialog/Frame/2Button/Button2",
         {"closed", "open:https://u2.example (dialog down)"},
         false,
         false},
        {"two buttons, second quits",
         R"({"isDisplay": true, "button1Text": "A", "button2Text": "B", "button1Type": 1, "button1Url": "https://u1.example",
             "button2Type": 3, "button2Url": "https://u2.example"})",
         "CommonDialog/Frame/2Button/Button2",
         {},
         true,
         true},
        // Addresses that are not web, store or mail ones are left out; the button does the rest.
        {"an empty address is not opened",
         R"({"isDisplay": true, "button1Text": "OK", "button1Type": -1})",
         "CommonDialog/Frame/1Button/Button",
         {},
         true,
         false},
        {"a script address is not opened",
         R"j({"isDisplay": true, "button1Text": "OK", "button1Type": 2, "button1Url": "javascript:alert(1)"})j",
         "CommonDialog/Frame/1Button/Button",
         {},
         true,
         false},
        {"a file address is not opened but the dialog still closes",
         R"({"isDisplay": true, "button1Text": "OK", "button1Type": 1, "button1Url": "file:///etc/passwd"})",
         "CommonDialog/Frame/1Button/Button",
         {"closed"},
         false,
         false},
        {"an intent address is not opened",
         R"({"isDisplay": true, "button1Text": "A", "button2Text": "B", "button2Type": 1,
             "button2Url": "intent://scan/#Intent;scheme=zxing;end"})",
         "CommonDialog/Frame/2Button/Button2",
         {"closed"},
         false,
         false},
        {"a store address opens",
         R"({"isDisplay": true, "button1Text": "OK", "button1Type": 2, "button1Url": "market://details?id=a.b"})",
         "CommonDialog/Frame/1Button/Button",
         {"open:market://details?id=a.b (dialog up)"},
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the quit request of the case before, which would otherwise make every later case
        // look like a quit.
        engine::Application::ResetToDefaults();
        TrackOrder();
        events.clear();
        canvasObject().SetActive(false);
        ASSERT_TRUE(Show(c.json));
        // No Step separates showing, clicking and checking, so the button has to do all its work
        // within the click.
        Click(c.button);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(canvasObject().activeSelf(), c.staysUp);
        EXPECT_EQ(engine::Application::quitRequested(), c.quits);
    }
}

TEST_F(CommonDialogTest, AnOpenOnlyButtonCanBePressedAgainAndOpensAgain) {
    ASSERT_TRUE(Show(
        R"({"isDisplay": true, "button1Text": "OK", "button1Type": 2, "button1Url": "https://x.example"})"));
    Click("CommonDialog/Frame/1Button/Button");
    Step();
    // The first press must leave the button on screen, or Click would fail here.
    Click("CommonDialog/Frame/1Button/Button");
    // The application keeps its own list of opened addresses, so no handler is needed. The same
    // address appears twice because repeats are not merged.
    EXPECT_EQ(engine::Application::openedUrls(),
              (std::vector<std::string>{"https://x.example", "https://x.example"}));
    EXPECT_TRUE(canvasObject().activeInHierarchy());
    // An open-only press is not a close, so the callback stays uncalled.
    EXPECT_TRUE(events.empty());
}

TEST_F(CommonDialogTest, AClosedDialogCanBeSetUpAndShownAgainWithoutACallback) {
    ASSERT_TRUE(Show(R"({"isDisplay": true, "button1Text": "OK"})"));
    Click("CommonDialog/Frame/1Button/Button");
    EXPECT_EQ(events, std::vector<std::string>{"closed"});
    EXPECT_FALSE(canvasObject().activeSelf());
    // The null callback must replace the earlier one. If the old one were kept, the second click
    // would add another "closed" and the list would hold two entries.
    ASSERT_TRUE(CommonDialog::TryShow(&canvasObject(),
                                      R"({"isDisplay": true, "button1Text": "Again"})", nullptr));
    EXPECT_EQ(TextOf(CommonDialog::kOneButtonTextPath), "Again");
    Click("CommonDialog/Frame/1Button/Button");
    EXPECT_FALSE(canvasObject().activeSelf());
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(CommonDialogTest, AMissingDialogOrChildShowsNothing) {
    const std::string json = R"({"isDisplay": true, "caption": "c"})";
    // Three steps of incompleteness follow: no canvas at all, an object without the dialog
    // component, and a dialog component without the children it writes to. Each must return false
    // for a record that would otherwise be shown.
    EXPECT_FALSE(CommonDialog::TryShow(nullptr, json, nullptr));
    SceneObject& bare = main->CreateObject("Bare");
    // Hidden first, since the checks need to tell an object left alone from one that was
    // activated.
    bare.SetActive(false);
    EXPECT_FALSE(CommonDialog::TryShow(&bare, json, nullptr));
    EXPECT_FALSE(bare.activeSelf());
    bare.AddComponent<CommonDialog>();
    EXPECT_FALSE(CommonDialog::TryShow(&bare, json, nullptr));
    EXPECT_FALSE(bare.activeSelf());
    // The real canvas with one text gone.
    engine::Destroy(Child(CommonDialog::kButton2TextPath));
    // The text is still found until the frame ends, so the check has to wait for this Step.
    Step();
    EXPECT_FALSE(Show(json));
    EXPECT_FALSE(canvasObject().activeSelf());
}

}  // namespace
