// The sample scene ("--scene Sample"): a small, visible scene that shows the engine's parts at
// work without the game, and the example of docs/automation.md. A sky, a hill, a sun and a ball
// rolling to and fro in the world; a canvas with a title and a button that counts its taps. Every
// picture is made in code, so the scene needs no asset files. A burst of confetti greets the start
// and every tap.
//
// What automation and the trace can see of it (docs/automation.md uses it as the example):
//   objects  "Main Camera", "Sun", "Hill", "Ball", "Confetti", "Canvas", "Canvas/Title",
//            "Canvas/Subtitle", "Canvas/Button", "Canvas/Button/Label"
//   fields   SampleTapCounter.taps (on "Button"), BallMark.taps (on "Ball")
//   events   sample.tap {"taps":n} when the button is clicked; sample.ballTap {"taps":n} when
//            the ball is clicked; log lines "sample: ..." when the log is on (taps, and the
//            ball turning every two seconds)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/AppScenes.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerHandlers.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/trace/Trace.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace app {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

// ---- Pictures made in code -------------------------------------------------------------------

uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// An ellipse filling the texture, with a one-pixel soft edge and a lighter top.
std::shared_ptr<engine::Texture> Ellipse(int width, int height, Color color, std::string name) {
    std::vector<uint8_t> rgba(static_cast<std::size_t>(width * height) * 4);
    const float rx = static_cast<float>(width) * 0.5f, ry = static_cast<float>(height) * 0.5f;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float dx = (static_cast<float>(x) + 0.5f - rx) / rx,
                  dy = (static_cast<float>(y) + 0.5f - ry) / ry;
            float d = std::sqrt(dx * dx + dy * dy);
            float edge = std::clamp((1.0f - d) * std::min(rx, ry), 0.0f, 1.0f);
            // Rows run top to bottom: a small y is the top of the picture.
            float light =
                1.0f + 0.25f * (1.0f - static_cast<float>(y) / static_cast<float>(height));
            std::size_t i = static_cast<std::size_t>(y * width + x) * 4;
            rgba[i + 0] = Channel(color.r * light);
            rgba[i + 1] = Channel(color.g * light);
            rgba[i + 2] = Channel(color.b * light);
            rgba[i + 3] = Channel(color.a * edge);
        }
    }
    return std::make_shared<engine::Texture>(width, height, std::move(rgba), std::move(name));
}

// ---- Components ------------------------------------------------------------------------------

// Counts the clicks of the button on its object and shows the count on the label.
class SampleTapCounter : public engine::Cloneable<SampleTapCounter> {
  public:
    int taps = 0;
    engine::Ref<engine::Text> label;
    engine::Ref<engine::ParticleEffect> confetti;

    void VisitRefs(engine::RefVisitor& v) override {
        v(label);
        v(confetti);
    }

  protected:
    void Awake() override {
        if (auto* button = sceneObject().GetComponent<engine::Button>())
            button->onClick.AddListener(engine::Ref<SampleTapCounter>(this),
                                        &SampleTapCounter::OnClick);
    }

  private:
    void OnClick() {
        ++taps;
        if (engine::Text* text = label.get()) text->text = "Tapped " + std::to_string(taps);
        if (engine::ParticleEffect* burst = confetti.get()) burst->Play();
        engine::Log::Info("sample: button tapped " + std::to_string(taps));
        engine::automation::Trace::Emit("sample.tap", {{"taps", taps}});
    }
};

// Rolls its object to and fro, and counts clicks on it (world input through its collider).
class BallMark : public engine::Cloneable<BallMark>, public engine::IPointerClick {
  public:
    int taps = 0;
    float reach = 2.5f;

    void OnPointerClick(const engine::PointerEventData&) override {
        ++taps;
        engine::Log::Info("sample: ball tapped " + std::to_string(taps));
        engine::automation::Trace::Emit("sample.ballTap", {{"taps", taps}});
    }

  protected:
    void Start() override {
        engine::TweenLocalMoveX(transform(), reach, 2.0)
            .SetEase(engine::Ease::InOutSine)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .OnStepComplete([this] {
                char text[64];
                std::snprintf(text, sizeof text, "sample: the ball turns at x = %.2f",
                              static_cast<double>(transform().localPosition().x));
                engine::Log::Info(text);
            });
    }
};

// ---- The scene -------------------------------------------------------------------------------

engine::UiRect& Rect(engine::SceneObject& o, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
                     Vec2 size) {
    auto& r = o.AddComponent<engine::UiRect>();
    r.anchorMin = anchorMin;
    r.anchorMax = anchorMax;
    r.anchoredPosition = position;
    r.sizeDelta = size;
    return r;
}

engine::Text& Label(engine::SceneObject& o, std::string text, int size) {
    auto& t = o.AddComponent<engine::Text>();
    t.text = std::move(text);
    t.fontSize = size;
    t.alignment = engine::TextAnchor::MiddleCenter;
    t.color = Color::White();
    t.raycastTarget = false;
    return t;
}

void BuildSample(engine::Scene& scene) {
    auto& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.transform().SetLocalPosition({0, 0, -10});
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.isMain = true;
    camera.orthographicSize = 5;
    camera.background = {0.53f, 0.78f, 0.95f, 1};

    auto& hill = scene.CreateObject("Hill");
    hill.transform().SetLocalPosition({0, -4.6f, 0});
    hill.AddComponent<engine::SpriteRenderer>(engine::Sprite::FromTexture(
        Ellipse(256, 96, {0.36f, 0.7f, 0.32f, 1}, "hill"), "hill", 20.0f));

    auto& sun = scene.CreateObject("Sun");
    sun.transform().SetLocalPosition({1.7f, 2.1f, 0});
    sun.AddComponent<engine::SpriteRenderer>(engine::Sprite::FromTexture(
        Ellipse(128, 128, {1.0f, 0.82f, 0.2f, 1}, "sun"), "sun", 100.0f));

    auto& ball = scene.CreateObject("Ball");
    ball.transform().SetLocalPosition({-2.5f, -1.2f, 0});
    auto& ballRenderer = ball.AddComponent<engine::SpriteRenderer>(engine::Sprite::FromTexture(
        Ellipse(96, 96, {0.9f, 0.25f, 0.3f, 1}, "ball"), "ball", 100.0f));
    ballRenderer.sortingOrder = 1;
    ball.AddComponent<engine::CircleCollider2D>().radius = 0.48f;
    ball.AddComponent<BallMark>();

    auto& confettiObject = scene.CreateObject("Confetti");
    confettiObject.transform().SetLocalPosition({0, -0.5f, 0});
    auto& confetti = confettiObject.AddComponent<engine::ParticleEffect>();
    confetti.burstCount = 90;
    confetti.sortingOrder = 2;
    confetti.playOnAwake = true;

    auto& canvasObject = scene.CreateObject("Canvas");
    auto& canvas = canvasObject.AddComponent<engine::Canvas>();
    canvas.scaleMode = engine::Canvas::ScaleMode::ScaleWithScreenSize;
    canvas.referenceResolution = {1080, 1920};
    canvas.matchWidthOrHeight = 0.5f;
    canvasObject.AddComponent<engine::PointerRaycaster>();

    auto& title = engine::SceneObject::Create("Title", &canvasObject);
    Rect(title, {0.5f, 1}, {0.5f, 1}, {0, -260}, {1000, 200});
    Label(title, "Fyndle 17", 120);

    auto& subtitle = engine::SceneObject::Create("Subtitle", &canvasObject);
    Rect(subtitle, {0.5f, 1}, {0.5f, 1}, {0, -420}, {1000, 140});
    Label(subtitle, "タップしてね！  Tap the button!", 64);

    auto& button = engine::SceneObject::Create("Button", &canvasObject);
    Rect(button, {0.5f, 0}, {0.5f, 0}, {0, 360}, {640, 200});
    button.AddComponent<engine::Image>().color = {0.96f, 0.55f, 0.2f, 1};
    button.AddComponent<engine::Button>();
    auto& counter = button.AddComponent<SampleTapCounter>();

    auto& labelObject = engine::SceneObject::Create("Label", &button);
    Rect(labelObject, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    counter.label = &Label(labelObject, "Tap me", 72);
    counter.confetti = &confetti;
}

}  // namespace

void RegisterSampleScene() {
    engine::SceneRegistry::Register("Sample", BuildSample);
    engine::automation::ExposeFields<SampleTapCounter>(
        "SampleTapCounter", {engine::automation::Member("taps", &SampleTapCounter::taps)});
    engine::automation::ExposeFields<BallMark>(
        "BallMark", {engine::automation::Member("taps", &BallMark::taps)});
}

}  // namespace app
