/*
 * Checks TavHelper and Tav::Format against tables of known results, from text formatting and store
 * links through angles, colours and animation variants to child search, launch velocities and
 * closest points. Table rows run under a SCOPED_TRACE, so a failure names the row it came from.
 * The link tests share a fixture that swaps the global TavInfo settings and the device's URL
 * opener, then restores the settings and clears the opener after each test. The animation and
 * child tests build their own engine before creating objects, and the launch test feeds gravity in
 * through the global physics settings.
 */
#include "framework/TavHelper.h"

#include "framework/TavInfo.h"
#include "support/Checks.h"

#include <engine/core/Engine.h>
#include <engine/device/Device.h>
#include <engine/physics/Physics.h>
#include <engine/render/Animator.h>

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

using engine::Color;
using engine::Vector3;
using Tav::TavHelper;

namespace {

using testsupport::ExpectNear;

// Records every address the game asks to open instead of starting a browser.
class TavLinks : public ::testing::Test {
protected:
    // The initialiser list runs before the body, so m_savedInfo already holds the earlier settings
    // when Set replaces them. Starting from Defaults keeps the tests independent of whatever
    // settings were active before.
    TavLinks() : m_savedInfo(Tav::TavInfo::Get()) {
        Tav::TavInfo info = Tav::TavInfo::Defaults();
        info.APP_LINK_PREFIX = "https://store.example/details?id={0}&from=game";
        info.GAME_PACKAGE_ID = "com.example.snubble";
        info.VELMORA_LINK = "https://store.example/dev?id=maker";
        info.FACEBOOK_URL = "https://social.example/maker";
        Tav::TavInfo::Set(info);
        engine::Device::SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // The opener captured a pointer to this fixture, so it has to be cleared before the fixture
    // goes away; a later open would otherwise write into a destroyed vector.
    ~TavLinks() override {
        engine::Device::SetUrlOpener(nullptr);
        Tav::TavInfo::Set(m_savedInfo);
    }

    // Addresses in the order they were opened, so one comparison checks content, order and count
    // together.
    std::vector<std::string> opened;

private:
    Tav::TavInfo m_savedInfo;
};

// An empty component whose only use is its type: the child search is asked for a Tagged and must
// tell objects that carry one from those that don't.
struct Tagged : engine::Component {};

}  // namespace

// Only a brace pair holding nothing but the digits of an existing argument is replaced. With three
// arguments {3} stays as text, and so do empty, padded, negative and unclosed forms. Braces have
// no escape: in {{0}} the inner {0} becomes a and the outer pair survives, giving {a}. Arguments
// may repeat and come in any order, so {2}{1}{0}{1} reads 2.5, 7, a, 7.
TEST(TavFormat, ReplacesNumberedPlaceholdersAndLeavesTheRestAlone) {
    struct Case {
        const char* pattern;
        const char* expected;
    };
    const Case cases[] = {
        {"{0}|{1}|{2}", "a|7|2.5"},
        {"{2}{1}{0}{1}", "2.57a7"},
        {"\xE5\xA4\xA9 {1}", "\xE5\xA4\xA9 7"},
        {"{3} and {9}", "{3} and {9}"},
        {"{x} {} { 0} {-1} {0 }", "{x} {} { 0} {-1} {0 }"},
        {"open {0", "open {0"},
        {"{{0}}", "{a}"},
        {"no placeholders", "no placeholders"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Tav::Format(c.pattern, "a", 7, 2.5f), c.expected);
    }
    EXPECT_EQ(Tav::Format("{0}", 0.1f), "0.1") << "a float reads as written, not with float noise";
    EXPECT_EQ(Tav::Format("{0}{1}", std::string("x"), 'y'), "xy");
    // With no arguments at all even {0} is out of range, so the pattern comes back unchanged.
    EXPECT_EQ(Tav::Format("left {0}"), "left {0}");
}

// GetAppLink fills the {0} of APP_LINK_PREFIX with GAME_PACKAGE_ID; the text after the placeholder
// must survive the replacement.
TEST_F(TavLinks, TheAppLinkCarriesThePackageIdentifier) {
    EXPECT_EQ(TavHelper::GetAppLink(), "https://store.example/details?id=com.example.snubble&from=game");
}

// The unforced call must both return false and leave the list empty. The forced call then adds
// exactly one entry, the same link that GetAppLink builds.
TEST_F(TavLinks, RatingOpensTheStorePageOnlyWhenForced) {
    EXPECT_FALSE(TavHelper::RateUs(false));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(TavHelper::RateUs(true));
    EXPECT_EQ(opened,
              std::vector<std::string>{"https://store.example/details?id=com.example.snubble&from=game"});
}

// Five calls leave only three addresses, because neither form of Invite opens anything, even when
// it is given a link. MoreGames falls back to VELMORA_LINK unless the caller passes an address of
// its own.
TEST_F(TavLinks, MakerPagesOpenTheConfiguredAddresses) {
    TavHelper::MoreGames();
    TavHelper::MoreGames("https://store.example/other");
    TavHelper::LikeFacebook();
    TavHelper::Invite();
    TavHelper::Invite("title", "message", "action", "https://store.example/deep");
    const std::vector<std::string> expected{"https://store.example/dev?id=maker",
                                            "https://store.example/other", "https://social.example/maker"};
    EXPECT_EQ(opened, expected);
}

// The three wraps differ in which side they correct. The negative one lowers angles above 180, so
// 181 becomes -179 while 180 stays. The normal one corrects both sides, so -190 becomes 170, and
// keeps both 180 and -180. The positive one only raises angles below zero: -10 becomes 350, but
// 400 is not brought under a full turn.
TEST(TavAngles, WrapIntoTheirRanges) {
    struct Case {
        const char* what;
        float (*wrap)(float);
        float in;
        float out;
    };
    // GetNegativeAngle and GetNormalAngle also accept a Vector3. Lambdas with a float parameter
    // pick the scalar overload and still convert to the plain function pointer in the table.
    const auto negative = [](float a) { return TavHelper::GetNegativeAngle(a); };
    const auto normal = [](float a) { return TavHelper::GetNormalAngle(a); };
    const auto positive = [](float a) { return TavHelper::GetPositiveAngle(a); };
    const Case cases[] = {
        {"negative 270", negative, 270, -90},  {"negative 180", negative, 180, 180},
        {"negative 181", negative, 181, -179}, {"negative -30", negative, -30, -30},
        {"normal -190", normal, -190, 170},    {"normal 190", normal, 190, -170},
        {"normal 180", normal, 180, 180},      {"normal -180", normal, -180, -180},
        {"positive -10", positive, -10, 350},  {"positive 0", positive, 0, 0},
        {"positive 400", positive, 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(c.wrap(c.in), c.out);
    }
    // The vector overloads wrap each component on its own; 360 becomes 0 because 360 - 360 = 0.
    ExpectNear(TavHelper::GetNegativeAngle(Vector3{270, 90, 360}), {-90, 90, 0}, 1e-4f);
    ExpectNear(TavHelper::GetNormalAngle(Vector3{-190, 190, 5}), {170, -170, 5}, 1e-4f);
}

// With x to the right and y up, clockwise from forward is negative: {1, 1, 0} lies 45 degrees
// clockwise of up and gives -45. The length of the direction doesn't matter, and straight behind
// gives 180, not -180. A zero direction gives 90, which matches the arc cosine of a zero dot
// product.
TEST(TavAngles, TheSignedAngleIsNegativeTowardTheForwardsSide) {
    struct Case {
        const char* what;
        Vector3 dir;
        Vector3 forward;
        float degrees;
    };
    const Vector3 up{0, 1, 0};
    const Case cases[] = {
        {"straight ahead", {0, 3, 0}, up, 0},
        {"right of up", {2, 0, 0}, up, -90},
        {"left of up", {-2, 0, 0}, up, 90},
        {"behind", {0, -1, 0}, up, 180},
        {"half right", {1, 1, 0}, up, -45},
        {"above a rightward forward", {0, 1, 0}, {1, 0, 0}, 90},
        {"below a rightward forward", {0, -1, 0}, {1, 0, 0}, -90},
        {"no direction", {0, 0, 0}, up, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(TavHelper::GetAngle(c.dir, c.forward), c.degrees, 1e-3f);
        // The two-point overload must depend only on the difference, so an arbitrary start point
        // has to give the same angle as the direction itself.
        const Vector3 from{5, -2, 1};
        EXPECT_NEAR(TavHelper::GetAngle(from, from + c.dir, c.forward), c.degrees, 1e-3f);
    }
}

TEST(TavAngles, ADirectionMatchingForwardNeverGivesNaN) {
    // Unit vectors whose dot with themselves rounds just above 1.
    const Vector3 dirs[] = {
        {1, 1, 1}, {0.3f, 0.7f, 0.1f}, {3, 1, 4}, {0.577f, 0.577f, 0.577f}, {1e-3f, 5, 7}};
    for (const Vector3& d : dirs) {
        SCOPED_TRACE(testing::Message() << d.x << "," << d.y << "," << d.z);
        const float angle = TavHelper::GetAngle(d, glm::normalize(d));
        EXPECT_FALSE(std::isnan(angle));
        // The arc cosine is very steep near 1: a dot product short by 6e-8 already reads as about
        // 0.02 degrees, so the tolerance is wider than in the other angle tests.
        EXPECT_NEAR(angle, 0, 0.1f);
    }
}

TEST(TavColors, ChannelsBecomeClampedTruncatedHex) {
    struct Case {
        Color color;
        const char* hex;
    };
    // Each channel is clamped, scaled by 255 and cut off rather than rounded: 0.999 * 255 = 254.7
    // gives FE, and 0.5 * 255 = 127.5 gives 7F. Alpha comes last.
    const Case cases[] = {
        {Color::Red(), "#FF0000FF"},
        {Color::Clear(), "#00000000"},
        {{1.5f, -0.5f, 0.999f, 1}, "#FF00FEFF"},
        {{0.5f, 0.25f, 0.75f, 0.1f}, "#7F3FBF19"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(TavHelper::HexConverter(c.color), c.hex);
    }
    // Converting NaN to an integer is undefined in C++, so ToByte has to settle on 0 before the
    // conversion.
    EXPECT_EQ(TavHelper::ToByte(NAN), 0);
    EXPECT_EQ(TavHelper::ColorText("Hi", Color::White()), "<color=#FFFFFFFF>Hi</color>");
}

TEST(TavAnimations, VariantNamesCarryTheirIndex) {
    EXPECT_EQ(TavHelper::GetAnimNameByIndex("Idle", 0), "Idle");
    EXPECT_EQ(TavHelper::GetAnimNameByIndex("Idle", 3), "Idle_3");
}

// Variants are counted from _1 upward until the first missing number. As soon as Hit_1 exists the
// bare Hit is no longer played; without it, Hit_2 is never reached and Hit itself plays.
TEST(TavAnimations, PlayPicksAmongNumberedVariantsWhenTheFirstExists) {
    struct Case {
        const char* what;
        std::vector<std::string> states;
        std::set<std::string> played;
    };
    const Case cases[] = {
        {"two variants", {"Hit", "Hit_1", "Hit_2"}, {"Hit_1", "Hit_2"}},
        {"one variant", {"Hit", "Hit_1"}, {"Hit_1"}},
        {"a gap before the first", {"Hit", "Hit_2"}, {"Hit"}},
        {"variants stop at a gap", {"Hit", "Hit_1", "Hit_3"}, {"Hit_1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Engine engine;
        auto* animator = engine::CreateObject("body")->AddComponent<engine::Animator>();
        for (const std::string& state : c.states) animator->AddState(state);
        std::set<std::string> played;
        // The pick varies between calls, so many draws are collected into a set. Comparing sets
        // fails both on a variant that never appears and on one that should not.
        for (int draw = 0; draw < 200; ++draw) {
            TavHelper::PlayAnim(animator, "Hit", 0.25f);
            played.insert(animator->CurrentState());
        }
        EXPECT_EQ(played, c.played);
        EXPECT_FLOAT_EQ(animator->TransitionDuration(), 0.25f);
    }
    // A null animator must be tolerated; the check is simply that the call returns.
    TavHelper::PlayAnim(nullptr, "Hit", 0.25f);
}

TEST(TavChildren, TheSearchLooksBelowANameMatchWithoutTheComponent) {
    engine::Engine engine;
    engine::SceneObject* root = engine::CreateObject("root");
    // The root carries the component too, so the later search for its own name can fail only
    // because the starting object is excluded.
    root->AddComponent<Tagged>();
    engine::SceneObject* plain = engine::CreateObject("target", &root->GetTransform());
    engine::SceneObject* deep = engine::CreateObject("target", &plain->GetTransform());
    Tagged* deepTag = deep->AddComponent<Tagged>();
    engine::SceneObject* later = engine::CreateObject("target", &root->GetTransform());
    later->AddComponent<Tagged>();

    EXPECT_EQ(TavHelper::FindChildRecursive<Tagged>(root, "target"), deepTag)
        << "depth first, in child order";
    EXPECT_EQ(TavHelper::FindChildRecursive<Tagged>(root, "root"), nullptr)
        << "the object itself is no child";
    EXPECT_EQ(TavHelper::FindChildRecursive<Tagged>(root, "missing"), nullptr);
    EXPECT_EQ(TavHelper::FindChildRecursive<Tagged>(nullptr, "target"), nullptr);

    // Switching off the middle object also takes deep out of the active hierarchy, yet the search
    // must still pass through it.
    plain->SetActive(false);
    EXPECT_EQ(TavHelper::FindChildRecursive<Tagged>(root, "target"), deepTag) << "inactive children count";
}

TEST(TavLaunch, TheArcComesDownOnTheTarget) {
    struct Case {
        const char* what;
        Vector3 origin;
        Vector3 target;
        float hFactor;
        Vector3 gravity;
    };
    const Vector3 earth{0, -9.81f, 0};
    const Case cases[] = {
        {"level", {0, 0, 0}, {6, 0, 2}, 1, earth},
        {"uphill", {1, 0, -1}, {3, 4, 2}, 1.5f, earth},
        {"downhill", {0, 5, 0}, {-4, 0, 3}, 1, earth},
        {"straight up", {0, 0, 0}, {0, 3, 0}, 1, earth},
        {"strong gravity", {2, 1, 2}, {8, 2, -5}, 2, {0, -30, 0}},
    };
    const engine::Vector3 savedGravity = engine::Physics::Gravity();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // CalculateLaunchVel has no gravity parameter, so each case has to set the global value
        // before asking for a velocity.
        engine::Physics::SetGravity(c.gravity);
        // The flight is stepped in double precision so that only the launch velocity can miss.
        glm::dvec3 velocity = TavHelper::CalculateLaunchVel(c.origin, c.target, c.hFactor);
        glm::dvec3 position = c.origin;
        const glm::dvec3 gravity = c.gravity;
        double apex = position.y;
        const double dt = 1e-4;
        bool landed = false;
        for (int step = 0; step < 200000 && !landed; ++step) {
            // This step is exact for constant gravity, so the step size adds no drift. Position
            // must move before velocity changes, since the formula uses the velocity at the start
            // of the step.
            position += velocity * dt + 0.5 * gravity * dt * dt;
            velocity += gravity * dt;
            apex = std::max(apex, position.y);
            // An uphill shot begins below its target, so height alone would end the flight at
            // once; landing also requires falling. The loop gives up after 200000 steps, which is
            // 20 seconds of flight.
            landed = velocity.y < 0 && position.y <= c.target.y;
        }
        ASSERT_TRUE(landed);
        ExpectNear(Vector3(position), c.target, 0.01f);
        EXPECT_GT(apex, std::max(c.origin.y, c.target.y));
    }
    engine::Physics::SetGravity(savedGravity);
    // With no distance to cover the result must be exactly zero, which the tolerance of 0 demands.
    ExpectNear(TavHelper::CalculateLaunchVel({1, 2, 3}, {1, 2, 3}, 1), {0, 0, 0}, 0);
}

// The point is projected onto the segment and the fraction is held between 0 and 1. For x = 2.5 it
// is (2.5 - 1) / 4 = 0.375, which leads back to 2.5; for x = 9 it is 2, cut to 1, which gives b.
TEST(TavLines, TheClosestPointStaysOnTheSegment) {
    struct Case {
        const char* what;
        Vector3 point;
        Vector3 expected;
    };
    const Vector3 a{1, 0, 0};
    const Vector3 b{5, 0, 0};
    const Case cases[] = {
        {"behind the start", {-3, 2, 0}, a},
        {"beyond the end", {9, -1, 4}, b},
        {"beside the middle", {2.5f, 3, -2}, {2.5f, 0, 0}},
        {"on the line", {4, 0, 0}, {4, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(TavHelper::ClosestPointOnLine(a, b, c.point), c.expected, 1e-5f);
    }
    // Both ends coincide, so the squared length is 0 and dividing by it would give NaN; the shared
    // end point is expected instead.
    ExpectNear(TavHelper::ClosestPointOnLine(a, a, {7, 7, 7}), a, 0);
}
