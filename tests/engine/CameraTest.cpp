/*
 * These tests check how a camera maps between world space, the viewport and screen pixels, and
 * which camera counts as the main one. Most tests build a camera with MakeCamera, adjust its lens
 * settings, then compare its conversions with values worked out by hand or with the inverse
 * conversion. Converted points carry depth along the camera's forward axis in z, which is what
 * lets a pixel be turned back into a world point. Screen size is shared state outside the camera,
 * so tests that need another size set it before they read the results.
 */
#include "support/Checks.h"
#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/render/Camera.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using testsupport::EngineTest;

namespace {

// Taking plain Vector3 parameters lets the tests pass braced lists such as {270, 480, 7.5f} as the
// expected value.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
    testsupport::ExpectNear(actual, expected, tolerance);
}

// Tests that never call Screen::SetSize expect to start on a 540 by 960 screen, which is why the
// screen centre appears as (270, 480).
class Cameras : public EngineTest {
protected:
    // Each call adds a new object, so a test that loops over cases leaves its earlier cameras in
    // place and must talk to the pointer returned for the current case. The tag defaults to the
    // main one; pass another to build a camera that Camera::Main() must ignore.
    Camera* MakeCamera(Vector3 position, Vector3 euler = Vector3{0},
                       const char* tag = Camera::MAIN_CAMERA_TAG) {
        SceneObject* object = CreateObject("camera");
        object->SetTag(tag);
        object->GetTransform().SetPosition(position);
        object->GetTransform().SetEulerAngles(euler);
        return object->AddComponent<Camera>();
    }
};

}  // namespace

TEST_F(Cameras, APointStraightAheadIsAtTheScreenCentreAtItsDistance) {
    struct Case {
        const char* what;
        Vector3 position, euler;
        bool orthographic;
    };
    const Case cases[] = {
        {"looking along +z", {0, 0, -10}, {0, 0, 0}, false},
        {"turned to +x", {3, 1, 2}, {0, 90, 0}, false},
        {"tilted down and rolled", {0, 5, -5}, {35, -20, 15}, false},
        {"orthographic, turned", {1, 2, 3}, {10, 200, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* camera = MakeCamera(c.position, c.euler);
        camera->SetOrthographic(c.orthographic);
        // Moving 7.5 units along the camera's own forward axis keeps the point on the view axis
        // whatever the rotation, so x and y must be the centre and z must be 7.5.
        const Vector3 ahead = c.position + camera->GetTransform().Forward() * 7.5f;
        ExpectNear(camera->WorldToScreenPoint(ahead), {270, 480, 7.5f});
        ExpectNear(camera->WorldToViewportPoint(ahead), {0.5f, 0.5f, 7.5f});
    }
}

TEST_F(Cameras, TheViewEdgesFollowTheFieldOfViewAndTheAspect) {
    struct Case {
        const char* what;
        // The full vertical angle in degrees; the horizontal extent follows from it and the
        // aspect.
        float fov;
        int width, height;
        float fixedAspect;  // 0: from the screen
    };
    const Case cases[] = {
        {"portrait 9:16", 60, 540, 960, 0},
        {"tall phone", 45, 828, 1792, 0},
        {"landscape", 90, 1920, 1080, 0},
        {"aspect set by hand", 30, 540, 960, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Screen::SetSize(c.width, c.height);
        Camera* camera = MakeCamera({0, 0, -10});
        camera->SetFieldOfView(c.fov);
        // Zero leaves the aspect tied to the screen, so the first three rows expect width /
        // height.
        camera->SetAspect(c.fixedAspect);
        const float aspect = c.fixedAspect > 0 ? c.fixedAspect : float(c.width) / float(c.height);
        EXPECT_FLOAT_EQ(camera->Aspect(), aspect);
        const float depth = 4;
        // Half the angle spans from the axis to the top edge. For 60 degrees at depth 4 this is 4
        // * tan(30°), about 2.31, and the 9:16 row then gets a half width of about 1.30.
        const float halfHeight = depth * std::tan(c.fov * 0.5f * math::DEG2RAD);
        const float halfWidth = halfHeight * aspect;
        ExpectNear(camera->WorldToViewportPoint({0, halfHeight, -10 + depth}), {0.5f, 1, depth});
        ExpectNear(camera->WorldToViewportPoint({-halfWidth, 0, -10 + depth}), {0, 0.5f, depth});
        // The bottom right corner has pixel y 0 because screen y grows upwards. The tolerance is
        // wider since rounding errors are scaled up by the size of the screen in pixels.
        ExpectNear(camera->WorldToScreenPoint({halfWidth, -halfHeight, -10 + depth}),
                   {float(c.width), 0, depth}, 0.05f);
    }
}

TEST_F(Cameras, TheAspectFollowsAResizedScreenUntilItIsFixed) {
    Camera* camera = MakeCamera({0, 0, -10});
    Screen::SetSize(1080, 1920);
    EXPECT_FLOAT_EQ(camera->Aspect(), 0.5625f);
    Screen::SetSize(1000, 500);
    EXPECT_FLOAT_EQ(camera->Aspect(), 2.0f);
    // A fixed aspect has to survive the resize on the next line; after ResetAspect the value is
    // 540 / 960 = 0.5625 again.
    camera->SetAspect(0.75f);
    Screen::SetSize(540, 960);
    EXPECT_FLOAT_EQ(camera->Aspect(), 0.75f);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->Aspect(), 0.5625f);
}

TEST_F(Cameras, ScreenAndWorldConversionsAreEachOthersInverse) {
    struct Case {
        const char* what;
        Vector3 position, euler;
        bool orthographic;
        Rect viewport;
    };
    const Case cases[] = {
        {"perspective", {0, 0, -10}, {0, 0, 0}, false, {0, 0, 1, 1}},
        {"perspective, turned", {2, -1, 4}, {-25, 130, 40}, false, {0, 0, 1, 1}},
        {"orthographic", {0, 3, -2}, {15, 0, 0}, true, {0, 0, 1, 1}},
        {"right half of the screen", {1, 1, -6}, {0, 10, 0}, false, {0.5f, 0, 0.5f, 1}},
    };
    // The last point lies only 0.5 in front of the unrotated camera at z -10, which tests the
    // round trip close to the lens.
    const Vector3 points[] = {{0, 0, 0}, {1.5f, -2, 3}, {-4, 4, 12}, {0.01f, 0.02f, -9.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Camera* camera = MakeCamera(c.position, c.euler);
        camera->SetOrthographic(c.orthographic);
        camera->SetViewportRect(c.viewport);
        for (const Vector3& p : points) {
            const Vector3 screen = camera->WorldToScreenPoint(p);
            if (screen.z <= 0) continue;  // behind the camera: no pixel shows it
            // The screen point is passed back with its z intact, since x and y alone would fix
            // only a line of world points.
            ExpectNear(camera->ScreenToWorldPoint(screen), p);
            ExpectNear(camera->ViewportToScreenPoint(camera->ScreenToViewportPoint(screen)), screen);
            ExpectNear(camera->ViewportToWorldPoint(camera->WorldToViewportPoint(p)), p);
        }
    }
}

TEST_F(Cameras, AViewportRectangleMovesTheScreenCentre) {
    Camera* camera = MakeCamera({0, 0, -10});
    camera->SetViewportRect({0.5f, 0.25f, 0.5f, 0.5f});
    const Rect pixels = camera->PixelRect();
    // The rectangle is in fractions of the screen: x 0.5 * 540 = 270, y 0.25 * 960 = 240, and half
    // of each side gives 270 by 480.
    EXPECT_EQ(pixels, (Rect{270, 240, 270, 480}));
    EXPECT_FLOAT_EQ(camera->Aspect(), 270.0f / 480.0f);
    // The centre is that of the camera's rectangle: 270 + 135 = 405 and 240 + 240 = 480.
    ExpectNear(camera->WorldToScreenPoint({0, 0, 0}), {405, 480, 10});
    // Viewport coordinates are relative to the camera's rectangle, so its lower left pixel is (0,
    // 0) and not (0.5, 0.25).
    ExpectNear(camera->ScreenToViewportPoint({270, 240, 3}), {0, 0, 3});
}

TEST_F(Cameras, TheRayThroughAPixelStartsOnTheNearPlaneAndMeetsEveryDepthOfThatPixel) {
    for (bool orthographic : {false, true}) {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        Camera* camera = MakeCamera({1, 2, -8}, {20, -30, 5});
        camera->SetOrthographic(orthographic);
        camera->SetNearClipPlane(0.5f);
        const Vector3 pixel{100, 700, 0};
        const Ray ray = camera->ScreenPointToRay(pixel);
        const Vector3 forward = camera->GetTransform().Forward();
        // Projecting onto forward measures depth and not straight-line distance, because an
        // off-centre perspective ray starts further than 0.5 from the camera.
        EXPECT_NEAR(glm::dot(ray.origin - camera->GetTransform().Position(), forward), 0.5f, 1e-4f);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        for (float depth : {1.0f, 6.0f, 40.0f}) {
            // GetPoint takes a distance along the unit direction, while depth is measured along
            // forward. Dividing by the cosine between them converts one to the other: depth 6
            // needs 5.5 / dot, as the ray already starts at depth 0.5.
            const Vector3 onRay = ray.GetPoint((depth - 0.5f) / glm::dot(ray.direction, forward));
            ExpectNear(onRay, camera->ScreenToWorldPoint({pixel.x, pixel.y, depth}), 2e-3f);
        }
        // The z of 99 must have no influence on the direction.
        const Ray centre = camera->ViewportPointToRay({0.5f, 0.5f, 99});
        ExpectNear(centre.direction, forward, 1e-5f);
    }
}

TEST_F(Cameras, ATopMarkerSitsWhereTheCameraSeesTheTopEdgeOnThePlaneZZero) {
    Screen::SetSize(1080, 1920);
    Camera* camera = MakeCamera({0, 0, -10});
    // Depth 10 from a camera at z -10 lands on z 0, and the default 60 degree field of view puts
    // the top edge at 10 * tan(30°), about 5.77.
    const Vector3 marker = camera->ScreenToWorldPoint({540, 1920, 10});
    ExpectNear(marker, {0, 10 * std::tan(30 * math::DEG2RAD), 0});
    Plane plane(math::FORWARD, Vector3{0});
    const Ray ray = camera->ScreenPointToRay({540, 1920, 0});
    float enter = 0;
    // An assertion that ends the test, because enter means nothing without a hit.
    ASSERT_TRUE(plane.Raycast(ray, enter));
    ExpectNear(ray.GetPoint(enter), marker);
}

TEST_F(Cameras, TheProjectionMatrixMapsTheViewVolumeOntoClipSpace) {
    struct Case {
        const char* what;
        bool orthographic;
    };
    for (const Case& c : {Case{"perspective", false}, Case{"orthographic", true}}) {
        SCOPED_TRACE(c.what);
        Camera* camera = MakeCamera({0, 1, -5}, {0, 45, 0});
        camera->SetOrthographic(c.orthographic);
        camera->SetNearClipPlane(1);
        camera->SetFarClipPlane(50);
        // Matrices apply from right to left: world to camera first, then projection.
        const Matrix4 viewProjection = camera->ProjectionMatrix() * camera->WorldToCameraMatrix();
        auto ndc = [&](Vector3 world) {
            const Vector4 clip = viewProjection * Vector4(world, 1);
            // The divide by w turns clip coordinates into the -1 to 1 cube, where the near plane
            // is z -1 and the far plane z 1.
            return Vector3(clip) / clip.w;
        };
        // Viewport z is the distance from the camera, so 1 and 50 put these two opposite corners
        // exactly on the clip planes set above.
        const Vector3 topRightNear = camera->ViewportToWorldPoint({1, 1, 1});
        const Vector3 bottomLeftFar = camera->ViewportToWorldPoint({0, 0, 50});
        ExpectNear(ndc(topRightNear), {1, 1, -1});
        ExpectNear(ndc(bottomLeftFar), {-1, -1, 1});
    }
}

TEST_F(Cameras, TheMainCameraIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* untagged = MakeCamera({0, 0, 0}, Vector3{0}, "Untagged");
    EXPECT_EQ(Camera::Main(), nullptr) << "a camera is main only by its tag";
    Camera* first = MakeCamera({0, 0, 0});
    Camera* second = MakeCamera({0, 0, 0});
    EXPECT_EQ(Camera::Main(), first);

    // Disabling the component and deactivating its object must each hand the role to the next
    // candidate. Undoing either gives it back to the first camera, so re-enabling does not move it
    // behind the second.
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    first->SetEnabled(true);
    first->Object().SetActive(false);
    EXPECT_EQ(Camera::Main(), second);
    first->Object().SetActive(true);
    EXPECT_EQ(Camera::Main(), first);

    // The check comes before any frame has run, so the role must pass on at the Destroy call
    // itself. The check after Frames(1) confirms the result still holds, and first is not used
    // again.
    Destroy(first->Object().SelfRef().Get());
    EXPECT_EQ(Camera::Main(), second) << "a camera being destroyed is no longer main";
    Frames(1);
    EXPECT_EQ(Camera::Main(), second);
    second->Object().SetTag("Untagged");
    EXPECT_EQ(Camera::Main(), nullptr);
    (void)untagged;
}

TEST_F(Cameras, TheCullingMaskSelectsLayers) {
    Camera* camera = MakeCamera({0, 0, 0});
    EXPECT_TRUE(camera->SeesLayer(0));
    EXPECT_TRUE(camera->SeesLayer(31));
    // Bit n stands for layer n, so this mask is 256 + 8 = 264.
    camera->SetCullingMask((1u << 8) | (1u << 3));
    EXPECT_TRUE(camera->SeesLayer(8));
    EXPECT_FALSE(camera->SeesLayer(0));
    // Layers 32 and -1 have no bit in a 32-bit mask, and shifting by such amounts is undefined in
    // C++, so the range must be tested before the shift.
    EXPECT_FALSE(camera->SeesLayer(32)) << "layers beyond the mask are never seen";
    EXPECT_FALSE(camera->SeesLayer(-1));
}
