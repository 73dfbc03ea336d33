/*
 * Builds two looping tween sequences once and ties their playback to the canvas's visibility. The
 * first frame assembles them from the editor's elements without starting them; from then on
 * showing restarts both from the beginning and hiding freezes them where they are.
 */
#include "game/title/UguiCanvasLoading.h"

#include "engine/core/Assert.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/TransformTweens.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiTweens.h"

namespace Tavrek::Fyndle17 {

namespace {
constexpr float kHopHeight = 15.0f;
constexpr double kHopHalfSeconds = 0.15;
constexpr double kWordsLeadInterval = 0.2;
constexpr double kPictureRestSeconds = 2.0;
constexpr double kPictureTurnSeconds = 0.3;
}  // namespace

UguiCanvasLoading::UguiCanvasLoading(const UguiCanvasLoading& other)
    : engine::Cloneable<UguiCanvasLoading, UguiCanvas>(other),
      Words(other.Words),
      sushi(other.sushi) {}

void UguiCanvasLoading::VisitRefs(engine::RefVisitor& visitor) {
    for (auto& word : Words) visitor(word);
    visitor(sushi);
}

void UguiCanvasLoading::Show() {
    UguiCanvas::Show();
    // Hide leaves the sequences paused in mid-cycle, so without the rewind the animation would
    // resume from there.
    seq.Rewind();
    seq.Play();
    seq2.Rewind();
    seq2.Play();
}

void UguiCanvasLoading::Hide() {
    UguiCanvas::Hide();
    seq.Pause();
    seq2.Pause();
}

void UguiCanvasLoading::PlayAnimation() {
    seq.Rewind();
    seq.Play();
    seq2.Rewind();
    seq2.Play();
}

// The delay is part of the hop, so it is waited again in each loop. With a delay of 0.26 the
// element starts at 0.26 s, is at 15 by 0.41 s and back at 0 by 0.56 s.
engine::Sequence UguiCanvasLoading::GetSequenceWordAnimation(engine::UiRect& w, float delay) {
    engine::Sequence hop = engine::Sequence::Create();
    hop.AppendInterval(delay);
    hop.Append(
        engine::TweenAnchorPosY(w, kHopHeight, kHopHalfSeconds).SetEase(engine::Ease::Linear));
    hop.Append(engine::TweenAnchorPosY(w, 0.0f, kHopHalfSeconds).SetEase(engine::Ease::Linear));
    return hop;
}

void UguiCanvasLoading::DoAnimationLoading() {
    ENGINE_ASSERT(Words.size() >= kWordCount,
                  "UguiCanvasLoading needs its ten Words set before its first frame");
    ENGINE_ASSERT(sushi, "UguiCanvasLoading needs its sushi picture set before its first frame");
    // Built once: a Show during a scene change only rewinds, it never allocates tweens.
    if (seq || seq2) return;

    seq = engine::Sequence::Create();
    seq.AppendInterval(kWordsLeadInterval);
    for (std::size_t i = 0; i < kWordCount; ++i) {
        ENGINE_ASSERT(Words[i], "UguiCanvasLoading: a Words entry is empty or destroyed");
        // Join places each hop at the start of the lead interval, not after it, so the 0.2 s does
        // not lengthen the cycle: 0.91 + 0.3 = 1.21 s.
        seq.Join(GetSequenceWordAnimation(*Words[i], kWordDelays[i]));
    }
    seq.SetLoops(kLoops, engine::LoopType::Restart);

    engine::Transform& picture = sushi->transform();
    seq2 = engine::Sequence::Create();
    seq2.AppendInterval(kPictureRestSeconds);
    seq2.Append(engine::TweenRotate(picture, {0, 0, 10}, kPictureTurnSeconds));
    // FastBeyond360 keeps the full turn from 10 down to -360, 370 degrees; the shortest way would
    // only undo the tilt.
    seq2.Append(engine::TweenRotate(picture, {0, 0, -360}, kPictureTurnSeconds,
                                    engine::RotateMode::FastBeyond360));
    // This rest runs into the opening one of the next loop, so the picture stands still for 4 s
    // between turns.
    seq2.AppendInterval(kPictureRestSeconds);
    seq2.SetLoops(kLoops, engine::LoopType::Restart);
}

}  // namespace Tavrek::Fyndle17
