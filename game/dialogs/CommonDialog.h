// CommonDialog: the announcement dialog of the title screen, whose words, buttons and button
// actions come from a JSON record held by the remote configuration, so a message can be shown
// without a new build.
//
// The component sits on the dialog's canvas object and expects below it:
//   "CommonDialog/Frame/Caption"                the message (engine::Text)
//   "CommonDialog/Frame/1Button"                the one-button layout, its text at
//                                               ".../1Button/Button/Text"
//   "CommonDialog/Frame/2Button"                the two-button layout, texts at
//                                               ".../2Button/Button1/Text" and ".../Button2/Text"
// The scene wires the buttons to ActionButton1 / ActionButton2.
//
// SetUpDialog fills the texts and picks the layout (two buttons only when button2Text is not
// empty) but does not show the dialog; it throws std::runtime_error when a child object or its
// Text is missing. A button acts by its type: 0 closes (deactivates this component's object)
// and calls the close callback; 1 does the same and then opens the button's address; 3 quits
// the app; any other value opens the address and leaves the dialog up. Only web, store and
// mail addresses (engine::IsOpenableAddress) go to the platform; another one (javascript:,
// file:, intent:, an empty address) is logged and left out, and the button does the rest of
// its work as if it had opened.
//
// TryShow is the title's first-frame entry: read the record, and when it is to be displayed set
// the dialog up and activate the canvas object. Every failure on the way (text that is not a
// record, a wrongly typed member, a missing component or child) just means nothing is shown.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace Tavrek::Helper::CommonDialog {

class CommonDialog : public engine::Cloneable<CommonDialog> {
  public:
    // Child paths below the component's object.
    static constexpr const char* kCaptionPath = "CommonDialog/Frame/Caption";
    static constexpr const char* kOneButtonPath = "CommonDialog/Frame/1Button";
    static constexpr const char* kTwoButtonPath = "CommonDialog/Frame/2Button";
    static constexpr const char* kOneButtonTextPath = "CommonDialog/Frame/1Button/Button/Text";
    static constexpr const char* kButton1TextPath = "CommonDialog/Frame/2Button/Button1/Text";
    static constexpr const char* kButton2TextPath = "CommonDialog/Frame/2Button/Button2/Text";

    // Button types with a fixed meaning; every other value opens the address only.
    static constexpr int32_t kTypeClose = 0;
    static constexpr int32_t kTypeCloseAndOpen = 1;
    static constexpr int32_t kTypeQuit = 3;

    // The record as the remote configuration writes it; each field is the JSON member of the
    // same name. Members missing from the JSON keep these defaults; unknown ones are ignored.
    struct CommonDialogSettings {
        bool isDisplay = false;
        std::string caption;
        std::string button1Text;
        std::string button2Text;
        int32_t button1Type = 0;
        int32_t button2Type = 0;
        std::string button1Url;
        std::string button2Url;

        void Fields(auto& f) {
            f("isDisplay", isDisplay);
            f("caption", caption);
            f("button1Text", button1Text);
            f("button2Text", button2Text);
            f("button1Type", button1Type);
            f("button2Type", button2Type);
            f("button1Url", button1Url);
            f("button2Url", button2Url);
        }
        bool operator==(const CommonDialogSettings&) const = default;
    };

    CommonDialog() = default;
    // A copy takes the record but not the close callback (a runtime listener).
    CommonDialog(const CommonDialog& other);

    // Reads `json` into `out` (which is left as it was on failure); `error` gets the reason.
    static bool ReadSettings(std::string_view json, CommonDialogSettings& out,
                             std::string* error = nullptr);

    // Stores the record and the callback (may be empty), fills the texts and chooses the
    // layout. Does not show the dialog. Throws std::runtime_error on a missing child or Text.
    void SetUpDialog(const CommonDialogSettings& settings, std::function<void()> closeCallBack);
    // Activates this component's own object.
    void ShowDialog();

    // Button handlers.
    void ActionButton1();
    void ActionButton2();

    // Reads `json`; when it is a record to display, sets up the CommonDialog of `canvasObject`
    // with `closed` as the close callback and activates `canvasObject`. Returns whether the
    // dialog was shown; never throws (every failure is logged and means "not shown").
    static bool TryShow(engine::SceneObject* canvasObject, std::string_view json,
                        std::function<void()> closed);

    const CommonDialogSettings& currentSettings() const { return settings; }
    bool hasCloseCallback() const { return static_cast<bool>(OnClosed); }

    // Fields for automation: the record's members, "shown" and "twoButtons".
    static void ExposeAutomationFields();

    std::string typeName() const override { return "CommonDialog"; }

  private:
    void Act(int32_t type, const std::string& url);
    void Open(const std::string& url);
    void Close();

    std::function<void()> OnClosed;
    CommonDialogSettings settings;
};

}  // namespace Tavrek::Helper::CommonDialog
