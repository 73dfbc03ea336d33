/*
 * Drives the title scene: it moves between the title, game select and stage select canvases,
 * forwards the settings switches, and decides at start which dialogs appear. Awake connects the
 * settings events; Start then hands out the camera, sets the switches and runs the dialog checks.
 * A screen change fades the old canvas out and brings the next one in from the completion
 * callback, with selectedStageSelectGame remembering the stage select in use. The review request
 * keeps its counts and last date in the preference store, so its decision spans several runs.
 */
#include "game/title/TitleController.h"

#include <array>
#include <utility>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/DateTime.h"
#include "engine/core/Log.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/WallClock.h"
#include "engine/platform/Application.h"
#include "engine/platform/Prefs.h"
#include "game/analytics/FirebaseAnalyticsUtility.h"
#include "game/core/GameManager.h"
#include "game/dialogs/ATTDialog.h"
#include "game/dialogs/CommonDialog.h"
#include "game/remoteconfig/FirebaseRemoteConfigVariables.h"
#include "game/social/LineController.h"
#include "game/sound/Sounds.h"
#include "game/title/UguiCanvasSettings.h"

namespace Tavrek::Fyndle17 {

namespace {

constexpr std::array<std::string_view, 5> kGame01Stages{"0101", "0102", "0103", "0104", "0105"};
constexpr std::array<std::string_view, 5> kGame02Stages{"0204", "0206", "0207", "0208", "0209"};
constexpr std::array<std::string_view, 5> kGame03Stages{"0304", "0305", "0306", "0307", "0309"};

}  // namespace

// The spans view constant arrays, so they stay valid for the whole run. An unknown kind gives an
// empty span.
std::span<const std::string_view> TitleController::StageIdentifiers(std::string_view kind) {
    if (kind == "Game01") return kGame01Stages;
    if (kind == "Game02") return kGame02Stages;
    if (kind == "Game03") return kGame03Stages;
    return {};
}

void TitleController::Awake() {
    // canvasSettings is held as a plain UguiCanvas, and the events exist only on the settings
    // type. If the reference is empty or of another type, nothing is connected.
    auto* settings = dynamic_cast<UguiCanvasSettings*>(canvasSettings.get());
    if (!settings) return;
    settings->OnClose.AddListener(this, &TitleController::ActionSettingsClose);
    settings->OnChangeMusicMode.AddListener(this,
                                            &TitleController::SettingHandlerOnChangeMusicMode);
    settings->OnChangeSEMode.AddListener(this, &TitleController::SettingHandlerOnChangeSEMode);
}

void TitleController::Start() {
    GameManager* gm = GameManager::Instance();
    if (gm) {
        for (const engine::Ref<engine::Canvas>* each :
             {&canvas, &canvasLine, &canvasCommonDialog, &canvasReviewDialog})
            if (engine::Canvas* target = each->get()) target->worldCamera = gm->uiCamera;
    }
    if (auto* settings = dynamic_cast<UguiCanvasSettings*>(canvasSettings.get())) {
        // Without a game manager the switches show the defaults the store would give.
        settings->SetParameter(gm ? gm->isMusicOn() : true, gm ? gm->isSEOn() : true);
    }
    // The two checks are independent: neither looks at whether the other opened its dialog.
    // ReviewDialog also counts this visit, so it has to run on every Start.
    AnnouncementDialog();
    ReviewDialog();
    // The tracking-permission flow starts from its dialog (it stays hidden on Android).
    if (engine::SceneObject* att = engine::SceneObject::FindActive("CanvasATTDialog")) {
        if (auto* dialog = att->GetComponent<Tavrek::Helper::ATTDialog::ATTDialog>())
            dialog->FirebaseRemoteConfigFetchEnd();
    } else {
        engine::Log::Warning("TitleController: the title has no \"CanvasATTDialog\"");
    }
}

void TitleController::AnnouncementDialog() {
    using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;
    // Only title visits that begin within the first half minute after launch.
    if (engine::Time::time() >= kAnnouncementWindowSeconds) return;
    // Without the holder the default record applies, which shows nothing.
    const std::string json = FirebaseRemoteConfigVariables::CommonDialog_contents();
    if (json.empty()) return;
    engine::Canvas* dialog = canvasCommonDialog.get();
    if (!dialog) return;
    // The callback runs later, when this controller may be gone, so it holds a Ref and tests it
    // instead of capturing this.
    engine::Ref<TitleController> self(this);
    // Shows nothing on any failure; the first frame goes on either way.
    Tavrek::Helper::CommonDialog::CommonDialog::TryShow(&dialog->sceneObject(), json, [self] {
        if (self) self->CommonDialogClosed();
    });
}

// ---- [review request] -------------------------------------------------------------------------

void TitleController::ReviewDialog() {
    using Tavrek::Helper::Firebase::FirebaseAnalyticsUtility;
    using Tavrek::Helper::Firebase::FirebaseRemoteConfigVariables;
    // Counts starts of the title, this one included. It is saved before any of the tests below, so
    // visits add up even while the request is off. The saturating add holds the count at its
    // maximum instead of wrapping to a negative number.
    const int32_t games = engine::SaturatingAdd(engine::Prefs::GetInt(kPrefKeyHowManyGames, 0), 1);
    engine::Prefs::SetInt(kPrefKeyHowManyGames, games);
    engine::Prefs::Save();
    engine::Log::Info(std::to_string(games));

    // Without the holder the shipped defaults decide, as a failed fetch would leave them.
    const bool on = FirebaseRemoteConfigVariables::ReviewRequest_on();
    const int64_t startCount = FirebaseRemoteConfigVariables::ReviewRequest_startCount();
    const int64_t retryMinutes = FirebaseRemoteConfigVariables::ReviewRequest_retryInterval();
    const int64_t endCount = FirebaseRemoteConfigVariables::ReviewRequest_endCount();

    // The flag is set by actionReviewRequestYes and ends the request for good.
    if (!on || engine::Prefs::GetInt(kPrefKeyNeverReview, 0) == 1) return;
    const int64_t later = engine::Prefs::GetInt(kPrefKeyReviewLater, 0);
    // The limit is on presses of Later: with endCount 3, counts of 0 to 2 go on and the third
    // press ends the requests. The analytics property is then set again on each later visit.
    if (endCount <= later) {
        if (FirebaseAnalyticsUtility* analytics = FirebaseAnalyticsUtility::Instance())
            analytics->SetUserPropertyReviewRequestNever();
        return;
    }
    // The count already includes this visit, so with startCount 5 the fifth visit is the first to
    // pass.
    if (games < startCount) return;

    // UTC keeps the interval right when the device changes its time zone between two visits.
    const engine::DateTime now = engine::WallClock::UtcNow();
    const std::string last = engine::Prefs::GetString(kPrefKeyLastReviewDate, "");
    if (!last.empty()) {
        // Text that does not read in the pattern counts as long ago.
        const engine::DateTime shown =
            engine::DateTime::ParseExact(last, engine::DateTime::kPatternSeconds)
                .value_or(engine::DateTime::MinValue());
        // With retryMinutes 60, a difference of 59 returns and one of 60 goes on. A stored date
        // ahead of the clock gives a negative difference and also returns. The MinValue fallback
        // makes the difference span many centuries, so unreadable text does not block the request.
        if (engine::TotalMinutes(now - shown) < static_cast<double>(retryMinutes)) return;
    }
    // Written in the pattern that ParseExact reads above. The interval therefore runs from when
    // the request was shown, not from when it was answered.
    engine::Prefs::SetString(kPrefKeyLastReviewDate, now.Format(engine::DateTime::kPatternSeconds));
    engine::Prefs::Save();
    ReviewRequestDialogOpen();
}

void TitleController::ReviewRequestDialogOpen() {
    if (engine::Canvas* dialog = canvasReviewDialog.get()) dialog->sceneObject().SetActive(true);
}

void TitleController::actionReviewRequestYes() {
    using Tavrek::Helper::Firebase::FirebaseAnalyticsUtility;
    if (FirebaseAnalyticsUtility* analytics = FirebaseAnalyticsUtility::Instance()) {
        analytics->LogEventReviewRequestYes();
        analytics->SetUserPropertyReviewRequestYes();
    }
    // The dialog is closed and the never flag saved before the store identifier is tested, so a
    // yes counts even if no page can be opened. Saving also comes before OpenURL because that call
    // can send the app to the background.
    if (engine::Canvas* dialog = canvasReviewDialog.get()) dialog->sceneObject().SetActive(false);
    engine::Prefs::SetInt(kPrefKeyNeverReview, 1);
    engine::Prefs::Save();
    if (storePackageId.empty()) {
        engine::Log::Warning(
            "TitleController: the store package identifier is not set; store page not opened");
        return;
    }
    engine::Application::OpenURL(std::string(kStoreAddress) + storePackageId);
}

void TitleController::actionReviewRequestLater() {
    using Tavrek::Helper::Firebase::FirebaseAnalyticsUtility;
    if (FirebaseAnalyticsUtility* analytics = FirebaseAnalyticsUtility::Instance()) {
        analytics->LogEventReviewRequestLater();
        analytics->SetUserPropertyReviewRequestLater();
    }
    // This is the count ReviewDialog compares with endCount. Only a press of Later raises it;
    // showing the dialog does not.
    engine::Prefs::SetInt(kPrefKeyReviewLater,
                          engine::SaturatingAdd(engine::Prefs::GetInt(kPrefKeyReviewLater, 0), 1));
    engine::Prefs::Save();
    if (engine::Canvas* dialog = canvasReviewDialog.get()) dialog->sceneObject().SetActive(false);
}

// Shows the canvas at once, without the fade that the button actions use.
void TitleController::TitleStart() {
    if (canvasTitle) canvasTitle->Show();
    PlayTitleBGM();
}

void TitleController::TitleGameSelectStart() {
    if (canvasGameSelect) canvasGameSelect->Show();
    PlayTitleBGM();
}

// The callback is handed to the canvas and run by its hide animation, so it must own what it uses.
// With an empty from there is no animation, and the callback is dropped as well.
void TitleController::FadeOutThen(const engine::Ref<UguiCanvas>& from, std::function<void()> then) {
    if (UguiCanvas* canvasFrom = from.get()) canvasFrom->HideWithAnimation(0, std::move(then));
}

void TitleController::FadeIn(const engine::Ref<UguiCanvas>& to) {
    if (UguiCanvas* canvasTo = to.get()) canvasTo->ShowWithAnimation(0, nullptr);
}

void TitleController::ActionStart() {
    PlaySE("button_main");
    // The next canvas is copied into the callback as a Ref, so the callback does not depend on
    // this controller when the fade ends.
    FadeOutThen(canvasTitle, [next = canvasGameSelect] { FadeIn(next); });
}

void TitleController::ActionBackToTitle() {
    PlaySE("button_cancel");
    FadeOutThen(canvasGameSelect, [next = canvasTitle] { FadeIn(next); });
}

void TitleController::ActionStageSelect(const std::string& stage) {
    PlaySE("button_main");
    // The choice is made before the fade because the callback copies it at that moment, and
    // ActionBackToStageSelect and ActionStageSelectGame read it later. An unmatched name leaves
    // the earlier choice in place.
    if (stage == "Game01")
        selectedStageSelectGame = canvasStageSelectGame01;
    else if (stage == "Game02")
        selectedStageSelectGame = canvasStageSelectGame02;
    else if (stage == "Game03")
        selectedStageSelectGame = canvasStageSelectGame03;
    FadeOutThen(canvasGameSelect, [next = selectedStageSelectGame] { FadeIn(next); });
}

void TitleController::ActionBackToStageSelect() {
    PlaySE("button_cancel");
    FadeOutThen(selectedStageSelectGame, [next = canvasGameSelect] { FadeIn(next); });
}

void TitleController::ActionStageSelectGame(const std::string& game) {
    PlaySE("button_main");
    // The stage buttons sit on the stage select, which stays up until the loading canvas covers
    // it: it takes no more taps, so a second tap cannot start a second scene change.
    if (selectedStageSelectGame) selectedStageSelectGame->StopTakingInput();
    // The name is copied because the parameter is a reference that may be gone when the callback
    // runs. The manager is looked up only then, and without one no scene change starts.
    FadeOutThen(canvasGameSelect, [game] {
        if (GameManager* gm = GameManager::Instance()) gm->GoToGame(game);
    });
}

void TitleController::ActionSettings() {
    PlaySE("button_main");
    if (canvasSettings) canvasSettings->ShowWithAnimation(0, nullptr);
}

// Connected to the settings canvas's OnClose in Awake. It plays no sound of its own, unlike
// ActionSettings.
void TitleController::ActionSettingsClose() {
    if (canvasSettings) canvasSettings->HideWithAnimation(0, nullptr);
}

void TitleController::ActionMoreApps() {
    PlaySE("button");
    if (makerHomeUrl.empty()) {
        engine::Log::Warning(
            "TitleController: the maker's home address is not set; more-apps link not opened");
        return;
    }
    std::string url = makerHomeUrl;
    // Ensures one slash between the address and the query, whether or not the setting ends in one.
    // The empty test above is what makes back() valid here.
    if (url.back() != '/') url += '/';
    url += kMoreAppsQuery;
    engine::Application::OpenURL(url);
}

void TitleController::ActionLine() {
    PlaySE("button_main");
    // The canvas and its controller are both optional; without either, the press only makes its
    // sound.
    if (engine::Canvas* line = canvasLine.get())
        if (auto* controller =
                line->sceneObject().GetComponent<Tavrek::Helper::Line::LineController>())
            controller->ActionOpen();
}

void TitleController::ActionLineClose() {
    if (engine::Canvas* line = canvasLine.get())
        if (auto* controller =
                line->sceneObject().GetComponent<Tavrek::Helper::Line::LineController>())
            controller->ActionClose();
}

void TitleController::SettingHandlerOnChangeMusicMode(bool val) {
    SetMusicSwitch(val);
}

void TitleController::SettingHandlerOnChangeSEMode(bool val) {
    SetSESwitch(val);
}

// The first shown canvas in the listed order wins, and the result is empty when none is shown.
// Settings and dialogs are not in the list, so opening one over a screen does not change the
// answer.
std::string TitleController::shownScreen() const {
    for (const engine::Ref<UguiCanvas>* each :
         {&canvasTitle, &canvasGameSelect, &canvasStageSelectGame01, &canvasStageSelectGame02,
          &canvasStageSelectGame03})
        if (const UguiCanvas* screen = each->get(); screen && screen->isShown())
            return screen->sceneObject().name();
    return {};
}

void TitleController::ExposeAutomationFields() {
    engine::automation::ExposeFields<TitleController>(
        "TitleController",
        {
            {"shownScreen",
             [](const TitleController& t) { return nlohmann::json(t.shownScreen()); }},
            engine::automation::Member("selectedStageSelectGame",
                                       &TitleController::selectedStageSelectGame),
            engine::automation::Member("makerHomeUrl", &TitleController::makerHomeUrl),
            {"reviewDialogShown",
             [](const TitleController& t) {
                 // A missing review canvas reads as false, the same as a closed one.
                 const engine::Canvas* dialog = t.canvasReviewDialog.get();
                 return nlohmann::json(dialog && dialog->sceneObject().activeSelf());
             }},
        });
}

}  // namespace Tavrek::Fyndle17
