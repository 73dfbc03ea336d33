/*
 * Turns a JSON record into a filled-in announcement dialog and carries out what its buttons ask
 * for. TryShow parses the record, checks its display flag, sets the dialog up and activates the
 * canvas, turning failures into a log entry. The stored record then drives the buttons: each
 * handler passes its type and address to Act, which combines Close and Open as needed. Until
 * SetUpDialog has run, the default record applies and either button just closes.
 */
#include "game/dialogs/CommonDialog.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/platform/Application.h"
#include "engine/platform/JsonRecord.h"
#include "engine/platform/OpenUrl.h"
#include "engine/ui/Text.h"

namespace Tavrek::Helper::CommonDialog {
namespace {

// Turns a missing child into an exception naming its path, so callers can use the reference
// untested and TryShow can log which object was absent.
engine::SceneObject& Child(const engine::SceneObject& owner, const char* path) {
    engine::SceneObject* child = owner.Find(path);
    if (!child) throw std::runtime_error(std::string("announcement dialog: no object ") + path);
    return *child;
}

void SetText(const engine::SceneObject& owner, const char* path, const std::string& words) {
    auto* text = Child(owner, path).GetComponent<engine::Text>();
    if (!text) throw std::runtime_error(std::string("announcement dialog: no text on ") + path);
    text->text = words;
}

}  // namespace

// Written out because a defaulted copy would duplicate OnClosed, and closing the copy would then
// notify the original's listener. A new member has to be added here by hand if copies are to carry
// it.
CommonDialog::CommonDialog(const CommonDialog& other)
    : Cloneable(other), settings(other.settings) {}

bool CommonDialog::ReadSettings(std::string_view json, CommonDialogSettings& out,
                                std::string* error) {
    return engine::json::Read(json, out, error);
}

// The callback and record are stored before any child is looked up. If a lookup throws, the
// component already holds the new ones, while some texts may still be the old ones.
void CommonDialog::SetUpDialog(const CommonDialogSettings& newSettings,
                               std::function<void()> closeCallBack) {
    OnClosed = std::move(closeCallBack);
    settings = newSettings;

    const engine::SceneObject& self = sceneObject();
    SetText(self, kCaptionPath, settings.caption);
    // The first button's words go to both layouts, as either may be chosen below. The second
    // button's are written even when empty, which clears words left by an earlier record.
    SetText(self, kOneButtonTextPath, settings.button1Text);
    SetText(self, kButton1TextPath, settings.button1Text);
    SetText(self, kButton2TextPath, settings.button2Text);

    const bool oneButton = settings.button2Text.empty();
    // Both layouts are found before either is switched, so a missing one throws while their active
    // states are still untouched.
    engine::SceneObject& oneLayout = Child(self, kOneButtonPath);
    engine::SceneObject& twoLayout = Child(self, kTwoButtonPath);
    oneLayout.SetActive(oneButton);
    twoLayout.SetActive(!oneButton);
}

void CommonDialog::ShowDialog() {
    sceneObject().SetActive(true);
}

void CommonDialog::ActionButton1() {
    Act(settings.button1Type, settings.button1Url);
}
void CommonDialog::ActionButton2() {
    Act(settings.button2Type, settings.button2Url);
}

// The address refers into the stored record, so it is only good until something replaces that
// record. Type 2 has no case of its own and takes the default branch.
void CommonDialog::Act(int32_t type, const std::string& url) {
    switch (type) {
        case kTypeQuit:
            // Quitting bypasses Close, so the close callback is not called on this path.
            engine::Application::Quit();
            return;
        case kTypeCloseAndOpen: {
            // The address is taken before the callback runs: the callback may set the dialog up
            // anew.
            const std::string address = url;
            Close();
            Open(address);
            return;
        }
        case kTypeClose:
            Close();
            return;
        default:
            Open(url);
            return;
    }
}

void CommonDialog::Open(const std::string& url) {
    // The address comes from the remote record: only web, store and mail addresses go to the
    // platform. Another is left out and the button goes on as if it had opened.
    if (!engine::IsOpenableAddress(url)) {
        engine::Log::Warning("announcement dialog: not opening \"" + url +
                             "\": not a web, store or mail address");
        return;
    }
    engine::Application::OpenURL(url);
}

// The object is deactivated before the callback runs, so a callback that shows the dialog again
// leaves it visible. OnClosed is kept afterwards, and a dialog shown and closed again calls it
// again.
void CommonDialog::Close() {
    sceneObject().SetActive(false);
    // A local copy, so a callback that replaces the dialog's callback runs to its end.
    if (std::function<void()> closed = OnClosed) closed();
}

// When this returns false, the callback has not been called, so a caller waiting for the close
// must go by the return value.
bool CommonDialog::TryShow(engine::SceneObject* canvasObject, std::string_view json,
                           std::function<void()> closed) {
    try {
        CommonDialogSettings record;
        std::string error;
        if (!ReadSettings(json, record, &error)) {
            engine::Log::Info("announcement dialog not shown: " + error);
            return false;
        }
        if (!record.isDisplay) return false;
        // Checked after the display flag, so a scene without the canvas logs nothing until a
        // record asks to be shown. The throw goes to the handler below, which logs it.
        if (!canvasObject) throw std::runtime_error("announcement dialog: no canvas");
        auto* dialog = canvasObject->GetComponent<CommonDialog>();
        if (!dialog)
            throw std::runtime_error("announcement dialog: no CommonDialog on " +
                                     canvasObject->name());
        dialog->SetUpDialog(record, std::move(closed));
        // Activation comes last, so a throw during setup leaves the canvas in the state it had.
        canvasObject->SetActive(true);
        return true;
    } catch (const std::exception& e) {
        engine::Log::Info(std::string("announcement dialog not shown: ") + e.what());
    } catch (...) {
        engine::Log::Info("announcement dialog not shown: unknown failure");
    }
    return false;
}

void CommonDialog::ExposeAutomationFields() {
    using D = CommonDialog;
    // "twoButtons" repeats the test SetUpDialog makes on the record instead of looking at which
    // layout is active.
    engine::automation::ExposeFields<D>(
        "CommonDialog",
        {
            {"shown",
             [](const D& d) { return nlohmann::json(d.sceneObject().activeInHierarchy()); }},
            {"twoButtons",
             [](const D& d) { return nlohmann::json(!d.settings.button2Text.empty()); }},
            {"isDisplay", [](const D& d) { return nlohmann::json(d.settings.isDisplay); }},
            {"caption", [](const D& d) { return nlohmann::json(d.settings.caption); }},
            {"button1Text", [](const D& d) { return nlohmann::json(d.settings.button1Text); }},
            {"button2Text", [](const D& d) { return nlohmann::json(d.settings.button2Text); }},
            {"button1Type", [](const D& d) { return nlohmann::json(d.settings.button1Type); }},
            {"button2Type", [](const D& d) { return nlohmann::json(d.settings.button2Type); }},
            {"button1Url", [](const D& d) { return nlohmann::json(d.settings.button1Url); }},
            {"button2Url", [](const D& d) { return nlohmann::json(d.settings.button2Url); }},
        });
}

}  // namespace Tavrek::Helper::CommonDialog
