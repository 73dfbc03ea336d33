/*
 * Draws the ad pictures pixel by pixel on the CPU and returns each as a texture. Each public
 * function makes a Canvas, describes its shapes as signed distance functions and calls FillShape
 * once per layer, back to front. FillShape samples the distance at every pixel centre, turns it
 * into coverage and lets Blend mix the paint into the buffer. Finish moves the pixels into the
 * texture, so it must be the last call on a canvas.
 */
#include "services/ads/AdArt.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace services::ads::art {

namespace {

// Pixels, rows top to bottom; drawing works in a y-down space of pixel centres.
class Canvas {
  public:
    // Sizes below 1 become 1, so the buffer is never empty and divisions by width or height stay
    // defined. Drawing code must therefore read width() and height() back instead of using its own
    // arguments.
    Canvas(int width, int height)
        : width_(std::max(1, width)),
          height_(std::max(1, height)),
          pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0) {}

    int width() const { return width_; }
    int height() const { return height_; }

    // Paints `color` over the pixel with coverage `cover` (0..1), source-over.
    void Blend(int x, int y, Rgba color, float cover) {
        if (cover <= 0 || x < 0 || y < 0 || x >= width_ || y >= height_) return;
        const float sa = static_cast<float>(color.a) / 255.0f * std::min(cover, 1.0f);
        uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                               static_cast<std::size_t>(x)) *
                              4];
        const float da = static_cast<float>(p[3]) / 255.0f;
        // Source-over on straight, not premultiplied, alpha: each channel is the alpha-weighted
        // mean of both colours, divided by the resulting alpha oa. White at coverage 0.5 over
        // opaque black gives 127.5, stored as 128. Over an empty pixel da is 0, so the colour
        // stays pure and edges get no dark fringe.
        const float oa = sa + da * (1 - sa);
        if (oa <= 0) return;
        auto mix = [&](uint8_t s, uint8_t d) {
            const float v =
                (static_cast<float>(s) * sa + static_cast<float>(d) * da * (1 - sa)) / oa;
            return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
        };
        p[0] = mix(color.r, p[0]);
        p[1] = mix(color.g, p[1]);
        p[2] = mix(color.b, p[2]);
        p[3] = static_cast<uint8_t>(std::clamp(std::lround(oa * 255.0f), 0L, 255L));
    }

    // Fills where `distance(x, y)` (signed, pixels, negative inside) is inside, with a one-pixel
    // soft edge.
    template <class Distance, class Paint>
    void FillShape(Distance&& distance, Paint&& paint) {
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                const float d = distance(px, py);
                // Coverage falls from 1 at half a pixel inside the outline to 0 at half a pixel
                // outside. An edge along the canvas border stays solid: its pixel centres have d =
                // -0.5, which gives 1.
                const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
                if (cover > 0) Blend(x, y, paint(px, py), cover);
            }
        }
    }

    std::shared_ptr<engine::Texture> Finish(const char* name) {
        return std::make_shared<engine::Texture>(width_, height_, std::move(pixels_), name);
    }

  private:
    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
};

// Measures from the box shrunk by radius on each side, then subtracts radius to move the outline
// back out. For a 100 x 40 box with radius 10, the corner (0, 0) gives qx = qy = 10, so 14.14 - 10
// = 4.14: outside. The radius must not exceed half the shorter side.
float RoundedBoxDistance(float x, float y, float left, float top, float right, float bottom,
                         float radius) {
    const float hx = (right - left) * 0.5f, hy = (bottom - top) * 0.5f;
    const float qx = std::abs(x - (left + hx)) - (hx - radius);
    const float qy = std::abs(y - (top + hy)) - (hy - radius);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Unsigned distance to a segment. Clamping t makes points beyond an end measure to that end, which
// gives strokes round caps. The two ends must differ, or the division is by zero.
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
    const float vx = bx - ax, vy = by - ay;
    const float t = std::clamp(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float dx = x - (ax + t * vx), dy = y - (ay + t * vy);
    return std::sqrt(dx * dx + dy * dy);
}

Rgba Lerp(Rgba a, Rgba b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](uint8_t u, uint8_t v) {
        return static_cast<uint8_t>(std::lround(
            static_cast<float>(u) + (static_cast<float>(v) - static_cast<float>(u)) * t));
    };
    return {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), mix(a.a, b.a)};
}

}  // namespace

std::shared_ptr<engine::Texture> RoundedBox(int width, int height, float radius, Rgba fill,
                                            Rgba border, float borderWidth) {
    Canvas c(width, height);
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    radius = std::clamp(radius, 0.0f, std::min(w, h) * 0.5f);
    if (borderWidth > 0) {
        c.FillShape([&](float x, float y) { return RoundedBoxDistance(x, y, 0, 0, w, h, radius); },
                    [&](float, float) { return border; });
        // Inner and outer corners share their centres, so the border keeps its width around the
        // bend: radius 10 with border 3 leaves 7. The fill is blended over the border colour, so a
        // translucent fill lets it show through.
        const float inner = std::max(0.0f, radius - borderWidth);
        c.FillShape(
            [&](float x, float y) {
                return RoundedBoxDistance(x, y, borderWidth, borderWidth, w - borderWidth,
                                          h - borderWidth, inner);
            },
            [&](float, float) { return fill; });
    } else {
        c.FillShape([&](float x, float y) { return RoundedBoxDistance(x, y, 0, 0, w, h, radius); },
                    [&](float, float) { return fill; });
    }
    return c.Finish("ad-box");
}

std::shared_ptr<engine::Texture> Icon(int size) {
    Canvas c(size, size);
    const float s = static_cast<float>(c.width());
    const Rgba top{38, 166, 154, 255}, bottom{30, 94, 196, 255};
    c.FillShape([&](float x, float y) { return RoundedBoxDistance(x, y, 0, 0, s, s, s * 0.22f); },
                [&](float, float y) { return Lerp(top, bottom, y / s); });
    // The play triangle: inside all three edges.
    const float ax = s * 0.38f, ay = s * 0.28f, bx = s * 0.38f, by = s * 0.72f, cx = s * 0.74f,
                cy = s * 0.5f;
    auto edge = [](float x, float y, float x0, float y0, float x1, float y1) {
        const float nx = y1 - y0, ny = x0 - x1;
        const float len = std::sqrt(nx * nx + ny * ny);
        return ((x - x0) * nx + (y - y0) * ny) / len;
    };
    c.FillShape(
        [&](float x, float y) {
            return std::max({edge(x, y, ax, ay, bx, by), edge(x, y, bx, by, cx, cy),
                             edge(x, y, cx, cy, ax, ay)});
        },
        [](float, float) {
            return Rgba{255, 255, 255, 255};
        });
    return c.Finish("ad-icon");
}

std::shared_ptr<engine::Texture> Landscape(int width, int height) {
    Canvas c(width, height);
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    const Rgba skyTop{120, 190, 245, 255}, skyBottom{214, 238, 252, 255};
    c.FillShape([&](float, float) { return -1.0f; },
                [&](float, float y) { return Lerp(skyTop, skyBottom, y / h); });
    const float sunX = w * 0.72f, sunY = h * 0.3f, sunR = std::min(w, h) * 0.13f;
    c.FillShape([&](float x, float y) { return std::hypot(x - sunX, y - sunY) - sunR; },
                [](float, float) {
                    return Rgba{255, 204, 64, 255};
                });
    // Two hills: discs far below the middle.
    c.FillShape(
        [&](float x, float y) { return std::hypot(x - w * 0.25f, y - h * 1.55f) - h * 0.95f; },
        [&](float, float y) {
            // The gradient spans the picture, not the hill: the crest lies at 1.55 - 0.95 = 0.6 of
            // the height, so the hill starts 60 % of the way to the darker green.
            return Lerp(Rgba{120, 200, 110, 255}, Rgba{70, 150, 80, 255}, y / h);
        });
    c.FillShape(
        [&](float x, float y) { return std::hypot(x - w * 0.85f, y - h * 1.7f) - h * 1.0f; },
        [&](float, float y) {
            return Lerp(Rgba{95, 180, 95, 255}, Rgba{50, 125, 70, 255}, y / h);
        });
    return c.Finish("ad-landscape");
}

std::shared_ptr<engine::Texture> CloseGlyph(int size) {
    Canvas c(size, size);
    const float s = static_cast<float>(c.width());
    const float r = s * 0.5f;
    c.FillShape([&](float x, float y) { return std::hypot(x - r, y - r) - (r - 0.5f); },
                [](float, float) {
                    return Rgba{20, 20, 24, 210};
                });
    // FillShape sees the distance minus stroke, so stroke is half the line's thickness: at size 36
    // it is 1.98, a line about 4 pixels thick. The minimum of 1 keeps the cross visible on tiny
    // buttons.
    const float arm = s * 0.2f, stroke = std::max(1.0f, s * 0.055f);
    c.FillShape(
        [&](float x, float y) {
            return std::min(SegmentDistance(x, y, r - arm, r - arm, r + arm, r + arm),
                            SegmentDistance(x, y, r - arm, r + arm, r + arm, r - arm)) -
                   stroke;
        },
        [](float, float) {
            return Rgba{255, 255, 255, 255};
        });
    return c.Finish("ad-close");
}

}  // namespace services::ads::art
