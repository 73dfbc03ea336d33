// Texture: an RGBA image, drawn by whichever renderer presents it.
//
// Pixels are 8-bit RGBA, non-premultiplied, rows top to bottom (as image files store them).
// Textures are shared (std::shared_ptr) between sprites, atlases and the UI; a renderer makes
// and caches its own GPU or software copy keyed by the texture's identity and `version()`,
// which changes whenever the pixels do. A greyscale copy for the black-and-white material is
// made on first request and cached.
//
// Textures loaded from a PNG file know their size from the file's header at once and decode
// their pixels only when they are needed: pixels() decodes on the calling thread, or waits
// for a decode that Prefetch() started on a worker thread. With SetDecodeAhead(true) (a run
// that draws on screen) Load starts that worker decode itself, so pictures decode in
// parallel with whatever the main thread does until they are first drawn. A file-backed
// texture that has not been edited can drop its decoded pixels again (ReleasePixels, which a
// renderer calls once it holds its own copy): they are decoded anew when asked for. Editing
// (MutablePixels) detaches the texture from its file for good. Other formats than PNG are
// decoded at once by SDL2_image.
//
// A renderer that keeps a copy of the pixels counts it with residency() (a shared counter that
// outlives the texture), so a scene load knows which textures need no decode to be drawn.
//
// Loading failures are run-time failures: a file that cannot be opened or read as an image is
// logged as a warning and gives null; a PNG whose data turns out broken when it is decoded
// later is logged as a warning and gives transparent pixels.
// Main thread only (the worker decode touches nothing of the texture itself).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
  public:
    Texture(int width, int height, std::vector<uint8_t> rgba, std::string name = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // A texture of one colour (tests, placeholders drawn on purpose: a white pixel for quads).
    static std::shared_ptr<Texture> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                          uint8_t a = 255, std::string name = {});
    // PNG (or anything SDL2_image reads); null and a warning on failure. The texture is named
    // after the file's stem ("dir/cat.png" -> "cat").
    static std::shared_ptr<Texture> Load(const std::string& path);

    // Whether Load starts decoding on a worker thread right away (off by default).
    static void SetDecodeAhead(bool on);
    static bool decodeAhead();

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    // The pixels, decoded first if need be.
    const std::vector<uint8_t>& pixels() const;
    // Writable pixels; bumps the version.
    std::vector<uint8_t>& MutablePixels();
    uint64_t version() const { return version_; }
    uint64_t uid() const { return uid_; }

    // Luminance copy (Rec. 601 weights), alpha kept; built once per version.
    const Texture& Greyscale() const;

    // Starts decoding on a worker thread unless the pixels are in memory or on their way.
    void Prefetch() const;
    // pixels() would not have to decode or wait.
    bool pixelsReady() const;
    // The pixels (and the greyscale copy) leave memory when they can be decoded again.
    void ReleasePixels() const;
    // Pixels come from a file and have not been edited.
    bool fileBacked() const { return !path_.empty(); }
    // Copies of the pixels held by renderers.
    const std::shared_ptr<int>& residency() const { return residency_; }
    // PNG decodes the process has run on the thread that asked for the pixels (no decode
    // ahead had been started): each is a wait for the whole decode wherever pixels() was called.
    static uint64_t decodesOnCaller();

  private:
    struct Decode;
    void EnsurePixels() const;

    int width_;
    int height_;
    mutable std::vector<uint8_t> rgba_;
    mutable bool inMemory_ = true;
    std::string path_;  // file-backed: the PNG the pixels come from
    mutable std::shared_ptr<Decode> decode_;
    std::string name_;
    uint64_t version_ = 1;
    uint64_t uid_;
    mutable std::unique_ptr<Texture> greyscale_;
    mutable uint64_t greyscaleVersion_ = 0;
    std::shared_ptr<int> residency_ = std::make_shared<int>(0);
};

}  // namespace engine
