// The game manager's test fixture: the first scene as the scene builder makes it (cameras, sound
// manager, loading canvas, game canvas, game manager), and a title and two game scenes whose
// controllers record when they were started.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CoreTestSupport.h"
#include "engine/audio/AudioSource.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiRect.h"
#include "game/core/GameManager.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/sound/SoundManager.h"
#include "game/title/UguiCanvas.h"
#include "game/title/UguiCanvasLoading.h"
#include "services/remoteconfig/RemoteConfig.h"
#include "services/remoteconfig/ScriptedRemoteConfig.h"

namespace game_manager_test {

using core_test::Dc;
using engine::AudioEventKind;
using Tavrek::Fyndle17::GameManager;
using Tavrek::Fyndle17::SoundManager;
using Tavrek::Fyndle17::UguiCanvas;
using Tavrek::Fyndle17::UguiCanvasGame;
using Tavrek::Fyndle17::UguiCanvasLoading;

// Stands in for the game scenes' controller: records when it was started.
class TestGameController : public engine::Cloneable<TestGameController> {
  public:
    // The scene builder creates this component without access to the fixture, so the recorder
    // reaches the log through a static pointer. SetUp points it at the running test's list and
    // TearDown clears it; while it is null, GameStart records nothing.
    static inline std::vector<std::string>* calls = nullptr;
    // The scene name tells the game scenes apart, as they share one builder: starting the first
    // gives "game.start:Game0101".
    void GameStart() {
        if (calls) calls->push_back("game.start:" + sceneObject().scene()->name());
    }
};

// hideOnAwake is assigned after AddComponent has returned, so only code that runs later sees the
// value passed in.
template <class T>
T& AddCanvas(engine::Scene& scene, const std::string& name, bool hideOnAwake) {
    engine::SceneObject& o = scene.CreateObject(name);
    o.AddComponent<engine::Canvas>();
    o.AddComponent<engine::CanvasGroup>();
    o.AddComponent<engine::PointerRaycaster>();
    T& canvas = o.AddComponent<T>();
    canvas.hideOnAwake = hideOnAwake;
    return canvas;
}

// The first scene as the scene builder makes it, and a title and two game scenes whose
// controllers are recorders.
class GameManagerTest : public core_test::CoreTest {
  protected:
    void SetUp() override {
        CoreTest::SetUp();
        GameManager::testMode = true;  // keeps the captured log on
        // Must be set before a game scene starts, or its GameStart goes unrecorded.
        TestGameController::calls = &calls;
        auto& controllers = GameManager::sceneControllers();
        // These hooks capture the fixture, so they must not outlive it; TearDown drops them
        // through ResetSceneControllers.
        controllers.titleStart = [this](engine::SceneObject& o) {
            calls.push_back("title.start:" + o.name());
        };
        controllers.titleGameSelectStart = [this](engine::SceneObject& o) {
            calls.push_back("title.select:" + o.name());
        };
        controllers.gameStart = [](engine::SceneObject& o) {
            // The lookup gives null for an object without the recorder, such as Background, and
            // the hook then does nothing.
            if (auto* g = o.GetComponent<TestGameController>()) g->GameStart();
        };
        // Scene events go into the same list as the controller starts, so a test can check their
        // order, for instance that "loaded:Title" comes before "title.start:TitleController".
        engine::SceneManager::SetObserver([this](const engine::SceneEvent& e) {
            const char* kind = e.kind == engine::SceneEvent::Kind::Loaded ? "loaded:" : "unloaded:";
            calls.push_back(kind + e.scene);
        });
        // Only registers the builder; the objects are made when Boot loads the scene, and
        // BuildFirst then fills the fixture's pointers.
        engine::SceneRegistry::Register("First", [this](engine::Scene& s) { BuildFirst(s); });
        engine::SceneRegistry::Register(
            "Title", [](engine::Scene& s) { s.CreateObject("TitleController"); });
        for (const char* game : {"Game0101", "Game0205"})
            engine::SceneRegistry::Register(game, [](engine::Scene& s) {
                s.CreateObject("Background");
                s.CreateObject("GameController").AddComponent<TestGameController>();
            });
    }
    void TearDown() override {
        // Cleared before the base class tears the engine down, so scene events raised by that no
        // longer reach the list.
        engine::SceneManager::SetObserver({});
        CoreTest::TearDown();
        GameManager::ResetSceneControllers();
        TestGameController::calls = nullptr;
        GameManager::testMode = false;
    }

    // Creates the parts first and the game manager last, because its fields are wired to the
    // objects made above. Each pointer kept here is what the tests use to look into the scene.
    void BuildFirst(engine::Scene& s) {
        mainCamera = &s.CreateObject("MainCamera").AddComponent<engine::Camera>();
        mainCamera->orthographicSize = 5;
        uiCamera = &s.CreateObject("UICamera").AddComponent<engine::Camera>();
        transition = &s.CreateObject("CanvasTransition").AddComponent<engine::Canvas>();
        engine::SceneObject& so = s.CreateObject("SoundManager");
        // The audio source sits on the same object as the sound manager and is added before it.
        so.AddComponent<engine::AudioSource>();
        sound = &so.AddComponent<SoundManager>();
        // Constant clips make playback readable from the mixed samples. The title lasts the
        // default two seconds, the button sound only 0.2, so the two can also be told apart by
        // length.
        sound->bgms = {{"title", Dc("title", 0.5f)}};
        sound->sounds = {{"button_cancel", Dc("button_cancel", 0.5f, 0.2)}};
        loading = &AddCanvas<UguiCanvasLoading>(s, "CanvasLoading", true);
        // Ten children of the loading canvas, Word0 to Word9, kept in Words in that order.
        for (int i = 0; i < 10; ++i)
            loading->Words.emplace_back(
                &engine::SceneObject::Create("Word" + std::to_string(i), &loading->sceneObject())
                     .AddComponent<engine::UiRect>());
        loading->sushi = engine::Ref<engine::UiRect>(
            &engine::SceneObject::Create("Sushi", &loading->sceneObject())
                 .AddComponent<engine::UiRect>());
        gameCanvas = &AddCanvas<UguiCanvasGame>(s, "CanvasGame", true);
        gm = &s.CreateObject("GameManager").AddComponent<GameManager>();
        gm->mainCamera = mainCamera;
        gm->uiCamera = uiCamera;
        gm->soundManager = sound;
        gm->uguiCanvasGame = gameCanvas;
        gm->canvasTransition = transition;
        gm->canvasLoading = loading;
    }

    // Drops whatever loading the first scene recorded, such as "loaded:First", so tests see only
    // what follows. It steps no frame itself.
    void Boot() {
        engine::SceneManager::LoadNow("First");
        calls.clear();
    }

    // Runs frames until `call` has been recorded (or `limit` seconds passed); the real time
    // at which it was, or nullopt.
    std::optional<double> RunUntil(const std::string& call, double limit = 10.0) {
        const double end = engine::Time::realtimeSinceStartup() + limit;
        // The list is checked before each step, so a call that is already there returns at once
        // without running a frame. Otherwise the time returned is read after the frame that
        // recorded it, and is exact only to one frame.
        while (engine::Time::realtimeSinceStartup() < end) {
            if (Has(call)) return engine::Time::realtimeSinceStartup();
            Step();
        }
        // The last step may both pass the limit and record the call. With a start at 3 s and a
        // limit of 10, a frame that ends at 13.01 leaves the loop, and this second look still
        // finds the call.
        return Has(call) ? std::optional<double>(engine::Time::realtimeSinceStartup())
                         : std::nullopt;
    }
    bool Has(const std::string& call) const {
        // Compares whole entries: "title.start" alone does not match
        // "title.start:TitleController".
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    std::size_t Count(const std::string& call) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // The configuration holder on a service whose fetch fails once the test finishes it.
    std::shared_ptr<services::remoteconfig::ScriptedRemoteConfig> HolderWithAFetchThatWaits() {
        using services::remoteconfig::ScriptedRemoteConfig;
        auto service =
            std::make_shared<ScriptedRemoteConfig>(ScriptedRemoteConfig::Completion::Manual);
        // Installed before the holder is created, so that the holder finds this service as the
        // instance.
        services::remoteconfig::RemoteConfig::SetInstance(service);
        engine::SceneObject::Create("FirebaseRemoteConfigVariables")
            .AddComponent<Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables>(false);
        service->ScriptFetch(ScriptedRemoteConfig::Outcome::Fail("offline"));
        return service;
    }
    void BootToTitle() {
        Boot();
        // A failed ASSERT leaves only this helper, not the test that called it, and the list is
        // then not cleared. An optional is true when it holds a value, so even a time of 0 would
        // pass.
        ASSERT_TRUE(RunUntil("title.start:TitleController"));
        calls.clear();
    }

    // One list for all recorders, in the order things happened; entries have the form "kind:name".
    std::vector<std::string> calls;
    // Non-owning pointers into the first scene, null until Boot has built it.
    engine::Camera* mainCamera = nullptr;
    engine::Camera* uiCamera = nullptr;
    engine::Canvas* transition = nullptr;
    SoundManager* sound = nullptr;
    UguiCanvasLoading* loading = nullptr;
    UguiCanvasGame* gameCanvas = nullptr;
    GameManager* gm = nullptr;
};

}  // namespace game_manager_test
