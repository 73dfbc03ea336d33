// TitleController: the title scene's screens — title, game select, one stage select per game
// kind — and the settings canvas and more-apps link that open over them.
//
// Lives on the title scene's root object "TitleController"; the game manager finds it by that
// name and calls TitleStart (after launch) or TitleGameSelectStart (on a return from a game).
// Every screen change fades the old canvas out (0.3 s, input off at once) and only then fades
// the new one in (0.3 s); choosing a stage fades the game select out and then hands over to
// GameManager::GoToGame, which unloads this scene.
//
// Editor data: the canvas fields below and the buttons' bindings are set by the scene
// builder. The handlers with a text argument are bound to a button with a small lambda that
// holds a Ref to this component. Which stages a kind's select offers is the table of
// StageIdentifiers.
//
// On creation the controller listens to the settings canvas (close, music and sound-effect
// switches). On its first frame it gives the title's canvases the UI camera and sets the
// settings switches from the saved flags. A missing game manager makes every sound and music
// request a no-op; a missing canvas field skips the step that needs it.
//
// Main thread only.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/ui/Canvas.h"
#include "game/title/UguiCanvas.h"

namespace Tavrek::Fyndle17 {

class TitleController : public engine::Cloneable<TitleController> {
  public:
    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::Canvas> canvasLine;
    engine::Ref<engine::Canvas> canvasReviewDialog;
    engine::Ref<engine::Canvas> canvasCommonDialog;
    engine::Ref<UguiCanvas> canvasTitle;
    engine::Ref<UguiCanvas> canvasSettings;
    engine::Ref<UguiCanvas> canvasGameSelect;
    engine::Ref<UguiCanvas> canvasStageSelectGame01;
    engine::Ref<UguiCanvas> canvasStageSelectGame02;
    engine::Ref<UguiCanvas> canvasStageSelectGame03;
    // The stage select chosen last; empty until a game kind has been chosen in this scene.
    engine::Ref<UguiCanvas> selectedStageSelectGame;

    // The maker's home address (scheme, host, path ending in "/"), a per-build setting; the
    // more-apps button does nothing while it is empty.
    std::string makerHomeUrl;

    static constexpr std::string_view kMoreAppsQuery =
        "?utm_source=app&utm_campaign=bnr&utm_medium=fy17and";

    // The app's store package identifier, a per-build setting: the review request's yes opens
    // "market://details?id=" followed by it.
    std::string storePackageId;

    // ---- Review request ----
    // On each title start (the first frame of this scene) the start count grows; the dialog
    // (canvasReviewDialog's object, inactive while hidden) opens when the remote switch is on,
    // no yes was given, fewer later answers than the end count came, the start count has
    // reached the start count of the remote configuration and the retry interval (minutes) has
    // passed since the last showing. The answers are reported to analytics.
    static constexpr std::string_view kPrefKeyHowManyGames = "HOWMANYGAMES";
    static constexpr std::string_view kPrefKeyNeverReview = "NEVERDISPREVIEWREQUESTDIALOG";
    static constexpr std::string_view kPrefKeyReviewLater = "HOWMANYREVIEWREQUESTLATER";
    static constexpr std::string_view kPrefKeyLastReviewDate = "LASTCALLREVIEWDATE";
    static constexpr std::string_view kStoreAddress = "market://details?id=";

    void ReviewRequestDialogOpen();
    void CallReviewDialog() { ReviewRequestDialogOpen(); }
    void actionReviewRequestYes();
    void actionReviewRequestLater();

    // The stage identifiers a game kind ("Game01", "Game02", "Game03") offers, in button order;
    // empty for any other kind. A stage's scene is "Game" followed by its identifier.
    static std::span<const std::string_view> StageIdentifiers(std::string_view kind);

    void TitleStart();
    void TitleGameSelectStart();

    void ActionStart();
    void ActionBackToTitle();
    void ActionStageSelect(const std::string& stage);
    void ActionBackToStageSelect();
    void ActionStageSelectGame(const std::string& game);
    void ActionSettings();
    void ActionSettingsClose();
    void ActionMoreApps();
    // The sharing canvas (canvasLine's LineController): open with a sound, close silently.
    void ActionLine();
    void ActionLineClose();

    // The name of the screen canvas (title, game select or a stage select) that is shown now,
    // or empty while none is (between the fades of a change).
    std::string shownScreen() const;

    void VisitRefs(engine::RefVisitor& v) override {
        v(canvas);
        v(canvasLine);
        v(canvasReviewDialog);
        v(canvasCommonDialog);
        v(canvasTitle);
        v(canvasSettings);
        v(canvasGameSelect);
        v(canvasStageSelectGame01);
        v(canvasStageSelectGame02);
        v(canvasStageSelectGame03);
        v(selectedStageSelectGame);
    }

    std::string typeName() const override { return "TitleController"; }

    // Registers the fields automation reads ("shownScreen", "selectedStageSelectGame").
    static void ExposeAutomationFields();

  protected:
    void Awake() override;
    void Start() override;

    // The announcement is offered only on title starts within this much game time after launch.
    static constexpr double kAnnouncementWindowSeconds = 30.0;

  private:
    void AnnouncementDialog();
    // The announcement's close callback; nothing to do.
    void CommonDialogClosed() {}
    void ReviewDialog();
    void SettingHandlerOnChangeMusicMode(bool val);
    void SettingHandlerOnChangeSEMode(bool val);
    // Fades `from` out, then runs `then` (nothing is faded out when `from` is empty).
    void FadeOutThen(const engine::Ref<UguiCanvas>& from, std::function<void()> then);
    static void FadeIn(const engine::Ref<UguiCanvas>& to);
};

}  // namespace Tavrek::Fyndle17
