#include "engine/backend/OffscreenTarget.h"

#include <SDL_image.h>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/RenderSystem.h"

namespace engine {

OffscreenTarget::OffscreenTarget(int width, int height) : width_(width), height_(height) {
    ENGINE_ASSERT(width > 0 && height > 0, "OffscreenTarget needs a positive size");
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface_) {
        Log::Error(std::string("OffscreenTarget: cannot make a surface: ") + SDL_GetError());
        return;
    }
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface_);
    if (!sdl) {
        Log::Error(std::string("OffscreenTarget: cannot make a software renderer: ") +
                   SDL_GetError());
        return;
    }
    renderer_ = std::make_unique<SdlRenderer>(sdl);
}

OffscreenTarget::~OffscreenTarget() {
    renderer_.reset();
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenTarget::Render(const DrawList& list, Color clear) {
    if (!renderer_) return;
    renderer_->Submit(list, Letterbox::Fit(width_, height_, width_, height_), clear);
    SDL_RenderFlush(renderer_->sdl());
}

void OffscreenTarget::RenderCurrentFrame(Color clear) {
    RenderSystem::BuildFrame(list_);
    Render(list_, clear);
}

Rgba8 OffscreenTarget::ReadPixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    const int row = height_ - 1 - y;
    const auto* base = static_cast<const uint8_t*>(surface_->pixels);
    Uint32 value = 0;
    SDL_memcpy(&value, base + row * surface_->pitch + x * 4, sizeof value);
    Rgba8 out;
    SDL_GetRGBA(value, surface_->format, &out.r, &out.g, &out.b, &out.a);
    return out;
}

bool OffscreenTarget::SavePng(const std::string& path) const {
    if (!surface_) return false;
    if (IMG_SavePNG(surface_, path.c_str()) != 0) {
        Log::Warning("OffscreenTarget: cannot write '" + path + "': " + IMG_GetError());
        return false;
    }
    return true;
}

bool SaveScreenshot(const std::string& path) {
    OffscreenTarget target(Screen::width(), Screen::height());
    if (!target.ok()) return false;
    target.RenderCurrentFrame();
    return target.SavePng(path);
}

}  // namespace engine
