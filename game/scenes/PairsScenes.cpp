/*
 * Builds the five pairs stages from one table of stage data and registers two factories for each:
 * one for the item template, one for the scene. The scene factory places background, board,
 * controller, mob and effect, then asks Resources for the item template by the name it was
 * registered under. Both factories of a stage share one lazily loaded GameArt. What differs
 * between stages sits in the table and in LookOf, so the building steps are the same for every
 * stage.
 */
#include "game/scenes/PairsScenes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Resources.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteRenderer.h"
#include "game/games/pairs/Game01.h"
#include "game/games/pairs/Item01.h"
#include "game/games/pairs/Mob.h"
#include "game/games/pairs/PairsStages.h"

namespace Tavrek::Fyndle17::Scenes {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::SpritePtr;
using engine::SpriteRenderer;
using engine::Vec2;
using engine::Vec3;

// World sizes the board is laid out for (the cells are 3.5 x 4.04 apart).
constexpr float kItemWidth = 3.0f;
constexpr Vec2 kItemColliderSize{2.56f, 3.0f};  // in item units, before the item's scale
constexpr float kCardPixels = 256.0f;
constexpr float kDefaultPixelsPerUnit = 100.0f;
constexpr float kMobWidth = 2.8f;
constexpr Vec3 kMobPlace{3.0f, -8.45f, 0};
// The board's parent sits a unit below the world's centre: a top-row card's cover, raised or
// lifted when the card opens, then stays under the game screen's Back and Retry buttons on every
// screen, and the mob moves down with it.
constexpr Vec3 kBoardPlace{0, -1.0f, 0};
// The visible world of the first scene's camera on a 9:16 screen; taller screens see more,
// up to about 9:19.5.
constexpr float kWorldWidth = 11.25f;
// At 9:19.5 the height is 11.25 * 19.5 / 9 = 24.375, rounded up here; at 9:16 it is 20.
constexpr float kWorldTallestHeight = 24.4f;

// One row of the stage table. The id is the suffix of every resource name of the stage, and
// pictures is the highest chara number looked up. The two functions hide the stage's concrete
// classes behind their base types.
struct Stage {
    const char* id;
    int pictures;
    std::function<Game01&(SceneObject&)> addController;
    std::function<Item01&(SceneObject&)> addItem;
    engine::AnimationClip mobAction;
};

// T must derive from Game01. Each instantiation is an ordinary function, so a table row can name
// its class without the builders knowing it.
template <class T>
Game01& AddController(SceneObject& o) {
    return o.AddComponent<T>();
}
template <class T>
Item01& AddItem(SceneObject& o) {
    return o.AddComponent<T>();
}

// The table is a static that is never changed, so its elements keep their addresses; the
// registered factories hold references to them. The order of the rows matters too, since a mob's
// type is its row's position plus one.
const std::vector<Stage>& Stages() {
    // The mob animations last about as long as the wait before each mob's sound.
    static const std::vector<Stage> stages{
        {"0101", 7, AddController<Game0101>, AddItem<Item0101>,
         engine::AnimationClip::Hop(0.6f, 0.5)},
        {"0102", 7, AddController<Game0102>, AddItem<Item0102>,
         engine::AnimationClip::Wiggle(12.0f, 1.3, 3)},
        {"0103", 6, AddController<Game0103>, AddItem<Item0103>,
         engine::AnimationClip::Hop(0.8f, 0.5)},
        {"0104", 8, AddController<Game0104>, AddItem<Item0104>,
         engine::AnimationClip::Pulse(0.15f, 0.4)},
        {"0105", 9, AddController<Game0105>, AddItem<Item0105>,
         engine::AnimationClip::Hop(0.5f, 1.1, 2)},
    };
    return stages;
}

std::string TemplateName(const Stage& stage) {
    return std::string("Item") + stage.id;
}

// Scale that makes the sprite `width` world units wide; `fallbackPixels` when there is none.
float ScaleToWidth(const SpritePtr& sprite, float width, float fallbackPixels) {
    const float spriteWidth =
        sprite ? sprite->worldSize().x : fallbackPixels / kDefaultPixelsPerUnit;
    // A 256-pixel card at 100 pixels per unit is 2.56 wide, so a width of 3.0 gives 1.171875. A
    // sprite of zero width keeps scale 1 instead of dividing by zero.
    return spriteWidth > 0 ? width / spriteWidth : 1.0f;
}

SpriteRenderer& Figure(SceneObject& parent, const std::string& name, SpritePtr sprite, int order,
                       Vec3 place, float alpha = 1.0f) {
    SceneObject& object = SceneObject::Create(name, &parent);
    object.transform().SetLocalPosition(place);
    auto& renderer = object.AddComponent<SpriteRenderer>(std::move(sprite));
    renderer.sortingOrder = order;
    renderer.color = {1, 1, 1, alpha};
    return renderer;
}

// Where the figures of each variant rest, and how they start.
struct ItemLook {
    // Positions are in the item's own units and grow with its scale: at 1.171875, an offset of
    // 0.53 becomes about 0.62 world units.
    Vec3 cover;
    float coverAlpha;
    int coverOrder;
    Vec3 picture;
    float pictureScale;
    float pictureAlpha;
    int pictureOrder;
};

// The orders leave a slot below the picture for the card frame, which is drawn at pictureOrder -
// 1. Usually that stacks card 1, picture 2, cover 3; for 0105 it is cover 2, card 3, picture 4, so
// the open card lies over the cover.
ItemLook LookOf(std::string_view stage) {
    if (stage == "0101") return {{0, 0, 0}, 0, 3, {0, 0, 0}, 1, 0, 2};  // both fade in at entry
    if (stage == "0103")
        return {{0, 0.53f, 0}, 1, 3, {0, 0.3f, 0}, 0.8f, 1, 2};         // the cover lifts off it
    if (stage == "0104") return {{0, 0, 0}, 0, 3, {0, 0, 0}, 1, 1, 2};  // the cover fades in
    if (stage == "0105") return {{0, 0, 0}, 1, 2, {0, 0, 0}, 1, 1, 4};  // the picture drops on top
    // Stage 0102 lands here, as would an id with no case of its own: an opaque cover over an
    // opaque picture.
    return {{0, 0, 0}, 1, 3, {0, 0, 0}, 1, 1, 2};
}

std::unique_ptr<SceneObject> BuildItemTemplate(const Stage& stage, GameArt& art) {
    const std::string id = stage.id;
    // The template belongs to no scene; the returned pointer is its owner.
    auto root = SceneObject::CreateDetached(TemplateName(stage));
    Item01& item = stage.addItem(*root);

    const ItemLook look = LookOf(id);
    SpritePtr cover = art.Get("cover" + id);
    root->transform().SetLocalScale(Vec3{1, 1, 1} * ScaleToWidth(cover, kItemWidth, kCardPixels));
    // Taps land on the item's own object: the collider does not depend on the pictures.
    root->AddComponent<engine::BoxCollider2D>().size = kItemColliderSize;

    // The picture starts without a sprite; the candidates go to the item in its atlas below.
    SpriteRenderer& picture =
        Figure(*root, "Picture", nullptr, look.pictureOrder, look.picture, look.pictureAlpha);
    picture.sceneObject().transform().SetLocalScale({look.pictureScale, look.pictureScale, 1});
    // The frame is a child of the picture, so it follows the picture's movement and scale.
    Figure(picture.sceneObject(), "Card", art.Get("card" + id), look.pictureOrder - 1, {0, 0, 0});
    SpriteRenderer& coverFigure =
        Figure(*root, "Cover", cover, look.coverOrder, look.cover, look.coverAlpha);

    auto atlas = std::make_shared<engine::SpriteAtlas>("game" + id);
    for (int n = 1; n <= stage.pictures; ++n) {
        const std::string name = "chara" + id + "_" + (n < 10 ? "0" : "") + std::to_string(n);
        // A sprite that is missing is skipped, so the atlas may hold fewer than stage.pictures
        // entries.
        if (SpritePtr sprite = art.Get(name)) atlas->Add(sprite);
    }
    item.spriteAtlas = atlas;
    item.normalFig = &coverFigure.sceneObject();
    item.altFig = &picture.sceneObject();
    return root;
}

void BuildMob(engine::Scene& scene, const Stage& stage, int mobType, GameArt& art) {
    SceneObject& object = scene.CreateObject("Mob");
    object.transform().SetLocalPosition(kMobPlace);
    SpritePtr sprite = art.Get(std::string("mob") + stage.id);
    // Without a sprite the mob counts as 300 pixels, 3 units wide, and gets scale 2.8 / 3, about
    // 0.93.
    const float scale = ScaleToWidth(sprite, kMobWidth, 300.0f);
    object.transform().SetLocalScale({scale, scale, 1});
    // Order 5 puts the mob above the card figures, which use 1 to 4, and below the completion
    // effect at 20.
    object.AddComponent<SpriteRenderer>(sprite).sortingOrder = 5;
    auto& animator = object.AddComponent<engine::Animator>();
    animator.AddTrigger("Action", stage.mobAction);
    object.AddComponent<engine::CircleCollider2D>().radius = 1.5f;
    auto& mob = object.AddComponent<Mob>();
    mob.animator = &animator;
    mob.mobType = mobType;
}

// Three bursts of 90 make up to 270 particles. The effect is only configured here and handed to
// the controller.
engine::ParticleEffect& BuildCompleteEffect(engine::Scene& scene) {
    SceneObject& object = scene.CreateObject("CompleteEffect");
    object.transform().SetLocalPosition({0, -1.0f, 0});
    auto& effect = object.AddComponent<engine::ParticleEffect>();
    effect.burstCount = 90;
    effect.bursts = 3;
    effect.burstInterval = 0.25;
    effect.emitExtents = {4.5f, 0.5f};
    effect.spreadAngle = 40;
    effect.speedMin = 7;
    effect.speedMax = 12;
    effect.sizeMin = 0.2f;
    effect.sizeMax = 0.4f;
    effect.lifetimeMin = 1.2f;
    effect.lifetimeMax = 2.2f;
    effect.sortingOrder = 20;
    return effect;
}

void BuildStage(engine::Scene& scene, const Stage& stage, int mobType, GameArt& art) {
    const std::string id = stage.id;
    SpritePtr background = art.Get("bg" + id);
    SceneObject& backdrop = scene.CreateObject("Background");
    // A missing background is measured as 10.8 x 19.2, the size of a 1080 x 1920 picture at 100
    // pixels per unit, so the scale is still defined.
    const BackdropCover cover = CoverView(background ? background->worldSize() : Vec2{10.8f, 19.2f},
                                          {kWorldWidth, kWorldTallestHeight});
    backdrop.transform().SetLocalScale({cover.scale, cover.scale, 1});
    backdrop.transform().SetLocalPosition({cover.centre.x, cover.centre.y, 0});
    backdrop.AddComponent<SpriteRenderer>(background).sortingOrder = -10;

    SceneObject& items = scene.CreateObject("Items");
    items.transform().SetLocalPosition(kBoardPlace);
    Game01& controller = stage.addController(scene.CreateObject("GameController"));
    controller.itemsT = &items;
    // The template must already be registered under this exact name; TemplateName supplies it on
    // both sides so the two cannot drift apart.
    controller.itemPrefab = engine::Resources::Load(TemplateName(stage));
    BuildMob(scene, stage, mobType, art);
    controller.completeEffectPS = &BuildCompleteEffect(scene);
}

}  // namespace

void RegisterPairsStages(GameArt& art) {
    Item01::ExposeAutomationFields();
    Game01::ExposeAutomationFields();
    Mob::ExposeAutomationFields();

    const std::vector<Stage>& stages = Stages();
    for (std::size_t index = 0; index < stages.size(); ++index) {
        const Stage& stage = stages[index];
        const int mobType = static_cast<int>(index) + 1;
        // Each stage's atlas is read the first time its scene or template is built.
        auto stageArt = std::make_shared<std::shared_ptr<GameArt>>();
        // The outer pointer is a slot shared by every copy of this lambda. Whichever factory runs
        // first fills it, and the other finds the same GameArt; a plain pointer captured by value
        // would give each copy its own and load the atlas twice.
        auto artOf = [stageArt, assets = art.assets(), id = std::string(stage.id)]() -> GameArt& {
            if (!*stageArt)
                *stageArt =
                    std::make_shared<GameArt>(assets, std::vector<std::string>{"game" + id});
            return **stageArt;
        };
        engine::Resources::Register(TemplateName(stage),
                                    [&stage, artOf] { return BuildItemTemplate(stage, artOf()); });
        engine::SceneRegistry::Register(std::string("Game") + stage.id,
                                        [&stage, mobType, artOf](engine::Scene& scene) {
                                            BuildStage(scene, stage, mobType, artOf());
                                        });
    }
}

}  // namespace Tavrek::Fyndle17::Scenes
