/*
 * Simulates bursts of particles and turns them into quads. Play emits the first burst, Advance
 * ages the particles, adds the bursts that have come due and removes the dead, and Collect only
 * reads the result. A particle stores its starting values and its age; position, size, alpha and
 * angle are derived from these when drawn, so Advance has nothing else to update. The effect
 * counts as playing until burstsDone_ reaches bursts and no particle is left.
 */
#include "engine/render/ParticleEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"

namespace engine {
namespace {
constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;
// Frame deltas summed in double land a hair short of a burst time they should reach.
constexpr double kTimeEpsilon = 1e-9;
}  // namespace

Vec3 ParticleEffect::Particle::position(Vec2 g) const {
    // With velocity.y 5 and g.y -9.81, a particle aged 1 second is 5 - 4.905 = 0.095 units above
    // its origin.
    const float t = age;
    return {origin.x + velocity.x * t + 0.5f * g.x * t * t,
            origin.y + velocity.y * t + 0.5f * g.y * t * t, origin.z};
}

// Copies settings by name and leaves the running state at its defaults. A new setting has to be
// added here too, or copies silently get its default value.
ParticleEffect::ParticleEffect(const ParticleEffect& other)
    : Cloneable(other),
      burstCount(other.burstCount),
      bursts(other.bursts),
      burstInterval(other.burstInterval),
      emitExtents(other.emitExtents),
      directionAngle(other.directionAngle),
      spreadAngle(other.spreadAngle),
      speedMin(other.speedMin),
      speedMax(other.speedMax),
      lifetimeMin(other.lifetimeMin),
      lifetimeMax(other.lifetimeMax),
      sizeMin(other.sizeMin),
      sizeMax(other.sizeMax),
      endSizeScale(other.endSizeScale),
      spinMax(other.spinMax),
      endAlpha(other.endAlpha),
      gravity(other.gravity),
      palette(other.palette),
      sprite(other.sprite),
      playOnAwake(other.playOnAwake),
      useUnscaledTime(other.useUnscaledTime) {}

void ParticleEffect::Awake() {
    playPending_ = playOnAwake;
}

void ParticleEffect::OnRendererEnable() {
    if (playPending_) {
        // Cleared before playing, so that enabling the effect again later does not restart it.
        playPending_ = false;
        Play();
    }
}

void ParticleEffect::OnRendererDisable() {
    Stop();
}

void ParticleEffect::Play() {
    particles_.clear();
    elapsed_ = 0;
    burstsDone_ = 0;
    playing_ = true;
    Emit(0);
    ++burstsDone_;
    // One burst of nothing: the effect is over at once.
    if (burstsDone_ >= bursts && particles_.empty()) playing_ = false;
}

void ParticleEffect::Stop() {
    particles_.clear();
    playing_ = false;
}

void ParticleEffect::Emit(float age) {
    const Vec3 at = transform().position();
    // A negative burstCount would become a huge size in the cast; clamped to 0 it reserves nothing
    // extra, and the loop below does not run.
    particles_.reserve(particles_.size() + static_cast<std::size_t>(std::max(0, burstCount)));
    for (int i = 0; i < burstCount; ++i) {
        Particle p;
        p.origin = {at.x + Random::Range(-emitExtents.x, emitExtents.x),
                    at.y + Random::Range(-emitExtents.y, emitExtents.y), at.z};
        const float angle = (directionAngle + Random::Range(-spreadAngle, spreadAngle)) * kDegrees;
        const float speed = Random::Range(speedMin, speedMax);
        p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
        p.lifetime = Random::Range(lifetimeMin, lifetimeMax);
        p.startSize = Random::Range(sizeMin, sizeMax);
        p.rotation = Random::Range(0.0f, 360.0f);
        p.spin = Random::Range(-spinMax, spinMax);
        p.color = palette.empty() ? Color::White()
                                  : palette[static_cast<std::size_t>(
                                        Random::Range(0, static_cast<int>(palette.size())))];
        p.age = age;
        particles_.push_back(p);
    }
}

void ParticleEffect::Advance(double seconds) {
    if (!playing_ || seconds <= 0) return;
    elapsed_ += seconds;
    const auto step = static_cast<float>(seconds);
    // Existing particles age before new bursts are added, because Emit already gives its particles
    // their full age and they must not receive this step as well.
    for (Particle& p : particles_) p.age += step;
    // Later bursts that fell inside this step start with the age they would have had.
    while (burstsDone_ < bursts &&
           static_cast<double>(burstsDone_) * burstInterval <= elapsed_ + kTimeEpsilon) {
        // With 3 bursts 0.3 seconds apart, a first step of 0.5 emits the second burst at age 0.2,
        // while the third waits for 0.6. The max keeps the age from going slightly negative when
        // only the epsilon let the burst through.
        Emit(static_cast<float>(
            std::max(0.0, elapsed_ - static_cast<double>(burstsDone_) * burstInterval)));
        ++burstsDone_;
    }
    // Runs after the late bursts, so a long step also removes particles that were born and expired
    // within it.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    if (burstsDone_ >= bursts && particles_.empty()) playing_ = false;
}

void ParticleEffect::Update() {
    Advance(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
}

void ParticleEffect::Collect(const DrawContext& context, const DrawKey& key, DrawList& list) const {
    if (particles_.empty()) return;
    const Texture* texture = sprite && sprite->texture ? sprite->texture.get() : nullptr;
    for (const Particle& p : particles_) {
        // A lifetime of 0 counts as fully lived, which avoids a division by zero.
        const float life = p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
        const float half =
            0.5f * p.startSize * Lerp(1.0f, endSizeScale, life) * context.pixelsPerUnit;
        Color color = p.color;
        color.a = p.color.a * Lerp(1.0f, endAlpha, life);
        if (color.a <= 0 || half <= 0) continue;
        const Vec2 centre = context.ToScreen(p.position(gravity));
        // A square turned by 45 degrees reaches about 1.414 times half from its centre, so 1.5
        // covers every angle without working out the corners first.
        if (!context.Overlaps({centre.x - 1.5f * half, centre.y - 1.5f * half},
                              {centre.x + 1.5f * half, centre.y + 1.5f * half}))
            continue;
        const float angle = (p.rotation + p.spin * p.age) * kDegrees;
        // For half 10, angle 0 gives c 10 and s 0, an upright square; at 90 degrees c is 0 and s
        // is 10, and the first corner moves from (-10, -10) to (10, -10).
        const float c = std::cos(angle) * half;
        const float s = std::sin(angle) * half;
        DrawQuad quad;
        // Corners of a square turned by `angle`: (-1,-1), (1,-1), (1,1), (-1,1).
        quad.corners = {
            Vec2{centre.x - c + s, centre.y - s - c}, Vec2{centre.x + c + s, centre.y + s - c},
            Vec2{centre.x + c - s, centre.y + s + c}, Vec2{centre.x - c - s, centre.y - s + c}};
        quad.texture = texture;
        if (texture) quad.source = sprite->rect;
        quad.color = color;
        quad.key = key;
        list.Add(quad);
    }
}

}  // namespace engine
