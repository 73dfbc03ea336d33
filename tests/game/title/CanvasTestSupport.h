// Builds UguiCanvas objects as the scene builders do: the object is assembled inactive (so
// that editor values are in place before Awake), then activated.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/trace/Trace.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiRect.h"

namespace canvas_test {

// A full-screen image under the canvas, so a ray at the screen's centre hits it when the
// canvas takes input.
inline engine::Image& AddFullScreenImage(engine::SceneObject& canvasObject) {
    engine::SceneObject& child = engine::SceneObject::Create("Panel", &canvasObject);
    auto& rect = child.AddComponent<engine::UiRect>();
    rect.anchorMin = {0, 0};
    rect.anchorMax = {1, 1};
    rect.sizeDelta = {0, 0};
    return child.AddComponent<engine::Image>();
}

template <class T>
T& MakeCanvas(const std::string& name, bool hideOnAwake) {
    engine::SceneObject& o = engine::SceneObject::Create(name);
    o.SetActive(false);
    o.AddComponent<engine::Canvas>();
    o.AddComponent<engine::CanvasGroup>();
    o.AddComponent<engine::PointerRaycaster>();
    AddFullScreenImage(o);
    T& canvas = o.AddComponent<T>();
    canvas.hideOnAwake = hideOnAwake;
    return canvas;
}

// Collects trace lines in memory.
class TraceCapture {
  public:
    TraceCapture() {
        engine::automation::Trace::SetWriter(
            [this](const std::string& line) { lines.push_back(line); });
    }
    ~TraceCapture() { engine::automation::Trace::SetWriter({}); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        for (const auto& l : lines) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    std::vector<std::string> lines;
};

class CanvasTest : public testing_support::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::Application::ResetToDefaults();
        // What the game manager sets at creation: sequences wait for an explicit Play.
        engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::Tweens);
    }
    void TearDown() override {
        EngineTest::TearDown();
        engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::All);
    }
    static bool TakesTapAtCentre() {
        return static_cast<bool>(engine::PointerRaycaster::RaycastAll({540, 960}));
    }
};

}  // namespace canvas_test
