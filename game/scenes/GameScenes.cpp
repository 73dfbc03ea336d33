#include "game/scenes/GameScenes.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TextForms.h"
#include "engine/platform/Application.h"
#include "engine/render/Camera.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerRaycaster.h"
#include "game/core/BackKey.h"
#include "game/core/BuildSettings.h"
#include "game/core/GameManager.h"
#include "game/dialogs/ATTDialog.h"
#include "game/dialogs/CommonDialog.h"
#include "game/fit/FitWorldCamera.h"
#include "game/scenes/ATTDialogScene.h"
#include "game/scenes/CommonDialogScene.h"
#include "game/scenes/DragScenes.h"
#include "game/scenes/PairsScenes.h"
#include "game/scenes/UiKit.h"
#include "game/social/ButtonAnimation.h"
#include "game/social/LineController.h"
#include "game/sound/SoundManager.h"
#include "game/title/ParentalGate.h"
#include "game/title/TitleController.h"
#include "game/title/UguiCanvas.h"
#include "game/title/UguiCanvasLoading.h"
#include "game/title/UguiCanvasSettings.h"
#include "game/title/UguiCheckToggle.h"

namespace Tavrek::Fyndle17::Scenes {
namespace {

using engine::Color;
using engine::Ref;
using engine::SceneObject;
using engine::Vec2;
using namespace UiKit;

// What a UguiCanvas needs on its own object, plus the scaling canvas at `sortOrder`.
template <class T>
T& MakeScreen(engine::Scene& scene, const std::string& name, int sortOrder, bool hideOnAwake) {
    SceneObject& object = scene.CreateObject(name);
    MakeCanvas(object, sortOrder);
    object.AddComponent<engine::CanvasGroup>();
    object.AddComponent<engine::PointerRaycaster>();
    T& screen = object.AddComponent<T>();
    screen.hideOnAwake = hideOnAwake;
    return screen;
}

// The small kana of a logotype and how much smaller than the others they are drawn. The font's
// own small kana are three quarters of a full one, which a reader sees in running text but not
// in a title a hundred units tall, where ぃ beside ふ reads as い.
constexpr std::string_view kSmallKana = "ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ";
constexpr float kSmallKanaScale = 0.72f;

// A name set letter by letter on one baseline (a Japanese name: one kana per letter), so its
// small kana can be drawn smaller than the font draws them. The letters are children
// "Letter0".."LetterN" of a box `name`, each as wide as the font's advance.
void Logotype(SceneObject& parent, const std::string& name, const Place& place,
              std::string_view letters, int fontSize, Color color) {
    SceneObject& row = Box(parent, name, place);
    std::vector<std::pair<std::string, int>> glyphs;
    for (std::size_t i = 0; i < letters.size();) {
        const std::size_t n = engine::Utf8SequenceLength(static_cast<unsigned char>(letters[i]));
        const std::string glyph(letters.substr(i, n));
        const bool small = kSmallKana.find(glyph) != std::string_view::npos;
        glyphs.emplace_back(
            glyph,
            small ? static_cast<int>(static_cast<float>(fontSize) * kSmallKanaScale) : fontSize);
        i += n;
    }
    const std::shared_ptr<engine::Font> font = engine::Font::Default();
    std::vector<float> widths;
    float total = 0;
    for (const auto& [glyph, size] : glyphs) {
        widths.push_back(font ? static_cast<float>(font->MeasureWidth(glyph, size))
                              : static_cast<float>(size));
        total += widths.back();
    }
    float x = -total * 0.5f;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        engine::Text& letter =
            Words(row, "Letter" + std::to_string(i),
                  At({0.5f, 0}, {x + widths[i] * 0.5f, 0}, {widths[i], place.size.y}),
                  glyphs[i].first, glyphs[i].first, glyphs[i].second, color);
        // Pivot at the bottom edge: every letter stands on the row's floor.
        letter.sceneObject().GetComponent<engine::UiRect>()->pivot = {0.5f, 0};
        letter.alignment = engine::TextAnchor::LowerCenter;
        x += widths[i];
    }
}

// A round picture button with a caption under it.
engine::Button& CaptionedButton(SceneObject& parent, const std::string& name, Place place,
                                engine::SpritePtr sprite, const std::string& ja,
                                const std::string& en, std::function<void()> onClick) {
    engine::Button& button = MakeButton(parent, name, place, std::move(sprite), std::move(onClick));
    Words(button.sceneObject(), "Caption", {{0.5f, 0}, {0.5f, 0}, {0, -34}, {360, 64}}, ja, en, 40,
          kInk);
    return button;
}

// ---- The first scene --------------------------------------------------------------------------

struct Kind {
    const char* name;
    const char* card;
    const char* ja;
    const char* en;
    const char* headingJa;
    const char* headingEn;
    Color color;
};

constexpr std::array<Kind, 3> kKinds{{
    {"Game01",
     "card_game01",
     "ペア さがし",
     "Find the pairs",
     "どの ペアを さがす？",
     "Which pairs?",
     {0.45f, 0.72f, 0.96f, 1}},
    {"Game02",
     "card_game02",
     "かげ あわせ",
     "Shadow match",
     "どの かげに する？",
     "Which shadows?",
     {0.42f, 0.82f, 0.58f, 1}},
    {"Game03",
     "card_game03",
     "パズル",
     "Puzzle",
     "どの パズルに する？",
     "Which puzzle?",
     {1.0f, 0.64f, 0.42f, 1}},
}};

constexpr Color kBandColor{0.93f, 0.9f, 0.84f, 1};

void BuildLoadingCanvas(engine::Scene& scene, GameArt& art, GameManager& gm) {
    auto& loading = MakeScreen<UguiCanvasLoading>(scene, "CanvasLoading", 100, true);
    SceneObject& object = loading.sceneObject();
    // The backdrop takes every tap while the canvas is up: nothing below reacts mid-change.
    Picture(object, "Background", Fill(), nullptr, {1.0f, 0.93f, 0.72f, 1}).raycastTarget = true;
    SceneObject& fit = FitArea(object);

    loading.sushi =
        &AddRect(SceneObject::Create("sushi", &fit), At({0.5f, 0.5f}, {0, 180}, {380, 380}));
    auto& sushiPicture = loading.sushi->sceneObject().AddComponent<engine::Image>();
    sushiPicture.sprite = art.Get("sushi");
    sushiPicture.preserveAspect = true;
    sushiPicture.raycastTarget = false;

    SceneObject& row = Box(fit, "Words", At({0.5f, 0.5f}, {0, -120}, {900, 100}));
    static constexpr std::array<Color, 5> kDots{{{1.0f, 0.45f, 0.45f, 1},
                                                 {1.0f, 0.7f, 0.3f, 1},
                                                 {0.98f, 0.86f, 0.3f, 1},
                                                 {0.45f, 0.8f, 0.5f, 1},
                                                 {0.45f, 0.65f, 0.98f, 1}}};
    for (std::size_t i = 0; i < UguiCanvasLoading::kWordCount; ++i) {
        const float x = -405.0f + 90.0f * static_cast<float>(i);
        engine::Image& dot =
            Picture(row, "Word" + std::to_string(i), At({0.5f, 0.5f}, {x, 0}, {76, 76}),
                    art.Get("loading_dot"), kDots[i % kDots.size()]);
        loading.Words.push_back(dot.sceneObject().GetComponent<engine::UiRect>());
    }
    Words(fit, "Label", At({0.5f, 0.5f}, {0, -260}, {900, 110}), "よみこみちゅう…", "Loading…", 64,
          kInk);

    gm.canvasLoading = &loading;
    // The canvas component itself: the loading canvas only takes it over when it wakes.
    gm.canvasTransition = object.GetComponent<engine::Canvas>();
}

void BuildGameCanvas(engine::Scene& scene, GameArt& art, GameManager& gm) {
    auto& canvasGame = MakeScreen<UguiCanvasGame>(scene, "CanvasGame", 10, true);
    SceneObject& fit = FitArea(canvasGame.sceneObject());
    Ref<GameManager> manager(&gm);
    // Back and retry stand in the game area's top corners, flush with its top edge: the loose
    // pieces of the stages' top rows start just below them on every screen.
    MakeButton(fit, "ButtonBack", At({0, 1}, {150, -110}, {220, 220}), art.Get("button_back"),
               [manager] {
                   if (manager) manager->BackToTitle();
               })
        .sceneObject()
        .AddComponent<BackKeyTarget>();
    MakeButton(fit, "ButtonRetry", At({1, 1}, {-150, -110}, {220, 220}), art.Get("button_retry"),
               [manager] {
                   if (!manager) return;
                   if (std::optional<std::string> game =
                           GameManager::GetSceneByPrefix(GameManager::kGameScenePrefix))
                       manager->ResetGame(*game);
                   else
                       engine::Log::Warning("CanvasGame: retry with no game scene loaded");
               });
    gm.uguiCanvasGame = &canvasGame;
}

// The band at the bottom that the banner, its margin and the bottom inset take: a quiet strip
// the banner is drawn on, over the menus and the stages but under the loading canvas.
void BuildBannerBand(engine::Scene& scene) {
    SceneObject& object = scene.CreateObject("CanvasBanner");
    MakeCanvas(object, 90);
    Picture(BannerArea(object), "Band", Fill(), nullptr, kBandColor);
}

}  // namespace

void BuildFirstScene(engine::Scene& scene, GameArt& art) {
    SceneObject& mainCameraObject = scene.CreateObject("Main Camera");
    mainCameraObject.transform().SetLocalPosition({0, 0, -10});
    auto& mainCamera = mainCameraObject.AddComponent<engine::Camera>();
    mainCamera.isMain = true;
    // Stages lay out their boards within 11.25 x 20 world units (9:16); taller screens see more.
    mainCamera.orthographicSize = 10;
    mainCamera.background = {0.99f, 0.96f, 0.88f, 1};
    // The boards stay in the game area, above the banner band and out of the notch.
    mainCameraObject.AddComponent<FitWorldCamera>().designHeight = 2 * mainCamera.orthographicSize;

    SceneObject& uiCameraObject = scene.CreateObject("UICamera");
    uiCameraObject.transform().SetLocalPosition({0, 0, -10});
    auto& uiCamera = uiCameraObject.AddComponent<engine::Camera>();
    uiCamera.depth = 1;
    uiCamera.clearBackground = false;
    uiCamera.drawsWorld = false;

    SceneObject& soundObject = scene.CreateObject("SoundManager");
    soundObject.AddComponent<engine::AudioSource>();
    auto& sound = soundObject.AddComponent<SoundManager>();
    // Clips are read when first played, music streamed: nothing of them holds up the start.
    sound.bgms = SoundManager::LoadTable(art.assets() / "music", SoundManager::MusicIds(), true);
    sound.sounds = SoundManager::LoadTable(art.assets() / "sound", SoundManager::EffectIds(), true);

    SceneObject& managerObject = scene.CreateObject("GameManager");
    auto& gm = managerObject.AddComponent<GameManager>();
    managerObject.AddComponent<BackKeyHandler>();
    gm.mainCamera = &mainCamera;
    gm.uiCamera = &uiCamera;
    gm.soundManager = &sound;

    BuildLoadingCanvas(scene, art, gm);
    BuildGameCanvas(scene, art, gm);
    BuildBannerBand(scene);
}

// ---- The title scene --------------------------------------------------------------------------

namespace {

// The parental gate: a dimmed screen with a panel, the question, the digits typed so far, a
// keypad of the ten digits and a close button. Drawn over every dialog; inactive while closed.
ParentalGate& BuildParentalGate(engine::Scene& scene, GameArt& art) {
    SceneObject& object = scene.CreateObject("CanvasParentalGate");
    MakeCanvas(object, 70);
    object.AddComponent<engine::PointerRaycaster>();
    auto& gate = object.AddComponent<ParentalGate>();
    gate.gateOn = BuildSettings::Current().parentalGate;
    Picture(object, "Dim", Fill(), nullptr, {0.1f, 0.07f, 0.05f, 0.6f}).raycastTarget = true;
    SceneObject& frame = Box(FitArea(object), "Frame", At({0.5f, 0.5f}, {0, 0}, {900, 1100}));
    Backdrop(frame, "Panel", art.Get("panel"), {1.0f, 0.97f, 0.9f, 1});
    Words(frame, "Heading", At({0.5f, 1}, {0, -120}, {700, 120}), "おとなの かたへ",
          "For a grown-up", 64, kInk);
    // The question is written when the gate opens, in the device's language.
    gate.question =
        &Words(frame, "Question", At({0.5f, 1}, {0, -300}, {800, 130}), "", "", 62, kInk);
    Picture(frame, "AnswerBox", At({0.5f, 1}, {0, -460}, {300, 120}), nullptr, {1, 1, 1, 0.9f});
    gate.answer = &Label(frame, "Answer", At({0.5f, 1}, {0, -460}, {300, 120}), "", 84, kInk);
    Ref<ParentalGate> g(&gate);
    for (int digit = 0; digit < 10; ++digit) {
        // 1 2 3 4 5 on the upper row, 6 7 8 9 0 below.
        const int slot = digit == 0 ? 9 : digit - 1;
        const Vec2 at{-320.0f + 160.0f * static_cast<float>(slot % 5),
                      -680.0f - 180.0f * static_cast<float>(slot / 5)};
        engine::Button& key = MakeButton(frame, "Key" + std::to_string(digit),
                                         At({0.5f, 1}, at, {150, 150}), art.Get("stage_tile"),
                                         [g, digit] {
                                             if (g) g->ActionDigit(digit);
                                         },
                                         {0.45f, 0.65f, 0.98f, 1});
        Label(key.sceneObject(), "Digit", Fill(), std::to_string(digit), 84, Color::White());
    }
    MakeButton(frame, "ButtonClose", At({1, 1}, {-70, -70}, {180, 180}), art.Get("button_close"),
               [g] {
                   if (g) g->ActionClose();
               })
        .sceneObject()
        .AddComponent<BackKeyTarget>();
    object.SetActive(false);
    return gate;
}

void BuildTitleScreen(engine::Scene& scene, GameArt& art, TitleController& controller,
                      Ref<ParentalGate> gate) {
    auto& title = MakeScreen<UguiCanvasTitle>(scene, "CanvasTitle", 1, true);
    SceneObject& object = title.sceneObject();
    Ref<TitleController> c(&controller);
    Backdrop(object, "Background", art.Get("title_bg"), {0.7f, 0.87f, 0.98f, 1});
    SceneObject& fit = FitArea(object);
    SceneObject& logo =
        Picture(fit, "Logo", At({0.5f, 1}, {0, -430}, {860, 387}), art.Get("logo_badge"))
            .sceneObject();
    // The name sits in the banner's cream middle (the badge's art puts it a little below the
    // picture's centre) and left of the bunny's paws.
    const Place namePlace = At({0.5f, 0.5f}, {-30, 14}, {480, 120});
    if (engine::Application::systemLanguage() == engine::SystemLanguage::Japanese)
        Logotype(logo, "Name", namePlace, "ふぃんどる", 100, kInk);
    else
        Words(logo, "Name", namePlace, "ふぃんどる", "Fyndle", 100, kInk);
    Words(logo, "Tagline", At({0.5f, 0.5f}, {-30, -84}, {600, 56}), "みつけて あそぼう！",
          "Find, match and play!", 38, kInk);
    CaptionedButton(fit, "ButtonStart", At({0.5f, 0.5f}, {0, -60}, {440, 440}),
                    art.Get("button_start"), "はじめる", "Start",
                    [c] {
                        if (c) c->ActionStart();
                    })
        .sceneObject()
        .Find("Caption")
        ->GetComponent<engine::Text>()
        ->fontSize = 64;
    CaptionedButton(fit, "ButtonSettings", At({0, 0}, {160, 260}, {220, 220}),
                    art.Get("button_settings"), "せってい", "Settings", [c] {
                        if (c) c->ActionSettings();
                    });
    CaptionedButton(fit, "ButtonMoreApps", At({1, 0}, {-160, 260}, {220, 220}),
                    art.Get("button_moreapps"), "ほかの アプリ", "More apps",
                    ParentalGate::Guard(gate, [c] {
                        if (c) c->ActionMoreApps();
                    }));
    CaptionedButton(fit, "ButtonShare", At({0.5f, 0}, {0, 260}, {220, 220}),
                    art.Get("button_share"), "おしえる", "Share", [c] {
                        if (c) c->ActionLine();
                    });
    controller.canvasTitle = &title;
}

void BuildGameSelect(engine::Scene& scene, GameArt& art, TitleController& controller) {
    auto& select = MakeScreen<UguiCanvas>(scene, "CanvasGameSelect", 2, true);
    SceneObject& object = select.sceneObject();
    Ref<TitleController> c(&controller);
    SceneObject& fit = FitArea(object);
    Words(fit, "Heading", At({0.5f, 1}, {0, -200}, {960, 140}), "どれで あそぶ？",
          "What shall we play?", 76, kInk);
    for (std::size_t i = 0; i < kKinds.size(); ++i) {
        const Kind& kind = kKinds[i];
        // The column sits between the heading and the bottom buttons, a little above the middle,
        // and fits a game area of 1600 units (a notched phone above its banner).
        const float y = 380.0f - 330.0f * static_cast<float>(i);
        const std::string stage = kind.name;
        engine::Button& card =
            MakeButton(fit, std::string("Button") + kind.name,
                       At({0.5f, 0.5f}, {-230, y}, {300, 300}), art.Get(kind.card), [c, stage] {
                           if (c) c->ActionStageSelect(stage);
                       });
        (void)card;
        Words(fit, std::string("Label") + kind.name, At({0.5f, 0.5f}, {200, y}, {480, 130}),
              kind.ja, kind.en, 60, kInk);
    }
    CaptionedButton(fit, "ButtonBack", At({0, 0}, {160, 260}, {220, 220}), art.Get("button_back"),
                    "もどる", "Back",
                    [c] {
                        if (c) c->ActionBackToTitle();
                    })
        .sceneObject()
        .AddComponent<BackKeyTarget>();
    CaptionedButton(fit, "ButtonSettings", At({1, 0}, {-160, 260}, {220, 220}),
                    art.Get("button_settings"), "せってい", "Settings", [c] {
                        if (c) c->ActionSettings();
                    });
    controller.canvasGameSelect = &select;
}

UguiCanvas& BuildStageSelect(engine::Scene& scene, GameArt& art, TitleController& controller,
                             const Kind& kind) {
    auto& select = MakeScreen<UguiCanvasStageSelect>(
        scene, std::string("CanvasStageSelect") + kind.name, 3, true);
    SceneObject& object = select.sceneObject();
    Ref<TitleController> c(&controller);
    SceneObject& fit = FitArea(object);
    Words(fit, "Heading", At({0.5f, 1}, {0, -200}, {960, 140}), kind.headingJa, kind.headingEn, 76,
          kInk);
    Picture(fit, "Card", At({0.5f, 0.5f}, {0, 420}, {260, 260}), art.Get(kind.card));

    static constexpr std::array<Vec2, 5> kTiles{
        {{-310, 60}, {0, 60}, {310, 60}, {-155, -270}, {155, -270}}};
    const std::span<const std::string_view> stages = TitleController::StageIdentifiers(kind.name);
    for (std::size_t i = 0; i < stages.size() && i < kTiles.size(); ++i) {
        const std::string game = "Game" + std::string(stages[i]);
        engine::Button& tile = MakeButton(
            fit, "Button" + game, At({0.5f, 0.5f}, kTiles[i], {270, 270}), art.Get("stage_tile"),
            [c, game] {
                if (c) c->ActionStageSelectGame(game);
            },
            kind.color);
        const std::string number = std::to_string(i + 1);
        Words(tile.sceneObject(), "Number", Fill(), number, number, 150, Color::White());
    }
    CaptionedButton(fit, "ButtonBack", At({0, 0}, {160, 260}, {220, 220}), art.Get("button_back"),
                    "もどる", "Back",
                    [c] {
                        if (c) c->ActionBackToStageSelect();
                    })
        .sceneObject()
        .AddComponent<BackKeyTarget>();
    return select;
}

// One view of the settings canvas: its group, "FitArea" and the sliding "Frame" with a panel,
// a heading and the close button.
SceneObject& BuildView(SceneObject& canvasObject, GameArt& art, UguiCanvasSettings& settings,
                       const std::string& name, const std::string& headingJa,
                       const std::string& headingEn) {
    SceneObject& view = Box(canvasObject, name, Fill());
    view.AddComponent<engine::CanvasGroup>();
    SceneObject& fit = FitArea(view);
    SceneObject& frame =
        Box(fit, "Frame", At({0.5f, 0.5f}, {0, UguiCanvasSettings::kFrameRestY}, {900, 1100}));
    frame.AddComponent<engine::CanvasGroup>();
    Backdrop(frame, "Panel", art.Get("panel"), {1.0f, 0.97f, 0.9f, 1});
    Words(frame, "Heading", At({0.5f, 1}, {0, -120}, {700, 120}), headingJa, headingEn, 72, kInk);
    Ref<UguiCanvasSettings> s(&settings);
    MakeButton(frame, "ButtonClose", At({1, 1}, {-70, -70}, {180, 180}), art.Get("button_close"),
               [s] {
                   if (s) s->ActionClose();
               })
        .sceneObject()
        .AddComponent<BackKeyTarget>();
    return frame;
}

UguiCheckToggle& BuildSwitch(SceneObject& frame, GameArt& art, const std::string& name, float y,
                             const char* icon, const std::string& ja, const std::string& en) {
    // Icon, label and switch side by side inside the panel's border (the frame is 900 wide and
    // its art leaves about 60 at each side): the label has the room of five kana at its size,
    // and the switch keeps its full height for a finger.
    Picture(frame, name + "Icon", At({0.5f, 0.5f}, {-320, y}, {130, 130}), art.Get(icon));
    Words(frame, name + "Label", At({0.5f, 0.5f}, {-115, y}, {270, 110}), ja, en, 52, kInk);
    SceneObject& toggleObject = Box(frame, name, At({0.5f, 0.5f}, {200, y}, {340, 157}));
    auto& track = toggleObject.AddComponent<engine::Image>();
    track.sprite = art.Get("toggle_off");
    track.preserveAspect = true;
    Picture(toggleObject, "Checked", Fill(), art.Get("toggle_on"));
    return toggleObject.AddComponent<UguiCheckToggle>();
}

void BuildSettings(engine::Scene& scene, GameArt& art, TitleController& controller) {
    auto& settings = MakeScreen<UguiCanvasSettings>(scene, "CanvasSettings", 20, true);
    SceneObject& object = settings.sceneObject();
    // The dim layer takes the taps meant for the screen below while the settings are open.
    Picture(object, "Dim", Fill(), nullptr, {0.1f, 0.07f, 0.05f, 0.45f}).raycastTarget = true;

    SceneObject& frame = BuildView(object, art, settings, "Settings", "せってい", "Settings");
    settings.toggleMusic =
        &BuildSwitch(frame, art, "ToggleMusic", 200, "icon_music", "おんがく", "Music");
    settings.toggleSe =
        &BuildSwitch(frame, art, "ToggleSE", -20, "icon_se", "こうかおん", "Sounds");
    settings.toggleMusic->onChange.AddPersistentListener(
        &settings, &UguiCanvasSettings::OnChangeToggleMusicButton);
    settings.toggleSe->onChange.AddPersistentListener(&settings,
                                                      &UguiCanvasSettings::OnChangeToggleSEButton);
    engine::Button& credit = MakeButton(
        frame, "ButtonCredit", At({0.5f, 0.5f}, {0, -300}, {420, 155}), art.Get("button_pill"), {});
    credit.onClick.AddPersistentListener(&settings, &UguiCanvasSettings::ActionCreditOpen);
    Words(credit.sceneObject(), "Label", Fill(), "クレジット", "Credits", 56, Color::White());

    SceneObject& creditFrame = BuildView(object, art, settings, "Credit", "クレジット", "Credits");
    Words(creditFrame, "Text", At({0.5f, 0.5f}, {0, -60}, {760, 760}),
          "ふぃんどる\n\nゲーム・え・おんがく\nふぃんどる チーム\n\nフォント\nモトヤ Lマルベリ",
          "Fyndle\n\nGame, pictures and music\nthe Fyndle team\n\nFonts: Andika (SIL)\nand Motoya "
          "L Maruberi",
          50, kInk)
        .lineSpacing = 1.2f;

    controller.canvasSettings = &settings;
}

// The sharing canvas: six buttons that hand over to the native plug-in after their press
// animation, and a close button. Its object is inactive while it is hidden.
engine::Canvas& BuildLineCanvas(engine::Scene& scene, GameArt& art, TitleController& controller,
                                Ref<ParentalGate> gate) {
    using Tavrek::Helper::Line::LineController;
    SceneObject& object = scene.CreateObject("CanvasLine");
    engine::Canvas& canvas = MakeCanvas(object, 30);
    object.AddComponent<engine::PointerRaycaster>();
    auto& line = object.AddComponent<LineController>();
    Picture(object, "Dim", Fill(), nullptr, {0.1f, 0.07f, 0.05f, 0.5f}).raycastTarget = true;
    SceneObject& frame = Box(FitArea(object), "Frame", At({0.5f, 0.5f}, {0, 0}, {900, 1000}));
    Backdrop(frame, "Panel", art.Get("panel"), {1.0f, 0.97f, 0.9f, 1});
    Words(frame, "Heading", At({0.5f, 1}, {0, -120}, {700, 120}), "みんなに おしえる", "Share", 72,
          kInk);
    struct Entry {
        const char* name;
        const char* sprite;
        void (LineController::*action)();
        const char* ja;
        const char* en;
    };
    static constexpr std::array<Entry, 6> kEntries{{
        {"ButtonLineSend", "social_message", &LineController::ActionLineSend, "おくる", "Send"},
        {"ButtonCopySentence", "social_copy", &LineController::ActionCopySentence, "コピー",
         "Copy"},
        {"ButtonLineAddFriend", "social_friend", &LineController::ActionLineAddFriend, "ともだち",
         "Friend"},
        {"ButtonTwitterFollow", "social_bird", &LineController::ActionTwitterFollow, "フォロー",
         "Follow"},
        {"ButtonFaceBookFollow", "social_thumb", &LineController::ActionFaceBookFollow, "フォロー",
         "Follow"},
        {"ButtonInstagramFollow", "social_camera", &LineController::ActionInstagramFollow,
         "フォロー", "Follow"},
    }};
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        const Entry& e = kEntries[i];
        const Vec2 at{-260.0f + 260.0f * static_cast<float>(i % 3),
                      150.0f - 300.0f * static_cast<float>(i / 3)};
        engine::Button& button = CaptionedButton(frame, e.name, At({0.5f, 0.5f}, at, {220, 220}),
                                                 art.Get(e.sprite), e.ja, e.en, {});
        // The press squashes and flashes the button, sounds, and then hands over to the bridge,
        // through the parental gate.
        auto& press = button.sceneObject().AddComponent<Tavrek::Helper::Line::ButtonAnimation>();
        Ref<LineController> l(&line);
        press.callBack.AddListener(ParentalGate::Guard(gate, [l, action = e.action] {
            if (l) (l.get()->*action)();
        }));
        button.onClick.AddPersistentListener(&press,
                                             &Tavrek::Helper::Line::ButtonAnimation::pushButton);
    }
    Ref<TitleController> c(&controller);
    MakeButton(frame, "ButtonClose", At({1, 1}, {-70, -70}, {180, 180}), art.Get("button_close"),
               [c] {
                   if (c) c->ActionLineClose();
               })
        .sceneObject()
        .AddComponent<BackKeyTarget>();
    object.SetActive(false);
    return canvas;
}

// The review request: a dimmed screen with a panel, the stars, a question and two answers. Its
// object is inactive while the dialog is hidden.
engine::Canvas& BuildReviewDialog(engine::Scene& scene, GameArt& art, TitleController& controller,
                                  Ref<ParentalGate> gate) {
    SceneObject& object = scene.CreateObject("CanvasReviewDialog");
    engine::Canvas& canvas = MakeCanvas(object, 40);
    object.AddComponent<engine::PointerRaycaster>();
    Picture(object, "Dim", Fill(), nullptr, {0.1f, 0.07f, 0.05f, 0.5f}).raycastTarget = true;
    SceneObject& frame = Box(FitArea(object), "Frame", At({0.5f, 0.5f}, {0, 0}, {900, 900}));
    Backdrop(frame, "Panel", art.Get("panel"), {1.0f, 0.97f, 0.9f, 1});
    Picture(frame, "Stars", At({0.5f, 1}, {0, -190}, {600, 200}), art.Get("review_stars"));
    Words(frame, "Question", At({0.5f, 0.5f}, {0, 20}, {780, 260}),
          "たのしんで くれたかな？\nひょうかを おねがいします！",
          "Enjoying the game?\nPlease rate it!", 56, kInk)
        .lineSpacing = 1.2f;
    Ref<TitleController> c(&controller);
    engine::Button& yes = MakeButton(frame, "ButtonYes", At({0.5f, 0}, {-190, 170}, {380, 155}),
                                     art.Get("button_pill"), ParentalGate::Guard(gate, [c] {
                                         if (c) c->actionReviewRequestYes();
                                     }));
    Words(yes.sceneObject(), "Label", Fill(), "ひょうかする", "Rate it", 52, Color::White());
    engine::Button& later = MakeButton(frame, "ButtonLater", At({0.5f, 0}, {190, 170}, {380, 155}),
                                       art.Get("button_pill"),
                                       [c] {
                                           if (c) c->actionReviewRequestLater();
                                       },
                                       {0.85f, 0.85f, 0.85f, 1});
    Words(later.sceneObject(), "Label", Fill(), "あとで", "Later", 52, Color::White());
    object.SetActive(false);
    return canvas;
}

}  // namespace

void BuildTitleScene(engine::Scene& scene, GameArt& art) {
    SceneObject& backdrop = scene.CreateObject("Canvas");
    engine::Canvas& canvas = MakeCanvas(backdrop, 0);
    Backdrop(backdrop, "Background", art.Get("menu_bg"), {0.8f, 0.92f, 0.98f, 1});

    // The controller exists first so the buttons can hold it; it wakes with the scene, after
    // the builder has wired every field.
    auto& controller = scene.CreateObject("TitleController").AddComponent<TitleController>();
    controller.canvas = &canvas;
    controller.makerHomeUrl = BuildSettings::Current().MoreAppsHomeUrl();
    controller.storePackageId = BuildSettings::Current().storePackageId;

    Ref<ParentalGate> gate(&BuildParentalGate(scene, art));
    BuildTitleScreen(scene, art, controller, gate);
    BuildGameSelect(scene, art, controller);
    controller.canvasStageSelectGame01 = &BuildStageSelect(scene, art, controller, kKinds[0]);
    controller.canvasStageSelectGame02 = &BuildStageSelect(scene, art, controller, kKinds[1]);
    controller.canvasStageSelectGame03 = &BuildStageSelect(scene, art, controller, kKinds[2]);
    BuildSettings(scene, art, controller);
    controller.canvasLine = &BuildLineCanvas(scene, art, controller, gate);
    controller.canvasReviewDialog = &BuildReviewDialog(scene, art, controller, gate);
    controller.canvasCommonDialog = &BuildCommonDialog(scene, art, gate.get());
    BuildATTDialog(scene, art);
}

std::string RegisterGameScenes(const std::filesystem::path& assets) {
    auto art = std::make_shared<GameArt>(assets, std::vector<std::string>{kMenuAtlas});
    // The title's two full-screen pictures are read now: in a window they decode on worker
    // threads while the window and its renderer open, instead of after the title is built.
    art->Get("menu_bg");
    art->Get("title_bg");
    engine::SceneRegistry::Register(std::string(kFirstSceneName),
                                    [art](engine::Scene& scene) { BuildFirstScene(scene, *art); });
    engine::SceneRegistry::Register(std::string(GameManager::kTitleSceneName),
                                    [art](engine::Scene& scene) { BuildTitleScene(scene, *art); });
    RegisterPairsStages(*art);
    RegisterSilhouetteStages(*art);
    RegisterPuzzleStages(*art);
    GameManager::ExposeAutomationFields();
    SoundManager::ExposeAutomationFields();
    UguiCanvas::ExposeAutomationFields();
    UguiCanvasSettings::ExposeAutomationFields();
    UguiCheckToggle::ExposeAutomationFields();
    TitleController::ExposeAutomationFields();
    Tavrek::Helper::CommonDialog::CommonDialog::ExposeAutomationFields();
    Tavrek::Helper::ATTDialog::ATTDialog::ExposeAutomationFields();
    return std::string(kFirstSceneName);
}

}  // namespace Tavrek::Fyndle17::Scenes
