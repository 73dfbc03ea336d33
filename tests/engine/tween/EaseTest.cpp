/*
 * Pins down the easing curves purely through Evaluate(curve, t), with no tween or shared state
 * involved. Broad rules come first: exact end points, symmetry of the InOut curves, and In/Out
 * pairs mirroring each other. A few hand-computed values then fix the actual shapes, since a wrong
 * curve could still satisfy the symmetry rules. The last test covers curves that leave the 0 to 1
 * range.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/tween/Ease.h"

namespace {

using engine::Ease;
using engine::Evaluate;

// The cast is unchecked, so the index has to stay below kEaseCount.
Ease EaseAt(int i) {
    return static_cast<Ease>(i);
}

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (int i = 0; i < engine::kEaseCount; ++i) {
        SCOPED_TRACE(std::string(engine::ToString(EaseAt(i))));
        EXPECT_EQ(Evaluate(EaseAt(i), 0), 0);
        EXPECT_EQ(Evaluate(EaseAt(i), 1), 1);
        EXPECT_EQ(Evaluate(EaseAt(i), -0.5f), 0) << "clamped below";
        EXPECT_EQ(Evaluate(EaseAt(i), 1.5f), 1) << "clamped above";
    }
}

TEST(Ease, InOutCurvesArePointSymmetricAboutTheMiddle) {
    for (const Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart,
                         Ease::InOutQuint, Ease::InOutExpo, Ease::InOutCirc, Ease::InOutBack,
                         Ease::InOutElastic, Ease::InOutBounce}) {
        SCOPED_TRACE(std::string(engine::ToString(e)));
        EXPECT_NEAR(Evaluate(e, 0.5f), 0.5f, 1e-5);
        // Sampling the first half is enough, as 1 - t supplies the partner: 0.1 is checked against
        // 0.9.
        for (const float t : {0.1f, 0.25f, 0.4f}) {
            EXPECT_NEAR(Evaluate(e, t) + Evaluate(e, 1 - t), 1.0f, 1e-5) << "t = " << t;
        }
    }
}

TEST(Ease, OutCurvesMirrorTheirInCurves) {
    const std::pair<Ease, Ease> pairs[] = {
        {Ease::InSine, Ease::OutSine},       {Ease::InQuad, Ease::OutQuad},
        {Ease::InCubic, Ease::OutCubic},     {Ease::InQuart, Ease::OutQuart},
        {Ease::InQuint, Ease::OutQuint},     {Ease::InExpo, Ease::OutExpo},
        {Ease::InCirc, Ease::OutCirc},       {Ease::InBack, Ease::OutBack},
        {Ease::InElastic, Ease::OutElastic}, {Ease::InBounce, Ease::OutBounce},
    };
    for (const auto& [in, out] : pairs) {
        SCOPED_TRACE(std::string(engine::ToString(in)));
        for (const float t : {0.125f, 0.3f, 0.5f, 0.7f, 0.9f}) {
            // For InQuad at t = 0.3 the right side is 1 - 0.7 * 0.7 = 0.51.
            EXPECT_NEAR(Evaluate(out, t), 1 - Evaluate(in, 1 - t), 1e-5) << "t = " << t;
        }
    }
}

TEST(Ease, KnownValues) {
    EXPECT_EQ(Evaluate(Ease::Linear, 0.375f), 0.375f);
    EXPECT_EQ(Evaluate(Ease::InQuad, 0.5f), 0.25f);
    // 1 - 0.75 * 0.75 = 0.4375, exact in binary, so no tolerance is needed.
    EXPECT_EQ(Evaluate(Ease::OutQuad, 0.25f), 0.4375f);
    EXPECT_EQ(Evaluate(Ease::InOutQuad, 0.25f), 0.125f);
    EXPECT_EQ(Evaluate(Ease::InCubic, 0.5f), 0.125f);
    EXPECT_NEAR(Evaluate(Ease::OutSine, 0.5f), 0.7071068f, 1e-6);
    EXPECT_NEAR(Evaluate(Ease::InExpo, 0.5f), 0.03125f, 1e-7);
    EXPECT_NEAR(Evaluate(Ease::OutBounce, 1 / 2.75f), 1.0f, 1e-6);
}

TEST(Ease, BackOvershootsAndElasticOscillates) {
    // Starting from the normal range means that only an overshoot can move either bound.
    float lowest = 0, highest = 1;
    for (int i = 1; i < 100; ++i) {
        const float t = static_cast<float>(i) / 100;
        lowest = std::min(lowest, Evaluate(Ease::InBack, t));
        highest = std::max(highest, Evaluate(Ease::OutBack, t));
    }
    EXPECT_LT(lowest, -0.09f);  // about 10 % below the start
    EXPECT_GT(highest, 1.09f);
    EXPECT_GT(Evaluate(Ease::OutElastic, 0.1f), 1.0f);
}

}  // namespace
