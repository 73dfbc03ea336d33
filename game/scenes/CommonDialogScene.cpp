#include "game/scenes/CommonDialogScene.h"

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PointerRaycaster.h"
#include "game/dialogs/CommonDialog.h"
#include "game/fit/UguiFitRectTransform.h"
#include "game/scenes/UiKit.h"
#include "game/title/ParentalGate.h"

namespace Tavrek::Fyndle17::Scenes {

using engine::Color;
using engine::Ref;
using engine::SceneObject;
using Tavrek::Helper::CommonDialog::CommonDialog;
using namespace UiKit;

namespace {

constexpr int kSortOrder = 50;
constexpr int kButtonFontSize = 52;

// Whether a button of this type leaves the app for an address (0 closes, 3 quits).
bool OpensAddress(int32_t type) {
    return type != 0 && type != 3;
}

// A pill button with an empty label "Text" that forwards its click to `action` of the dialog
// (button `which`, 1 or 2), through the parental gate when it opens an address.
void DialogButton(SceneObject& parent, const char* name, const Place& place, GameArt& art,
                  Ref<CommonDialog> dialog, void (CommonDialog::*action)(), int which,
                  Ref<ParentalGate> gate, Color face) {
    engine::Button& button = MakeButton(
        parent, name, place, art.Get("button_pill"),
        [dialog, action, which, gate] {
            if (!dialog) return;
            const auto& record = dialog->currentSettings();
            const int32_t type = which == 1 ? record.button1Type : record.button2Type;
            auto press = [dialog, action] {
                if (dialog) (dialog.get()->*action)();
            };
            if (OpensAddress(type))
                ParentalGate::AskOrRun(gate, press);
            else
                press();
        },
        face);
    // The announcement's words come from the remote configuration in whatever language the
    // maker wrote them: they keep the game's font, which has every script.
    Label(button.sceneObject(), "Text", Fill(), "", kButtonFontSize, Color::White());
}

}  // namespace

engine::Canvas& BuildCommonDialog(engine::Scene& scene, GameArt& art, ParentalGate* gate) {
    Ref<ParentalGate> g(gate);
    SceneObject& object = scene.CreateObject("CanvasCommonDialog");
    engine::Canvas& canvas = MakeCanvas(object, kSortOrder);
    object.AddComponent<engine::PointerRaycaster>();
    auto& dialog = object.AddComponent<CommonDialog>();
    Ref<CommonDialog> d(&dialog);

    // The dim layer covers the whole screen; the dialog itself keeps to the game area.
    Picture(object, "Dim", Fill(), nullptr, {0.1f, 0.07f, 0.05f, 0.5f}).raycastTarget = true;
    SceneObject& root = Box(object, "CommonDialog", Fill());
    root.AddComponent<UguiFitRectTransform>();
    SceneObject& frame = Box(root, "Frame", At({0.5f, 0.5f}, {0, 0}, {900, 1000}));
    Backdrop(frame, "Panel", art.Get("panel"), {1.0f, 0.97f, 0.9f, 1});
    Label(frame, "Caption", At({0.5f, 0.5f}, {0, 110}, {780, 600}), "", 48, kInk).lineSpacing =
        1.2f;

    // Both layouts sit along the bottom edge; set-up shows one of them.
    SceneObject& one = Box(frame, "1Button", At({0.5f, 0}, {0, 170}, {860, 155}));
    DialogButton(one, "Button", At({0.5f, 0.5f}, {0, 0}, {460, 155}), art, d,
                 &CommonDialog::ActionButton1, 1, g, Color::White());
    SceneObject& two = Box(frame, "2Button", At({0.5f, 0}, {0, 170}, {860, 155}));
    DialogButton(two, "Button1", At({0.5f, 0.5f}, {-205, 0}, {390, 155}), art, d,
                 &CommonDialog::ActionButton1, 1, g, Color::White());
    DialogButton(two, "Button2", At({0.5f, 0.5f}, {205, 0}, {390, 155}), art, d,
                 &CommonDialog::ActionButton2, 2, g, {0.85f, 0.85f, 0.85f, 1});
    two.SetActive(false);

    object.SetActive(false);
    return canvas;
}

}  // namespace Tavrek::Fyndle17::Scenes
