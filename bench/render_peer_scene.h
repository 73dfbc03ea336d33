// The picture every render benchmark draws, shared by the benchmark and its two peer programs
// so that all of them draw exactly the same quads: 2,000 sprites of 48x48 pixels (four
// textures, round with soft-free edges) on a 540x960 screen, 64 pixels per world unit so that
// every position is exact in binary and both sides land on the same pixels.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace render_peer {

inline constexpr int kScreenWidth = 540;
inline constexpr int kScreenHeight = 960;
inline constexpr int kSprites = 2000;
inline constexpr int kSpriteSize = 48;
inline constexpr int kTextures = 4;
inline constexpr int kSortingOrders = 7;
inline constexpr float kPixelsPerUnit = 64;

struct Placement {
    int texture;
    int sortingOrder;
    int left;  // top-left corner in SDL's pixel rows (y down)
    int top;
};

inline Placement PlacementOf(int i) {
    return {i % kTextures, (i * 5) % kSortingOrders, (i * 37) % (kScreenWidth - kSpriteSize),
            (i * 91) % (kScreenHeight - kSpriteSize)};
}

// The drawing order of the engine's sort: by sorting order, then creation (all at z 0).
inline std::vector<int> DrawingOrder() {
    std::vector<int> order;
    for (int s = 0; s < kSortingOrders; ++s)
        for (int i = 0; i < kSprites; ++i)
            if (PlacementOf(i).sortingOrder == s) order.push_back(i);
    return order;
}

// RGBA bytes, rows top first: a disc of one colour, transparent around it.
inline std::vector<uint8_t> TexturePixels(int texture) {
    static const uint8_t colours[kTextures][3] = {
        {240, 80, 80}, {80, 200, 90}, {70, 120, 240}, {250, 210, 60}};
    std::vector<uint8_t> px(static_cast<std::size_t>(kSpriteSize * kSpriteSize * 4));
    const float r = kSpriteSize / 2.0f;
    for (int y = 0; y < kSpriteSize; ++y)
        for (int x = 0; x < kSpriteSize; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - r,
                        dy = static_cast<float>(y) + 0.5f - r;
            uint8_t* p = &px[static_cast<std::size_t>((y * kSpriteSize + x) * 4)];
            p[0] = colours[texture][0];
            p[1] = colours[texture][1];
            p[2] = colours[texture][2];
            p[3] = dx * dx + dy * dy <= r * r ? 255 : 0;
        }
    return px;
}

// Writes the process's peak resident memory (VmHWM, KiB) as text to `fd`. Read here rather
// than from the parent's wait4: a spawned child's ru_maxrss starts from the parent's own peak
// (the kernel carries the pre-exec address space's high-water mark over), which would hide
// both peers behind the benchmark's size.
inline void ReportPeakMemory(int fd) {
    long kb = -1;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::strtol(line + 6, nullptr, 10);
        std::fclose(f);
    }
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%ld\n", kb);
    if (fd >= 0 && n > 0 && write(fd, text, static_cast<std::size_t>(n)) != n) std::perror("peer");
}

}  // namespace render_peer
