// SdlRenderer: submits a DrawList to an SDL_Renderer. The one drawing path of every backend:
// the window's renderer and the off-screen software renderer both go through it, so a
// screenshot shows the same pixels a window does (up to the window's scaling).
//
// Each quad becomes two triangles of SDL_RenderGeometry: corners mapped through the
// letterbox, vertex colours carrying the tint and alpha, texture coordinates from the quad's
// source rectangle (flipped from the engine's bottom-left texture rows to SDL's top-left).
// Consecutive quads with the same texture and clip go out in one call. Blending is straight
// alpha (SDL_BLENDMODE_BLEND); a greyscale quad samples the texture's luminance copy. Opaque
// solid axis-aligned quads are plain fills, and one that covers the whole target at the
// front of the list (a camera's background) becomes the clear.
//
// On the software renderer a quad that is a rotated rectangle (a sprite turned by its
// transform) goes out as SDL_RenderCopyEx, SDL's rotate-and-blit, instead of through its
// triangle filler, which is several times slower; tint and alpha become the texture's colour
// and alpha modulation for that call.
//
// Texture cache: one SDL texture per (Texture::uid, greyscale), re-uploaded when the
// texture's version changes and destroyed after kEvictAfterFrames submits without use (the
// cache never holds an engine Texture alive; each cached copy counts in the texture's
// residency). A texture that SDL cannot make is logged once and its quads are skipped. A
// renderer that takes RGBA bytes as they are (SDL_PIXELFORMAT_RGBA32: the GL renderers) gets
// them without a copy; the software renderer's native ARGB words are converted through a
// staging buffer of a few rows. Once a texture is uploaded, its own pixels are released
// (Texture::ReleasePixels; at the end of the Submit when the frame also draws it in greyscale):
// what a file holds is decoded again only if the copy here is ever dropped. Which textures the
// frame draws in both variants is looked up only in a Submit that uploads something.
//
// Eviction: a file-backed texture whose copy is dropped has no pixels left in memory, so the
// next draw of it decodes its file again where it is drawn. A scene load decodes ahead what its
// scene draws (SdlBackend's load gate), so this is left to pictures drawn again outside a load.
//
// Ownership: the SdlRenderer owns the SDL_Renderer it is given and destroys it (after the
// cached textures). Main thread only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/backend/Letterbox.h"
#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

namespace engine {

class SdlRenderer {
  public:
    static constexpr uint64_t kEvictAfterFrames = 300;

    explicit SdlRenderer(SDL_Renderer* renderer);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears the whole target to `clear` and draws the list (already sorted) through `box`.
    void Submit(const DrawList& list, const Letterbox& box, Color clear = Color::Black());

    SDL_Renderer* sdl() const { return renderer_; }
    std::size_t cachedTextureCount() const { return cache_.size(); }
    // SDL_RenderGeometry calls made by the last Submit.
    int lastBatchCount() const { return batches_; }

  private:
    struct CacheEntry {
        SDL_Texture* texture = nullptr;
        std::shared_ptr<int> residency;  // the engine texture's count of copies
        uint64_t version = 0;
        uint64_t lastUsed = 0;
        int width = 0;
        int height = 0;
        bool failed = false;
    };
    SDL_Texture* TextureFor(const Texture& texture, bool greyscale);
    void Flush(SDL_Texture* texture);
    void ApplyClip(const Rect& clip, const Letterbox& box);
    void Evict();
    void Destroy(CacheEntry& entry);
    void Upload(CacheEntry& entry, const Texture& pixels);
    // Draws a rotated-rectangle quad with SDL_RenderCopyEx, flushing the batch of
    // `batchTexture` first; false (nothing flushed) when it is not one.
    bool CopyRotated(const DrawQuad& quad, SDL_Texture* texture, const Letterbox& box,
                     SDL_Texture* batchTexture);

    SDL_Renderer* renderer_;
    std::unordered_map<uint64_t, CacheEntry> cache_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<uint8_t> upload_;
    std::vector<const Texture*> uploaded_;      // by this Submit, pixels to release after it
    std::vector<const Texture*> bothVariants_;  // drawn in greyscale too in this Submit
    const std::vector<DrawQuad>* submitting_ = nullptr;  // the quads of the Submit under way
    bool bothVariantsKnown_ = false;                     // bothVariants_ is filled for this Submit
    bool software_ = false;
    bool uploadsRgba_ = false;  // takes the engine's RGBA bytes as they are
    uint64_t frame_ = 0;
    int batches_ = 0;
};

}  // namespace engine
