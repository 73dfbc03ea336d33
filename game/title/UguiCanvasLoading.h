// UguiCanvasLoading: the canvas over a scene change, with two endless animations.
//
// A UguiCanvas whose Show also rewinds and plays, and whose Hide pauses, two sequences built
// once on the first frame: ten elements (Words) hopping one after another (a cycle of 1.21 s:
// 0.13 s apart, the last three together at 0.91 s, each up 15 units and down in 0.3 s) and a
// picture (sushi) that rests 2 s, tilts to 10 degrees, spins back through a full turn to -360
// and rests 2 s (4.6 s). Each repeats 1000 times. The sequences need the tween library set to
// start only single tweens by themselves (the game manager does so at creation); then the
// animation runs exactly between a Show and the next Hide, always from its beginning, and no
// tween is made during a scene change.
//
// Before the first frame the sequences do not exist: Show/Hide in Awake only change the canvas.
// Words must hold ten live elements and sushi one when the first frame comes (asserted).
//
// Main thread only.
#pragma once

#include <vector>

#include "engine/core/Object.h"
#include "engine/tween/Sequence.h"
#include "game/title/UguiCanvas.h"

namespace engine {
class UiRect;
}

namespace Tavrek::Fyndle17 {

class UguiCanvasLoading : public engine::Cloneable<UguiCanvasLoading, UguiCanvas> {
  public:
    static constexpr std::size_t kWordCount = 10;
    static constexpr float kWordDelays[kWordCount] = {0.0f,  0.13f, 0.26f, 0.39f, 0.52f,
                                                      0.65f, 0.78f, 0.91f, 0.91f, 0.91f};
    static constexpr int kLoops = 1000;

    UguiCanvasLoading() = default;
    // A copy has the editor values only; its sequences are built on its own first frame.
    UguiCanvasLoading(const UguiCanvasLoading& other);

    // Editor values: the hopping elements in order, and the turning picture.
    std::vector<engine::Ref<engine::UiRect>> Words;
    engine::Ref<engine::UiRect> sushi;

    void Show() override;
    void Hide() override;
    // Rewinds and plays both animations without touching the canvas.
    void PlayAnimation();
    // Builds both sequences (not playing). The first frame calls it.
    void DoAnimationLoading();

    const engine::Sequence& wordSequence() const { return seq; }
    const engine::Sequence& pictureSequence() const { return seq2; }

    void VisitRefs(engine::RefVisitor& visitor) override;
    std::string typeName() const override { return "UguiCanvasLoading"; }

  protected:
    void Start() override { DoAnimationLoading(); }

  private:
    engine::Sequence GetSequenceWordAnimation(engine::UiRect& w, float delay);

    engine::Sequence seq;
    engine::Sequence seq2;
};

}  // namespace Tavrek::Fyndle17
