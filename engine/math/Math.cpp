/*
 * Implements the geometry and easing helpers: rays and planes, wrapped angles, damped motion, and
 * conversions between Euler angles, quaternions and matrices. Most direction arguments pass
 * through Normalized, which turns unusable input into an exact zero vector, so callers can test
 * for zero and fall back to the identity rotation. Rotations from angles are built by
 * AxisRotation, and angles read back from a quaternion end in WrapDegrees. Nothing is kept between
 * calls; the damping functions carry their motion in the velocity reference that the caller owns.
 */
#include "engine/math/Math.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>

namespace engine {

// A zero direction stays zero, and GetPoint then returns the origin for every finite distance.
Ray::Ray(Vector3 o, Vector3 d) : origin(o), direction(math::Normalized(d)) {}

// The distance is computed from the normalised normal, so normal must stay declared before
// distance in the struct. A zero normal gives a plane that Raycast reports as parallel to
// everything.
Plane::Plane(Vector3 inNormal, Vector3 inPoint)
    : normal(math::Normalized(inNormal)), distance(-glm::dot(normal, inPoint)) {}

// Divides the height above the plane by the speed of approach along the normal. From (0, 5, 0)
// straight down onto y = 0, along is -1 and the height 5, so enter is 5. For a plane behind the
// origin, enter holds the negative distance although the result is false.
bool Plane::Raycast(const Ray& ray, float& enter) const {
    const float along = glm::dot(ray.direction, normal);
    // Against zero the tolerance is absolute, about 1e-6; this also keeps the division below away
    // from zero. A ray lying in the plane counts as parallel, not as a hit.
    if (math::Approximately(along, 0.0f)) {
        enter = 0;
        return false;
    }
    enter = -GetDistanceToPoint(ray.origin) / along;
    // A ray that starts on the plane hits it at distance 0.
    return enter >= 0;
}

namespace math {
namespace {

constexpr double DEG2RAD_D = 3.14159265358979323846 / 180.0;
constexpr double RAD2DEG_D = 180.0 / 3.14159265358979323846;
// Below this cosine of the pitch the yaw and roll axes coincide and roll is folded into yaw.
constexpr double GIMBAL_COS = 1e-5;

// Wraps an angle in degrees into [0, 360), also after rounding to float.
float WrapDegrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270.
    if (wrapped < 0) wrapped += 360.0;
    const float result = static_cast<float>(wrapped);
    // A tiny negative angle such as -1e-9 becomes just under 360 in double, which rounds to 360 as
    // a float.
    return result >= 360.0f ? 0.0f : result;
}

// The rotation about a unit axis, built in double precision so right angles come out exact.
Quaternion AxisRotation(double degrees, double x, double y, double z) {
    // A quaternion stores the cosine and sine of half the angle. The axis must already have unit
    // length, or the result is not a unit quaternion.
    const double half = degrees * DEG2RAD_D * 0.5;
    const double s = std::sin(half);
    return Quaternion(static_cast<float>(std::cos(half)), static_cast<float>(x * s),
                      static_cast<float>(y * s), static_cast<float>(z * s));
}

}  // namespace

// Also works for a descending range: from 10 to 0, the value 2.5 gives -7.5 / -10 = 0.75.
float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }

float MoveTowards(float current, float target, float maxDelta) {
    // Returning target itself makes the last step land exactly, so callers may compare for
    // equality.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
    const Vector3 diff = target - current;
    const float dist = glm::length(diff);
    // The zero test matters when maxDelta is negative: equal points would otherwise divide by zero
    // below.
    if (dist <= maxDelta || dist == 0.0f) return target;
    return current + diff / dist * maxDelta;
}

// From 350 to 10 the raw difference -340 wraps to 20; from 10 to 350 it wraps to 340 and becomes
// -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

float Repeat(float t, float length) {
    // A loop of no length has only one place to be.
    if (!(length > 0.0f)) return 0.0f;
    // floor rather than truncation wraps negative t upwards: -30 over 360 gives 330. The clamp
    // catches rounding, which can also make the result equal length.
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// The absolute floor of 8 epsilons takes over near zero, where a purely relative tolerance would
// shrink to nothing.
bool Approximately(float a, float b) {
    const float tolerance =
        std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 8.0f * std::numeric_limits<float>::epsilon());
    return std::fabs(b - a) < tolerance;
}

// Steps a critically damped spring, with e standing in for exp(-x). From 0 to 10 at rest, with
// smoothTime 1 and deltaTime 0.5, x is 1 and e about 0.368, so the value moves to about 2.63 and
// velocity becomes about 7.37.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    if (deltaTime == 0.0f) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    // Limiting the distance the spring sees limits its speed; target is then moved to match, which
    // is why the real one is saved first.
    const float change = Clamp(current - target, -maxChange, maxChange);
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // The product is positive when out lies beyond the target as seen from current. The value then
    // snaps to the target and velocity becomes zero.
    if ((originalTarget - current) * (out - originalTarget) > 0.0f) {
        out = originalTarget;
        velocity = (out - originalTarget) / deltaTime;
    }
    return out;
}

Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float deltaTime,
                   float maxSpeed) {
    if (deltaTime == 0.0f) return current;
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vector3 originalTarget = target;
    const float maxChange = maxSpeed * smoothTime;
    Vector3 change = current - target;
    const float changeLength = glm::length(change);
    // Scales the whole vector, so the speed limit keeps the direction. With the default infinite
    // maxSpeed this never runs.
    if (changeLength > maxChange) change *= maxChange / changeLength;
    target = current - change;
    const Vector3 temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    Vector3 out = target + (change + temp) * e;
    if (glm::dot(originalTarget - current, out - originalTarget) > 0.0f) {
        out = originalTarget;
        velocity = (out - originalTarget) / deltaTime;
    }
    return out;
}

float SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float deltaTime,
                      float maxSpeed) {
    // Moves target to within half a turn of current, so 350 to 10 eases towards 370. The result is
    // not wrapped back into [0, 360).
    target = current + DeltaAngle(current, target);
    return SmoothDamp(current, target, velocity, smoothTime, deltaTime, maxSpeed);
}

Vector3 Normalized(Vector3 v) {
    // Measured in double so tiny vectors neither underflow to zero length nor blow up.
    const double x = v.x, y = v.y, z = v.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    // The negated comparison also catches NaN, so non-finite vectors come out as zero too.
    if (!(length > 0.0) || !std::isfinite(length)) return Vector3{0};
    return Vector3{static_cast<float>(x / length), static_cast<float>(y / length),
                   static_cast<float>(z / length)};
}

// Sine and cosine both carry the product of the two lengths, which cancels in atan2, so the inputs
// need not be unit vectors. A zero vector gives 0.
float Angle(Vector3 from, Vector3 to) {
    // atan2 of sine and cosine stays accurate near 0 and 180 where acos does not.
    const double sine = glm::length(glm::dvec3(glm::cross(glm::dvec3(from), glm::dvec3(to))));
    const double cosine = glm::dot(glm::dvec3(from), glm::dvec3(to));
    return static_cast<float>(std::atan2(sine, cosine) * RAD2DEG_D);
}

// Turning from FORWARD to RIGHT about UP gives +90. An axis square to the cross product leaves the
// angle positive.
float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    const float angle = Angle(from, to);
    return glm::dot(axis, glm::cross(from, to)) < 0.0f ? -angle : angle;
}

Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    const float lengthSq = glm::dot(planeNormal, planeNormal);
    // Dividing by the squared length below allows a normal of any length; a zero normal leaves v
    // unchanged.
    if (lengthSq <= 0.0f) return v;
    return v - planeNormal * (glm::dot(v, planeNormal) / lengthSq);
}

Quaternion Euler(Vector3 degrees) {
    return AxisRotation(degrees.y, 0, 1, 0) * AxisRotation(degrees.x, 1, 0, 0) *
           AxisRotation(degrees.z, 0, 0, 1);
}

// Reads the angles from the rotation matrix, so a pitch of -30 comes back as 330. At pitch 90, yaw
// 30 and roll 10 come back as about yaw 20 and roll 0: the same rotation, but different angles.
Vector3 EulerAngles(Quaternion q) {
    glm::dquat d(q.w, q.x, q.y, q.z);
    const double norm = glm::length(d);
    if (!(norm > 0.0)) return Vector3{0};
    // The matrix terms below hold only for a unit quaternion.
    d /= norm;
    // Rows of the rotation matrix R = Ry(yaw) * Rx(pitch) * Rz(roll).
    const double r00 = 1 - 2 * (d.y * d.y + d.z * d.z), r01 = 2 * (d.x * d.y - d.w * d.z);
    const double r10 = 2 * (d.x * d.y + d.w * d.z), r11 = 1 - 2 * (d.x * d.x + d.z * d.z);
    const double r12 = 2 * (d.y * d.z - d.w * d.x);
    const double r20 = 2 * (d.x * d.z - d.w * d.y), r21 = 2 * (d.y * d.z + d.w * d.x);
    // Row 1 is (cos x sin z, cos x cos z, -sin x).
    const double cosX = std::hypot(r10, r11);
    double x = std::atan2(-r12, cosX);
    double z = 0;
    if (cosX < GIMBAL_COS) {
        x = r12 < 0 ? 90.0 * DEG2RAD_D : -90.0 * DEG2RAD_D;
    } else {
        z = std::atan2(r10, r11);
    }
    // Taking roll back off leaves Ry * Rx, whose first column (cos y, 0, -sin y) gives yaw at any pitch.
    const double cz = std::cos(z), sz = std::sin(z);
    const double m00 = r00 * cz - r01 * sz;
    const double m20 = r20 * cz - r21 * sz;
    const double y = std::atan2(-m20, m00);
    return Vector3{WrapDegrees(x * RAD2DEG_D), WrapDegrees(y * RAD2DEG_D), WrapDegrees(z * RAD2DEG_D)};
}

Quaternion AngleAxis(float degrees, Vector3 axis) {
    const Vector3 n = Normalized(axis);
    if (n == Vector3{0}) return Quaternion(1, 0, 0, 0);
    return AxisRotation(degrees, n.x, n.y, n.z);
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = Normalized(forward);
    if (f == Vector3{0}) return Quaternion(1, 0, 0, 0);
    const Vector3 side = glm::cross(Normalized(up), f);
    // With no usable up (zero or along forward) take the smallest turn from world forward instead.
    if (glm::length(side) < 1e-6f) return FromToRotation(FORWARD, f);
    const Vector3 right = Normalized(side);
    const Vector3 u = glm::cross(f, right);
    // The columns are where the x, y and z axes end up; u needs no normalising because f and right
    // are perpendicular unit vectors.
    return glm::normalize(glm::quat_cast(glm::mat3(right, u, f)));
}

Quaternion FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 a = Normalized(from);
    const Vector3 b = Normalized(to);
    if (a == Vector3{0} || b == Vector3{0}) return Quaternion(1, 0, 0, 0);
    const float cosine = glm::dot(a, b);
    // Near a half turn both 1 + cosine and the cross product approach zero, leaving no usable axis
    // for the general formula below.
    if (cosine < -1.0f + 1e-6f) {
        // Opposite directions: half a turn about any axis square to from.
        Vector3 axis = glm::cross(a, RIGHT);
        if (glm::dot(axis, axis) < 1e-6f) axis = glm::cross(a, UP);
        axis = Normalized(axis);
        return Quaternion(0, axis.x, axis.y, axis.z);
    }
    const Vector3 c = glm::cross(a, b);
    // Normalising this gives the half-angle form without trigonometry: for a right angle, w is 1 /
    // sqrt(2), the cosine of 45 degrees.
    return glm::normalize(Quaternion(1.0f + cosine, c.x, c.y, c.z));
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
    return glm::normalize(glm::slerp(glm::normalize(a), glm::normalize(b), Clamp01(t)));
}

float Angle(Quaternion a, Quaternion b) {
    const glm::dquat da = glm::normalize(glm::dquat(a.w, a.x, a.y, a.z));
    const glm::dquat db = glm::normalize(glm::dquat(b.w, b.x, b.y, b.z));
    const glm::dquat rel = glm::conjugate(da) * db;
    const double sine = std::sqrt(rel.x * rel.x + rel.y * rel.y + rel.z * rel.z);
    // q and -q are the same rotation, so the absolute value of w picks the shorter turn and keeps
    // the result within [0, 180].
    return static_cast<float>(2.0 * std::atan2(sine, std::fabs(rel.w)) * RAD2DEG_D);
}

// Applied to a point from right to left: scale, then rotation, then translation, so position is
// not affected by the other two.
Matrix4 TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
    return glm::translate(Matrix4(1.0f), position) * glm::mat4_cast(rotation) *
           glm::scale(Matrix4(1.0f), scale);
}

}  // namespace math
}  // namespace engine
