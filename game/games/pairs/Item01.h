// Item01: one card of the pairs board (Game01), and its five stage looks Item0101..Item0105.
//
// Two child objects make the look: normalFig is the card back (drawn while closed), altFig
// the card face with its picture. The controller hands out `type` ("01".."09"); equal `type`
// strings match. Tapping a closed, clickable item calls onPointerClickCallBack with the
// item's object while isOpen is still false, and only then starts the opening move. Taps on
// an open item, or while canClick is false, are dropped.
//
// Item01 itself just swaps scale and alpha of the two figures instantly and never sets a
// picture. Each stage class has its own moves and reads the face sprite
// "chara<stage>_<type>" from spriteAtlas:
//   0101 enters from 5 units left with one full turn, both figures visible; opening tips
//        the back up and to the right (2, 2) at -30 degrees; on a match the back is thrown
//        to y 30 with three turns and made transparent.
//   0102 enters like 0101 with only the back shown; opening squeezes the back to zero
//        width in 0.15 s, then widens the face in another 0.15 s; closing mirrors that.
//   0103 enters from the left without turning; the back moves up to y 2.32 to open and down
//        to y 0.53 to close; on a match it is thrown to (3, 30) and made transparent.
//   0104 the back fades in while moving up from y -0.5; opens and closes like 0102.
//   0105 the whole item moves up from y -0.5; the face falls from y 20 to 0.65 to open and
//        goes back up to y 20 (then hidden) to close.
// Every stage class starts its entry immediately, whatever delay it is given. isOpen turns
// false at once in Item01 and when the closing tween ends in the stage classes.
// DoFlushAnimation (shared) tints the face white, keeps it 0.07 s, then takes it to
// (0.5, 0.5, 0.5) over 0.4 s.
//
// Instant changes are zero-length tweens: they land in the tween phase of the frame.
// Scene data: spriteAtlas, normalFig, altFig (each figure carries a SpriteRenderer) and a 2D
// collider on the item's own object. Main thread only.
#pragma once

#include <cstddef>  // engine/core/Event.h uses std::max_align_t
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/SceneObject.h"
#include "engine/input/PointerHandlers.h"
#include "engine/render/SpriteAtlas.h"

namespace engine {
class SpriteRenderer;
}

namespace Tavrek::Fyndle17 {

using SceneObjectEvent = engine::Event<engine::SceneObject*>;

class Item01 : public engine::Cloneable<Item01>, public engine::IPointerClick {
  public:
    static constexpr float kFlashHoldSeconds = 0.07f;
    static constexpr float kFlashFadeSeconds = 0.4f;

    // ---- Scene data ----
    engine::SpriteAtlasPtr spriteAtlas;
    engine::Ref<engine::SceneObject> normalFig;
    engine::Ref<engine::SceneObject> altFig;

    // ---- State ----
    std::string type;
    SceneObjectEvent onPointerClickCallBack;
    bool isOpen = false;
    bool canClick = true;

    void OnPointerClick(const engine::PointerEventData& event) override;
    virtual void SetInitSettings(const std::string& _type);
    virtual void DoFirstAnimation(float delay);
    virtual void DoOpenAnimation();
    virtual void DoCloseAnimation();
    virtual void DoCorrectAnimation() {}
    virtual void DoFlushAnimation(float delay);

    // The figures' renderers, null when a figure or its renderer is missing.
    engine::SpriteRenderer* normalRenderer() const;
    engine::SpriteRenderer* altRenderer() const;

    // The picture names of this kind start with this ("chara0101_"); empty for Item01.
    virtual std::string_view spritePrefix() const { return {}; }

    void VisitRefs(engine::RefVisitor& v) override {
        v(normalFig);
        v(altFig);
        v(onPointerClickCallBack);
    }
    std::string typeName() const override { return "Item01"; }

    // Registers "type", "isOpen" and "canClick" for automation (variants included).
    static void ExposeAutomationFields();

  protected:
    void Start() override {}
    void Update() override {}

    // type = _type and the atlas picture spritePrefix() + _type on altFig.
    void DealPicture(const std::string& _type);
    // The card flip shared by 0102 and 0104, and their picture dealt narrowed to nothing.
    void FlipOpen();
    void FlipClose();
    void DealNarrowPicture(const std::string& _type);
    // The cover of a found pair flies off to `to` (with three turns when `spin`) and ends
    // invisible; shared by 0101 and 0103.
    void FlyCoverOff(engine::Vec3 to, bool spin);
    // Makes the figures active (null ones skipped).
    static void Show(const engine::Ref<engine::SceneObject>& figure, bool active);

  private:
    void Awake() override;
};

class Item0101 : public engine::Cloneable<Item0101, Item01> {
  public:
    static constexpr float kCorrectFlyRange = 20.0f;

    void SetInitSettings(const std::string& _type) override;
    void DoFirstAnimation(float delay) override;
    void DoOpenAnimation() override;
    void DoCloseAnimation() override;
    void DoCorrectAnimation() override;
    std::string_view spritePrefix() const override { return "chara0101_"; }
    std::string typeName() const override { return "Item0101"; }
};

class Item0102 : public engine::Cloneable<Item0102, Item01> {
  public:
    void SetInitSettings(const std::string& _type) override;
    void DoFirstAnimation(float delay) override;
    void DoOpenAnimation() override { FlipOpen(); }
    void DoCloseAnimation() override { FlipClose(); }
    std::string_view spritePrefix() const override { return "chara0102_"; }
    std::string typeName() const override { return "Item0102"; }
};

class Item0103 : public engine::Cloneable<Item0103, Item01> {
  public:
    static constexpr float kCoverOpenY = 2.32f;
    static constexpr float kCoverRestY = 0.53f;

    void SetInitSettings(const std::string& _type) override;
    void DoFirstAnimation(float delay) override;
    void DoOpenAnimation() override;
    void DoCloseAnimation() override;
    void DoCorrectAnimation() override;
    std::string_view spritePrefix() const override { return "chara0103_"; }
    std::string typeName() const override { return "Item0103"; }
};

class Item0104 : public engine::Cloneable<Item0104, Item01> {
  public:
    void SetInitSettings(const std::string& _type) override;
    void DoFirstAnimation(float delay) override;
    void DoOpenAnimation() override { FlipOpen(); }
    void DoCloseAnimation() override { FlipClose(); }
    std::string_view spritePrefix() const override { return "chara0104_"; }
    std::string typeName() const override { return "Item0104"; }
};

class Item0105 : public engine::Cloneable<Item0105, Item01> {
  public:
    static constexpr float kPictureAwayY = 20.0f;
    static constexpr float kPictureShownY = 0.65f;

    void SetInitSettings(const std::string& _type) override;
    void DoFirstAnimation(float delay) override;
    void DoOpenAnimation() override;
    void DoCloseAnimation() override;
    std::string_view spritePrefix() const override { return "chara0105_"; }
    std::string typeName() const override { return "Item0105"; }
};

}  // namespace Tavrek::Fyndle17
