// Mob: a background character of a stage that reacts to taps.
//
// Tapping it starts the "Action" clip of its animator right away and counts the tap; its
// voice follows after a per-type pause that lines up with the clip (mobType 1..5, the voices
// "game0101_mob".."game0105_mob"). Rapid taps restart the clip each time but the voice comes
// once, for the last tap: a waiting routine stays quiet when the count moved on meanwhile.
// Types outside 1..5 only animate.
//
// Scene data: animator, mobType, a 2D collider on the mob's object. Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/input/PointerHandlers.h"

namespace engine {
class Animator;
}

namespace Tavrek::Fyndle17 {

class Mob : public engine::Cloneable<Mob>, public engine::IPointerClick {
  public:
    struct Voice {
        double waitSeconds;
        const char* seId;
    };
    // The sound of a mob type, none outside 1..5.
    static std::optional<Voice> VoiceOf(int mobType);

    engine::Ref<engine::Animator> animator;
    int mobType = 0;
    int clickCount = 0;

    void OnPointerClick(const engine::PointerEventData& event) override;

    void VisitRefs(engine::RefVisitor& v) override { v(animator); }
    std::string typeName() const override { return "Mob"; }

    // Registers "clickCount" and "mobType" for automation.
    static void ExposeAutomationFields();

  private:
    void PlayEffect();
    engine::Routine _PlayEffect();
};

}  // namespace Tavrek::Fyndle17
