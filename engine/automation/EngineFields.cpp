// The fields of the engine's own components that automation can read. Names are the
// components' member names, so a tester who reads the header knows what to ask for.
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/automation/FieldRegistry.h"
#include "engine/physics/Collider2D.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/SortingGroup.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRect.h"

namespace engine::automation {
namespace {

// Sprites are shown by name. A renderer or image with no sprite gives JSON null, which keeps "no
// sprite" apart from a sprite whose name happens to be empty.
nlohmann::json SpriteName(const SpritePtr& sprite) {
    if (!sprite) return nullptr;
    return sprite->name;
}

}  // namespace

// Safe to repeat: Register replaces an entry of the same name, so a second run leaves one entry
// per name. The order of the calls matters where one component is covered by two entries, since
// the later one then wins a shared field name. Member takes its T from the class that declares the
// data member, so a member inherited from a base needs a lambda here, and so does anything read
// through a method.
void ExposeEngineFields() {
    // pixelRect comes from a method, called afresh on each read, so it needs a lambda; Member can
    // only read a data member.
    ExposeFields<Camera>(
        "Camera", {
                      Member("orthographicSize", &Camera::orthographicSize),
                      Member("viewport", &Camera::viewport),
                      Member("isMain", &Camera::isMain),
                      Member("depth", &Camera::depth),
                      Member("background", &Camera::background),
                      {"pixelRect", [](const Camera& c) { return ToJsonValue(c.pixelRect()); }},
                  });
    ExposeFields<SpriteRenderer>(
        "SpriteRenderer",
        {
            {"sprite", [](const SpriteRenderer& r) { return SpriteName(r.sprite); }},
            Member("color", &SpriteRenderer::color),
            {"material",
             [](const SpriteRenderer& r) {
                 // Written as the text from ToString and copied into a std::string, so the JSON
                 // owns its characters. An enum passed through Member would come out as its
                 // underlying number instead.
                 return nlohmann::json(std::string(ToString(r.material)));
             }},
            Member("flipX", &SpriteRenderer::flipX),
            Member("flipY", &SpriteRenderer::flipY),
            {"sortingOrder",
             [](const SpriteRenderer& r) { return nlohmann::json(r.sortingOrder); }},
        });
    ExposeFields<SortingGroup>("SortingGroup",
                               {Member("sortingOrder", &SortingGroup::sortingOrder)});
    // The first five are the layout values as stored; screenRect is worked out by the component at
    // the moment of the read.
    ExposeFields<UiRect>(
        "UiRect", {
                      Member("anchorMin", &UiRect::anchorMin),
                      Member("anchorMax", &UiRect::anchorMax),
                      Member("anchoredPosition", &UiRect::anchoredPosition),
                      Member("sizeDelta", &UiRect::sizeDelta),
                      Member("pivot", &UiRect::pivot),
                      {"screenRect", [](const UiRect& r) { return ToJsonValue(r.screenRect()); }},
                  });
    // The key scaleFactor does not match the method behind it: it reports the result of
    // ComputedScaleFactor().
    ExposeFields<Canvas>(
        "Canvas", {
                      Member("sortOrder", &Canvas::sortOrder),
                      {"pixelRect", [](const Canvas& c) { return ToJsonValue(c.pixelRect()); }},
                      {"scaleFactor",
                       [](const Canvas& c) { return nlohmann::json(c.ComputedScaleFactor()); }},
                  });
    // These are the group's own settings as stored. Nothing here combines them with parent groups,
    // so the alpha of a nested group is the one set on it, not a product along the hierarchy.
    ExposeFields<CanvasGroup>("CanvasGroup",
                              {
                                  Member("alpha", &CanvasGroup::alpha),
                                  Member("interactable", &CanvasGroup::interactable),
                                  Member("blocksRaycasts", &CanvasGroup::blocksRaycasts),
                                  Member("ignoreParentGroups", &CanvasGroup::ignoreParentGroups),
                              });
    // Any component that casts to Graphic shows these two fields as well as those of its own
    // entry, so an entry for a derived type need not repeat them.
    ExposeFields<Graphic>("Graphic", {
                                         Member("color", &Graphic::color),
                                         Member("raycastTarget", &Graphic::raycastTarget),
                                     });
    ExposeFields<Image>("Image",
                        {
                            {"sprite", [](const Image& i) { return SpriteName(i.sprite); }},
                            Member("preserveAspect", &Image::preserveAspect),
                        });
    ExposeFields<Text>("Text", {
                                   Member("text", &Text::text),
                                   Member("fontSize", &Text::fontSize),
                               });
    // interactable is the stored flag, while isInteractable is what the method answers at the time
    // of the read. Field names are compared exactly, so asking for one never returns the other.
    ExposeFields<Button>(
        "Button",
        {
            Member("interactable", &Button::interactable),
            {"isInteractable", [](const Button& b) { return nlohmann::json(b.IsInteractable()); }},
            {"isPressed", [](const Button& b) { return nlohmann::json(b.isPressed()); }},
        });
    // Every value here comes from an accessor call, so none of them can use Member.
    ExposeFields<AudioSource>(
        "AudioSource",
        {
            {"clip",
             [](const AudioSource& s) {
                 // Both arms are wrapped as JSON to give the conditional a single type. A source
                 // without a clip reads as null, and name() is not called on it.
                 return s.clip() ? nlohmann::json(s.clip()->name()) : nlohmann::json(nullptr);
             }},
            {"isPlaying", [](const AudioSource& s) { return nlohmann::json(s.isPlaying()); }},
            {"time", [](const AudioSource& s) { return nlohmann::json(s.time()); }},
            {"volume", [](const AudioSource& s) { return nlohmann::json(s.volume()); }},
            {"loop", [](const AudioSource& s) { return nlohmann::json(s.loop()); }},
            {"mute", [](const AudioSource& s) { return nlohmann::json(s.mute()); }},
            {"oneShotsSounding",
             [](const AudioSource& s) { return nlohmann::json(s.oneShotsSounding()); }},
        });
    // Comes before the box and circle entries, so for a component covered by both Collider2D and
    // BoxCollider2D, FieldNames gives enabled, offset, isTrigger, size.
    ExposeFields<Collider2D>("Collider2D", {
                                               Member("offset", &Collider2D::offset),
                                               Member("isTrigger", &Collider2D::isTrigger),
                                           });
    ExposeFields<BoxCollider2D>("BoxCollider2D", {Member("size", &BoxCollider2D::size)});
    ExposeFields<CircleCollider2D>("CircleCollider2D",
                                   {Member("radius", &CircleCollider2D::radius)});
}

}  // namespace engine::automation
