#include "engine/backend/SdlRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
Uint8 ToByte(float v) {
    return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color ToSdl(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// The clip rectangle in target pixels, rounded to whole pixels.
SDL_Rect ClipInTarget(const Rect& clip, const Letterbox& box) {
    Vec2 topLeft = box.ToTarget({clip.x, clip.y + clip.height});
    Vec2 bottomRight = box.ToTarget({clip.x + clip.width, clip.y});
    int x0 = static_cast<int>(std::lround(topLeft.x));
    int y0 = static_cast<int>(std::lround(topLeft.y));
    int x1 = static_cast<int>(std::lround(bottomRight.x));
    int y1 = static_cast<int>(std::lround(bottomRight.y));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}
}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {}

SdlRenderer::~SdlRenderer() {
    for (auto& [key, entry] : cache_)
        if (entry.texture) SDL_DestroyTexture(entry.texture);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

SDL_Texture* SdlRenderer::TextureFor(const Texture& source, bool greyscale) {
    const uint64_t key = source.uid() * 2 + (greyscale ? 1 : 0);
    CacheEntry& entry = cache_[key];
    entry.lastUsed = frame_;
    if (entry.failed && entry.version == source.version()) return nullptr;
    if (entry.texture && entry.version == source.version()) return entry.texture;

    const Texture& pixels = greyscale ? source.Greyscale() : source;
    const int w = pixels.width();
    const int h = pixels.height();
    entry.version = source.version();
    if (w <= 0 || h <= 0) {
        entry.failed = true;
        return nullptr;
    }
    if (entry.texture && (entry.width != w || entry.height != h)) {
        SDL_DestroyTexture(entry.texture);
        entry.texture = nullptr;
    }
    if (!entry.texture) {
        entry.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
        if (!entry.texture) {
            Log::Warning("SdlRenderer: cannot make a texture for '" + source.name() +
                         "': " + SDL_GetError());
            entry.failed = true;
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.width = w;
        entry.height = h;
    }
    // The engine keeps R, G, B, A bytes; SDL's native 32-bit format is ARGB in a word.
    const int pitch = w * 4;
    upload_.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(h));
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, pixels.pixels().data(), pitch,
                      SDL_PIXELFORMAT_ARGB8888, upload_.data(), pitch);
    SDL_UpdateTexture(entry.texture, nullptr, upload_.data(), pitch);
    entry.failed = false;
    return entry.texture;
}

void SdlRenderer::Flush(SDL_Texture* texture) {
    if (vertices_.empty()) return;
    SDL_RenderGeometry(renderer_, texture, vertices_.data(), static_cast<int>(vertices_.size()),
                       indices_.data(), static_cast<int>(indices_.size()));
    ++batches_;
    vertices_.clear();
    indices_.clear();
}

void SdlRenderer::Evict() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (frame_ - it->second.lastUsed > kEvictAfterFrames) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {
// The quad as an axis-aligned rectangle in target pixels, when it is one.
bool AxisAlignedInTarget(const DrawQuad& quad, const Letterbox& box, SDL_FRect& out) {
    const std::array<Vec2, 4>& c = quad.corners;
    if (!(c[0].y == c[1].y && c[2].y == c[3].y && c[0].x == c[3].x && c[1].x == c[2].x))
        return false;
    const Vec2 a = box.ToTarget(c[0]);
    const Vec2 b = box.ToTarget(c[2]);
    out = {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    return true;
}

bool Opaque(const DrawQuad& quad) {
    return quad.texture == nullptr && quad.color.a >= 1.0f;
}
}  // namespace

void SdlRenderer::ApplyClip(const Rect& clip, const Letterbox& box) {
    if (clip.width > 0 && clip.height > 0) {
        SDL_Rect r = ClipInTarget(clip, box);
        SDL_RenderSetClipRect(renderer_, &r);
    } else {
        SDL_RenderSetClipRect(renderer_, nullptr);
    }
}

void SdlRenderer::Submit(const DrawList& list, const Letterbox& box, Color clear) {
    ++frame_;
    batches_ = 0;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const auto& quads = list.quads();
    std::size_t first = 0;
    // An opaque fill of the whole target first (a camera's background) is the clear itself:
    // one fast fill instead of a clear and a blended fill.
    if (!quads.empty() && Opaque(quads[0])) {
        SDL_FRect r;
        if (AxisAlignedInTarget(quads[0], box, r) && r.x <= 0 && r.y <= 0 &&
            r.x + r.w >= static_cast<float>(ow) && r.y + r.h >= static_cast<float>(oh)) {
            clear = quads[0].color;
            first = 1;
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    const SDL_Color c = ToSdl(clear);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_RenderClear(renderer_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    SDL_Texture* batchTexture = nullptr;
    Rect clip;
    vertices_.clear();
    indices_.clear();

    for (std::size_t q = first; q < quads.size(); ++q) {
        const DrawQuad& quad = quads[q];
        if (!(quad.clip == clip)) {
            Flush(batchTexture);
            ApplyClip(quad.clip, box);
            clip = quad.clip;
        }
        // Opaque solid rectangles (backgrounds, panels) are plain fills: no blending needed.
        SDL_FRect fill;
        if (Opaque(quad) && AxisAlignedInTarget(quad, box, fill)) {
            Flush(batchTexture);
            const SDL_Color fc = ToSdl(quad.color);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, fc.r, fc.g, fc.b, fc.a);
            SDL_RenderFillRectF(renderer_, &fill);
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
            continue;
        }
        SDL_Texture* texture = nullptr;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        if (quad.texture) {
            texture = TextureFor(*quad.texture, quad.greyscale);
            if (!texture) continue;
            const auto tw = static_cast<float>(quad.texture->width());
            const auto th = static_cast<float>(quad.texture->height());
            u0 = quad.source.x / tw;
            u1 = (quad.source.x + quad.source.width) / tw;
            // Source rows count from the bottom; SDL's from the top.
            v0 = (th - (quad.source.y + quad.source.height)) / th;
            v1 = (th - quad.source.y) / th;
        }
        if (texture != batchTexture) {
            Flush(batchTexture);
            batchTexture = texture;
        }
        const SDL_Color color = ToSdl(quad.color);
        const int base = static_cast<int>(vertices_.size());
        // Corners: bottom-left, bottom-right, top-right, top-left of the image.
        SDL_Vertex v[4];
        const SDL_FPoint uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
        for (std::size_t i = 0; i < 4; ++i) {
            Vec2 p = box.ToTarget(quad.corners[i]);
            v[i] = {SDL_FPoint{p.x, p.y}, color, uv[i]};
        }
        // A mirrored but axis-aligned quad (a flipped sprite) is put back into the
        // left-to-right, bottom-below-top order with its texture coordinates carrying the
        // flip, so it stays on the texel-exact rectangle path.
        if (v[0].position.y == v[1].position.y && v[3].position.y == v[2].position.y &&
            v[0].position.x == v[3].position.x && v[1].position.x == v[2].position.x) {
            if (v[1].position.x < v[0].position.x) {
                std::swap(v[0], v[1]);
                std::swap(v[3], v[2]);
            }
            if (v[3].position.y > v[0].position.y) {
                std::swap(v[0], v[3]);
                std::swap(v[1], v[2]);
            }
        }
        vertices_.insert(vertices_.end(), v, v + 4);
        // Top-left, bottom-left, bottom-right and bottom-right, top-right, top-left: the
        // pattern SDL's software renderer recognises as an axis-aligned rectangle and blits
        // texel-exact (other splits go through its triangle filler, which is a texel off).
        indices_.insert(indices_.end(), {base + 3, base, base + 1, base + 1, base + 2, base + 3});
    }
    Flush(batchTexture);
    SDL_RenderSetClipRect(renderer_, nullptr);
    Evict();
}

}  // namespace engine
