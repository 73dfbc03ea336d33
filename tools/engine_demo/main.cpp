// The headless engine demo: a tiny scene with a routine, a tween sequence and a delayed call,
// run for ten seconds of manual-clock time at 60 frames per second. Every event is printed
// with the frame, game time and real time at which it happened.
//
//   engine_demo [--seconds N] [--time-scale S]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/loop/Engine.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TransformTweens.h"
#include "engine/tween/TweenManager.h"

namespace {

// Reads the clocks at the moment of the call, so each line carries the time of the event itself,
// whether it comes from a routine, a tween callback or main.
void Say(const std::string& what) {
    std::printf("[frame %4lld  game %7.3f s  real %7.3f s]  %s\n", engine::Time::frameCount(),
                engine::Time::time(), engine::Time::unscaledTime(), what.c_str());
}

// Gives x and y only, in local space, the same space the local-move tweens write to; snprintf cuts
// the text to the buffer if it would be longer.
std::string Position(const engine::Transform& t) {
    char text[64];
    engine::Vec3 p = t.localPosition();
    std::snprintf(text, sizeof text, "(%.3f, %.3f)", static_cast<double>(p.x),
                  static_cast<double>(p.y));
    return text;
}

// A ball that hops three times when told, while a routine counts the seconds.
class Ball : public engine::Component {
  protected:
    void Awake() override { Say("Ball.Awake"); }
    void Start() override {
        Say("Ball.Start: building the hop sequence (paused until played)");
        hop_ = engine::Sequence::Create();
        // One pass is up 0.25 s and down 0.25 s, so three loops take 1.5 s and fit inside the 2 s
        // the routine waits after playing them.
        hop_.Append(engine::TweenLocalMoveY(transform(), 1.0f, 0.25).SetEase(engine::Ease::OutQuad))
            .Append(engine::TweenLocalMoveY(transform(), 0.0f, 0.25).SetEase(engine::Ease::InQuad))
            .SetLoops(3)
            .OnStepComplete([this] { Say("hop landed at " + Position(transform())); })
            .OnComplete([] { Say("hop sequence complete"); });
        StartRoutine(Clockwork());
    }

  private:
    // Game and real time part ways here. Leaving frame rounding aside, half speed begins at 3 s on
    // both clocks; one game second then takes two real ones (game 4, real 5), and the real second
    // after it adds only half a game second (game 4.5, real 6).
    engine::Routine Clockwork() {
        Say("routine: started, waiting 1 s of game time");
        co_await engine::WaitSeconds{1.0};
        Say("routine: playing the hop sequence");
        hop_.Play();
        co_await engine::WaitSeconds{2.0};
        Say("routine: slowing time to half speed");
        engine::Time::SetTimeScale(0.5);
        co_await engine::WaitSeconds{1.0};
        Say("routine: one game second later (two real seconds)");
        co_await engine::WaitRealSeconds{1.0};
        Say("routine: one real second later; back to full speed");
        engine::Time::SetTimeScale(1.0);
        engine::TweenLocalMoveX(transform(), 3.0f, 1.0)
            .SetEase(engine::Ease::Linear)
            .OnComplete([this] { Say("roll ended at " + Position(transform())); });
        // Yields once so that the new tween can move before its position is printed.
        co_await engine::NextFrame{};
        Say("routine: the roll is under way at " + Position(transform()));
    }

    // Kept as a member because Start builds the sequence and the routine plays it a second later.
    engine::Sequence hop_;
};

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    // Stops one short of the end because the option needs a value after it: a trailing --seconds
    // is ignored and the default of 10 stays.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atof(argv[++i]);
    }
    engine::Log::SetEnabled(true);
    engine::Log::AddSink(std::make_shared<engine::StderrSink>());

    engine::Engine eng;
    // Must precede Boot, since the ball builds its sequence under this default: the roll starts
    // unasked, while the hops wait for Play.
    engine::Tweens::SetDefaultAutoPlay(engine::AutoPlay::Tweens);
    engine::SceneRegistry::Register("Demo", [](engine::Scene& scene) {
        engine::SceneObject& ball = scene.CreateObject("Ball");
        ball.AddComponent<Ball>();
    });
    eng.Boot("Demo");
    engine::DelayedCall(8.0, [] { Say("delayed call after 8 real seconds"); });

    std::printf("Running %.1f s of manual-clock time at 60 frames per second\n", seconds);
    eng.RunFor(seconds);
    Say("done; frames run: " + std::to_string(engine::Time::frameCount()));
    return 0;
}
