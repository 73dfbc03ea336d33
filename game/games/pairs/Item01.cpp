/*
 * Runs a card made of a cover (normalFig) and a picture (altFig), with a plain base kind and
 * variants that slide, turn or lift those figures. A click that passes the isOpen and canClick
 * test goes to the listeners first and then opens the card. The base changes its figures with
 * zero-length tweens, while the variants take time over it. isOpen is set as opening starts and,
 * in the animated closings, cleared by a completion callback, so it also guards against clicks
 * during movement. Callbacks that run later hold a Ref to the item and test it before use.
 */
#include "game/games/pairs/Item01.h"

#include <nlohmann/json.hpp>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/SpriteTweens.h"
#include "engine/trace/Trace.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"

namespace Tavrek::Fyndle17 {
namespace {

using engine::Ease;
using engine::Ref;
using engine::RotateMode;
using engine::SceneObject;
using engine::Sequence;
using engine::SpriteRenderer;
using engine::Tween;
using engine::Vec3;

constexpr double kAtOnce = 0.0;
constexpr double kEntrySeconds = 0.5;
constexpr double kMoveSeconds = 0.15;  // open, close and each half of a flip
constexpr double kFlySeconds = 0.6;    // a found pair's cover leaving
constexpr float kEntryOffset = -5.0f;  // the slide-in starts this far left
constexpr float kRiseOffset = -0.5f;   // the rise-in starts this far down
constexpr float kFlyHeight = 30.0f;

SpriteRenderer* RendererOf(const Ref<SceneObject>& figure) {
    SceneObject* object = figure.get();
    return object ? object->GetComponent<SpriteRenderer>() : nullptr;
}

// A zero-length fade, or an empty handle when the figure has no renderer.
Tween AlphaAtOnce(SpriteRenderer* renderer, float alpha) {
    // Open and close drop the returned handle and let the tween run by itself; sequence builders
    // test it before adding it.
    return renderer ? engine::TweenFade(*renderer, alpha, kAtOnce) : Tween();
}

// A figure without a renderer has nothing to fade: leave it out of the sequence instead of
// placing an empty handle (which the sequence would warn about).
void Join(Sequence& sequence, const Tween& tween) {
    if (tween) sequence.Join(tween);
}

}  // namespace

// ---- Item01
// --------------------------------------------------------------------------------------

void Item01::Awake() {
    // Both figures stay hidden until an entry animation shows them, so the card is not seen
    // resting in its cell before it enters.
    Show(normalFig, false);
    Show(altFig, false);
}

void Item01::Show(const Ref<SceneObject>& figure, bool active) {
    if (SceneObject* object = figure.get()) object->SetActive(active);
}

SpriteRenderer* Item01::normalRenderer() const {
    return RendererOf(normalFig);
}
SpriteRenderer* Item01::altRenderer() const {
    return RendererOf(altFig);
}

void Item01::OnPointerClick(const engine::PointerEventData&) {
    if (isOpen || !canClick) return;
    // Listeners run while isOpen is still false. One that clears canClick does not stop this card
    // from opening, since the test above has already passed.
    onPointerClickCallBack.Invoke(&sceneObject());
    DoOpenAnimation();
}

void Item01::SetInitSettings(const std::string& _type) {
    type = _type;
}

void Item01::DoFirstAnimation(float delay) {
    Sequence sequence = Sequence::Create();
    // The base kind honours the delay; the variants below leave the parameter unused and enter at
    // once.
    sequence.SetDelay(delay);
    if (Tween fade = AlphaAtOnce(normalRenderer(), 1.0f)) sequence.Append(fade);
    sequence.Play();
}

void Item01::DoOpenAnimation() {
    // Set before any tween is made, so a second tap is refused from this moment.
    isOpen = true;
    if (SceneObject* cover = normalFig.get())
        engine::TweenScaleX(cover->transform(), 0.0f, kAtOnce);
    AlphaAtOnce(normalRenderer(), 0.0f);
    if (SceneObject* picture = altFig.get())
        engine::TweenScaleX(picture->transform(), 1.0f, kAtOnce);
    AlphaAtOnce(altRenderer(), 1.0f);
}

void Item01::DoCloseAnimation() {
    if (SceneObject* cover = normalFig.get())
        engine::TweenScaleX(cover->transform(), 1.0f, kAtOnce);
    AlphaAtOnce(normalRenderer(), 1.0f);
    if (SceneObject* picture = altFig.get())
        engine::TweenScaleX(picture->transform(), 0.0f, kAtOnce);
    AlphaAtOnce(altRenderer(), 0.0f);
    // The tweens above have zero length, so no completion callback is needed before clicks are
    // accepted again.
    isOpen = false;
}

void Item01::DoFlushAnimation(float delay) {
    // The trace is sent when the flash is requested, before the delay has passed and even when
    // there is no picture to flash.
    engine::automation::Trace::Emit("item.flash",
                                    {{"object", sceneObject().name()}, {"delay", delay}});
    SpriteRenderer* picture = altRenderer();
    if (!picture) return;
    Sequence sequence = Sequence::Create();
    sequence.SetDelay(delay);
    // The picture turns white at once, holds for kFlashHoldSeconds and then fades to half grey,
    // where it stays.
    sequence.Append(engine::TweenColor(*picture, engine::Color::White(), kAtOnce));
    sequence.AppendInterval(kFlashHoldSeconds);
    sequence.Append(engine::TweenColor(*picture, {0.5f, 0.5f, 0.5f, 1.0f}, kFlashFadeSeconds));
    sequence.Play();
}

void Item01::DealPicture(const std::string& _type) {
    // The type is stored before the renderer check, so pairs can be judged even on an item that
    // cannot show its picture.
    type = _type;
    SpriteRenderer* picture = altRenderer();
    if (!picture) return;
    const std::string name = std::string(spritePrefix()) + _type;
    // The name is the kind's prefix followed by the type, such as "03". Without an atlas the
    // sprite is cleared, so no earlier picture stays on the card.
    picture->sprite = spriteAtlas ? spriteAtlas->GetSprite(name) : nullptr;
}

void Item01::FlipOpen() {
    isOpen = true;
    SceneObject* cover = normalFig.get();
    if (!cover) return;
    Ref<Item01> self(this);
    // The flip has two halves of 0.15 s. The cover narrows to zero width, the figures are swapped
    // while nothing can be seen, and the picture then widens, 0.3 s in all. The picture must
    // already be at x scale 0, or it would appear at full width at the swap.
    engine::TweenScaleX(cover->transform(), 0.0f, kMoveSeconds)
        .SetEase(Ease::OutExpo)
        .OnComplete([self] {
            // The item may be gone by the time the first half ends, which is why the callback
            // holds a Ref and not a plain pointer.
            if (!self) return;
            Show(self->normalFig, false);
            Show(self->altFig, true);
            if (SceneObject* picture = self->altFig.get())
                engine::TweenScaleX(picture->transform(), 1.0f, kMoveSeconds).SetEase(Ease::InExpo);
        });
}

void Item01::FlipClose() {
    SceneObject* picture = altFig.get();
    Ref<Item01> self(this);
    // This second half serves both paths: as the completion of the narrowing picture, or directly
    // when there is no picture to narrow. It relies on the cover still having the zero width that
    // FlipOpen left.
    auto turnBack = [self] {
        if (!self) return;
        Show(self->normalFig, true);
        Show(self->altFig, false);
        if (SceneObject* cover = self->normalFig.get())
            engine::TweenScaleX(cover->transform(), 1.0f, kMoveSeconds).SetEase(Ease::InExpo);
        // Cleared as the cover starts to widen, not when it is done, so the card counts as closed
        // 0.15 s before the flip ends.
        self->isOpen = false;
    };
    if (!picture) {
        turnBack();
        return;
    }
    engine::TweenScaleX(picture->transform(), 0.0f, kMoveSeconds)
        .SetEase(Ease::OutExpo)
        .OnComplete(turnBack);
}

void Item01::DealNarrowPicture(const std::string& _type) {
    // Gives FlipOpen the zero width from which its second half widens the picture.
    if (SceneObject* picture = altFig.get())
        engine::TweenScaleX(picture->transform(), 0.0f, kAtOnce);
    DealPicture(_type);
}

void Item01::FlyCoverOff(engine::Vec3 to, bool spin) {
    SceneObject* cover = normalFig.get();
    if (!cover) return;
    Ref<Item01> self(this);
    Sequence sequence = Sequence::Create();
    sequence.Append(engine::TweenLocalMove(cover->transform(), to, kFlySeconds));
    // 1080 degrees is three full turns within the 0.6 s flight. The mode matters because the end
    // angle equals 0, so a shortest-way rotation would not turn at all.
    if (spin)
        sequence.Join(engine::TweenLocalRotate(cover->transform(), {0, 0, 1080}, kFlySeconds,
                                               RotateMode::FastBeyond360));
    // Hiding waits for the end so that the flight can be seen. Just the alpha changes; the cover
    // object stays active at its far position.
    sequence.OnComplete([self] {
        if (self) AlphaAtOnce(self->normalRenderer(), 0.0f);
    });
    sequence.Play();
}

void Item01::ExposeAutomationFields() {
    engine::automation::ExposeFields<Item01>(
        "Item01", {
                      engine::automation::Member("type", &Item01::type),
                      engine::automation::Member("isOpen", &Item01::isOpen),
                      engine::automation::Member("canClick", &Item01::canClick),
                  });
}

// ---- Item0101
// ------------------------------------------------------------------------------------

void Item0101::SetInitSettings(const std::string& _type) {
    DealPicture(_type);
}

void Item0101::DoFirstAnimation(float) {
    engine::Transform& item = transform();
    Ref<Item01> self(this);
    Sequence sequence = Sequence::Create();
    sequence.Append(engine::TweenLocalMoveX(item, kEntryOffset, kAtOnce));
    // Showing the figures at time 0, along with the jump to x -5, keeps them from appearing at the
    // resting place first.
    sequence.InsertCallback(0, [self] {
        if (!self) return;
        Show(self->normalFig, true);
        Show(self->altFig, true);
    });
    if (Tween fade = AlphaAtOnce(normalRenderer(), 1.0f)) sequence.Append(fade);
    Join(sequence, AlphaAtOnce(altRenderer(), 1.0f));
    // The steps before this one have zero length, so slide and turn both start at 0 and the entry
    // takes 0.5 s, with or without the fades.
    sequence.Join(engine::TweenLocalMoveX(item, 0.0f, kEntrySeconds));
    sequence.Join(
        engine::TweenLocalRotate(item, {0, 0, -360}, kEntrySeconds, RotateMode::FastBeyond360));
    sequence.Play();
}

void Item0101::DoOpenAnimation() {
    isOpen = true;
    SceneObject* cover = normalFig.get();
    if (!cover) return;
    // The picture has been showing under the cover since the entry, so opening just pushes the
    // cover up and right and tilts it.
    engine::TweenLocalMove(cover->transform(), {2, 2, 0}, kMoveSeconds).SetEase(Ease::OutExpo);
    engine::TweenLocalRotate(cover->transform(), {0, 0, -30}, kMoveSeconds).SetEase(Ease::OutExpo);
}

void Item0101::DoCloseAnimation() {
    SceneObject* cover = normalFig.get();
    if (!cover) {
        isOpen = false;
        return;
    }
    Ref<Item01> self(this);
    // The move carries the completion for both tweens, as the rotation below has the same length.
    // Until then isOpen stays true and taps are refused.
    engine::TweenLocalMove(cover->transform(), {0, 0, 0}, kMoveSeconds)
        .SetEase(Ease::OutExpo)
        .OnComplete([self] {
            if (self) self->isOpen = false;
        });
    engine::TweenLocalRotate(cover->transform(), {0, 0, 0}, kMoveSeconds).SetEase(Ease::OutExpo);
}

void Item0101::DoCorrectAnimation() {
    // Leaving here means that an item without a cover draws no random number.
    if (!normalFig) return;
    FlyCoverOff({engine::Random::Range(-kCorrectFlyRange, kCorrectFlyRange), kFlyHeight, 0}, true);
}

// ---- Item0102
// ------------------------------------------------------------------------------------

void Item0102::SetInitSettings(const std::string& _type) {
    DealNarrowPicture(_type);
}

void Item0102::DoFirstAnimation(float) {
    engine::Transform& item = transform();
    Ref<Item01> self(this);
    Sequence sequence = Sequence::Create();
    sequence.Append(engine::TweenLocalMoveX(item, kEntryOffset, kAtOnce));
    // The picture stays hidden during the entry; it was dealt with zero width and is not needed
    // until the card opens.
    sequence.InsertCallback(0, [self] {
        if (self) Show(self->normalFig, true);
    });
    sequence.Append(engine::TweenLocalMoveX(item, 0.0f, kEntrySeconds));
    sequence.Join(
        engine::TweenLocalRotate(item, {0, 0, -360}, kEntrySeconds, RotateMode::FastBeyond360));
    sequence.Play();
}

// ---- Item0103
// ------------------------------------------------------------------------------------

void Item0103::SetInitSettings(const std::string& _type) {
    engine::Log::Info(std::string(spritePrefix()) + _type);
    DealPicture(_type);
}

void Item0103::DoFirstAnimation(float) {
    engine::Transform& item = transform();
    Ref<Item01> self(this);
    Sequence sequence = Sequence::Create();
    sequence.Append(engine::TweenLocalMoveX(item, kEntryOffset, kAtOnce));
    // Both figures are shown because opening this kind moves the cover alone and does not activate
    // the picture.
    sequence.InsertCallback(0, [self] {
        if (!self) return;
        Show(self->normalFig, true);
        Show(self->altFig, true);
    });
    sequence.Append(engine::TweenLocalMoveX(item, 0.0f, kEntrySeconds));
    sequence.Play();
}

void Item0103::DoOpenAnimation() {
    isOpen = true;
    // An item without a cover still counts as open, since isOpen was set before this check.
    if (SceneObject* cover = normalFig.get())
        engine::TweenLocalMoveY(cover->transform(), kCoverOpenY, kMoveSeconds)
            .SetEase(Ease::OutExpo);
}

void Item0103::DoCloseAnimation() {
    SceneObject* cover = normalFig.get();
    if (!cover) {
        isOpen = false;
        return;
    }
    Ref<Item01> self(this);
    // isOpen is cleared after the cover is back at kCoverRestY, so a tap during the 0.15 s slide
    // does not reopen the card.
    engine::TweenLocalMoveY(cover->transform(), kCoverRestY, kMoveSeconds)
        .SetEase(Ease::OutExpo)
        .OnComplete([self] {
            if (self) self->isOpen = false;
        });
}

void Item0103::DoCorrectAnimation() {
    // The cover leaves to a fixed x of 3 without spinning, so found pairs of this kind look the
    // same each time.
    FlyCoverOff({3, kFlyHeight, 0}, false);
}

// ---- Item0104
// ------------------------------------------------------------------------------------

void Item0104::SetInitSettings(const std::string& _type) {
    DealNarrowPicture(_type);
}

void Item0104::DoFirstAnimation(float) {
    SceneObject* cover = normalFig.get();
    if (!cover) return;
    Ref<Item01> self(this);
    Sequence sequence = Sequence::Create();
    // The cover rises, not the item, so the item's own position is left alone.
    sequence.Append(engine::TweenLocalMoveY(cover->transform(), kRiseOffset, kAtOnce));
    sequence.InsertCallback(0, [self] {
        if (self) Show(self->normalFig, true);
    });
    // Fade and rise run side by side, the rise joined to the fade. Without a renderer there is no
    // fade to join, so the rise is appended after the jump; either way it lasts 0.5 s.
    if (SpriteRenderer* renderer = normalRenderer()) {
        sequence.Append(engine::TweenFade(*renderer, 1.0f, kEntrySeconds));
        sequence.Join(engine::TweenLocalMoveY(cover->transform(), 0.0f, kEntrySeconds));
    } else {
        sequence.Append(engine::TweenLocalMoveY(cover->transform(), 0.0f, kEntrySeconds));
    }
    sequence.Play();
}

// ---- Item0105
// ------------------------------------------------------------------------------------

void Item0105::SetInitSettings(const std::string& _type) {
    // Parks the picture at the place from which opening slides it in.
    if (SceneObject* picture = altFig.get())
        engine::TweenLocalMoveY(picture->transform(), kPictureAwayY, kAtOnce);
    DealPicture(_type);
}

void Item0105::DoFirstAnimation(float) {
    engine::Transform& item = transform();
    Ref<Item01> self(this);
    Sequence sequence = Sequence::Create();
    // The whole item starts 0.5 below its place and rises to local y 0, with just the cover
    // showing.
    sequence.Append(engine::TweenLocalMoveY(item, kRiseOffset, kAtOnce));
    sequence.InsertCallback(0, [self] {
        if (self) Show(self->normalFig, true);
    });
    sequence.Append(engine::TweenLocalMoveY(item, 0.0f, kEntrySeconds));
    sequence.Play();
}

void Item0105::DoOpenAnimation() {
    isOpen = true;
    SceneObject* picture = altFig.get();
    if (!picture) return;
    // The order matters: the picture is put away, then activated, then slid in. Activated first,
    // it could be seen for a moment wherever it was left.
    engine::TweenLocalMoveY(picture->transform(), kPictureAwayY, kAtOnce);
    picture->SetActive(true);
    engine::TweenLocalMoveY(picture->transform(), kPictureShownY, kMoveSeconds)
        .SetEase(Ease::OutExpo);
}

void Item0105::DoCloseAnimation() {
    SceneObject* picture = altFig.get();
    if (!picture) {
        isOpen = false;
        return;
    }
    Ref<Item01> self(this);
    engine::TweenLocalMoveY(picture->transform(), kPictureAwayY, kMoveSeconds)
        .SetEase(Ease::OutExpo)
        .OnComplete([self] {
            if (!self) return;
            // The picture is hidden after it has slid away, so the movement can be seen; isOpen
            // follows last and lets the next tap through.
            Show(self->altFig, false);
            self->isOpen = false;
        });
}

}  // namespace Tavrek::Fyndle17
