#pragma once
// Vector, quaternion, matrix, colour, rectangle, plane and ray types and the small helpers gameplay uses.
// Conventions: left-handed, y up, z forward; Euler angles in degrees applied about z, then x, then y.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <limits>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4 = glm::mat4;

// An RGBA colour with float channels, usually in [0, 1].
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float red, float green, float blue, float alpha = 1)
        : r(red), g(green), b(blue), a(alpha) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }

    friend constexpr Color operator+(Color x, Color y) {
        return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
    }
    friend constexpr Color operator-(Color x, Color y) {
        return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
    }
    friend constexpr Color operator*(Color x, float s) { return {x.r * s, x.g * s, x.b * s, x.a * s}; }
    friend constexpr bool operator==(Color x, Color y) = default;
};

// An axis-aligned rectangle: the corner with the smallest coordinates and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vector2 Min() const { return {x, y}; }
    Vector2 Max() const { return {x + width, y + height}; }
    Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// An axis-aligned box given by its centre and half-size.
struct Bounds {
    Vector3 center{0};
    Vector3 extents{0};  // half the size on each axis

    Vector3 Min() const { return center - extents; }
    Vector3 Max() const { return center + extents; }
    Vector3 Size() const { return extents * 2.0f; }
    bool Contains(Vector3 p) const {
        const Vector3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    void Encapsulate(Vector3 p) {  // grows to include p
        const Vector3 lo = glm::min(Min(), p), hi = glm::max(Max(), p);
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
};

// A half-line from an origin along a unit direction.
struct Ray {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1};

    Ray() = default;
    Ray(Vector3 o, Vector3 d);  // the direction is normalised
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// A plane through the points p with dot(normal, p) + distance = 0.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;

    Plane() = default;
    Plane(Vector3 inNormal, Vector3 inPoint);          // the normal is normalised
    bool Raycast(const Ray& ray, float& enter) const;  // false when parallel or behind the origin
    float GetDistanceToPoint(Vector3 p) const { return glm::dot(normal, p) + distance; }
};

namespace math {

inline constexpr float PI = 3.14159265358979f;
inline constexpr float DEG2RAD = PI / 180.0f;
inline constexpr float RAD2DEG = 57.29578f;
inline constexpr float EPSILON = std::numeric_limits<float>::denorm_min();  // the smallest positive float
inline constexpr float INFINITY_F = std::numeric_limits<float>::infinity();

inline const Vector3 FORWARD{0, 0, 1};
inline const Vector3 UP{0, 1, 0};
inline const Vector3 RIGHT{1, 0, 0};

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * Clamp01(t); }
inline Color Lerp(Color a, Color b, float t) { return a + (b - a) * Clamp01(t); }
float InverseLerp(float a, float b, float v);                    // 0 when a equals b
float MoveTowards(float current, float target, float maxDelta);  // never overshoots
Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta);
float DeltaAngle(float current, float target);  // shortest difference in degrees, (-180, 180]
float Repeat(float t, float length);            // t wrapped into [0, length]
bool Approximately(float a, float b);           // equal within a relative tolerance

// Critically damped ease of a value toward a target: smoothTime is roughly the time to arrive,
// velocity is kept by the caller between calls. Never overshoots the target.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = INFINITY_F);
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                   float maxSpeed = INFINITY_F);
float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed = INFINITY_F);

Vector3 Normalized(Vector3 v);                              // zero stays zero
float Angle(Vector3 from, Vector3 to);                      // unsigned, degrees, [0, 180]
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);  // sign from the axis, degrees
Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);

Quaternion Euler(Vector3 degrees);  // about z, then x, then y
inline Quaternion Euler(float x, float y, float z) { return Euler(Vector3{x, y, z}); }
Vector3 EulerAngles(Quaternion q);  // degrees, each in [0, 360)
Quaternion AngleAxis(float degrees, Vector3 axis);
Quaternion LookRotation(Vector3 forward, Vector3 up = UP);  // identity for a zero forward
Quaternion FromToRotation(Vector3 from, Vector3 to);
Quaternion Slerp(Quaternion a, Quaternion b, float t);  // t clamped to [0, 1]
float Angle(Quaternion a, Quaternion b);                // degrees between two rotations

Matrix4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);

}  // namespace math
}  // namespace engine
