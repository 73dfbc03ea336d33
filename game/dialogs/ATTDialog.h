// ATTDialog: the explanation the app can show before the system asks the player for permission
// to track them across apps for advertising, and the report of the player's answer.
//
// The component sits on the title's canvas object "CanvasATTDialog" and expects below it:
//   "ATTDialog"                          the dialog root, inactive while hidden
//   "ATTDialog/Frame"                    frame 1 (CanvasGroup): Title, Caption, Button/Text
//   "ATTDialog/Frame2", "ATTDialog/Frame3"
//                                        frames 2 and 3 (CanvasGroup): Upper/Title, Upper/Fig,
//                                        Caption, Button/Text
// Every text named there carries this namespace's UguiTextAdjuster and each "Upper/Fig" image
// its UguiImageAdjuster (listed in kLanguageTargets). A missing child is a fault of the scene:
// nothing is guarded.
//
// Awake: the device's language (Japanese or not) goes to the eleven adjusters in the order of
// kLanguageTargets, then the dialog root is deactivated. The adjusters do their own first-frame
// step when the dialog is first shown, so the language is known by then.
//
// This build is the Android one, where the system prompt does not exist: the entry point
// FirebaseRemoteConfigFetchEnd and the button handler ActionButton do nothing, so the dialog
// is never shown by the title. ShowDialog, HideDialog and ATTCallBack work regardless.
//
// The analytics and remote-value calls go to FirebaseAnalyticsUtility::Instance() and
// FirebaseRemoteConfigVariables::Instance(); without an instance an analytics call goes nowhere
// and a remote value reads as its default.
//
// Main thread only: a prompt result from the platform must be posted to the main thread before
// ATTCallBack is called.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Font.h"

namespace Tavrek::Helper::ATTDialog {

// A text of the dialog in the device's language. The scene is laid out in Japanese; when isJA
// is false, before the first frame, the English font and then the English text replace the
// element's (each only when set). isJA is given by the dialog, not tested here. Acts once;
// nothing happens without a Text on the same object.
class UguiTextAdjuster : public engine::Cloneable<UguiTextAdjuster> {
  public:
    std::shared_ptr<engine::Font> englishFont;  // null: keep the font
    std::string englishText;                    // empty: keep the text
    bool isJA = false;

    std::string typeName() const override { return "Tavrek::Helper::ATTDialog::UguiTextAdjuster"; }

  protected:
    void Start() override;
};

// A figure of the dialog in the device's language. When isJA is false, before the first frame:
// an image for Japanese only is disabled, one for other languages only is enabled, the English
// sprite (if any) replaces the picture, taking its native size unless dontChangeSize, and
// engOffset (when not zero) shifts the anchored position once. isJA is given by the dialog.
// Acts once; nothing happens without an Image (the offset also needs the UiRect).
class UguiImageAdjuster : public engine::Cloneable<UguiImageAdjuster> {
  public:
    engine::SpritePtr spriteForEnglish;  // null: keep the sprite
    bool showOnlyJa = false;
    bool showOnlyEn = false;
    bool dontChangeSize = false;
    engine::Vec2 engOffset;
    bool isJA = false;

    std::string typeName() const override { return "Tavrek::Helper::ATTDialog::UguiImageAdjuster"; }

  protected:
    void Start() override;
};

// The platform side of the prompt. Android has none, so this build's class has no operations.
class ATTPlatformUtility : public engine::Cloneable<ATTPlatformUtility> {
  public:
    std::string typeName() const override {
        return "Tavrek::Helper::ATTDialog::ATTPlatformUtility";
    }
};

class ATTDialog : public engine::Cloneable<ATTDialog> {
  public:
    static constexpr const char* kRootPath = "ATTDialog";
    static constexpr const char* kFrame1Path = "ATTDialog/Frame";
    static constexpr const char* kFrame2Path = "ATTDialog/Frame2";
    static constexpr const char* kFrame3Path = "ATTDialog/Frame3";

    // One adjuster the language is given to at Awake: its object and whether it is the image one.
    struct LanguageTarget {
        const char* path;
        bool image;
    };
    // In the order they are set.
    static constexpr std::array<LanguageTarget, 11> kLanguageTargets{{
        {"ATTDialog/Frame/Title", false},
        {"ATTDialog/Frame/Caption", false},
        {"ATTDialog/Frame/Button/Text", false},
        {"ATTDialog/Frame2/Upper/Title", false},
        {"ATTDialog/Frame2/Upper/Fig", true},
        {"ATTDialog/Frame2/Caption", false},
        {"ATTDialog/Frame2/Button/Text", false},
        {"ATTDialog/Frame3/Upper/Title", false},
        {"ATTDialog/Frame3/Upper/Fig", true},
        {"ATTDialog/Frame3/Caption", false},
        {"ATTDialog/Frame3/Button/Text", false},
    }};

    // The title's first-frame entry. Does nothing in this build (no system prompt on Android).
    void FirebaseRemoteConfigFetchEnd();
    // The frames' button. Does nothing in this build.
    void ActionButton();

    // Activates the dialog root and lets one frame show and take input: frame 3 for type 3,
    // frame 2 for type 2, frame 1 for any other type. The others are transparent and let input
    // through.
    void ShowDialog(int32_t type);
    // Deactivates the dialog root.
    void HideDialog();

    // The system prompt's answer (0 not determined, 1 restricted, 2 denied, 3 authorized,
    // -1 undefined): logs it, sets the "current_att_status" property, logs the event
    // "ATTDialogCallback" and hides the dialog.
    void ATTCallBack(int32_t status);

    void SetUserPropertyATTStatus(int32_t status);
    void SetUserPropertyIOSVersion(float version);

    // The remote values that would drive the flow on a platform with the prompt.
    bool TrackingPermissionDialog_on() const;
    int64_t TrackingPermissionDialog_type() const;
    int64_t TrackingPermissionDialog_startCount() const;

    // Fields for automation: "shown" (dialog root active) and "frame" (1 to 3: the frame that
    // takes input, 0 while hidden).
    static void ExposeAutomationFields();

    std::string typeName() const override { return "Tavrek::Helper::ATTDialog::ATTDialog"; }

  protected:
    void Awake() override;

  private:
    // Shows the frame named by the remote type when it is 1, 2 or 3. Part of the flow of a
    // platform with the prompt; unused on Android.
    void DispATT();
    // Whether the device's language is Japanese.
    bool isJA() const;
    void LogEventATTDialogCallback(int32_t status);
};

}  // namespace Tavrek::Helper::ATTDialog
