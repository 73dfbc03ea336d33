/*
 * Draws the engine's current frame into a memory surface and turns the result into pixels or a
 * PNG. SaveScreenshot walks the whole path: construct, check ok(), RenderCurrentFrame, SavePng.
 * Render submits the draw list and flushes it, so ReadPixel and SavePng can read surface_
 * directly. Saving has two stages, GrowingBuffer collecting the encoded bytes and WriteFile
 * putting them on disk, so a failed encode leaves an existing file untouched.
 */
#include "engine/backend/OffscreenTarget.h"

#include <SDL_image.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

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
        // surface_ stays allocated here; ok() is false because renderer_ is null, and the
        // destructor still frees the surface.
        return;
    }
    renderer_ = std::make_unique<SdlRenderer>(sdl);
}

OffscreenTarget::~OffscreenTarget() {
    // The software renderer draws into surface_, so it has to go before the surface is freed.
    renderer_.reset();
    if (surface_) SDL_FreeSurface(surface_);
}

void OffscreenTarget::Render(const DrawList& list, Color clear) {
    if (!renderer_) return;
    // Fitting a size into itself gives scale 1 and offsets 0.
    renderer_->Submit(list, Letterbox::Fit(width_, height_, width_, height_), clear);
    // SDL may queue draw commands; without the flush, a read of surface_ could miss some of them.
    SDL_RenderFlush(renderer_->sdl());
}

void OffscreenTarget::RenderCurrentFrame(Color clear) {
    RenderSystem::BuildFrame(list_);
    Render(list_, clear);
}

Rgba8 OffscreenTarget::ReadPixel(int x, int y) const {
    if (!surface_ || x < 0 || y < 0 || x >= width_ || y >= height_) return {};
    // Surface rows run from the top: with height 100, y = 0 is row 99 and y = 99 is row 0.
    const int row = height_ - 1 - y;
    const auto* base = static_cast<const uint8_t*>(surface_->pixels);
    Uint32 value = 0;
    // Rows are pitch bytes apart, which may exceed width * 4. Copying the four bytes avoids
    // reading a Uint32 through a byte pointer.
    SDL_memcpy(&value, base + row * surface_->pitch + x * 4, sizeof value);
    Rgba8 out;
    SDL_GetRGBA(value, surface_->format, &out.r, &out.g, &out.b, &out.a);
    return out;
}

namespace {

// An SDL stream that appends to a byte vector: the picture is encoded in memory first, so
// that writing it out is one write whose every failure is seen.
SDL_RWops* GrowingBuffer(std::vector<unsigned char>& bytes) {
    SDL_RWops* stream = SDL_AllocRW();
    if (!stream) return nullptr;
    stream->type = SDL_RWOPS_UNKNOWN;
    // The stream only borrows the vector, which must outlive it.
    stream->hidden.unknown.data1 = &bytes;
    stream->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(
            static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1)->size());
    };
    // The stream is append-only, so seeking and reading report failure.
    stream->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
    stream->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    stream->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        auto& out = *static_cast<std::vector<unsigned char>*>(self->hidden.unknown.data1);
        const auto* first = static_cast<const unsigned char*>(data);
        out.insert(out.end(), first, first + size * count);
        return count;
    };
    stream->close = [](SDL_RWops* self) -> int {
        SDL_FreeRW(self);
        return 0;
    };
    return stream;
}

// Writes the whole buffer and makes sure it reached the file (a full disk or /dev/full fails
// here, not silently); a regular file left half-written is removed.
bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes,
               std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::size_t written = 0;
    bool ok = true;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // A signal that interrupts the write before any byte went out is no error; the same range
        // is tried again. Short writes just advance the offset.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "nothing written";
            ok = false;
            break;
        }
        written += static_cast<std::size_t>(n);
    }
    struct stat info {};
    // Devices and pipes are neither synced nor unlinked, so a failed write to /dev/full does not
    // try to remove the device.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && regular && ::fsync(fd) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    // Closing can report a late write error, but it must not replace the message of an earlier
    // failure.
    if (::close(fd) != 0 && ok) {
        error = std::strerror(errno);
        ok = false;
    }
    if (!ok && regular) ::unlink(path.c_str());
    return ok;
}

}  // namespace

bool OffscreenTarget::SavePng(const std::string& path) const {
    if (!surface_) return false;
    std::vector<unsigned char> png;
    SDL_RWops* stream = GrowingBuffer(png);
    // The argument 1 makes SDL_image close the stream, which runs the close callback and frees it.
    if (!stream || IMG_SavePNG_RW(surface_, stream, 1) != 0 || png.empty()) {
        Log::Warning("OffscreenTarget: cannot encode '" + path + "': " + IMG_GetError());
        return false;
    }
    std::string error;
    if (!WriteFile(path, png, error)) {
        Log::Warning("OffscreenTarget: cannot write '" + path + "': " + error);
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
