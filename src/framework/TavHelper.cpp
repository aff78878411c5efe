/*
 * Stateless helpers whose links come from the settings TavInfo currently holds. The header's
 * Format template turns its arguments into strings and passes them to FormatTexts, which
 * GetAppLink relies on. Both GetAngle overloads normalise their direction and share SignedAngleTo,
 * while ColorText builds on HexConverter and ToByte. PlayAnim and CalculateLaunchVel work out a
 * choice or a velocity from engine queries.
 */
#include "framework/TavHelper.h"

#include "framework/TavInfo.h"

#include <engine/core/Random.h>
#include <engine/device/Device.h>
#include <engine/physics/Physics.h>
#include <engine/render/Animator.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace Tav {

namespace detail {

// Works in one left-to-right pass and never rescans inserted text, so an argument that itself
// contains "{0}" comes out literally.
std::string FormatTexts(std::string_view pattern, const std::string* args, size_t count) {
    std::string out;
    out.reserve(pattern.size());
    size_t at = 0;
    while (at < pattern.size()) {
        const char c = pattern[at];
        if (c == '{') {
            const size_t close = pattern.find('}', at + 1);
            const std::string_view digits =
                close == std::string_view::npos ? std::string_view() : pattern.substr(at + 1, close - at - 1);
            size_t index = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
            // The number must fill the braces completely, so "{}", "{1x}" and an overflowing index
            // are left as text. Only the opening brace is then copied, which lets "{{0}" still
            // replace the inner placeholder.
            const bool whole =
                !digits.empty() && error == std::errc() && end == digits.data() + digits.size();
            if (whole && index < count) {
                out += args[index];
                at = close + 1;
                continue;
            }
        }
        out += c;
        ++at;
    }
    return out;
}

std::string NumberText(float value) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal separator is a point everywhere. It writes no
    // terminator, hence the string is built up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string NumberText(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

}  // namespace detail

namespace {

// Degrees between d and forwardDir, negative when d leans toward (f.y, -f.x, f.z).
float SignedAngleTo(engine::Vector3 d, engine::Vector3 forwardDir) {
    // In the x-y plane this is forwardDir turned a quarter clockwise. With forwardDir (0, 1, 0) it
    // is (1, 0, 0), so a d pointing along +x gives -90 and one along -x gives 90.
    const engine::Vector3 side{forwardDir.y, -forwardDir.x, forwardDir.z};
    // Rounding can push the dot of unit vectors just past ±1, where acos gives NaN.
    const float cosine = engine::math::Clamp(glm::dot(d, forwardDir), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    return glm::dot(d, side) > 0 ? -angle * engine::math::RAD2DEG : angle * engine::math::RAD2DEG;
}

}  // namespace

std::string TavHelper::GetAppLink() {
    const TavInfo& info = TavInfo::Get();
    return Format(info.APP_LINK_PREFIX, info.GAME_PACKAGE_ID);
}

bool TavHelper::RateUs(bool force) {
    // The result says whether the request was forced, not whether the page opened, since the
    // outcome of OpenURL is not passed on.
    if (!force) return false;
    engine::Device::OpenURL(GetAppLink());
    return true;
}

bool TavHelper::MoreGames(std::string_view overrideLink) {
    if (!overrideLink.empty()) return engine::Device::OpenURL(overrideLink);
    return engine::Device::OpenURL(TavInfo::Get().VELMORA_LINK);
}

bool TavHelper::LikeFacebook() { return engine::Device::OpenURL(TavInfo::Get().FACEBOOK_URL); }

void TavHelper::Invite(std::string_view, std::string_view, std::string_view, std::string_view) {}

void TavHelper::Invite() {}

bool TavHelper::IsOnline() { return engine::Device::IsNetworkReachable(); }

// Only the direction is normalised here; forwardDir must already have unit length, or the cosine
// and the angle come out wrong.
float TavHelper::GetAngle(engine::Vector3 fromPos, engine::Vector3 toPos, engine::Vector3 forwardDir) {
    return SignedAngleTo(engine::math::Normalized(toPos - fromPos), forwardDir);
}

float TavHelper::GetAngle(engine::Vector3 vDir, engine::Vector3 forwardDir) {
    return SignedAngleTo(engine::math::Normalized(vDir), forwardDir);
}

// Adds a single turn: -90 becomes 270, but -400 becomes -40 and stays negative.
float TavHelper::GetPositiveAngle(float angle) { return angle < 0 ? angle + 360 : angle; }

// Expects angles from 0 to 360: 270 becomes -90, while 180 itself is kept.
float TavHelper::GetNegativeAngle(float angle) { return angle > 180 ? angle - 360 : angle; }

engine::Vector3 TavHelper::GetNegativeAngle(engine::Vector3 angles) {
    return {GetNegativeAngle(angles.x), GetNegativeAngle(angles.y), GetNegativeAngle(angles.z)};
}

// Corrects one turn at most: 190 becomes -170, but 600 only comes down to 240. Both -180 and 180
// are kept.
float TavHelper::GetNormalAngle(float angle) {
    if (angle < -180) return angle + 360;
    if (angle > 180) return angle - 360;
    return angle;
}

engine::Vector3 TavHelper::GetNormalAngle(engine::Vector3 angles) {
    return {GetNormalAngle(angles.x), GetNormalAngle(angles.y), GetNormalAngle(angles.z)};
}

uint8_t TavHelper::ToByte(float f) {
    // Converting NaN to an integer is undefined, so it is caught before the cast.
    if (std::isnan(f)) return 0;
    // Truncation means 0.5 gives 127, and only a full 1.0 reaches 255.
    return static_cast<uint8_t>(engine::math::Clamp01(f) * 255.0f);
}

std::string TavHelper::HexConverter(engine::Color c) {
    // Ten bytes hold the hash sign, eight hex digits and the terminator.
    char buffer[10];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X%02X", ToByte(c.r), ToByte(c.g), ToByte(c.b),
                  ToByte(c.a));
    return buffer;
}

std::string TavHelper::ColorText(std::string_view text, engine::Color c) {
    return "<color=" + HexConverter(c) + ">" + std::string(text) + "</color>";
}

void TavHelper::PlayAnim(engine::Animator* animator, std::string anim, float transition) {
    if (!animator) return;
    if (animator->HasState(GetAnimNameByIndex(anim, 1), 0)) {
        // Counting stops at the first missing number, so variants must be numbered from 1 without
        // gaps. With _1, _2 and _4 present, count ends at 3 and the pick is between 1 and 2.
        int count = 1;
        while (animator->HasState(GetAnimNameByIndex(anim, count), 0)) ++count;
        anim = GetAnimNameByIndex(anim, engine::Random::RangeInclusive(1, count - 1));
    }
    animator->CrossFade(anim, transition);
}

std::string TavHelper::GetAnimNameByIndex(std::string_view anim, int index) {
    if (index == 0) return std::string(anim);
    return std::string(anim) + "_" + std::to_string(index);
}

// Fixes the apex first, then derives the flight time from the climb and the fall. From (0, 0, 0)
// to (10, 0, 0) under gravity 10, the height is 1.5, each half takes about 0.55 s, and the
// velocity is about 9.1 across and 5.5 up.
engine::Vector3 TavHelper::CalculateLaunchVel(engine::Vector3 origin, engine::Vector3 target, float hFactor) {
    const float gravity = glm::length(engine::Physics::Gravity());
    const float rise = target.y - origin.y;
    // Apex height above the origin. The share of the distance keeps an arc even when both ends are
    // level.
    const float height = std::abs(rise) * hFactor + glm::length(origin - target) * 0.15f;
    const engine::Vector3 flat{target.x - origin.x, 0, target.z - origin.z};
    // Without gravity nothing comes back down, and the divisions below would be by zero.
    if (gravity <= 0) return engine::Vector3{0};
    // A target above the apex (a small hFactor) cannot be reached; the arc then ends at its apex.
    const float timeUp = std::sqrt(std::max(2 * height / gravity, 0.0f));
    const float timeDown = std::sqrt(std::max(2 * (height - rise) / gravity, 0.0f));
    const float flightTime = timeUp + timeDown;
    // The flight time is zero when origin and target coincide, so the division is skipped.
    const engine::Vector3 across = flightTime > 0 ? flat / flightTime : engine::Vector3{0};
    return across + engine::math::UP * std::sqrt(std::max(2 * gravity * height, 0.0f));
}

engine::Vector3 TavHelper::ClosestPointOnLine(engine::Vector3 vA, engine::Vector3 vB,
                                              engine::Vector3 vPoint) {
    const engine::Vector3 dir = engine::math::Normalized(vB - vA);
    const float length = glm::length(vB - vA);
    // As dir has unit length, t is a distance along the segment and can be compared with length
    // directly.
    const float t = glm::dot(dir, vPoint - vA);
    if (t <= 0) return vA;
    if (t >= length) return vB;
    return vA + dir * t;
}

}  // namespace Tav
