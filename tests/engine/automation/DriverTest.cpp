// The protocol driver against a real engine on the manual clock: a 1080x1920 screen, a main
// camera with 100 pixels per unit centred on the screen, a canvas with a button, the input
// installed after the driver as the app does it.
#include "engine/automation/Automation.h"

#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/input/EventSystem.h"
#include "engine/input/InputInstall.h"
#include "engine/input/PointerEvents.h"
#include "engine/input/PointerHandlers.h"
#include "engine/physics/Collider2D.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiRect.h"

namespace {

using nlohmann::json;

// Test component with a single number and no behaviour. Nothing in it counts; the buttons' onClick
// listeners raise `clicks`, and the driver reads it by name through the field registry.
class Counter : public engine::Component {
  public:
    int clicks = 0;
};

// Follows drags: keeps its object's UI rectangle under the pointer.
class DragProbe : public engine::Component,
                  public engine::IBeginDrag,
                  public engine::IDrag,
                  public engine::IEndDrag {
  public:
    // Callback names in arrival order, so a test can check that "begin" came first and "end" last.
    std::vector<std::string> calls;
    // Position from the latest drag or end event. OnBeginDrag leaves it alone, so it stays
    // default-made until the pointer has moved or been released.
    engine::Vec2 last;
    void OnBeginDrag(const engine::PointerEventData&) override { calls.push_back("begin"); }
    void OnDrag(const engine::PointerEventData& e) override {
        calls.push_back("drag");
        last = e.position;
    }
    void OnEndDrag(const engine::PointerEventData& e) override {
        calls.push_back("end");
        last = e.position;
    }
};

// Fixture that plays the part of the app around the driver: it feeds request lines in, collects
// answer lines in `out`, and runs frames whenever the driver says it is busy. The scene it builds
// has fixed pixel positions, and the expected numbers in the tests derive from them.
class DriverTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::automation::FieldRegistry::Clear();
        engine::Application::ApplyDeviceProfile(
            engine::DeviceProfile{.screenWidth = 1080, .screenHeight = 1920});
        engine::automation::Driver::Settings settings;
        // Stands in for the app's renderer. It logs the path before deciding the outcome, so
        // failed shots are listed too, and refuses one fixed path so a test can see its text come
        // back in the error answer.
        settings.screenshot = [this](const std::string& path) -> std::string {
            shots.push_back(path);
            return path == "/unwritable.png" ? "cannot write" : "";
        };
        // Extra data given to the driver; the "info" answer carries it at top level beside the
        // driver's own entries.
        settings.info = {{"seed", 42}};
        driver = std::make_unique<engine::automation::Driver>(
            std::move(settings), [this](const std::string& line) { out.push_back(line); });
        driver->Attach(eng());
        engine::InstallInput(eng());
        // Makes `clicks` readable by name for "get", "fields" and the "field" condition. It has to
        // follow the Clear above, which would otherwise drop it.
        engine::automation::ExposeFields<Counter>(
            "Counter", {engine::automation::Member("clicks", &Counter::clicks)});

        auto& cam = engine::SceneObject::Create("Main Camera");
        cam.transform().SetPosition({0, 0, -10});
        auto& camera = cam.AddComponent<engine::Camera>();
        camera.isMain = true;
        // Half the visible height in world units: 1920 px / (2 * 9.6) = 100 px per unit, with
        // world (0, 0) at screen (540, 960).
        camera.orthographicSize = 9.6f;

        auto& canvasObject = engine::SceneObject::Create("Canvas");
        canvasObject.AddComponent<engine::Canvas>();
        canvasObject.AddComponent<engine::PointerRaycaster>();
        auto& button = engine::SceneObject::Create("Button", &canvasObject);
        auto& rect = button.AddComponent<engine::UiRect>();
        // With anchors and pivot all at (0, 0), position and size read directly as screen pixels:
        // x 100 to 400, y 200 to 300, centre (250, 250). The find and tap tests depend on these
        // values.
        rect.anchorMin = rect.anchorMax = {0, 0};
        rect.pivot = {0, 0};
        rect.anchoredPosition = {100, 200};
        rect.sizeDelta = {300, 100};
        button.AddComponent<engine::Image>();
        // The listener reads `counter` only when a click arrives, so it may be added before the
        // next line sets the pointer. The order of the AddComponent calls matters as well: the
        // find test expects the component list in exactly this order.
        button.AddComponent<engine::Button>().onClick.AddListener([this] { ++counter->clicks; });
        counter = &button.AddComponent<Counter>();

        // An inactive object for the tests of lookups, of refused taps and of "until" conditions.
        // It is still found by path although it is switched off.
        auto& hidden = engine::SceneObject::Create("Hidden", &canvasObject);
        hidden.SetActive(false);
    }
    // Undoes SetUp from the outside in: the driver, which is attached to the engine, goes before
    // the engine fixture is torn down, and the registry and device profile are reset so that no
    // later test inherits them.
    void TearDown() override {
        driver.reset();
        engine::automation::FieldRegistry::Clear();
        EngineTest::TearDown();
        engine::Application::ResetToDefaults();
    }

    // Sends a request; runs frames while the driver waits for them (as the headless app does);
    // returns the answer.
    json Send(const json& request) { return SendLine(request.dump()); }
    // Only a busy driver makes frames run here. A gesture sent without "wait" is answered at once
    // and stays queued, so the test must call Step itself. The guard ends the loop after 100000
    // frames, and a command that never finishes then shows up as a missing answer instead of a
    // hang. Input that gets no answer, or a late one, has to go to HandleLine directly.
    json SendLine(const std::string& line) {
        std::size_t before = out.size();
        driver->HandleLine(line);
        for (int guard = 0; driver->busy() && guard < 100000; ++guard) Step();
        EXPECT_EQ(out.size(), before + 1) << "one answer per request: " << line;
        return out.size() > before ? json::parse(out.back()) : json();
    }
    // Checks that the request was refused and returns the message for the caller to search. The
    // check is not fatal, so the test goes on and later expectations still report.
    static std::string Error(const json& answer) {
        EXPECT_EQ(answer["ok"], false) << answer.dump();
        return answer.value("error", "");
    }

    // Created in SetUp after the engine and reset first in TearDown.
    std::unique_ptr<engine::automation::Driver> driver;
    // Every answer line in the order the driver wrote it. SendLine compares the size before and
    // after a request to prove that exactly one was added.
    std::vector<std::string> out;
    std::vector<std::string> shots;
    testing_support::Calls calls;  // outlives the engine, whose teardown still records
    // Not owned: it points at the component on "Canvas/Button" and is valid only while that object
    // lives.
    Counter* counter = nullptr;
};

// Ids come back with the type they were sent in, number or string, and a refused command still
// echoes its id.
TEST_F(DriverTest, AnswersEchoTheIdAndRefuseWhatTheyCannotDo) {
    EXPECT_EQ(Send({{"id", 1}, {"cmd", "time"}})["id"], 1);
    EXPECT_EQ(Send({{"id", "x"}, {"cmd", "time"}})["ok"], true);
    EXPECT_NE(Error(SendLine("{oops")).find("not valid JSON"), std::string::npos);
    json unknown = Send({{"id", 3}, {"cmd", "teleport"}});
    EXPECT_EQ(unknown["id"], 3);
    EXPECT_NE(Error(unknown).find("unknown command 'teleport'"), std::string::npos);
    EXPECT_NE(Error(Send({{"id", 4}, {"cmd", "step"}, {"frames", -1}})).find("'frames'"),
              std::string::npos);
    // Blank lines are skipped without an answer.
    driver->HandleLine("   ");
    // Five requests came before the blank line: two "time", the broken JSON, "teleport" and the
    // negative step. A sixth entry would mean the blank line had been answered.
    EXPECT_EQ(out.size(), 5u);
}

// Bounds are in screen pixels, and the centre is their middle: 100 + 300 / 2 = 250 and 200 + 100 /
// 2 = 250.
TEST_F(DriverTest, FindReportsPathActivityComponentsAndScreenBounds) {
    json a = Send({{"id", 1}, {"cmd", "find"}, {"name", "Button"}});
    ASSERT_EQ(a["ok"], true) << a.dump();
    EXPECT_EQ(a["exists"], true);
    EXPECT_EQ(a["path"], "Canvas/Button");
    EXPECT_EQ(a["scene"], "Main");
    EXPECT_EQ(a["active"], true);
    // A braced list of plain strings makes a JSON array, so the order counts; the list of key and
    // value pairs on the next line makes an object.
    EXPECT_EQ(a["components"], (json{"UiRect", "Image", "Button", "Counter"}));
    EXPECT_EQ(a["bounds"], (json{{"x", 100.0}, {"y", 200.0}, {"width", 300.0}, {"height", 100.0}}));
    EXPECT_EQ(a["center"], (json{{"x", 250.0}, {"y", 250.0}}));

    json hidden = Send({{"cmd", "find"}, {"path", "Canvas/Hidden"}});
    EXPECT_EQ(hidden["exists"], true);
    EXPECT_EQ(hidden["active"], false);
    EXPECT_EQ(hidden["activeSelf"], false);

    // Finding nothing is a normal answer with "exists" false. A slash in "name" is an error
    // instead, since a path there could never match and the caller would take it for a missing
    // object.
    EXPECT_EQ(Send({{"cmd", "find"}, {"name", "Nobody"}})["exists"], false);
    EXPECT_NE(Error(Send({{"cmd", "find"}, {"name", "Canvas/Button"}})).find("use 'path'"),
              std::string::npos);

    // A second "Button" at the root of the scene, beside Canvas/Button. With "all", a name matches
    // at any depth, so both count.
    engine::SceneObject::Create("Button");
    json all = Send({{"cmd", "find"}, {"name", "Button"}, {"all", true}});
    EXPECT_EQ(all["count"], 2);
}

// An object without a UiRect gets its bounds from its collider, projected by the main camera at
// 100 px per unit: x = 540 + 1 * 100 = 640, y = 960 + 2 * 100 = 1160, width = 2 * 100 = 200. The
// tolerance allows for float rounding in the projection.
TEST_F(DriverTest, WorldObjectsAreBoundedThroughTheMainCamera) {
    auto& piece = engine::SceneObject::Create("Piece");
    piece.transform().SetPosition({1, 2, 0});
    piece.AddComponent<engine::BoxCollider2D>().size = {2, 1};
    json a = Send({{"cmd", "find"}, {"name", "Piece"}});
    EXPECT_EQ(a["boundsFrom"], "collider");
    EXPECT_NEAR(a["center"]["x"].get<double>(), 640, 1e-3);
    EXPECT_NEAR(a["center"]["y"].get<double>(), 1160, 1e-3);
    EXPECT_NEAR(a["bounds"]["width"].get<double>(), 200, 1e-3);
}

TEST_F(DriverTest, GetReadsRegisteredFieldsAndNamesWhatIsMissing) {
    // Set directly on the component, so the answer has to come from the live object.
    counter->clicks = 5;
    json one =
        Send({{"cmd", "get"}, {"object", "Button"}, {"component", "Counter"}, {"field", "clicks"}});
    EXPECT_EQ(one["value"], 5);
    json all = Send({{"cmd", "fields"}, {"object", "Button"}, {"component", "Counter"}});
    // "enabled" appears although the fixture registers only `clicks` for this component. The
    // comparison is on the whole object, so any further field would fail it.
    EXPECT_EQ(all["fields"], (json{{"enabled", true}, {"clicks", 5}}));
    json transform = Send({{"cmd", "get"},
                           {"object", "Main Camera"},
                           {"component", "Transform"},
                           {"field", "position"}});
    EXPECT_EQ(transform["value"], (json{{"x", 0.0}, {"y", 0.0}, {"z", -10.0}}));

    EXPECT_NE(Error(Send({{"cmd", "get"}, {"object", "Nobody"}, {"component", "Counter"}}))
                  .find("no object named"),
              std::string::npos);
    std::string noComponent =
        Error(Send({{"cmd", "get"}, {"object", "Button"}, {"component", "Lid"}}));
    // The refusals name what was asked for and also what is there: the object's components here,
    // the component's fields below. Someone writing a script can correct it from the message
    // alone.
    EXPECT_NE(noComponent.find("has no component 'Lid'"), std::string::npos);
    EXPECT_NE(noComponent.find("Counter"), std::string::npos);
    std::string noField = Error(
        Send({{"cmd", "get"}, {"object", "Button"}, {"component", "Counter"}, {"field", "taps"}}));
    EXPECT_NE(noField.find("no field 'taps'"), std::string::npos);
    EXPECT_NE(noField.find("clicks"), std::string::npos);
}

// "frames" is the count for this request and "frame" the engine's running total. One second at 60
// frames a second is 60 frames, so the total goes from 3 to 63 and the time to 63 / 60 = 1.05 s. A
// step of 0 frames answers without moving the clock.
TEST_F(DriverTest, StepAndRunAnswerAfterTheirFramesWithTheClocks) {
    json step = Send({{"id", 1}, {"cmd", "step"}, {"frames", 3}});
    EXPECT_EQ(step["frames"], 3);
    EXPECT_EQ(step["frame"], 3);
    EXPECT_EQ(engine::Time::frameCount(), 3);
    json run = Send({{"cmd", "run"}, {"seconds", 1}});
    EXPECT_EQ(run["frames"], 60);
    EXPECT_EQ(run["frame"], 63);
    EXPECT_NEAR(run["time"].get<double>(), 63.0 / 60.0, 1e-9);
    json none = Send({{"cmd", "step"}, {"frames", 0}});
    EXPECT_EQ(none["frames"], 0);
    json time = Send({{"cmd", "time"}});
    EXPECT_EQ(time["frame"], 63);
    EXPECT_NEAR(time["realtimeSinceStartup"].get<double>(), 63.0 / 60.0, 1e-9);
}

TEST_F(DriverTest, StepUntilStopsAtTheFrameTheConditionHolds) {
    engine::SceneObject* hidden = main->Find("Canvas/Hidden");
    ASSERT_NE(hidden, nullptr);
    auto& rec = main->CreateObject("Waker").AddComponent<testing_support::Recorder>();
    // The callback lives in the recorder it refers to, so the captured reference cannot outlast
    // its target. It wakes the hidden object during the fourth update.
    rec.onUpdate = [&rec, hidden] {
        if (rec.updates == 4) hidden->SetActive(true);
    };
    // The condition is checked again after each frame, so the step ends with frame 4 and leaves
    // the other 96 unused.
    json met = Send({{"cmd", "step"}, {"until", {{"active", "Hidden"}}}, {"frames", 100}});
    EXPECT_EQ(met["met"], true);
    EXPECT_EQ(met["frames"], 4);
    // Already true before any frame, so it answers with 0 frames. The condition is therefore
    // tested once up front too.
    json already = Send({{"cmd", "step"}, {"until", {{"active", "Hidden"}}}});
    EXPECT_EQ(already["met"], true);
    EXPECT_EQ(already["frames"], 0);
    // Running out of frames is not an error: the answer has "met" false and the full count of 10.
    json never = Send({{"cmd", "step"}, {"until", {{"sceneLoaded", "Title"}}}, {"frames", 10}});
    EXPECT_EQ(never["met"], false);
    EXPECT_EQ(never["frames"], 10);
    json field = Send({{"cmd", "run"},
                       {"seconds", 1},
                       {"until",
                        {{"field",
                          {{"object", "Button"},
                           {"component", "Counter"},
                           {"field", "clicks"},
                           {"equals", 0}}}}}});
    EXPECT_EQ(field["met"], true);
}

// Without "wait" a tap is only queued: the answer gives the point, the object under it and the
// frame it will start in, and the click happens when the test runs that frame.
TEST_F(DriverTest, TapOnAnObjectClicksItInTheNextFrame) {
    json tap = Send({{"id", 9}, {"cmd", "tap"}, {"object", "Button"}});
    ASSERT_EQ(tap["ok"], true) << tap.dump();
    EXPECT_EQ(tap["at"], (json{{"x", 250.0}, {"y", 250.0}}));
    EXPECT_EQ(tap["hits"], "Canvas/Button");
    EXPECT_EQ(tap["startFrame"], 1);
    EXPECT_EQ(counter->clicks, 0);  // nothing happens before a frame runs
    Step();
    EXPECT_EQ(counter->clicks, 1);

    json waited = Send({{"cmd", "tap"}, {"x", 250}, {"y", 250}, {"hold", 3}, {"wait", true}});
    // Press and release lie three frames apart, so the gesture covers frames 2 to 5, which makes
    // four.
    EXPECT_EQ(waited["frames"], 4);
    EXPECT_EQ(counter->clicks, 2);

    // (900, 1800) lies outside the button's 100 to 400 by 200 to 300. The gesture is still carried
    // out, but "hits" is null and no click is counted.
    json miss = Send({{"cmd", "tap"}, {"x", 900}, {"y", 1800}, {"wait", true}});
    EXPECT_TRUE(miss["hits"].is_null());
    EXPECT_EQ(counter->clicks, 2);
}

// Each gesture is given the frames after the last one queued: taps in 1 and 2, press in 3, move in
// 4 and 5, release in 6. Nothing has run while these are sent, so the start frames come from the
// queue and not from the engine's frame count.
TEST_F(DriverTest, GesturesSentBackToBackTakeTurnsFrameByFrame) {
    EXPECT_EQ(Send({{"cmd", "tap"}, {"object", "Button"}})["startFrame"], 1);
    EXPECT_EQ(Send({{"cmd", "tap"}, {"object", "Button"}})["startFrame"], 2);
    json press = Send({{"cmd", "press"}, {"x", 10}, {"y", 10}});
    json move = Send({{"cmd", "move"}, {"x", 20}, {"y", 20}, {"frames", 2}});
    EXPECT_EQ(press["startFrame"], 3);
    EXPECT_EQ(move["startFrame"], 4);
    EXPECT_EQ(move["endFrame"], 5);
    Step();
    EXPECT_EQ(counter->clicks, 1);
    Step();
    EXPECT_EQ(counter->clicks, 2);
    json release = Send({{"cmd", "release"}, {"wait", true}});
    EXPECT_EQ(release["startFrame"], 6);
    EXPECT_EQ(release["frames"], 4);  // frames 3 to 6
    EXPECT_FALSE(engine::EventSystem::isPointerDown());
}

// Requests are checked when they arrive, before any frame runs, and a refused one leaves nothing
// in the queue.
TEST_F(DriverTest, PointerCommandsRefuseImpossibleTargetsAndOrders) {
    EXPECT_NE(Error(Send({{"cmd", "tap"}, {"object", "Hidden"}})).find("not active"),
              std::string::npos);
    EXPECT_NE(Error(Send({{"cmd", "tap"}, {"object", "Canvas"}, {"x", 1}})).find("not both"),
              std::string::npos);
    // No rectangle and no collider, so there is no point on the screen to aim at.
    main->CreateObject("Bare");
    EXPECT_NE(Error(Send({{"cmd", "tap"}, {"object", "Bare"}})).find("no screen bounds"),
              std::string::npos);
    EXPECT_NE(Error(Send({{"cmd", "release"}})).find("not pressed"), std::string::npos);
    EXPECT_EQ(Send({{"cmd", "press"}, {"object", "Button"}})["ok"], true);
    // No frame has run since the press was accepted, so the refusal goes by what is queued and not
    // by the pointer's present state.
    EXPECT_NE(Error(Send({{"cmd", "tap"}, {"object", "Button"}})).find("already pressed"),
              std::string::npos);
    Step();
    EXPECT_TRUE(engine::EventSystem::isPointerDown());
    EXPECT_EQ(Send({{"cmd", "release"}, {"wait", true}})["ok"], true);
    EXPECT_FALSE(engine::EventSystem::isPointerDown());
    // One click, from the press on the button and the release that named no new position. A second
    // would mean that a refused tap had run after all.
    EXPECT_EQ(counter->clicks, 1);
}

// The probe sits on the dragged object and sees the events that the input system makes from the
// driver's pointer. Its last position must be the drag's exact end point, not a step short of it.
TEST_F(DriverTest, DragPressesMovesOverItsFramesAndReleasesAtTheEnd) {
    auto& piece = engine::SceneObject::Create("Piece", engine::SceneObject::FindActive("Canvas"));
    auto& rect = piece.AddComponent<engine::UiRect>();
    rect.anchorMin = rect.anchorMax = {0, 0};
    rect.anchoredPosition = {600, 600};
    rect.sizeDelta = {100, 100};
    piece.AddComponent<engine::Image>();
    auto& probe = piece.AddComponent<DragProbe>();

    json drag = Send({{"cmd", "drag"},
                      {"from", {{"object", "Piece"}}},
                      {"to", {{"x", 600}, {"y", 1000}}},
                      {"frames", 8},
                      {"wait", true}});
    ASSERT_EQ(drag["ok"], true) << drag.dump();
    // 1 + 8 + 1 frames: "frames" in the request counts the moves only.
    EXPECT_EQ(drag["frames"], 10);  // press, eight moves, release
    EXPECT_EQ(drag["endFrame"], 10);
    ASSERT_FALSE(probe.calls.empty());
    EXPECT_EQ(probe.calls.front(), "begin");
    EXPECT_EQ(probe.calls.back(), "end");
    EXPECT_FLOAT_EQ(probe.last.x, 600);
    EXPECT_FLOAT_EQ(probe.last.y, 1000);
}

// Four cards of one name and one path under Canvas/Board, 260 px apart, each a button that
// counts its own clicks; the first is hidden, so unindexed lookups prefer the second.
class DriverIndexTest : public DriverTest {
  protected:
    // The base SetUp must run first, since the cards hang under its Canvas and their counters are
    // read through its registration.
    void SetUp() override {
        DriverTest::SetUp();
        auto& board =
            engine::SceneObject::Create("Board", engine::SceneObject::FindActive("Canvas"));
        for (int i = 0; i < 4; ++i) {
            auto& card = engine::SceneObject::Create("Card", &board);
            auto& rect = card.AddComponent<engine::UiRect>();
            rect.anchorMin = rect.anchorMax = {0, 0};
            rect.pivot = {0, 0};
            // Left edges at 50, 310, 570 and 830. Cards are 200 wide, which leaves gaps of 60 px,
            // and the last one ends at 1030, inside the 1080 px screen.
            rect.anchoredPosition = {50.0f + 260.0f * static_cast<float>(i), 600};
            rect.sizeDelta = {200, 100};
            card.AddComponent<engine::Image>();
            Counter& count = card.AddComponent<Counter>();
            // Starting values 0, 10, 20 and 30 tell which card was read, and a click changes only
            // the last digit.
            count.clicks = 10 * i;
            card.AddComponent<engine::Button>().onClick.AddListener([&count] { ++count.clicks; });
            cards.push_back(&count);
        }
        cards[0]->sceneObject().SetActive(false);
    }
    // Left edge plus half the width: 50 + 100 + 260 * i, so card 2 is centred on 670.
    static double CenterX(int i) { return 150.0 + 260.0 * i; }
    // Reads a card's count through the driver, so the lookup by index is tested along with the
    // value. It returns the whole answer, which lets a caller pass a bad index and look at the
    // error.
    json Clicks(int index) {
        return Send({{"cmd", "get"},
                     {"object", "Card"},
                     {"index", index},
                     {"component", "Counter"},
                     {"field", "clicks"}});
    }
    // Pointers to components the scene owns, in creation order, which is also the order of the
    // driver's indexes.
    std::vector<Counter*> cards;
};

// Runs once by name and once by path, and both must give the same numbering. The hidden card keeps
// index 0 and still reports a centre, so an index does not shift when objects are switched on or
// off.
TEST_F(DriverIndexTest, FindAllNumbersEveryMatchAndIndexPicksTheSameOne) {
    for (const char* key : {"name", "path"}) {
        SCOPED_TRACE(key);
        const std::string query = std::string(key) == "name" ? "Card" : "Canvas/Board/Card";
        json all = Send({{"cmd", "find"}, {key, query}, {"all", true}});
        ASSERT_EQ(all["count"], 4) << all.dump();  // a path lists every clone, not one per scene
        for (int i = 0; i < 4; ++i) {
            const json& listed = all["objects"][static_cast<std::size_t>(i)];
            EXPECT_EQ(listed["index"], i);
            EXPECT_EQ(listed["active"], i != 0);
            EXPECT_DOUBLE_EQ(listed["center"]["x"].get<double>(), CenterX(i));
            json one = Send({{"cmd", "find"}, {key, query}, {"index", i}});
            EXPECT_EQ(one["exists"], true);
            EXPECT_EQ(one["index"], i);
            EXPECT_EQ(one["center"], listed["center"]);
            EXPECT_EQ(one["active"], listed["active"]);
        }
        // Index 4 is one past the last card. Unlike a plain find without a match, a bad index is
        // an error, and it tells how many matches there are.
        std::string error = Error(Send({{"cmd", "find"}, {key, query}, {"index", 4}}));
        EXPECT_NE(error.find("at index 4"), std::string::npos) << error;
        EXPECT_NE(error.find("there are 4"), std::string::npos) << error;
    }
    // Without an index the active one is still preferred.
    EXPECT_DOUBLE_EQ(Send({{"cmd", "find"}, {"name", "Card"}})["center"]["x"].get<double>(),
                     CenterX(1));
    EXPECT_NE(
        Error(Send({{"cmd", "find"}, {"name", "Nobody"}, {"index", 0}})).find("there is none"),
        std::string::npos);
    EXPECT_NE(Error(Send({{"cmd", "find"}, {"name", "Card"}, {"all", true}, {"index", 1}}))
                  .find("not both"),
              std::string::npos);
}

// The same index must pick the same card for reading and for touching. The neighbours' counts are
// checked after each gesture to show that it landed on no other card.
TEST_F(DriverIndexTest, GetFieldsAndGesturesActOnTheNthMatch) {
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Clicks(i)["value"], 10 * i) << i;
    json fields = Send({{"cmd", "fields"},
                        {"object", "Canvas/Board/Card"},
                        {"index", 3},
                        {"component", "Counter"}});
    EXPECT_EQ(fields["index"], 3);
    EXPECT_EQ(fields["fields"], (json{{"enabled", true}, {"clicks", 30}}));
    std::string error = Error(Clicks(7));
    EXPECT_NE(error.find("there are 4 (index 0 to 3)"), std::string::npos) << error;
    EXPECT_NE(
        Error(Send({{"cmd", "get"}, {"object", "Card"}, {"index", -1}, {"component", "Counter"}}))
            .find("'index'"),
        std::string::npos);

    // Aims at x = 670 and raises card 2 from 20 to 21.
    json tap = Send({{"cmd", "tap"}, {"object", "Card"}, {"index", 2}, {"wait", true}});
    ASSERT_EQ(tap["ok"], true) << tap.dump();
    EXPECT_EQ(tap["index"], 2);
    EXPECT_DOUBLE_EQ(tap["at"]["x"].get<double>(), CenterX(2));
    EXPECT_EQ(Clicks(2)["value"], 21);
    EXPECT_EQ(Clicks(1)["value"], 10);
    EXPECT_EQ(Clicks(3)["value"], 30);
    // An explicit index 0 means the hidden card and is refused; the preference for an active match
    // applies only when no index is given.
    EXPECT_NE(Error(Send({{"cmd", "tap"}, {"object", "Card"}, {"index", 0}})).find("not active"),
              std::string::npos);
    EXPECT_NE(Error(Send({{"cmd", "tap"}, {"object", "Card"}, {"index", 4}})).find("there are 4"),
              std::string::npos);
    EXPECT_NE(Error(Send({{"cmd", "tap"}, {"x", 1}, {"y", 1}, {"index", 1}}))
                  .find("'index' goes with 'object'"),
              std::string::npos);

    // Press on the fourth card, release on the third: no click anywhere; then a drag whose
    // ends are named by index lands where those cards are.
    EXPECT_DOUBLE_EQ(
        Send({{"cmd", "press"}, {"object", "Card"}, {"index", 3}})["at"]["x"].get<double>(),
        CenterX(3));
    json release = Send({{"cmd", "release"}, {"object", "Card"}, {"index", 2}, {"wait", true}});
    EXPECT_EQ(release["index"], 2);
    EXPECT_DOUBLE_EQ(release["at"]["x"].get<double>(), CenterX(2));
    json drag = Send({{"cmd", "drag"},
                      {"from", {{"object", "Card"}, {"index", 1}}},
                      {"to", {{"object", "Canvas/Board/Card"}, {"index", 3}}},
                      {"frames", 2},
                      {"wait", true}});
    ASSERT_EQ(drag["ok"], true) << drag.dump();
    EXPECT_DOUBLE_EQ(drag["from"]["x"].get<double>(), CenterX(1));
    EXPECT_DOUBLE_EQ(drag["to"]["x"].get<double>(), CenterX(3));
    EXPECT_NE(Error(Send({{"cmd", "drag"},
                          {"from", {{"object", "Card"}, {"index", 9}}},
                          {"to", {{"x", 1}, {"y", 1}}}}))
                  .find("there are 4"),
              std::string::npos);
    // The release and the drag both ended on a different card from the one they started on, so the
    // counts are still those left by the tap.
    EXPECT_EQ(Clicks(1)["value"], 10);
    EXPECT_EQ(Clicks(2)["value"], 21);
    EXPECT_EQ(Clicks(3)["value"], 30);
    EXPECT_FALSE(engine::EventSystem::isPointerDown());
}

// Conditions take the same index as other requests. One that names no existing object is simply
// not met, so a script can wait for an object that has yet to appear.
TEST_F(DriverIndexTest, UntilConditionsWithAnIndexWatchThatObjectOnly) {
    auto field = [](int index, int equals) {
        return json{{"field",
                     {{"object", "Card"},
                      {"index", index},
                      {"component", "Counter"},
                      {"field", "clicks"},
                      {"equals", equals}}}};
    };
    // Sent without "wait", so no frame has run yet; the step below runs frame 1, in which the
    // count goes from 30 to 31.
    Send({{"cmd", "tap"}, {"object", "Card"}, {"index", 3}});  // clicked in frame 1
    json met = Send({{"cmd", "step"}, {"until", field(3, 31)}, {"frames", 20}});
    EXPECT_EQ(met["met"], true);
    EXPECT_EQ(met["frames"], 1);
    // The unindexed condition reads the first active card, which never reaches 31.
    json first = Send(
        {{"cmd", "step"},
         {"until",
          {{"field",
            {{"object", "Card"}, {"component", "Counter"}, {"field", "clicks"}, {"equals", 31}}}}},
         {"frames", 5}});
    EXPECT_EQ(first["met"], false);
    // Out of range: the condition does not hold, and that is no error.
    json beyond = Send({{"cmd", "step"}, {"until", field(4, 0)}, {"frames", 3}});
    EXPECT_EQ(beyond["ok"], true);
    EXPECT_EQ(beyond["met"], false);
    EXPECT_EQ(beyond["frames"], 3);

    // Card 0 starts hidden, so this holds before any frame. The opposite condition below runs
    // through its 2 frames without being met.
    EXPECT_EQ(Send({{"cmd", "step"}, {"until", {{"inactive", "Card"}, {"index", 0}}}})["met"],
              true);
    EXPECT_EQ(
        Send(
            {{"cmd", "step"}, {"until", {{"active", "Card"}, {"index", 0}}}, {"frames", 2}})["met"],
        false);
    EXPECT_EQ(
        Send(
            {{"cmd", "step"}, {"until", {{"exists", "Card"}, {"index", 4}}}, {"frames", 2}})["met"],
        false);
    auto& rec = main->CreateObject("Waker").AddComponent<testing_support::Recorder>();
    Counter* hidden = cards[0];
    rec.onUpdate = [&rec, hidden] {
        // The recorder counts its own updates from the time it was made, so the third comes 3
        // frames into the next step, although 13 frames have already run in this test.
        if (rec.updates == 3) hidden->sceneObject().SetActive(true);
    };
    json woke =
        Send({{"cmd", "step"}, {"until", {{"active", "Card"}, {"index", 0}}}, {"frames", 20}});
    EXPECT_EQ(woke["met"], true);
    EXPECT_EQ(woke["frames"], 3);
}

// Uses HandleLine because the answer is held back until OnRunEnded: SendLine would keep running
// frames for it. The engine quits within the frame, yet `out` stays empty until the end of the run
// is reported.
TEST_F(DriverTest, QuitWaitsForTheFinalFrameAndEndedRunsAnswerWhatWaits) {
    json quitAnswer;
    driver->HandleLine(R"({"id":5,"cmd":"quit"})");
    EXPECT_TRUE(driver->busy());
    EXPECT_TRUE(driver->quitRequested());
    Step();
    EXPECT_TRUE(eng().hasQuit());
    EXPECT_TRUE(out.empty());
    driver->OnRunEnded("quit");
    ASSERT_EQ(out.size(), 1u);
    json a = json::parse(out[0]);
    EXPECT_EQ(a["id"], 5);
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["frame"], 1);
}

// The pending step is not dropped when the run ends. Its answer is an error that gives the reason
// passed to OnRunEnded and the frames that did run, 2 of 100.
TEST_F(DriverTest, ACommandCutShortByTheEndOfTheRunIsAnsweredWithAnError) {
    driver->HandleLine(R"({"id":6,"cmd":"step","frames":100})");
    Step();
    Step();
    driver->OnRunEnded("the game quit");
    ASSERT_EQ(out.size(), 1u);
    std::string error = Error(json::parse(out[0]));
    EXPECT_NE(error.find("the game quit"), std::string::npos);
    EXPECT_NE(error.find("after 2 frame(s)"), std::string::npos);
}

// Post only queues a line, and a frame's input phase picks it up. The step is still unfinished
// when the input phase of frame 2 comes, so "time" is taken in frame 3, and the end of input,
// queued last, then asks for the quit.
TEST_F(DriverTest, PostedLinesWaitForTheInputPhaseAndForEachOther) {
    driver->Post(R"({"id":1,"cmd":"step","frames":2})");
    driver->Post(R"({"id":2,"cmd":"time"})");
    driver->PostEndOfInput();
    Step();  // takes the step (frame 1 counts), then waits
    EXPECT_TRUE(out.empty());
    Step();  // the step ends in frame 2
    ASSERT_EQ(out.size(), 1u);
    Step();  // the time request, then the end of input
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(json::parse(out[1])["frame"], 3);
    EXPECT_TRUE(driver->quitRequested());
}

TEST_F(DriverTest, ClockSetsAndAdvancesTheWallClock) {
    json set = Send({{"cmd", "clock"}, {"utc", "2024-05-01T09:30:00Z"}, {"offset", 32400}});
    EXPECT_EQ(set["utc"], "2024-05-01T09:30:00Z");
    EXPECT_EQ(set["manual"], true);
    // 172800 s is two days, from May 1 to May 3. The clock then moves with the frames, so a run of
    // 2 seconds shows up as 09:30:02.
    json later = Send({{"cmd", "clock"}, {"advance", 172800}});
    EXPECT_EQ(later["utc"], "2024-05-03T09:30:00Z");
    Send({{"cmd", "run"}, {"seconds", 2}});
    EXPECT_EQ(Send({{"cmd", "time"}})["utc"], "2024-05-03T09:30:02Z");
    // The clock stands at May 3 by now, so the timestamp in the message is an example of the
    // expected format and not the current time.
    EXPECT_NE(Error(Send({{"cmd", "clock"}, {"utc", "May 1st"}})).find("2024-05-01T09:30:00Z"),
              std::string::npos);
    // 100000 s is more than 27 hours and is refused as an offset, while the 32400 s above, 9
    // hours, is accepted.
    EXPECT_FALSE(Send({{"cmd", "clock"}, {"offset", 100000}})["ok"]);
    engine::WallClock::UseSystem();
    EXPECT_NE(Error(Send({{"cmd", "clock"}, {"advance", 1}})).find("follows the system"),
              std::string::npos);
}

// The type is the one the value was stored with: a string of digits stays a string, and a stored 0
// differs from a key that is missing. 0.5 has an exact binary form, so the float compares equal
// without a tolerance.
TEST_F(DriverTest, PrefTellsTheTypeOfEachStoredValue) {
    engine::Prefs::UseMemory();
    engine::Prefs::SetInt("musicOn", 0);
    engine::Prefs::SetFloat("volume", 0.5f);
    engine::Prefs::SetString("lastShown", "20240501093000");
    json i = Send({{"cmd", "pref"}, {"key", "musicOn"}});
    EXPECT_EQ(i["type"], "int");
    EXPECT_EQ(i["value"], 0);
    json f = Send({{"cmd", "pref"}, {"key", "volume"}});
    EXPECT_EQ(f["type"], "float");
    EXPECT_EQ(f["value"], 0.5);
    json s = Send({{"cmd", "pref"}, {"key", "lastShown"}});
    EXPECT_EQ(s["type"], "string");
    EXPECT_EQ(s["value"], "20240501093000");
    EXPECT_EQ(Send({{"cmd", "pref"}, {"key", "missing"}})["exists"], false);
}

// The width is that of the device profile set in SetUp. The list holds both paths, which shows
// that the failing request reached the callback too.
TEST_F(DriverTest, ScreenshotsGoThroughTheAppsRenderer) {
    EXPECT_EQ(Send({{"cmd", "screenshot"}, {"path", "/tmp/a.png"}})["width"], 1080);
    EXPECT_NE(
        Error(Send({{"cmd", "screenshot"}, {"path", "/unwritable.png"}})).find("cannot write"),
        std::string::npos);
    EXPECT_EQ(shots, (std::vector<std::string>{"/tmp/a.png", "/unwritable.png"}));
}

TEST_F(DriverTest, ScenesHierarchyPauseAndInfo) {
    json scenes = Send({{"cmd", "scenes"}});
    EXPECT_EQ(scenes["scenes"][0]["name"], "Main");
    // Two strings in braces still make an array here, not a key with its value. Only the roots are
    // listed, in creation order; Button and Hidden lie under Canvas.
    EXPECT_EQ(scenes["scenes"][0]["roots"], (json{"Main Camera", "Canvas"}));
    json tree = Send({{"cmd", "hierarchy"}, {"object", "Canvas"}, {"depth", 1}});
    EXPECT_EQ(tree["object"]["children"][0]["name"], "Button");
    EXPECT_EQ(tree["object"]["children"][0]["childCount"], 0);
    EXPECT_FALSE(Send({{"cmd", "hierarchy"}, {"scene", "Nowhere"}})["ok"]);

    main->CreateObject("Listener").AddComponent<testing_support::Recorder>(&calls, "listener");
    EXPECT_EQ(Send({{"cmd", "pause"}, {"paused", true}})["changed"], true);
    EXPECT_TRUE(eng().paused());
    // Awake and OnEnable were logged when the listener was made, so the pause is the third entry.
    EXPECT_EQ(calls, (testing_support::Calls{"listener.Awake", "listener.OnEnable",
                                             "listener.Pause(true)"}));
    // Asking for the state the engine is already in reports no change and sends no callback, as
    // the total further down confirms.
    EXPECT_EQ(Send({{"cmd", "pause"}, {"paused", true}})["changed"], false);
    // Background and foreground are the same two states by name.
    EXPECT_EQ(Send({{"cmd", "background"}})["changed"], false);
    json back = Send({{"cmd", "foreground"}});
    EXPECT_EQ(back["paused"], false);
    EXPECT_EQ(back["changed"], true);
    EXPECT_FALSE(eng().paused());
    EXPECT_EQ(Send({{"cmd", "background"}})["changed"], true);
    EXPECT_EQ(calls.back(), "listener.Pause(true)");
    // Awake, OnEnable, Pause(true), Pause(false), Pause(true): the two requests that changed
    // nothing added no entry.
    EXPECT_EQ(calls.size(), 5u);

    json info = Send({{"cmd", "info"}});
    EXPECT_EQ(info["seed"], 42);
    EXPECT_EQ(info["screen"]["width"], 1080);
}

}  // namespace
