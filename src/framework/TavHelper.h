#pragma once
// Small helpers the maker's games share: store and page links, angles, colour tags, animation picks,
// launch arcs, and the "{0}"-style text formatting.

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/math/Math.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {
class Animator;
}

namespace Tav {

namespace detail {
// The pattern with each "{n}" for n below count replaced by args[n]; any other braces stay as written.
std::string FormatTexts(std::string_view pattern, const std::string* args, size_t count);
std::string NumberText(float value);   // shortest text that reads back as the same float
std::string NumberText(double value);  // shortest text that reads back as the same double

// The text one Format argument stands for.
template <class A> std::string ArgText(const A& arg) {
    if constexpr (std::is_same_v<A, bool>) {
        return arg ? "true" : "false";
    } else if constexpr (std::is_same_v<A, char>) {
        return std::string(1, arg);
    } else if constexpr (std::is_integral_v<A>) {
        return std::to_string(arg);
    } else if constexpr (std::is_same_v<A, float>) {
        return NumberText(arg);
    } else if constexpr (std::is_floating_point_v<A>) {
        return NumberText(static_cast<double>(arg));
    } else {
        static_assert(std::is_convertible_v<const A&, std::string_view>, "Format takes text and numbers");
        return std::string(std::string_view(arg));
    }
}
}  // namespace detail

// The pattern with "{0}", "{1}"… replaced by the arguments' text ("Day {0}" with 3 gives "Day 3").
// A placeholder without a matching argument, and any other brace, stays as it is.
template <class... Args> std::string Format(std::string_view pattern, const Args&... args) {
    const std::array<std::string, sizeof...(Args)> texts{detail::ArgText(args)...};
    return detail::FormatTexts(pattern, texts.data(), texts.size());
}

class TavHelper {
public:
    static constexpr const char* RANDOM_PREFIX = "{0}_{1}";  // a name ({0}) joined to a variant ({1})

    // Store and maker pages.
    static std::string GetAppLink();                            // this game's store page
    static bool RateUs(bool force);                             // opens the store page only when forced
    static bool MoreGames(std::string_view overrideLink = {});  // the given page, else the maker's page
    static bool LikeFacebook();                                 // the maker's social page
    // Friend invitations are not offered on this platform; both do nothing.
    static void Invite(std::string_view title, std::string_view message, std::string_view action,
                       std::string_view deeplink);
    static void Invite();
    static bool IsOnline();  // the network can be reached

    // The first object below the given one (depth first, inactive ones too) with that name and a T.
    template <class T> static T* FindChildRecursive(engine::SceneObject* object, std::string_view name);

    // Signed degrees from forwardDir to the direction toward toPos; negative on the side (f.y, -f.x, f.z).
    static float GetAngle(engine::Vector3 fromPos, engine::Vector3 toPos, engine::Vector3 forwardDir);
    static float GetAngle(engine::Vector3 vDir, engine::Vector3 forwardDir);  // the same for a direction
    static float GetPositiveAngle(float angle);                       // negative angles moved up by 360
    static float GetNegativeAngle(float angle);                       // angles above 180 moved down by 360
    static engine::Vector3 GetNegativeAngle(engine::Vector3 angles);  // per component
    static float GetNormalAngle(float angle);  // moved by 360 once when outside [-180, 180]
    static engine::Vector3 GetNormalAngle(engine::Vector3 angles);  // per component

    // Colours as rich-text tags.
    static uint8_t ToByte(float f);                    // clamped to [0, 1], times 255, truncated
    static std::string HexConverter(engine::Color c);  // "#RRGGBBAA", upper case
    static std::string ColorText(std::string_view text, engine::Color c);  // text wrapped in a colour tag

    // Cross-fades to anim, or to a random one of its numbered variants anim_1, anim_2… when they exist.
    static void PlayAnim(engine::Animator* animator, std::string anim, float transition);
    static std::string GetAnimNameByIndex(std::string_view anim, int index);  // anim, or anim_index

    // The launch velocity whose arc under gravity rises above both ends and comes down on the target.
    static engine::Vector3 CalculateLaunchVel(engine::Vector3 origin, engine::Vector3 target, float hFactor);
    // The point of the segment from vA to vB nearest to vPoint.
    static engine::Vector3 ClosestPointOnLine(engine::Vector3 vA, engine::Vector3 vB, engine::Vector3 vPoint);
};

template <class T> T* TavHelper::FindChildRecursive(engine::SceneObject* object, std::string_view name) {
    if (!object) return nullptr;
    for (engine::Transform* childTransform : object->GetTransform().Children()) {
        engine::SceneObject& child = childTransform->Object();
        if (child.Name() == name) {
            if (T* found = child.GetComponent<T>()) return found;
        }
        if (T* found = FindChildRecursive<T>(&child, name)) return found;
    }
    return nullptr;
}

}  // namespace Tav
