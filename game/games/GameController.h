// GameController: the base of every stage's controller, on the stage scene's root object
// "GameController".
//
// The game manager calls GameStart once after the scene has loaded (again on a freshly loaded
// scene for a retry). The base plays the stage's music: "neutral" half a second later, unless
// a stage class names other music; the game kinds (Game01, Game02, Game03) build their boards
// after that. The stage identifier ("0101", ...) comes from the stage class; the kinds alone
// have none (an empty text).
//
// completeEffectPS is the celebration of a completed stage (scene data); the kinds play it.
// Trace: "game.start" {"stage"} at GameStart, "game.complete" {"stage"} when the effect plays.
// Main thread only.
#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/ParticleEffect.h"

namespace Tavrek::Fyndle17 {

class GameController : public engine::Cloneable<GameController> {
  public:
    engine::Ref<engine::ParticleEffect> completeEffectPS;

    virtual void GameStart();
    virtual void playMusic();

    void PlayCompleteEffect();
    void StopCompleteEffect();

    // The stage identifier, empty for a bare game kind.
    std::string stageId() const { return GetStageId(); }

    void VisitRefs(engine::RefVisitor& v) override { v(completeEffectPS); }
    std::string typeName() const override { return "GameController"; }

  protected:
    virtual std::string GetStageId() const { return {}; }
    void Awake() override {}
    void Start() override {}
    void Update() override {}
};

}  // namespace Tavrek::Fyndle17
