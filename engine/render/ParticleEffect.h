// ParticleEffect: a celebratory burst of short-lived particles.
//
// Play() emits `burstCount` particles at once from the object's world position (spread over
// `emitExtents`), and `bursts - 1` more bursts `burstInterval` seconds apart. Each particle
// gets, from engine::Random, in this order: a start offset in the emit box, a direction within
// `spreadAngle` degrees either side of `directionAngle` (0 = +x, 90 = up), a speed, a lifetime,
// a start size, a spin and a colour from `palette`. It then flies in world space (it does not
// follow the object) under `gravity`, computed in closed form from its age, so the picture at
// a given age does not depend on how the frames divided the time. Over its life its size goes
// from the start size to start size * endSizeScale and its alpha from the palette colour's
// to endAlpha times that. One seed (Random::Seed) therefore replays a burst exactly.
//
// The effect advances in Update by game time (unscaled with useUnscaledTime). isPlaying() is
// true from Play until the last burst is out and its last particle has died; then the effect
// ends by itself. Play while playing starts over (clears and bursts again). Stop ends at once
// and clears the particles. Disabling the component or its object stops it too.
//
// Particles are drawn as `sprite` (tinted) or, without one, as solid squares, all with the
// effect's sort key (Renderer.h) in emission order. A copy (Instantiate) has the settings and
// no particles; playOnAwake plays it when it first becomes enabled. Main thread only.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

class ParticleEffect final : public Cloneable<ParticleEffect, Renderer> {
  public:
    struct Particle {
        Vec3 origin;    // world position at emission
        Vec2 velocity;  // world units per second at emission
        float age = 0;  // seconds
        float lifetime = 1;
        float startSize = 0.1f;
        float rotation = 0;  // degrees at emission
        float spin = 0;      // degrees per second
        Color color;
        Vec3 position(Vec2 gravity) const;
    };

    // Emission.
    int burstCount = 60;
    int bursts = 1;
    double burstInterval = 0.3;
    Vec2 emitExtents{0, 0};     // half size of the emit box, world units
    float directionAngle = 90;  // degrees
    float spreadAngle = 60;     // degrees either side
    float speedMin = 3, speedMax = 7;
    // Particles.
    float lifetimeMin = 0.8f, lifetimeMax = 1.6f;
    float sizeMin = 0.12f, sizeMax = 0.25f;
    float endSizeScale = 0.4f;
    float spinMax = 360;  // degrees per second, either way
    float endAlpha = 0;
    Vec2 gravity{0, -9.81f};
    std::vector<Color> palette{{1.0f, 0.35f, 0.35f, 1},
                               {1.0f, 0.85f, 0.2f, 1},
                               {0.35f, 0.8f, 1.0f, 1},
                               {0.5f, 1.0f, 0.45f, 1},
                               {1.0f, 0.55f, 0.95f, 1}};
    SpritePtr sprite;  // null: solid squares
    bool playOnAwake = false;
    bool useUnscaledTime = false;

    ParticleEffect() = default;
    ParticleEffect(const ParticleEffect& other);
    ParticleEffect& operator=(const ParticleEffect&) = delete;

    void Play();
    void Stop();
    bool isPlaying() const { return playing_; }
    // Seconds since Play.
    double time() const { return elapsed_; }
    const std::vector<Particle>& particles() const { return particles_; }
    std::size_t particleCount() const { return particles_.size(); }

    // Advances by `seconds` as one Update would (tests, tools).
    void Advance(double seconds);

  protected:
    void Awake() override;
    void Update() override;
    void OnRendererEnable() override;
    void OnRendererDisable() override;
    void Collect(const DrawContext& context, const DrawKey& key, DrawList& list) const override;

  private:
    void Emit(float age);

    std::vector<Particle> particles_;
    double elapsed_ = 0;
    int burstsDone_ = 0;
    bool playing_ = false;
    bool playPending_ = false;
};

}  // namespace engine
