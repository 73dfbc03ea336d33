/*
 * Samples the loading canvas's two looping animations at chosen times: ten hopping words and a
 * picture that rests, tilts and spins. The first frame builds both sequences paused, Show plays
 * them from the start and Hide pauses them. Words 0 to 7 start 0.13 s apart, and 8 and 9 start
 * with 7; each climbs 15 units in 0.15 s and falls as fast. The expected heights follow from that
 * timetable.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "CanvasTestSupport.h"
#include "engine/tween/TweenManager.h"
#include "game/title/UguiCanvasLoading.h"

namespace {

using namespace canvas_test;
using Tavrek::Fyndle17::UguiCanvasLoading;

constexpr double kStep = 0.005;  // divides every time of the animation exactly enough

class UguiCanvasLoadingTest : public CanvasTest {
  protected:
    // A hidden loading canvas (as in the first scene) with ten words and the picture, after
    // its first frame.
    UguiCanvasLoading& Build(bool hideOnAwake = true) {
        auto& loading = MakeCanvas<UguiCanvasLoading>("CanvasLoading", hideOnAwake);
        for (int i = 0; i < 10; ++i) {
            engine::SceneObject& w =
                engine::SceneObject::Create("Word" + std::to_string(i), &loading.sceneObject());
            words[static_cast<std::size_t>(i)] = &w.AddComponent<engine::UiRect>();
            loading.Words.emplace_back(words[static_cast<std::size_t>(i)]);
        }
        engine::SceneObject& s = engine::SceneObject::Create("Sushi", &loading.sceneObject());
        sushi = &s.AddComponent<engine::UiRect>();
        loading.sushi = engine::Ref<engine::UiRect>(sushi);
        // Activated only now, because the first frame builds the sequences from the words and the
        // picture attached above.
        loading.sceneObject().SetActive(true);
        Step();  // first frame: the sequences are built
        return loading;
    }
    float Y(std::size_t i) const { return words[i]->anchoredPosition.y; }
    float Z() const { return sushi->transform().eulerAngles().z; }
    // Asks for a quarter step less so that rounding cannot add a step: 0.075 becomes 0.07375,
    // which 15 steps cover and 14 do not.
    void Advance(double seconds) { eng().RunFor(seconds - kStep / 4, kStep); }

    // Null until Build has run, so Y and Z must not be called before it.
    std::array<engine::UiRect*, 10> words{};
    engine::UiRect* sushi = nullptr;
};

TEST_F(UguiCanvasLoadingTest, SequencesAreBuiltOnTheFirstFrameAndStayStillUntilShown) {
    auto& loading = Build();
    ASSERT_TRUE(loading.wordSequence());
    ASSERT_TRUE(loading.pictureSequence());
    EXPECT_FALSE(loading.wordSequence().IsPlaying());
    EXPECT_FALSE(loading.pictureSequence().IsPlaying());
    // Words 7 to 9 start at 0.91 s and hop for 0.3 s, which gives 1.21. The picture takes 2 + 0.3
    // + 0.3 + 2 = 4.6 s.
    EXPECT_NEAR(loading.wordSequence().Duration(), 1.21, 1e-6);
    EXPECT_NEAR(loading.pictureSequence().Duration(), 4.6, 1e-6);
    // A running word cycle would be 0.58 s into its third round here, with word 3 in the air.
    Advance(3.0);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(Y(i), 0.0f);
    EXPECT_EQ(Z(), 0.0f);
}

TEST_F(UguiCanvasLoadingTest, WordsHopOneAfterAnotherAndTheLastThreeTogether) {
    auto& loading = Build();
    loading.Show();
    EXPECT_TRUE(loading.isShown());
    Advance(0.075);  // word 0 half-way up, linear
    EXPECT_NEAR(Y(0), 7.5f, 1e-3f);
    EXPECT_EQ(Y(1), 0.0f);
    // Word 0 peaked at 0.15 s and falls 100 units per second, so after 0.055 s it is at 15 - 5.5 =
    // 9.5.
    Advance(0.13);  // 0.205: word 1 half-way up, word 0 coming down for 0.055 s
    EXPECT_NEAR(Y(1), 7.5f, 1e-3f);
    EXPECT_NEAR(Y(0), 9.5f, 1e-3f);
    // Word 6 peaked at 0.93 s, so it has fallen 13 of its 15 units. Word 5 landed at 0.95 s.
    Advance(1.06 - 0.205);  // 1.06: the last three at the top together; word 6 coming down
    for (std::size_t i : {7u, 8u, 9u}) EXPECT_NEAR(Y(i), 15.0f, 1e-3f) << "word " << i;
    EXPECT_NEAR(Y(6), 2.0f, 1e-3f);
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(Y(i), 0.0f) << "word " << i;
    Advance(0.15);  // 1.21: the cycle ends with everything at rest
    for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(Y(i), 0.0f, 1e-3f) << "word " << i;
    Advance(0.075);  // the next cycle starts from the beginning
    EXPECT_EQ(loading.wordSequence().CompletedLoops(), 1);
    EXPECT_NEAR(Y(0), 7.5f, 1e-3f);
    EXPECT_EQ(Y(1), 0.0f);
}

TEST_F(UguiCanvasLoadingTest, PictureRestsTwoSecondsTiltsThenSpinsAFullTurnTheLongWay) {
    auto& loading = Build();
    loading.Show();
    Advance(2.0);
    EXPECT_EQ(Z(), 0.0f) << "still for the first 2 s after Show";
    Advance(0.3);
    EXPECT_NEAR(Z(), 10.0f, 1e-3f);
    Advance(0.15);
    // Half-way through the spin from 10 to -360: far from the short path between 10 and 0.
    EXPECT_GT(Z(), 20.0f);
    EXPECT_LT(Z(), 340.0f);
    Advance(0.15);
    EXPECT_NEAR(std::fmod(Z() + 360.0f, 360.0f), 0.0f, 1e-2f) << "upright after the spin";
    // From 2.6 s this reaches 6.6 s: the first cycle ends at 4.6 s and the second has then rested
    // for 2 s.
    Advance(2.0 + 2.0);  // rest, then the next cycle's rest
    EXPECT_NEAR(std::fmod(Z() + 360.0f, 360.0f), 0.0f, 1e-2f);
    Advance(0.3);
    EXPECT_NEAR(Z(), 10.0f, 1e-2f) << "the next cycle tilts from 0 again";
}

TEST_F(UguiCanvasLoadingTest, HidePausesAndEveryShowRestartsFromTheBeginningWithoutNewTweens) {
    auto& loading = Build();
    // Taken before Show, so the checks at the end can tell rewound sequences from newly built
    // ones.
    const engine::TweenId words0 = loading.wordSequence().id();
    const engine::TweenId picture0 = loading.pictureSequence().id();
    const std::size_t tweens = engine::Tweens::ActiveCount();

    loading.Show();
    Advance(0.5);
    loading.Hide();
    EXPECT_TRUE(loading.isHidden());
    // Word 2 peaked at 0.41 s, so it has fallen 9 units and stands at about 6.
    const float paused2 = Y(2);
    EXPECT_GT(paused2, 0.0f) << "word 2 is mid-hop at 0.5 s";
    Advance(1.0);
    EXPECT_EQ(Y(2), paused2) << "hidden: the animation stands still";

    loading.Show();
    EXPECT_EQ(Y(2), 0.0f) << "Show rewinds";
    Advance(0.075);
    EXPECT_NEAR(Y(0), 7.5f, 1e-3f);
    EXPECT_EQ(Y(2), 0.0f);
    Advance(2.0);
    EXPECT_GT(Z(), 0.0f) << "the picture's clock restarted too (still at 2 s, tilting at 2.075 s)";

    EXPECT_EQ(loading.wordSequence().id(), words0);
    EXPECT_EQ(loading.pictureSequence().id(), picture0);
    EXPECT_EQ(engine::Tweens::ActiveCount(), tweens) << "no tween is made by Show or Hide";
}

TEST_F(UguiCanvasLoadingTest, ShownOnAwakeIsStaticUntilTheNextShow) {
    auto& loading = Build(/*hideOnAwake=*/false);
    EXPECT_TRUE(loading.isShown());
    Advance(0.5);
    for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(Y(i), 0.0f);
    // Being shown on awake does not start playback; PlayAnimation does, without a call to Show.
    loading.PlayAnimation();
    Advance(0.075);
    EXPECT_NEAR(Y(0), 7.5f, 1e-3f);
}

}  // namespace
