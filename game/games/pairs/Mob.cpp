/*
 * Answers a tap with an animation trigger at once and a sound after a pause, with clickCount tying
 * each waiting routine to its tap.
 */
#include "game/games/pairs/Mob.h"

#include <array>

#include "engine/automation/FieldRegistry.h"
#include "engine/core/Log.h"
#include "engine/render/Animator.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

std::optional<Mob::Voice> Mob::VoiceOf(int type) {
    static constexpr std::array<Voice, 5> kVoices{{
        {0.3, "game0101_mob"},
        {1.2, "game0102_mob"},
        {0.3, "game0103_mob"},
        {0.2, "game0104_mob"},
        {1.0, "game0105_mob"},
    }};
    // Checked before the cast below, where type 0 would wrap to a huge index.
    if (type < 1 || type > static_cast<int>(kVoices.size())) return std::nullopt;
    return kVoices[static_cast<std::size_t>(type - 1)];
}

void Mob::OnPointerClick(const engine::PointerEventData&) {
    if (engine::Animator* a = animator.get()) a->SetTrigger("Action");
    engine::Log::Info("mob!");
    // Raised before PlayEffect, because the routine keeps the current count as its tap number.
    ++clickCount;
    PlayEffect();
}

void Mob::PlayEffect() {
    StartRoutine(_PlayEffect());
}

engine::Routine Mob::_PlayEffect() {
    // With type 1, taps at 0 s and 0.1 s count 1 and 2; the first routine wakes at 0.3 s, finds 2
    // and ends silently.
    const int tap = clickCount;
    const std::optional<Voice> voice = VoiceOf(mobType);
    if (!voice) co_return;
    co_await engine::WaitSeconds{voice->waitSeconds};
    if (clickCount != tap) co_return;
    PlaySE(voice->seId);
}

void Mob::ExposeAutomationFields() {
    engine::automation::ExposeFields<Mob>(
        "Mob", {
                   engine::automation::Member("clickCount", &Mob::clickCount),
                   engine::automation::Member("mobType", &Mob::mobType),
               });
}

}  // namespace Tavrek::Fyndle17
