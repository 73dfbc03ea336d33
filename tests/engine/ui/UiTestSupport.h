// Shared fixture of the UI tests: an engine with a "Main" scene on a 1080x1920 screen, and
// helpers that build canvases and UI elements as a scene builder would.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "EngineFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiRect.h"

namespace ui_test {

// Builds small UI trees for tests and compares layout results within a tolerance. A RectInit
// carries a layout, AddRect copies it into a new UiRect, and MakeElement and MakeImage build on
// that, so an image's object has its rect before the Image is added. Elements hang under a parent
// the test passes in, usually the object of a canvas from MakeCanvas. The fixture applies its
// screen after the base set-up and restores the application's defaults after the base tear-down,
// so a screen chosen by one test does not reach the next.
inline constexpr int kWidth = 1080;
inline constexpr int kHeight = 1920;

// The defaults give a 100x100 box centred in its parent, so a test names just the fields that
// matter to it.
struct RectInit {
    engine::Vec2 anchorMin{0.5f, 0.5f};
    engine::Vec2 anchorMax{0.5f, 0.5f};
    engine::Vec2 anchoredPosition;
    engine::Vec2 sizeDelta{100, 100};
    engine::Vec2 pivot{0.5f, 0.5f};
};

inline engine::UiRect& AddRect(engine::SceneObject& o, const RectInit& s) {
    auto& r = o.AddComponent<engine::UiRect>();
    r.anchorMin = s.anchorMin;
    r.anchorMax = s.anchorMax;
    r.anchoredPosition = s.anchoredPosition;
    r.sizeDelta = s.sizeDelta;
    r.pivot = s.pivot;
    return r;
}

// The layout of a box of `size` whose bottom-left corner sits at `at` in a parent that
// starts at the canvas origin.
inline RectInit BoxAt(engine::Vec2 at, engine::Vec2 size) {
    // With anchors and pivot on the parent's bottom-left corner, `at` and `size` need no
    // conversion: a box at {10, 20} of size {30, 40} spans x 10 to 40 and y 20 to 60.
    return {.anchorMin = {0, 0},
            .anchorMax = {0, 0},
            .anchoredPosition = at,
            .sizeDelta = size,
            .pivot = {0, 0}};
}

inline ::testing::AssertionResult RectNear(engine::Rect actual, engine::Rect expected,
                                           float tolerance = 0.01f) {
    // The tolerance is absolute and holds per field: at 0.01 a width of 100.005 passes for 100,
    // and 100.02 fails.
    auto off = [&](float a, float e) { return std::fabs(a - e) > tolerance; };
    if (off(actual.x, expected.x) || off(actual.y, expected.y) ||
        off(actual.width, expected.width) || off(actual.height, expected.height))
        return ::testing::AssertionFailure()
               << "rect (" << actual.x << ", " << actual.y << ", " << actual.width << ", "
               << actual.height << ") expected (" << expected.x << ", " << expected.y << ", "
               << expected.width << ", " << expected.height << ")";
    return ::testing::AssertionSuccess();
}

// Each axis is compared on its own, not the distance: an offset of (0.009, 0.009) passes although
// it is about 0.013 long.
inline ::testing::AssertionResult PointNear(engine::Vec2 actual, engine::Vec2 expected,
                                            float tolerance = 0.01f) {
    if (std::fabs(actual.x - expected.x) > tolerance ||
        std::fabs(actual.y - expected.y) > tolerance)
        return ::testing::AssertionFailure()
               << "point (" << actual.x << ", " << actual.y << ") expected (" << expected.x << ", "
               << expected.y << ")";
    return ::testing::AssertionSuccess();
}

class UiTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        SetScreen(kWidth, kHeight);
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Application::ResetToDefaults();
    }

    static void SetScreen(int w, int h) {
        engine::Application::ApplyDeviceProfile(
            engine::DeviceProfile{.screenWidth = w, .screenHeight = h});
    }

    // A root canvas that takes input.
    engine::Canvas& MakeCanvas(const std::string& name, int sortOrder = 0) {
        engine::SceneObject& o = engine::SceneObject::Create(name);
        auto& canvas = o.AddComponent<engine::Canvas>();
        canvas.sortOrder = sortOrder;
        o.AddComponent<engine::PointerRaycaster>();
        return canvas;
    }

    engine::SceneObject& MakeElement(const std::string& name, engine::SceneObject& parent,
                                     const RectInit& layout) {
        engine::SceneObject& o = engine::SceneObject::Create(name, &parent);
        AddRect(o, layout);
        return o;
    }

    // The colour is set after the component is added and replaces whatever the Image starts with.
    engine::Image& MakeImage(const std::string& name, engine::SceneObject& parent,
                             const RectInit& layout, engine::Color color = engine::Color::White()) {
        auto& image = MakeElement(name, parent, layout).AddComponent<engine::Image>();
        image.color = color;
        return image;
    }
};

}  // namespace ui_test
