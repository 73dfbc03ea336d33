/*
 * Plays a button's press and decides when its action runs. Start records the resting scale and
 * starts the idle pulse, pushButton sets the guard and launches the tweens, and Update counts the
 * guard down. The tween callbacks outlive the call, so they hold Refs and test them before
 * touching the component or its image.
 */
#include "game/social/ButtonAnimation.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiTweens.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Helper::Line {

void ButtonAnimation::Start() {
    rectTransform = sceneObject().GetComponent<engine::UiRect>();
    // Only the y scale is read, and pushButton writes it to all three axes, so the button needs a
    // uniform scale.
    defaultScale = transform().localScale().y;
    if (repeatFade == 0) return;
    if (engine::UiRect* pulse = repeatFadeTransform.get())
        if (auto* group = pulse->sceneObject().GetComponent<engine::CanvasGroup>())
            engine::TweenAlpha(*group, kPulseAlpha, kPulseSeconds)
                .SetEase(engine::Ease::InCubic)
                .SetLoops(-1, engine::LoopType::Yoyo);
}

void ButtonAnimation::Update() {
    if (!buttonPushed) return;
    timer -= static_cast<float>(engine::Time::deltaTime());
    if (timer <= 0) buttonPushed = false;
}

void ButtonAnimation::pushButton() {
    if (buttonPushed) return;
    // Set before the callback runs, so an action that calls pushButton again is ignored.
    buttonPushed = true;
    timer = pressTwiceSaveTime;
    if (!muteBtnSE) Tavrek::Fyndle17::PlaySE("button_main");
    if (callBackOnPush) callBack.Invoke();

    engine::Ref<ButtonAnimation> self(this);
    if (chageColor) {
        if (auto* image = sceneObject().GetComponent<engine::Image>()) {
            engine::Ref<engine::Image> face(image);
            engine::TweenColor(*image, {kFlashGrey, kFlashGrey, kFlashGrey, 1}, kSquashSeconds)
                .SetEase(engine::Ease::OutSine)
                .SetUpdate(true)
                .SetLoops(2, engine::LoopType::Yoyo)
                .OnStart([face] {
                    if (face) face->color = engine::Color::White();
                });
        }
    }
    // The squash is measured from the recorded scale, not the current one, so presses that overlap
    // do not compound: from 1 it goes to 0.9 and back, never to 0.81.
    const float rest = defaultScale;
    engine::TweenScaleY(transform(), rest * kSquash, kSquashSeconds)
        .SetEase(engine::Ease::OutSine)
        .SetUpdate(true)
        .SetLoops(2, engine::LoopType::Yoyo)
        .OnStart([self, rest] {
            if (self) self->transform().SetLocalScale({rest, rest, rest});
        })
        .OnComplete([self, rest] {
            if (!self) return;
            self->transform().SetLocalScale({rest, rest, rest});
            // callBackOnPush is read again after the pause, so changing it during the animation
            // affects whether the action runs here.
            engine::DelayedCall(kPauseSeconds, [self] {
                if (self && !self->callBackOnPush) self->callBack.Invoke();
            });
        });
}

}  // namespace Tavrek::Helper::Line
