// Texture: an RGBA image held on the CPU, drawn by whichever renderer presents it.
//
// Pixels are 8-bit RGBA, non-premultiplied, rows top to bottom (as image files store them).
// Textures are shared (std::shared_ptr) between sprites, atlases and the UI; a renderer makes
// and caches its own GPU or software copy keyed by the texture's identity and `version()`,
// which changes whenever the pixels do. A greyscale copy for the black-and-white material is
// made on first request and cached.
//
// Loading failures are run-time failures: logged as a warning, null returned.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Texture {
public:
    Texture(int width, int height, std::vector<uint8_t> rgba, std::string name = {});
    // A texture of one colour (tests, placeholders drawn on purpose: a white pixel for quads).
    static std::shared_ptr<Texture> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                                          uint8_t a = 255, std::string name = {});
    // PNG (or anything SDL2_image reads); null and a warning on failure. The texture is named
    // after the file's stem ("dir/cat.png" -> "cat").
    static std::shared_ptr<Texture> Load(const std::string& path);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::string& name() const { return name_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    // Writable pixels; bumps the version.
    std::vector<uint8_t>& MutablePixels();
    uint64_t version() const { return version_; }
    uint64_t uid() const { return uid_; }

    // Luminance copy (Rec. 601 weights), alpha kept; built once per version.
    const Texture& Greyscale() const;

private:
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
    std::string name_;
    uint64_t version_ = 1;
    uint64_t uid_;
    mutable std::unique_ptr<Texture> greyscale_;
    mutable uint64_t greyscaleVersion_ = 0;
};

}  // namespace engine
