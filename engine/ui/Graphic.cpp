#include "engine/ui/Graphic.h"

namespace engine {

Color Graphic::DrawColor(float groupAlpha) const {
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * groupAlpha};
}

}  // namespace engine
