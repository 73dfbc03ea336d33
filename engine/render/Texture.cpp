#include "engine/render/Texture.h"

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/core/Assert.h"
#include "engine/core/Log.h"
#include "engine/core/Workers.h"

namespace engine {
namespace {
std::atomic<uint64_t> g_nextUid{1};
std::atomic<uint64_t> g_decodesOnCaller{0};
bool g_decodeAhead = false;

// Larger pictures than this are left to SDL2_image (which refuses what it cannot hold).
constexpr uint32_t kMaxSide = 16384;

uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Whether a gamma chunk comes before the picture data. libpng's reader below would convert
// such a file's colours to sRGB, and SDL2_image takes them as they are.
bool HasGammaChunk(std::ifstream& in) {
    // After the signature and the header chunk (8 + 25 bytes).
    in.seekg(33);
    unsigned char chunk[8];
    while (in.read(reinterpret_cast<char*>(chunk), sizeof chunk)) {
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0) return false;
        if (std::memcmp(chunk + 4, "gAMA", 4) == 0) return true;
        // The chunk's data and its check sum.
        in.seekg(static_cast<std::streamoff>(BigEndian32(chunk)) + 4, std::ios::cur);
    }
    return false;
}

// Width and height from a PNG's header chunk; false when the file is not a PNG of 8 bits per
// channel or it states a gamma (those go through SDL2_image at once).
bool ReadPngHeader(const std::string& path, int& width, int& height) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    unsigned char head[26];
    std::ifstream in(path, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    if (std::memcmp(head, kSignature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t w = BigEndian32(head + 16);
    const uint32_t h = BigEndian32(head + 20);
    const unsigned bitDepth = head[24];
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || bitDepth > 8) return false;
    if (HasGammaChunk(in)) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Decodes straight into `out` as RGBA rows, top first: palette, grey and RGB pictures get
// their channels expanded and an opaque alpha, as SDL2_image. (Files that state a gamma, which
// this reader would apply, are SDL2_image's: see ReadPngHeader.)
bool DecodePng(const std::string& path, int width, int height, std::vector<uint8_t>& out,
               std::string& error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return false;
    }
    if (image.width != static_cast<uint32_t>(width) ||
        image.height != static_cast<uint32_t>(height)) {
        png_image_free(&image);
        error = "the picture changed size since it was opened";
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

// Any format SDL2_image reads, decoded at once; null on failure (warned).
std::shared_ptr<Texture> LoadWithSdlImage(const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        Log::Warning("Texture: cannot load '" + path + "': " + IMG_GetError());
        return nullptr;
    }
    const auto width = static_cast<std::size_t>(loaded->w);
    const auto height = static_cast<std::size_t>(loaded->h);
    // One known byte order (R, G, B, A in memory) whatever the file held: palette, grey, RGB;
    // converted straight into the texture's buffer.
    std::vector<uint8_t> pixels(width * height * 4);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!converted) {
        Log::Warning("Texture: cannot convert '" + path + "' to RGBA: " + SDL_GetError());
        return nullptr;
    }
    SDL_LockSurface(converted);
    const auto* src = static_cast<const uint8_t*>(converted->pixels);
    for (std::size_t row = 0; row < height; ++row)
        std::memcpy(pixels.data() + row * width * 4,
                    src + row * static_cast<std::size_t>(converted->pitch), width * 4);
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
    return std::make_shared<Texture>(static_cast<int>(width), static_cast<int>(height),
                                     std::move(pixels),
                                     std::filesystem::path(path).stem().string());
}
}  // namespace

// A decode under way on a worker: the worker fills it and says when it is done.
struct Texture::Decode {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    std::vector<uint8_t> rgba;
    std::string error;

    void Run(const std::string& path, int width, int height) {
        std::vector<uint8_t> pixels;
        std::string why;
        bool decoded = false;
        try {
            decoded = DecodePng(path, width, height, pixels, why);
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
            why = "the decoder threw an exception that is not a std::exception";
        }
        {
            std::lock_guard lock(mutex);
            ok = decoded;
            rgba = std::move(pixels);
            error = std::move(why);
            done = true;
        }
        finished.notify_all();
    }
    bool Done() {
        std::lock_guard lock(mutex);
        return done;
    }
};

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

Texture::~Texture() = default;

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
    int width = 0, height = 0;
    if (!ReadPngHeader(path, width, height)) return LoadWithSdlImage(path);
    auto texture = std::make_shared<Texture>(0, 0, std::vector<uint8_t>{},
                                             std::filesystem::path(path).stem().string());
    texture->width_ = width;
    texture->height_ = height;
    texture->path_ = path;
    texture->inMemory_ = false;
    if (g_decodeAhead) texture->Prefetch();
    return texture;
}

void Texture::SetDecodeAhead(bool on) {
    g_decodeAhead = on;
}
uint64_t Texture::decodesOnCaller() {
    return g_decodesOnCaller;
}
bool Texture::decodeAhead() {
    return g_decodeAhead;
}

void Texture::Prefetch() const {
    if (inMemory_ || decode_) return;
    auto decode = std::make_shared<Decode>();
    decode_ = decode;
    Workers::Post([decode, path = path_, w = width_, h = height_] { decode->Run(path, w, h); });
}

bool Texture::pixelsReady() const {
    return inMemory_ || (decode_ && decode_->Done());
}

void Texture::EnsurePixels() const {
    if (inMemory_) return;
    bool ok = false;
    std::string error;
    if (decode_) {
        std::unique_lock lock(decode_->mutex);
        decode_->finished.wait(lock, [&] { return decode_->done; });
        ok = decode_->ok;
        rgba_ = std::move(decode_->rgba);
        error = std::move(decode_->error);
    } else {
        ++g_decodesOnCaller;
        ok = DecodePng(path_, width_, height_, rgba_, error);
    }
    decode_.reset();
    if (!ok) {
        Log::Warning("Texture: cannot decode '" + path_ + "': " + error);
        rgba_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0);
    }
    inMemory_ = true;
}

const std::vector<uint8_t>& Texture::pixels() const {
    EnsurePixels();
    return rgba_;
}

std::vector<uint8_t>& Texture::MutablePixels() {
    EnsurePixels();
    path_.clear();  // edited pixels cannot be decoded again
    ++version_;
    return rgba_;
}

void Texture::ReleasePixels() const {
    greyscale_.reset();
    greyscaleVersion_ = 0;
    if (path_.empty() || !inMemory_) return;
    std::vector<uint8_t>().swap(rgba_);
    inMemory_ = false;
}

const Texture& Texture::Greyscale() const {
    if (!greyscale_ || greyscaleVersion_ != version_) {
        const std::vector<uint8_t>& rgba = pixels();
        std::vector<uint8_t> grey(rgba.size());
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            float y = 0.299f * rgba[i] + 0.587f * rgba[i + 1] + 0.114f * rgba[i + 2];
            auto v = static_cast<uint8_t>(y + 0.5f > 255.0f ? 255.0f : y + 0.5f);
            grey[i] = grey[i + 1] = grey[i + 2] = v;
            grey[i + 3] = rgba[i + 3];
        }
        greyscale_ =
            std::make_unique<Texture>(width_, height_, std::move(grey), name_ + " (greyscale)");
        greyscaleVersion_ = version_;
    }
    return *greyscale_;
}

}  // namespace engine
