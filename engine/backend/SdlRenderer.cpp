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

// Rows converted per staging pass on renderers that need SDL's native word order.
constexpr int kStagingRows = 64;

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : renderer_(renderer) {
    SDL_RendererInfo info;
    if (renderer_ && SDL_GetRendererInfo(renderer_, &info) == 0) {
        software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
        // The software renderer blends ARGB into ARGB fastest; others upload RGBA bytes as
        // they come when they list the format.
        for (Uint32 i = 0; !software_ && i < info.num_texture_formats; ++i)
            if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32) uploadsRgba_ = true;
    }
}

SdlRenderer::~SdlRenderer() {
    for (auto& [key, entry] : cache_) Destroy(entry);
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

void SdlRenderer::Destroy(CacheEntry& entry) {
    if (!entry.texture) return;
    SDL_DestroyTexture(entry.texture);
    entry.texture = nullptr;
    if (entry.residency) --*entry.residency;
    entry.residency.reset();
}

void SdlRenderer::Upload(CacheEntry& entry, const Texture& pixels) {
    const int w = pixels.width();
    const int h = pixels.height();
    const int pitch = w * 4;
    const uint8_t* rgba = pixels.pixels().data();
    if (uploadsRgba_) {
        SDL_UpdateTexture(entry.texture, nullptr, rgba, pitch);
        return;
    }
    // The engine keeps R, G, B, A bytes; SDL's native 32-bit format is ARGB in a word.
    const int band = std::min(h, kStagingRows);
    upload_.resize(static_cast<std::size_t>(pitch) * static_cast<std::size_t>(band));
    for (int y = 0; y < h; y += band) {
        const int rows = std::min(band, h - y);
        SDL_ConvertPixels(w, rows, SDL_PIXELFORMAT_RGBA32,
                          rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(pitch),
                          pitch, SDL_PIXELFORMAT_ARGB8888, upload_.data(), pitch);
        const SDL_Rect rect{0, y, w, rows};
        SDL_UpdateTexture(entry.texture, &rect, upload_.data(), pitch);
    }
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
    if (entry.texture && (entry.width != w || entry.height != h)) Destroy(entry);
    if (!entry.texture) {
        entry.texture = SDL_CreateTexture(
            renderer_, uploadsRgba_ ? SDL_PIXELFORMAT_RGBA32 : SDL_PIXELFORMAT_ARGB8888,
            SDL_TEXTUREACCESS_STATIC, w, h);
        if (!entry.texture) {
            Log::Warning("SdlRenderer: cannot make a texture for '" + source.name() +
                         "': " + SDL_GetError());
            entry.failed = true;
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        entry.width = w;
        entry.height = h;
        entry.residency = source.residency();
        ++*entry.residency;
    }
    Upload(entry, pixels);
    // Released at once unless this frame also draws the other variant (made from the same
    // pixels), so that one picture's pixels at a time are in memory twice. Only a frame that
    // uploads needs to know which those are.
    if (!bothVariantsKnown_) {
        bothVariants_.clear();
        if (submitting_)
            for (const DrawQuad& quad : *submitting_)
                if (quad.greyscale && quad.texture) bothVariants_.push_back(quad.texture);
        bothVariantsKnown_ = true;
    }
    if (std::find(bothVariants_.begin(), bothVariants_.end(), &source) == bothVariants_.end())
        source.ReleasePixels();
    else
        uploaded_.push_back(&source);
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
            Destroy(it->second);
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
    // Textures drawn in colour and in greyscale this frame (the black-and-white material):
    // looked up by the first upload of this Submit, if there is one.
    submitting_ = &quads;
    bothVariantsKnown_ = false;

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
        if (software_ && texture && !(quad.source.width <= 0 || quad.source.height <= 0)) {
            if (CopyRotated(quad, texture, box, batchTexture)) continue;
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
    submitting_ = nullptr;
    Evict();
    for (const Texture* texture : uploaded_) texture->ReleasePixels();
    uploaded_.clear();
}

bool SdlRenderer::CopyRotated(const DrawQuad& quad, SDL_Texture* texture, const Letterbox& box,
                              SDL_Texture* batchTexture) {
    // Corners in target pixels (y down): bottom-left, bottom-right, top-right, top-left of the
    // image.
    Vec2 c[4];
    for (std::size_t i = 0; i < 4; ++i) c[i] = box.ToTarget(quad.corners[i]);
    // Axis-aligned, a quarter turn, or within a hundredth of a pixel of one (a sprite that
    // has turned a whole turn in floats): left to the geometry path, which draws those as
    // it always has.
    auto near = [](float a, float b) { return std::abs(a - b) < 0.01f; };
    if ((near(c[0].y, c[1].y) && near(c[3].y, c[2].y) && near(c[0].x, c[3].x) &&
         near(c[1].x, c[2].x)) ||
        (near(c[0].x, c[1].x) && near(c[3].x, c[2].x) && near(c[0].y, c[3].y) &&
         near(c[1].y, c[2].y)))
        return false;
    const Vec2 right{c[1].x - c[0].x, c[1].y - c[0].y};
    const Vec2 up{c[3].x - c[0].x, c[3].y - c[0].y};
    const float w = std::hypot(right.x, right.y);
    const float h = std::hypot(up.x, up.y);
    if (w <= 0 || h <= 0) return false;
    // A rectangle: the two sides at right angles and the far corner where they meet.
    const float tolerance = 1e-3f * w * h;
    if (std::abs(right.x * up.x + right.y * up.y) > tolerance) return false;
    if (std::abs(c[0].x + right.x + up.x - c[2].x) > 1e-3f * (w + h) ||
        std::abs(c[0].y + right.y + up.y - c[2].y) > 1e-3f * (w + h))
        return false;
    // Whole texel source rectangles only (atlas cells are).
    const Rect& src = quad.source;
    if (src.x != std::floor(src.x) || src.y != std::floor(src.y) ||
        src.width != std::floor(src.width) || src.height != std::floor(src.height))
        return false;
    const int th = quad.texture->height();
    const SDL_Rect source{static_cast<int>(src.x), th - static_cast<int>(src.y + src.height),
                          static_cast<int>(src.width), static_cast<int>(src.height)};
    // Turned clockwise on screen by the angle of the image's bottom edge; the image's up
    // pointing the other way round from that edge than an upright image's is a mirror.
    const double angle = std::atan2(right.y, right.x) * 180.0 / 3.14159265358979323846;
    const bool mirrored = right.x * up.y - right.y * up.x > 0;
    // Drawn texel for pixel (the usual case) the copy needs no scaling pass: a size a rounding
    // error away from the source's is the source's.
    const float dw = std::abs(w - src.width) < 1e-3f ? src.width : w;
    const float dh = std::abs(h - src.height) < 1e-3f ? src.height : h;
    const SDL_FRect dst{(c[0].x + c[2].x) * 0.5f - dw * 0.5f, (c[0].y + c[2].y) * 0.5f - dh * 0.5f,
                        dw, dh};
    // The rotate-and-blit draws in its own call: what is batched goes first (only now that the
    // quad is known to take this path, so upright quads keep batching).
    Flush(batchTexture);
    const SDL_Color color = ToSdl(quad.color);
    const bool tinted = color.r != 255 || color.g != 255 || color.b != 255 || color.a != 255;
    if (tinted) {
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
    }
    SDL_RenderCopyExF(renderer_, texture, &source, &dst, angle, nullptr,
                      mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
    if (tinted) {  // the geometry path tints by its vertices
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }
    ++batches_;
    return true;
}

}  // namespace engine
