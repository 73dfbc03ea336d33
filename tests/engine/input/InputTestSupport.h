// Shared fixture of the input tests: a 1080x1920 screen, a main camera that shows 100 pixels
// per world unit with the world origin at the screen centre (540, 960), the input installed on
// the engine, and a handler component that records every pointer call.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/InputInstall.h"
#include "engine/input/PointerEvents.h"
#include "engine/input/PointerHandlers.h"
#include "engine/physics/Collider2D.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiRect.h"

namespace input_test {

using Calls = std::vector<std::string>;

// Takes part in all six pointer interfaces, so a press on its object can turn into a drag. It logs
// each call twice: as text in a list shared with other recorders, which shows the order between
// objects, and as a copy of the event data in its own list.
class PointerRecorder : public engine::Cloneable<PointerRecorder>,
                        public engine::IPointerDown,
                        public engine::IPointerUp,
                        public engine::IPointerClick,
                        public engine::IBeginDrag,
                        public engine::IDrag,
                        public engine::IEndDrag {
  public:
    // The list is borrowed and must outlive the component. The label tells recorders that write to
    // the same list apart.
    PointerRecorder(Calls* calls, std::string label) : calls_(calls), label_(std::move(label)) {}

    void OnPointerDown(const engine::PointerEventData& e) override { Record("Down", e); }
    void OnPointerUp(const engine::PointerEventData& e) override { Record("Up", e); }
    void OnPointerClick(const engine::PointerEventData& e) override { Record("Click", e); }
    void OnBeginDrag(const engine::PointerEventData& e) override { Record("BeginDrag", e); }
    void OnDrag(const engine::PointerEventData& e) override { Record("Drag", e); }
    void OnEndDrag(const engine::PointerEventData& e) override { Record("EndDrag", e); }

    // One entry for each call this recorder received. The index matches the shared list only while
    // no other recorder writes there.
    std::vector<engine::PointerEventData> events;

  private:
    void Record(const char* what, const engine::PointerEventData& e) {
        // Label "piece" with "Down" gives "piece.Down", the form the tests compare with.
        calls_->push_back(label_ + "." + what);
        events.push_back(e);
    }
    Calls* calls_;
    std::string label_;
};

// Clicks only: a target that cannot be dragged.
class ClickRecorder : public engine::Cloneable<ClickRecorder>,
                      public engine::IPointerDown,
                      public engine::IPointerUp,
                      public engine::IPointerClick {
  public:
    // Same borrowing rule as in PointerRecorder; the event data is not kept.
    ClickRecorder(Calls* calls, std::string label) : calls_(calls), label_(std::move(label)) {}
    void OnPointerDown(const engine::PointerEventData&) override {
        calls_->push_back(label_ + ".Down");
    }
    void OnPointerUp(const engine::PointerEventData&) override {
        calls_->push_back(label_ + ".Up");
    }
    void OnPointerClick(const engine::PointerEventData&) override {
        calls_->push_back(label_ + ".Click");
    }

  private:
    Calls* calls_;
    std::string label_;
};

// Tests inject events in screen pixels, step a frame, then read `calls` or ask EventSystem for the
// hit. gtest builds a new fixture for each test, so `calls` starts empty.
class InputTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        // The base goes first because the engine returned by eng() and the objects created below
        // depend on it.
        EngineTest::SetUp();
        // Application settings are static and would last into later tests, hence the reset in
        // TearDown.
        engine::Application::ApplyDeviceProfile(
            engine::DeviceProfile{.screenWidth = 1080, .screenHeight = 1920});
        engine::InstallInput(eng());
        engine::SceneObject& cam = engine::SceneObject::Create("Main Camera");
        // Backed off along z, so boxes at z 0 are in front of the camera and a smaller z is
        // nearer.
        cam.transform().SetPosition({0, 0, -10});
        camera = &cam.AddComponent<engine::Camera>();
        camera->isMain = true;
        // Half the view height: 19.2 units over 1920 pixels makes 100 pixels per unit.
        camera->orthographicSize = 9.6f;
    }
    void TearDown() override {
        // The scene is taken down while the test's screen settings still hold; they are reset
        // afterwards.
        EngineTest::TearDown();
        engine::Application::ResetToDefaults();
    }

    // A world object with a box collider of `size` units at `position`.
    engine::SceneObject& WorldBox(const std::string& name, engine::Vec3 position,
                                  engine::Vec2 size = {2, 2},
                                  engine::SceneObject* parent = nullptr) {
        engine::SceneObject& o = engine::SceneObject::Create(name, parent);
        // SetPosition works in world space and comes after parenting, so `position` is a world
        // position even when a parent is given.
        o.transform().SetPosition(position);
        o.AddComponent<engine::BoxCollider2D>().size = size;
        return o;
    }

    engine::Canvas& MakeCanvas(const std::string& name, int sortOrder = 0) {
        engine::SceneObject& o = engine::SceneObject::Create(name);
        auto& canvas = o.AddComponent<engine::Canvas>();
        canvas.sortOrder = sortOrder;
        // Needed for the canvas to take presses: with its raycaster switched off, rays pass on to
        // the world.
        o.AddComponent<engine::PointerRaycaster>();
        return canvas;
    }

    // A 200x200 image centred on the screen.
    engine::Image& CentreImage(const std::string& name, engine::SceneObject& parent) {
        engine::SceneObject& o = engine::SceneObject::Create(name, &parent);
        auto& r = o.AddComponent<engine::UiRect>();
        // Only the size is set; the position stays at its default, which is the middle of the
        // canvas.
        r.sizeDelta = {200, 200};
        return o.AddComponent<engine::Image>();
    }

    static void Press(engine::Vec2 at, int button = 0) {
        // Injecting just queues the event. Handlers run in the input phase of the next Step, so a
        // test must step before it looks at `calls`.
        engine::EventSystem::Inject({engine::PointerEvent::Type::Down, at, button});
    }
    static void MoveTo(engine::Vec2 at, int button = 0) {
        engine::EventSystem::Inject({engine::PointerEvent::Type::Move, at, button});
    }
    static void Release(engine::Vec2 at, int button = 0) {
        engine::EventSystem::Inject({engine::PointerEvent::Type::Up, at, button});
    }
    // Press and release at one point, delivered in the next frame.
    void Tap(engine::Vec2 at) {
        // Both events wait in the queue and are handled in this order within a single frame.
        Press(at);
        Release(at);
        Step();
    }

    static constexpr engine::Vec2 kCentre{540, 960};
    // Set in SetUp and owned by the camera's scene object; tests use it to change the view.
    engine::Camera* camera = nullptr;
    Calls calls;
};

}  // namespace input_test
