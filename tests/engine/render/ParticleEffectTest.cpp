// The celebration burst: reproducible from a seed, moving by game time, ending by itself.
#include <gtest/gtest.h>

#include "RenderTestSupport.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/render/DrawList.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderSystem.h"

namespace {
using namespace render_test;
using engine::ParticleEffect;

// Runs particle bursts from a seed and checks their count, positions, end and drawing. MakeEffect
// sets up two bursts of 30 particles, 0.25 s apart, each particle living 0.5 to 1 s, so the last
// one is gone by 1.25 s at the latest. Tests seed the shared random generator before Play, then
// move time either through engine frames or directly with Advance. Tests that need other settings
// change the fields before calling Play.
class ParticleEffectTest : public RenderTest {
  protected:
    ParticleEffect& MakeEffect() {
        engine::SceneObject& o = engine::SceneObject::Create("Confetti");
        o.transform().SetPosition({0, -1, 0});
        auto& fx = o.AddComponent<ParticleEffect>();
        fx.burstCount = 30;
        fx.bursts = 2;
        fx.burstInterval = 0.25;
        fx.lifetimeMin = 0.5f;
        fx.lifetimeMax = 1.0f;
        return fx;
    }
    std::vector<engine::Vec3> Positions(const ParticleEffect& fx) {
        std::vector<engine::Vec3> out;
        // A particle's place is worked out on request from its own state and the effect's gravity,
        // so the same gravity must be passed for every particle.
        for (const auto& p : fx.particles()) out.push_back(p.position(fx.gravity));
        return out;
    }
    // Seeds, plays, runs `frames` frames and returns where the particles are.
    std::vector<engine::Vec3> Run(uint64_t seed, int frames) {
        engine::Random::Seed(seed);
        ParticleEffect& fx = MakeEffect();
        fx.Play();
        Frames(frames);
        // Taken as values before the object is destroyed, so the result stays valid after the
        // effect is gone. The Step after Destroy lets the removal happen before the next run.
        auto out = Positions(fx);
        engine::Destroy(fx.sceneObject());
        Step();
        return out;
    }
};

TEST_F(ParticleEffectTest, SameSeedSameBurst) {
    auto a = Run(1234, 20);
    auto b = Run(1234, 20);
    auto c = Run(99, 20);
    ASSERT_EQ(a.size(), 60u);  // both bursts out at 20/60 s, nobody dead yet
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST_F(ParticleEffectTest, FlightDoesNotDependOnHowTimeIsSliced) {
    engine::Random::Seed(5);
    ParticleEffect& fx = MakeEffect();
    // With one burst, Play launches every particle, so nothing is spawned while time advances and
    // the two runs can be compared index by index.
    fx.bursts = 1;
    fx.Play();
    // 24 steps of 1/60 s equal the single step of 0.4 s below. Both stay under the shortest
    // lifetime of 0.5 s, so no particle is missing from either list.
    for (int i = 0; i < 24; ++i) fx.Advance(1.0 / 60);
    auto sliced = Positions(fx);
    // Seeding again before the second Play gives it the same random draws; without this the two
    // flights would differ from launch.
    engine::Random::Seed(5);
    fx.Play();
    fx.Advance(0.4);
    auto whole = Positions(fx);
    ASSERT_EQ(sliced.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        EXPECT_NEAR(sliced[i].x, whole[i].x, 1e-4f);
        EXPECT_NEAR(sliced[i].y, whole[i].y, 1e-4f);
    }
}

TEST_F(ParticleEffectTest, BurstsFlyFallAndEnd) {
    engine::Random::Seed(77);
    ParticleEffect& fx = MakeEffect();
    EXPECT_FALSE(fx.isPlaying());
    fx.Play();
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_EQ(fx.particleCount(), 30u);  // the first burst at once
    Frames(6);                           // 0.1 s
    EXPECT_EQ(fx.particleCount(), 30u);
    for (const auto& p : fx.particles())
        EXPECT_GT(p.position(fx.gravity).y, -1.0f);  // launched upwards
    Frames(12);                                      // 0.3 s: the second burst is out
    EXPECT_EQ(fx.particleCount(), 60u);
    // 0.3 s + 1.0 s = 1.3 s, past the latest possible death at 0.25 + 1.0 = 1.25 s, whatever
    // lifetimes were drawn.
    eng().RunFor(1.0);
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_EQ(fx.particleCount(), 0u);
}

TEST_F(ParticleEffectTest, GameTimeDrivesItAndStopClears) {
    ParticleEffect& fx = MakeEffect();
    fx.Play();
    engine::Time::SetTimeScale(0);
    // 120 frames are 2 s, longer than the whole effect would last at normal speed.
    Frames(120);
    EXPECT_TRUE(fx.isPlaying());
    EXPECT_EQ(fx.time(), 0.0);
    engine::Time::SetTimeScale(1);
    fx.Stop();
    EXPECT_FALSE(fx.isPlaying());
    EXPECT_EQ(fx.particleCount(), 0u);
    fx.Play();
    fx.sceneObject().SetActive(false);  // disabling stops it too
    EXPECT_FALSE(fx.isPlaying());
}

TEST_F(ParticleEffectTest, PlayWhilePlayingStartsOver) {
    ParticleEffect& fx = MakeEffect();
    fx.Play();
    Frames(20);
    EXPECT_EQ(fx.particleCount(), 60u);
    // The 60 living particles are dropped, not added to: 30 remain from the new first burst, not
    // 90.
    fx.Play();
    EXPECT_EQ(fx.time(), 0.0);
    EXPECT_EQ(fx.particleCount(), 30u);
}

TEST_F(ParticleEffectTest, ParticlesAreDrawnAndFade) {
    engine::Random::Seed(3);
    ParticleEffect& fx = MakeEffect();
    fx.bursts = 1;
    // Equal minimum and maximum take the random spread out of speed, size and lifetime, so the
    // pixels and quad count below can be foretold.
    fx.speedMin = fx.speedMax = 0;  // everyone stays on the emitter
    fx.gravity = {0, 0};
    fx.sizeMin = fx.sizeMax = 1;
    fx.endSizeScale = 1;
    fx.lifetimeMin = fx.lifetimeMax = 1;
    fx.spinMax = 0;
    fx.palette = {{1, 1, 1, 1}};
    fx.Play();
    engine::DrawList list;
    engine::RenderSystem::BuildFrame(list);
    std::size_t quads = 0;
    for (const auto& q : list.quads())
        if (q.key.group == fx.sortingOrder && q.texture == nullptr && q.color.r == 1) ++quads;
    EXPECT_EQ(quads, 30u);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 22), {255, 255, 255, 255}));  // the emitter is at y -1

    // One layer at alpha 0.5 over black would give only about 128; 30 of them leave 0.5 to the
    // power 30 of the black, so the pixel is almost white.
    fx.Advance(0.5);  // half-way: alpha 0.5
    Draw();
    EXPECT_GT(Pixel(32, 22).r, 200);  // 30 half-transparent squares on top of each other
    // The total is now 1.1 s, past the fixed lifetime of 1 s, so nothing is left to draw.
    fx.Advance(0.6);
    Draw();
    EXPECT_TRUE(Near(Pixel(32, 22), kBlack));
}

TEST_F(ParticleEffectTest, CopiesKeepSettingsNotParticles) {
    ParticleEffect& fx = MakeEffect();
    fx.burstCount = 7;
    fx.Play();
    ParticleEffect& copy = engine::Instantiate(fx);
    EXPECT_EQ(copy.burstCount, 7);
    EXPECT_FALSE(copy.isPlaying());
    EXPECT_EQ(copy.particleCount(), 0u);

    // Instantiate itself starts the copy here: the 7 particles are there on return, with no Play
    // call and no frame in between.
    fx.playOnAwake = true;
    ParticleEffect& autoplay = engine::Instantiate(fx);
    EXPECT_TRUE(autoplay.isPlaying());
    EXPECT_EQ(autoplay.particleCount(), 7u);
}

}  // namespace
