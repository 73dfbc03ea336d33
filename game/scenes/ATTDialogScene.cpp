#include "game/scenes/ATTDialogScene.h"

#include <string>
#include <utility>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/PointerRaycaster.h"
#include "game/dialogs/ATTDialog.h"
#include "game/fit/UguiFitRectTransform.h"
#include "game/scenes/UiKit.h"

namespace Tavrek::Fyndle17::Scenes {

using engine::Color;
using engine::Ref;
using engine::SceneObject;
using Tavrek::Helper::ATTDialog::ATTDialog;
using Tavrek::Helper::ATTDialog::UguiImageAdjuster;
using Tavrek::Helper::ATTDialog::UguiTextAdjuster;
using namespace UiKit;

namespace {

constexpr int kSortOrder = 60;
constexpr engine::Vec2 kFrameSize{900, 1300};

// A centred text in Japanese with the dialog's adjuster carrying the English words. (UiKit's
// Words would attach the game's adjuster, which tests the language by itself.)
engine::Text& DialogWords(SceneObject& parent, const std::string& name, const Place& place,
                          const std::string& ja, const std::string& en, int fontSize, Color color) {
    engine::Text& text = Label(parent, name, place, ja, fontSize, color);
    text.lineSpacing = 1.2f;
    auto& adjuster = text.sceneObject().AddComponent<UguiTextAdjuster>();
    adjuster.englishText = en;
    adjuster.englishFont = EnglishFont();
    return text;
}

struct FrameWords {
    const char* titleJa;
    const char* titleEn;
    const char* captionJa;
    const char* captionEn;
    const char* buttonJa;
    const char* buttonEn;
};

// A frame: panel, its canvas group, the caption and the pill button "Button/Text". Frames with
// a figure get "Upper/Title" and "Upper/Fig"; the plain one a "Title" of its own.
SceneObject& DialogFrame(SceneObject& parent, const char* name, GameArt& art,
                         const FrameWords& words, Ref<ATTDialog>& dialog, bool withFigure,
                         engine::Vec2 figureOffsetEn) {
    SceneObject& frame = Box(parent, name, At({0.5f, 0.5f}, {0, 0}, kFrameSize));
    frame.AddComponent<engine::CanvasGroup>();
    Backdrop(frame, "Panel", art.Get("panel"), {1.0f, 0.97f, 0.9f, 1});

    if (withFigure) {
        SceneObject& upper = Box(frame, "Upper", At({0.5f, 1}, {0, -260}, {820, 440}));
        DialogWords(upper, "Title", At({0.5f, 1}, {0, -60}, {800, 120}), words.titleJa,
                    words.titleEn, 60, kInk);
        engine::Image& fig =
            Picture(upper, "Fig", At({0.5f, 0}, {0, 130}, {480, 160}), art.Get("review_stars"));
        fig.sceneObject().AddComponent<UguiImageAdjuster>().engOffset = figureOffsetEn;
        DialogWords(frame, "Caption", At({0.5f, 0.5f}, {0, -40}, {800, 480}), words.captionJa,
                    words.captionEn, 44, kInk);
    } else {
        DialogWords(frame, "Title", At({0.5f, 1}, {0, -130}, {800, 140}), words.titleJa,
                    words.titleEn, 60, kInk);
        DialogWords(frame, "Caption", At({0.5f, 0.5f}, {0, 60}, {800, 700}), words.captionJa,
                    words.captionEn, 44, kInk);
    }

    Ref<ATTDialog> d = dialog;
    engine::Button& button = MakeButton(frame, "Button", At({0.5f, 0}, {0, 160}, {520, 155}),
                                        art.Get("button_pill"), [d] {
                                            if (d) d.get()->ActionButton();
                                        });
    DialogWords(button.sceneObject(), "Text", Fill(), words.buttonJa, words.buttonEn, 52,
                Color::White());
    return frame;
}

constexpr FrameWords kFrame1{
    "アプリからの おねがい",
    "A request from the app",
    "このあと 「トラッキングの きょか」を\nたずねる がめんが でます。\n\nきょかすると あなたに "
    "あった\nこうこくが でやすくなり、\nこのゲームを むりょうで\nつづける ちからに "
    "なります。\n\nあつめた じょうほうで\nあなたの なまえなどが\nわかることは ありません。",
    "Next, your device will ask whether\nthis app may track you.\n\nIf you allow it, the ads you "
    "see\nwill suit you better, which helps\nus keep this game free.\n\nNothing collected tells "
    "us\nyour name or who you are.",
    "つぎへ",
    "Continue",
};

constexpr FrameWords kFrame2{
    "むりょうで あそべるのは\nこうこくの おかげです",
    "Ads keep this game free",
    "つぎの がめんで 「きょか」を えらぶと\nあなたに あった こうこくが\nとどきやすく "
    "なります。\n\nこうこくの かずは かわりません。\nせっていから いつでも\nかえられます。",
    "If you choose \"Allow\" on the next\nscreen, the ads will be more\nsuited to you.\n\nYou will "
    "not see more ads, and you\ncan change your mind at any time\nin the device's settings.",
    "つぎへ",
    "Continue",
};

constexpr FrameWords kFrame3{
    "アプリの せいさくを\nおうえん してください",
    "Please support our games",
    "「トラッキングの きょか」は\nこうこくを あなたに あわせる\nためだけに つかいます。\n\nきょか "
    "してもらえると\nあたらしい ゲームを つくる\nはげみに なります！",
    "Permission to track is used only\nto match the ads to you.\n\nAllowing it helps us\nmake new "
    "games for you!",
    "つぎへ",
    "Continue",
};

}  // namespace

engine::Canvas& BuildATTDialog(engine::Scene& scene, GameArt& art) {
    SceneObject& object = scene.CreateObject("CanvasATTDialog");
    // Built inactive so the dialog wakes only once everything below it exists (in a loaded
    // scene a component wakes as soon as it is added to an active object).
    object.SetActive(false);
    engine::Canvas& canvas = MakeCanvas(object, kSortOrder);
    object.AddComponent<engine::PointerRaycaster>();
    Ref<ATTDialog> dialog(&object.AddComponent<ATTDialog>());

    // The dialog hides by its root, so the dim layer stays inside it and, like the frames,
    // keeps to the game area (the banner is drawn over the band in any case).
    SceneObject& root = Box(object, "ATTDialog", Fill());
    root.AddComponent<UguiFitRectTransform>();
    Picture(root, "Dim", Fill(), nullptr, {0.1f, 0.07f, 0.05f, 0.5f}).raycastTarget = true;
    DialogFrame(root, "Frame", art, kFrame1, dialog, false, {});
    DialogFrame(root, "Frame2", art, kFrame2, dialog, true, {0, 10});
    DialogFrame(root, "Frame3", art, kFrame3, dialog, true, {0, 10});

    object.SetActive(true);
    return canvas;
}

}  // namespace Tavrek::Fyndle17::Scenes
