/*
 * Presents a dialog of three alternative frames, switches its words and figures to English on
 * devices not set to Japanese, and reports the permission answer to analytics. Awake hands one
 * language flag to the adjusters, whose Start methods read it later, so the flag has to be in
 * place before the root is first shown. ShowDialog and HideDialog toggle the root, and ATTCallBack
 * reports an answer before hiding. Child objects are looked up by path on each call, so the path
 * constants must match the scene.
 */
#include "game/dialogs/ATTDialog.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/DeviceProfile.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"
#include "game/analytics/FirebaseAnalyticsUtility.h"
#include "game/fit/UguiImageAdjuster.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"

namespace Tavrek::Helper::ATTDialog {

using Firebase::FirebaseAnalyticsUtility;
using Firebase::FirebaseRemoteConfigVariables;

// ---- adjusters ----------------------------------------------------------------------------------

void UguiTextAdjuster::Start() {
    if (isJA) return;
    engine::Text* text = sceneObject().GetComponent<engine::Text>();
    if (!text) return;
    if (englishFont) text->font = englishFont;
    if (!englishText.empty()) text->text = englishText;
}

void UguiImageAdjuster::Start() {
    if (isJA) return;
    // The full qualification is needed because the bare name means this namespace's own class
    // here.
    Tavrek::Fyndle17::UguiImageAdjuster::ApplyEnglish(sceneObject(), spriteForEnglish, showOnlyJa,
                                                      showOnlyEn, dontChangeSize, engOffset);
}

// ---- dialog -------------------------------------------------------------------------------------

namespace {

// Works through the CanvasGroup and leaves the frame's object active. The three members move
// together because a frame with only its alpha at zero would still catch taps.
void SetGroup(const engine::SceneObject& owner, const char* path, bool on) {
    auto* group = owner.Find(path)->GetComponent<engine::CanvasGroup>();
    group->alpha = on ? 1.0f : 0.0f;
    group->interactable = on;
    group->blocksRaycasts = on;
}

}  // namespace

void ATTDialog::Awake() {
    const bool ja = isJA();
    const engine::SceneObject& self = sceneObject();
    // An entry's image flag decides which adjuster type is looked up, so it must agree with the
    // component on that object.
    for (const LanguageTarget& target : kLanguageTargets) {
        engine::SceneObject* object = self.Find(target.path);
        if (target.image)
            object->GetComponent<UguiImageAdjuster>()->isJA = ja;
        else
            object->GetComponent<UguiTextAdjuster>()->isJA = ja;
    }
    engine::SceneObject* root = self.Find(kRootPath);
    if (root->activeSelf()) root->SetActive(false);
}

// Android has no system prompt: nothing starts the dialog.
void ATTDialog::FirebaseRemoteConfigFetchEnd() {}

// Android has no system prompt to raise.
void ATTDialog::ActionButton() {}

// The range is checked while the value is still 64 bits wide. After the cast 4294967297 would
// become 1 and pick frame 1, but here it fails the test and nothing is shown.
void ATTDialog::DispATT() {
    const int64_t type = TrackingPermissionDialog_type();
    if (type >= 1 && type <= 3) ShowDialog(static_cast<int32_t>(type));
}

// The three conditions exclude one another, so one group ends up on: type 3 gives off, off, on,
// and type 7 gives on, off, off. Since all three are set each time, a second call can switch
// frames without hiding first.
void ATTDialog::ShowDialog(int32_t type) {
    const engine::SceneObject& self = sceneObject();
    self.Find(kRootPath)->SetActive(true);
    SetGroup(self, kFrame1Path, type != 2 && type != 3);
    SetGroup(self, kFrame2Path, type == 2);
    SetGroup(self, kFrame3Path, type == 3);
}

void ATTDialog::HideDialog() {
    sceneObject().Find(kRootPath)->SetActive(false);
}

// The status is forwarded unchanged, without a range check. Hiding does not depend on analytics,
// because the two reporting methods return quietly when there is no instance.
void ATTDialog::ATTCallBack(int32_t status) {
    engine::Log::Info("CallBackStatus: " + std::to_string(status));
    SetUserPropertyATTStatus(status);
    LogEventATTDialogCallback(status);
    HideDialog();
}

void ATTDialog::SetUserPropertyATTStatus(int32_t status) {
    if (auto* analytics = FirebaseAnalyticsUtility::Instance())
        analytics->SetUserPropertyATTStatus(status);
}

void ATTDialog::SetUserPropertyIOSVersion(float version) {
    if (auto* analytics = FirebaseAnalyticsUtility::Instance())
        analytics->SetUserPropertyIOSVersion(version);
}

void ATTDialog::LogEventATTDialogCallback(int32_t status) {
    if (auto* analytics = FirebaseAnalyticsUtility::Instance())
        analytics->LogEventATTDialogCallback(status);
}

bool ATTDialog::TrackingPermissionDialog_on() const {
    return FirebaseRemoteConfigVariables::TrackingPermissionDialog_on();
}

int64_t ATTDialog::TrackingPermissionDialog_type() const {
    return FirebaseRemoteConfigVariables::TrackingPermissionDialog_type();
}

int64_t ATTDialog::TrackingPermissionDialog_startCount() const {
    return FirebaseRemoteConfigVariables::TrackingPermissionDialog_startCount();
}

// Relies on the engine naming the language exactly "Japanese"; any other name selects the English
// side of the adjusters.
bool ATTDialog::isJA() const {
    return engine::ToString(engine::Application::systemLanguage()) == "Japanese";
}

void ATTDialog::ExposeAutomationFields() {
    using D = ATTDialog;
    engine::automation::ExposeFields<D>(
        "ATTDialog", {
                         {"shown",
                          [](const D& d) {
                              // An inactive parent also makes this false, even when the root's own
                              // flag is set.
                              const engine::SceneObject* root = d.sceneObject().Find(kRootPath);
                              return nlohmann::json(root && root->activeInHierarchy());
                          }},
                         {"frame",
                          [](const D& d) {
                              const engine::SceneObject* root = d.sceneObject().Find(kRootPath);
                              // The groups keep their last state while the root is inactive, so
                              // without this test a hidden dialog would report the frame it showed
                              // last.
                              if (!root || !root->activeInHierarchy()) return nlohmann::json(0);
                              const char* frames[] = {kFrame1Path, kFrame2Path, kFrame3Path};
                              for (int i = 0; i < 3; ++i) {
                                  const engine::SceneObject* frame =
                                      d.sceneObject().Find(frames[i]);
                                  const auto* group =
                                      frame ? frame->GetComponent<engine::CanvasGroup>() : nullptr;
                                  // One member is enough to test because SetGroup switches all
                                  // three together. With type 2 shown, the match comes at i = 1
                                  // and 2 is returned.
                                  if (group && group->interactable) return nlohmann::json(i + 1);
                              }
                              return nlohmann::json(0);
                          }},
                     });
}

}  // namespace Tavrek::Helper::ATTDialog
