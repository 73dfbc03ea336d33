// Small value types: Vec2, Vec3, Color, Quaternion, Rect. Plain floats, as the game's data is.
// Also SaturatingAdd for integer counters.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>

namespace engine {

// a + b, held at the type's limits instead of wrapping: counters read back from storage may be
// anything, and one more start must not turn a damaged count into undefined behaviour.
template <std::integral T>
constexpr T SaturatingAdd(T a, T b) {
    T sum{};
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2, Vec2) = default;
    float Length() const { return std::sqrt(x * x + y * y); }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3, Vec3) = default;
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// Rectangle with its origin at the bottom left (screen pixels or layout units).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(Rect, Rect) = default;
    bool Contains(Vec2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;

    // Euler angles in degrees, applied z first, then x, then y (the 2D-friendly order: a
    // rotation about z alone stays a rotation about z).
    static Quaternion Euler(Vec3 degrees);
    // Euler angles in degrees, each in [0, 360).
    Vec3 EulerAngles() const;
    Quaternion Inverse() const { return {-x, -y, -z, w}; }
    Vec3 Rotate(Vec3 v) const;
    friend Quaternion operator*(Quaternion a, Quaternion b);
};

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace engine
