// A first scene with a game manager and a sound manager (synthesised clips, every play call
// recorded through the audio observer), and a title scene laid out the way the scene builder
// wires it: three screens plus three stage selects, the settings canvas with its two views and
// switches, and the controller on "TitleController".
#pragma once

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "GameTestFixture.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerRaycaster.h"
#include "engine/ui/UiRect.h"
#include "game/core/GameManager.h"
#include "game/scenes/CommonDialogScene.h"
#include "game/scenes/GameArt.h"
#include "game/sound/SoundManager.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"
#include "game/title/UguiCanvasSettings.h"
#include "game/title/UguiCheckToggle.h"

namespace title_test {

namespace F = Tavrek::Fyndle17;

// Gives an object what a UguiCanvas needs.
inline void AddCanvasParts(engine::SceneObject& o) {
    o.AddComponent<engine::Canvas>();
    o.AddComponent<engine::CanvasGroup>();
    o.AddComponent<engine::PointerRaycaster>();
}

template <class T>
T& MakeCanvas(engine::Scene& scene, const std::string& name, bool hideOnAwake) {
    engine::SceneObject& o = scene.CreateObject(name);
    AddCanvasParts(o);
    T& c = o.AddComponent<T>();
    c.hideOnAwake = hideOnAwake;
    return c;
}

inline engine::SceneObject& MakeView(engine::SceneObject& canvasObject, const std::string& name) {
    engine::SceneObject& view = engine::SceneObject::Create(name, &canvasObject);
    view.AddComponent<engine::CanvasGroup>();
    engine::SceneObject& fit = engine::SceneObject::Create("FitArea", &view);
    fit.AddComponent<engine::UiRect>();
    engine::SceneObject& frame = engine::SceneObject::Create("Frame", &fit);
    auto& rect = frame.AddComponent<engine::UiRect>();
    rect.anchoredPosition = {0, 8};
    frame.AddComponent<engine::CanvasGroup>();
    return view;
}

inline F::UguiCheckToggle& MakeToggle(engine::SceneObject& parent, const std::string& name) {
    engine::SceneObject& o = engine::SceneObject::Create(name, &parent);
    o.AddComponent<engine::UiRect>();
    engine::SceneObject::Create("Checked", &o);
    return o.AddComponent<F::UguiCheckToggle>();
}

class TitleSceneTest : public testing_support::GameTest {
  protected:
    void OnAudioEvent(const engine::AudioEvent& e) override { Record(e); }

    // The first scene's game manager and sound manager; `music`/`se` preset the saved switches.
    void MakeGameManager(bool music = true, bool se = true) {
        engine::Prefs::SetInt(F::GameManager::kPrefKeyMusicOn, music ? 1 : 0);
        engine::Prefs::SetInt(F::GameManager::kPrefKeySEOn, se ? 1 : 0);

        engine::SceneObject& cam = engine::SceneObject::Create("UICamera");
        uiCamera = &cam.AddComponent<engine::Camera>();

        engine::SceneObject& smObject = engine::SceneObject::Create("SoundManager");
        smObject.SetActive(false);
        smObject.AddComponent<engine::AudioSource>();
        sm = &smObject.AddComponent<F::SoundManager>();
        for (const char* id : {"title"}) sm->bgms.push_back({id, Clip(id)});
        for (const char* id : {"button", "button_main", "button_cancel"})
            sm->sounds.push_back({id, Clip(id)});

        engine::SceneObject& gmObject = engine::SceneObject::Create("GameManager");
        gmObject.SetActive(false);
        gm = &gmObject.AddComponent<F::GameManager>();
        gm->soundManager = sm;
        gm->uiCamera = uiCamera;
        smObject.SetActive(true);
        gmObject.SetActive(true);
        // The flow after the fetch is not under test: keep the manager's first frame from
        // running while its operations stay callable.
        gm->SetEnabled(false);
    }

    // Loads "Title" laid out as the scene builder does it; the screens start hidden except
    // none: the tests start them through TitleStart / TitleGameSelectStart.
    void LoadTitle() {
        engine::SceneRegistry::Register("Title", [this](engine::Scene& scene) {
            engine::SceneObject& mainCanvas = scene.CreateObject("Canvas");
            canvas = &mainCanvas.AddComponent<engine::Canvas>();
            lineCanvas = &scene.CreateObject("CanvasLine").AddComponent<engine::Canvas>();
            engine::SceneObject& review = scene.CreateObject("CanvasReviewDialog");
            reviewCanvas = &review.AddComponent<engine::Canvas>();
            review.SetActive(false);  // the dialog's object is inactive while it is hidden
            commonCanvas = &Tavrek::Fyndle17::Scenes::BuildCommonDialog(scene, art);

            title = &MakeCanvas<F::UguiCanvasTitle>(scene, "CanvasTitle", true);
            gameSelect = &MakeCanvas<F::UguiCanvas>(scene, "CanvasGameSelect", true);
            stage01 = &MakeCanvas<F::UguiCanvasStageSelect>(scene, "CanvasStageSelectGame01", true);
            stage02 = &MakeCanvas<F::UguiCanvasStageSelect>(scene, "CanvasStageSelectGame02", true);
            stage03 = &MakeCanvas<F::UguiCanvasStageSelect>(scene, "CanvasStageSelectGame03", true);

            engine::SceneObject& settingsObject = scene.CreateObject("CanvasSettings");
            AddCanvasParts(settingsObject);
            engine::SceneObject& settingsView = MakeView(settingsObject, "Settings");
            MakeView(settingsObject, "Credit");
            settings = &settingsObject.AddComponent<F::UguiCanvasSettings>();
            settings->hideOnAwake = true;
            engine::SceneObject* frame = settingsView.Find("FitArea/Frame");
            toggleMusic = &MakeToggle(*frame, "ToggleMusic");
            toggleSe = &MakeToggle(*frame, "ToggleSE");
            settings->toggleMusic = toggleMusic;
            settings->toggleSe = toggleSe;
            toggleMusic->onChange.AddPersistentListener(
                settings, &F::UguiCanvasSettings::OnChangeToggleMusicButton);
            toggleSe->onChange.AddPersistentListener(
                settings, &F::UguiCanvasSettings::OnChangeToggleSEButton);

            controller = &scene.CreateObject("TitleController").AddComponent<F::TitleController>();
            controller->canvas = canvas;
            controller->canvasLine = lineCanvas;
            controller->canvasReviewDialog = reviewCanvas;
            controller->canvasCommonDialog = commonCanvas;
            controller->canvasTitle = title;
            controller->canvasSettings = settings;
            controller->canvasGameSelect = gameSelect;
            controller->canvasStageSelectGame01 = stage01;
            controller->canvasStageSelectGame02 = stage02;
            controller->canvasStageSelectGame03 = stage03;
            controller->makerHomeUrl = "https://maker.example/";
        });
        engine::SceneManager::LoadNow("Title");
    }

    void Record(const engine::AudioEvent& e) {
        switch (e.kind) {
            case engine::AudioEventKind::OneShot:
                sounds.push_back("se:" + std::string(e.clip));
                break;
            case engine::AudioEventKind::PlayScheduled:
                sounds.push_back("bgm:" + std::string(e.clip));
                lastMusicDelay = e.scheduledTime - e.dspTime;
                break;
            case engine::AudioEventKind::Stop:
                if (!e.clip.empty()) sounds.push_back("stop:" + std::string(e.clip));
                break;
            default:
                break;
        }
    }
    // Whole frames of 1/60 s covering `seconds`, counted from now (the tweens of a handler
    // called between frames take their first step in the next frame).
    void Run(double seconds) { Frames(static_cast<int>(std::lround(seconds * 60.0))); }
    std::vector<std::string> TakeSounds() { return std::exchange(sounds, {}); }

    // Names of the fully shown screen canvases.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        const std::vector<const F::UguiCanvas*> screens{title, gameSelect, stage01, stage02,
                                                        stage03};
        for (const F::UguiCanvas* c : screens)
            if (c->isShown()) out.push_back(c->sceneObject().name());
        return out;
    }

    // No asset folder: the dialogs' pictures draw as plain colours.
    F::GameArt art;
    F::GameManager* gm = nullptr;
    F::SoundManager* sm = nullptr;
    engine::Camera* uiCamera = nullptr;
    engine::Canvas* canvas = nullptr;
    engine::Canvas* lineCanvas = nullptr;
    engine::Canvas* reviewCanvas = nullptr;
    engine::Canvas* commonCanvas = nullptr;
    F::UguiCanvas* title = nullptr;
    F::UguiCanvas* gameSelect = nullptr;
    F::UguiCanvas* stage01 = nullptr;
    F::UguiCanvas* stage02 = nullptr;
    F::UguiCanvas* stage03 = nullptr;
    F::UguiCanvasSettings* settings = nullptr;
    F::UguiCheckToggle* toggleMusic = nullptr;
    F::UguiCheckToggle* toggleSe = nullptr;
    F::TitleController* controller = nullptr;
    std::vector<std::string> sounds;
    double lastMusicDelay = -1;
};

}  // namespace title_test
