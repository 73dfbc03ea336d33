// Shared pieces of the drag games' tests: a first scene with a main camera (orthographic size
// 10, as the game's), a game manager and a sound manager whose every effect and music start is
// recorded with the game time it happened at; input installed so injected pointer events
// reach the pieces through the camera and their colliders.
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "GameTestFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/input/EventSystem.h"
#include "engine/input/InputInstall.h"
#include "engine/input/PointerEvents.h"
#include "engine/physics/Physics2D.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/tween/TweenManager.h"
#include "game/core/GameManager.h"
#include "game/games/drag/Draggable.h"
#include "game/sound/SoundManager.h"

namespace drag_test {

namespace F = Tavrek::Fyndle17;

struct Heard {
    std::string what;  // "se:<id>" or "bgm:<id>"
    double at;         // game time of the request
};

class DragTest : public testing_support::GameTest {
  protected:
    void SetUp() override {
        GameTest::SetUp();
        engine::InstallInput(eng());
        MakeFirstScene();
    }
    void OnAudioEvent(const engine::AudioEvent& e) override { Record(e); }

    void MakeFirstScene() {
        engine::SceneObject& cam = engine::SceneObject::Create("Main Camera");
        cam.transform().SetLocalPosition({0, 0, -10});
        camera = &cam.AddComponent<engine::Camera>();
        camera->isMain = true;
        camera->orthographicSize = 10;
        engine::SceneObject& smObject = engine::SceneObject::Create("SoundManager");
        smObject.SetActive(false);
        smObject.AddComponent<engine::AudioSource>();
        sm = &smObject.AddComponent<F::SoundManager>();
        for (const char* id : {"neutral", "east", "west"}) sm->bgms.push_back({id, Clip(id)});
        for (const char* id :
             {"chip_grab", "chip_correct", "game02_correct", "game03_correct", "game01_complete"})
            sm->sounds.push_back({id, Clip(id)});
        engine::SceneObject& gmObject = engine::SceneObject::Create("GameManager");
        gmObject.SetActive(false);
        gm = &gmObject.AddComponent<F::GameManager>();
        gm->soundManager = sm;
        gm->mainCamera = camera;
        smObject.SetActive(true);
        gmObject.SetActive(true);
        // The scene flow is not under test; the sound calls stay usable.
        gm->SetEnabled(false);
        Step();
        heard.clear();
    }

    void Record(const engine::AudioEvent& e) {
        if (e.kind == engine::AudioEventKind::OneShot)
            heard.push_back({"se:" + std::string(e.clip), engine::Time::time()});
        else if (e.kind == engine::AudioEventKind::PlayScheduled)
            heard.push_back({"bgm:" + std::string(e.clip), engine::Time::time()});
    }
    std::vector<std::string> TakeSounds() {
        std::vector<std::string> out;
        for (const Heard& h : heard) out.push_back(h.what);
        heard.clear();
        return out;
    }

    // The screen point of a world point through the main camera.
    engine::Vec2 Screen(engine::Vec3 world) const {
        const engine::Vec3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    engine::PointerEventData At(engine::Vec3 world) const {
        engine::PointerEventData e;
        e.position = Screen(world);
        return e;
    }

    // A whole drag through the input system, one pointer event per frame of 1/60 s: press on
    // `from`, a straight path to `to`, then small wiggles there until the piece has caught up
    // (a move that does not move is dropped, and each move covers only part of the way), then
    // the release.
    void DragThroughInput(engine::Vec3 from, engine::Vec3 to) {
        const engine::Vec2 a = Screen(from);
        const engine::Vec2 b = Screen(to);
        Send(engine::PointerEvent::Type::Down, a);
        constexpr int kPath = 12;
        for (int i = 1; i <= kPath; ++i) {
            const float t = static_cast<float>(i) / kPath;
            Send(engine::PointerEvent::Type::Move, {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
        for (int i = 0; i < 60; ++i)
            Send(engine::PointerEvent::Type::Move, {b.x + (i % 2 == 0 ? 0.25f : -0.25f), b.y});
        Send(engine::PointerEvent::Type::Move, b);
        Send(engine::PointerEvent::Type::Up, b);
    }
    void Send(engine::PointerEvent::Type type, engine::Vec2 screen) {
        engine::EventSystem::Inject({type, screen, 0});
        Step();
    }

    // Whole frames of 1/60 s covering `seconds`.
    void Run(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60.0))); }

    engine::Camera* camera = nullptr;
    F::GameManager* gm = nullptr;
    F::SoundManager* sm = nullptr;
    std::vector<Heard> heard;
};

inline engine::Vec2 Flat(engine::Vec3 v) {
    return {v.x, v.y};
}
inline float Distance(engine::Vec3 a, engine::Vec3 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

}  // namespace drag_test
