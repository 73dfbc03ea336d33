#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <atomic>
#include <cstring>
#include <filesystem>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
std::atomic<uint64_t> g_nextUid{1};
}

Texture::Texture(int width, int height, std::vector<uint8_t> rgba, std::string name)
    : width_(width),
      height_(height),
      rgba_(std::move(rgba)),
      name_(std::move(name)),
      uid_(g_nextUid++) {
    ENGINE_ASSERT(
        width >= 0 && height >= 0 &&
            rgba_.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4,
        "Texture: the pixel buffer must hold width * height RGBA pixels");
}

std::shared_ptr<Texture> Texture::Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                        uint8_t a, std::string name) {
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
        pixels[i + 3] = a;
    }
    return std::make_shared<Texture>(width, height, std::move(pixels), std::move(name));
}

std::shared_ptr<Texture> Texture::Load(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::Warning("Texture: cannot load '" + path + "': " + IMG_GetError());
        return nullptr;
    }
    // One known byte order (R, G, B, A in memory) whatever the file held: palette, grey, RGB.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        Log::Warning("Texture: cannot convert '" + path + "' to RGBA: " + SDL_GetError());
        return nullptr;
    }
    const auto width = static_cast<std::size_t>(rgba->w);
    const auto height = static_cast<std::size_t>(rgba->h);
    std::vector<uint8_t> pixels(width * height * 4);
    SDL_LockSurface(rgba);
    const auto* src = static_cast<const uint8_t*>(rgba->pixels);
    for (std::size_t row = 0; row < height; ++row)
        std::memcpy(pixels.data() + row * width * 4,
                    src + row * static_cast<std::size_t>(rgba->pitch), width * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return std::make_shared<Texture>(static_cast<int>(width), static_cast<int>(height),
                                     std::move(pixels),
                                     std::filesystem::path(path).stem().string());
}

std::vector<uint8_t>& Texture::MutablePixels() {
    ++version_;
    return rgba_;
}

const Texture& Texture::Greyscale() const {
    if (!greyscale_ || greyscaleVersion_ != version_) {
        std::vector<uint8_t> grey(rgba_.size());
        for (std::size_t i = 0; i < rgba_.size(); i += 4) {
            float y = 0.299f * rgba_[i] + 0.587f * rgba_[i + 1] + 0.114f * rgba_[i + 2];
            auto v = static_cast<uint8_t>(y + 0.5f > 255.0f ? 255.0f : y + 0.5f);
            grey[i] = grey[i + 1] = grey[i + 2] = v;
            grey[i + 3] = rgba_[i + 3];
        }
        greyscale_ =
            std::make_unique<Texture>(width_, height_, std::move(grey), name_ + " (greyscale)");
        greyscaleVersion_ = version_;
    }
    return *greyscale_;
}

}  // namespace engine
