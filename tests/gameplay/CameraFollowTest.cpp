/*
 * Drives a CameraFollow frame by frame and checks how it fits the field of view to the screen and
 * eases the camera toward an anchor. The fixture builds a tagged camera rig and an anchor object;
 * a LevelDriver, added only by tests that need it, calls UpdateCam on every update as a level
 * would. Tests then change the anchor, the screen size or the component's own fields, run some
 * frames and read the camera back. Field-of-view tests run without a driver, so that part must
 * work without UpdateCam being called.
 */
#include "gameplay/CameraFollow.h"

#include "support/EngineFixture.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/render/Camera.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using engine::Vector3;
using testsupport::EngineTest;

namespace {

// Plays the level's part: every frame it hands the camera the anchor, the offset and the speed factor.
class LevelDriver : public engine::Component {
public:
    // The pointers refer to objects made by the fixture and are not owned. A null follow makes
    // Update do nothing, but a null anchor is passed on, which one test relies on.
    CameraFollow* follow = nullptr;
    engine::Transform* anchor = nullptr;
    CameraFollow::CamOffset offset;
    float speedFactor = 1;

protected:
    void Update() override {
        if (follow) follow->UpdateCam(anchor, offset, speedFactor);
    }
};

class CameraFollowTest : public EngineTest {
protected:
    CameraFollowTest() {
        // 1080 x 1920 is the 9:16 reference, at which the field of view is exactly 60, so tests
        // that don't resize start from that value.
        engine::Screen::SetSize(1080, 1920);
        engine::SceneObject* rig = engine::CreateObject("Main Camera");
        rig->SetTag(engine::Camera::MAIN_CAMERA_TAG);
        rig->GetTransform().SetPosition({0, 0, -10});
        camera = rig->AddComponent<engine::Camera>();
        follow = rig->AddComponent<CameraFollow>();
        anchorObject = engine::CreateObject("InGameAnchor");
    }

    // Starts the level's per-frame calls toward the anchor object.
    LevelDriver* Drive(float speedFactor) {
        LevelDriver* driver = engine::CreateObject("LevelManager")->AddComponent<LevelDriver>();
        driver->follow = follow;
        driver->anchor = &anchorObject->GetTransform();
        driver->speedFactor = speedFactor;
        return driver;
    }

    // The follow component sits on the same object as the camera, so its transform is the camera's
    // pose.
    engine::Transform& Cam() { return follow->GetTransform(); }

    engine::Camera* camera = nullptr;
    CameraFollow* follow = nullptr;
    engine::SceneObject* anchorObject = nullptr;
};

TEST_F(CameraFollowTest, TheFieldOfViewFitsEveryScreenAspect) {
    struct Case {
        int width, height;
        float fieldOfView;
    };
    // The view widens by up to 5 degrees as the screen gets taller than 9:16 and narrows by up to
    // 2.5 as it approaches 3:4. For 1200 x 1920 the aspect is 0.625, a third of the way from
    // 0.5625 to 0.75, so the result is 60 - 2.5 / 3 = 59.1667.
    const Case cases[] = {
        {1080, 1920, 60},        // the reference 9:16
        {828, 1792, 65},         // tall enough for the full widening
        {1080, 2400, 65},        // taller still: the widening stays at its full amount
        {1536, 2048, 57.5f},     // 3:4: the full narrowing
        {1200, 1920, 59.1667f},  // between 9:16 and 3:4
        {2048, 1536, 57.5f},     // landscape: no narrower than at 3:4
        {900, 1800, 63.1111f},   // 0.5: part of the way to the full widening
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        engine::Screen::SetSize(c.width, c.height);
        // A single frame is enough after a resize: the fitted value is applied at once, not eased
        // in.
        Frames(1);
        EXPECT_NEAR(camera->FieldOfView(), c.fieldOfView, 1e-3f);
        EXPECT_NEAR(follow->m_orgFOV, c.fieldOfView, 1e-3f);
        Frames(30);  // the per-frame easing holds the fitted value while the level adds no offset
        EXPECT_NEAR(camera->FieldOfView(), c.fieldOfView, 1e-3f);
    }
}

// The base is the view at the reference aspect. The factor is added in full on tall screens, 50 +
// 10 = 60, and by half subtracted at 3:4, 50 - 5 = 45.
TEST_F(CameraFollowTest, TheSceneTuningChangesTheFit) {
    follow->m_baseSize = 50;
    follow->m_factor = 10;
    engine::Screen::SetSize(828, 1792);
    Frames(1);
    EXPECT_NEAR(camera->FieldOfView(), 60, 1e-3f);
    engine::Screen::SetSize(1536, 2048);
    Frames(1);
    EXPECT_NEAR(camera->FieldOfView(), 45, 1e-3f);
}

TEST_F(CameraFollowTest, TheLevelsOffsetNarrowsTheViewSmoothlyAndComesBack) {
    // The first frame applies the fit, so the easing measured below starts from 60.
    Frames(1);
    follow->m_fovOffset = -7;
    float previous = camera->FieldOfView();
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // The view may only fall, and never below 60 - 7 = 53, so the easing can neither swing
        // back nor overshoot.
        EXPECT_LE(camera->FieldOfView(), previous + 1e-4f);
        EXPECT_GE(camera->FieldOfView(), 53 - 1e-4f);
        previous = camera->FieldOfView();
    }
    EXPECT_NEAR(camera->FieldOfView(), 53, 0.01f);
    follow->m_fovOffset = 0;
    Frames(60);
    EXPECT_NEAR(camera->FieldOfView(), 60, 0.01f);
}

TEST_F(CameraFollowTest, ThePoseEasesTowardTheAnchorWithoutOvershoot) {
    anchorObject->GetTransform().SetPosition({1, 2, -8});
    anchorObject->GetTransform().SetEulerAngles({10, 20, 0});
    LevelDriver* driver = Drive(1);
    driver->offset.Pos = {0, 0.5f, -1};
    driver->offset.Rot = {5, 0, 0};
    // The offset is added along the world axes, not turned with the anchor: {1, 2, -8} + {0, 0.5,
    // -1} = {1, 2.5, -9}. The angles add up the same way, 10 + 5 = 15 about x.
    const Vector3 goal{1, 2.5f, -9};
    const Vector3 goalAngles{15, 20, 0};

    float previousDistance = glm::length(goal - Cam().Position());
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        const Vector3 p = Cam().Position();
        const float distance = glm::length(goal - p);
        EXPECT_LE(distance, previousDistance + 1e-5f) << "frame " << i;
        previousDistance = distance;
        // Each axis approaches from its own side and never passes the goal.
        EXPECT_LE(p.x, goal.x + 1e-4f);
        EXPECT_LE(p.y, goal.y + 1e-4f);
        EXPECT_LE(p.z, goal.z + 1e-4f);
        const Vector3 angles = Cam().EulerAngles();
        EXPECT_LE(angles.x, goalAngles.x + 1e-2f);
        EXPECT_LE(angles.y, goalAngles.y + 1e-2f);
    }
    EXPECT_LT(previousDistance, 1e-3f);
    const Vector3 angles = Cam().EulerAngles();
    EXPECT_NEAR(angles.x, goalAngles.x, 0.01f);
    EXPECT_NEAR(angles.y, goalAngles.y, 0.01f);
}

TEST_F(CameraFollowTest, ASmallerSpeedFactorFollowsMoreTightly) {
    struct Case {
        float speedFactor;
        float secondsToArrive;  // within 1 % of the way left
    };
    // The factor acts like a smoothing time: the larger it is, the longer the camera takes to
    // arrive.
    const Case cases[] = {{0.1f, 0.1f}, {1, 0.9f}, {2.1f, 2}};
    anchorObject->GetTransform().SetPosition({0, 3, -10});
    LevelDriver* driver = Drive(1);
    float previousRemaining = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed factor " << c.speedFactor);
        Cam().SetPosition({0, 0, -10});
        // The easing keeps its velocity between frames, so resetting the position alone would let
        // the previous case push this one.
        follow->m_vel = Vector3{0};
        driver->speedFactor = c.speedFactor;
        Frames(6);  // a tenth of a second
        const float remaining = 3 - Cam().Position().y;
        EXPECT_GT(remaining, previousRemaining);
        previousRemaining = remaining;
        engine.RunSeconds(c.secondsToArrive - 0.1f, testsupport::FRAME);
        // The way is 3 units long, so 0.03 is the one percent named in the table.
        EXPECT_LT(3 - Cam().Position().y, 0.03f);
    }
}

// Turning from 0 to 350 is a turn of -10 degrees. Readings above 180 are shifted down by 360, so
// the short way runs from 0 to -10, and a turn the long way would show up as a positive angle.
TEST_F(CameraFollowTest, AnAnchorJustBelowAFullTurnIsReachedTheShortWay) {
    anchorObject->GetTransform().SetPosition({0, 0, -10});
    anchorObject->GetTransform().SetEulerAngles({0, 350, 0});
    Drive(1);
    float minSigned = 0;
    for (int i = 0; i < 120; ++i) {
        Frames(1);
        float y = Cam().EulerAngles().y;
        if (y > 180) y -= 360;
        EXPECT_LE(y, 1e-3f) << "frame " << i << ": turned the long way";
        EXPECT_GE(y, -10 - 1e-2f) << "frame " << i;
        minSigned = std::min(minSigned, y);
    }
    EXPECT_NEAR(minSigned, -10, 0.01f);
}

// The lift is 0.05 * sin(pi * clock), so a clock of 0.75 gives 0.05 * 0.7071 = 0.0354. It is
// computed from the clock before that frame's countdown, which takes off 10 times the frame time
// and stops at 0.
TEST_F(CameraFollowTest, TheBumpLiftsTheTargetMostAtItsMiddle) {
    anchorObject->GetTransform().SetPosition({0, 1, -10});
    Drive(1);
    struct Case {
        float timer;
        float lift;
    };
    const Case cases[] = {{1, 0}, {0.75f, 0.0353553f}, {0.5f, 0.05f}, {0.25f, 0.0353553f}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bump clock " << c.timer);
        follow->m_shakeTimer = c.timer;
        Frames(1);
        EXPECT_NEAR(follow->m_desiredPos.y - 1, c.lift, 1e-5f);
        EXPECT_NEAR(follow->m_shakeTimer, std::max(0.0f, c.timer - 10 * testsupport::FRAME), 1e-5f);
    }
}

TEST_F(CameraFollowTest, AShakeBumpsTheCameraUpAndItSettlesBack) {
    anchorObject->GetTransform().SetPosition({0, 0, -10});
    // A small speed factor keeps the camera close behind its target; a slower one would smooth
    // most of the short bump away.
    Drive(0.1f);
    // The camera has to be at rest first, so that the heights recorded below come from the shake
    // alone.
    Frames(30);
    ASSERT_NEAR(Cam().Position().y, 0, 1e-5f);

    follow->Shake();
    std::vector<float> heights;
    for (int i = 0; i < 30; ++i) {
        Frames(1);
        heights.push_back(Cam().Position().y);
    }
    const auto highest = std::max_element(heights.begin(), heights.end());
    EXPECT_GT(*highest, 0.02f);
    EXPECT_LE(*highest, 0.05f + 1e-5f);
    EXPECT_LT(highest - heights.begin(), 12) << "the bump lasts a tenth of a second";
    EXPECT_EQ(follow->m_shakeTimer, 0);
    EXPECT_NEAR(heights.back(), 0, 1e-4f);
    EXPECT_NEAR(Cam().Position().x, 0, 1e-5f);
}

// Without an anchor UpdateCam neither moves the camera nor runs the bump clock. Shake sets the
// clock to 1, and ten frames would be enough to empty it, so finding it still at 1 shows that it
// was held.
TEST_F(CameraFollowTest, WithoutAnAnchorTheCameraStaysPut) {
    LevelDriver* driver = Drive(1);
    driver->anchor = nullptr;
    follow->Shake();
    Frames(10);
    EXPECT_NEAR(glm::length(Cam().Position() - Vector3{0, 0, -10}), 0, 1e-6f);
    EXPECT_EQ(follow->m_shakeTimer, 1);
}

// Uses its own engine, because the fixture's rig has a camera. The screen width is still recorded,
// and m_orgFOV stays at 60 although an offset is set.
TEST(CameraFollowAlone, WorksWithoutACameraOnItsObject) {
    engine::Engine engine;
    CameraFollow* follow = engine::CreateObject("rig")->AddComponent<CameraFollow>();
    follow->m_fovOffset = -7;
    engine.RunFrames(5, testsupport::FRAME);
    EXPECT_EQ(follow->m_nLastScreenWith, engine::Screen::Width());
    EXPECT_EQ(follow->m_orgFOV, 60);
}

}  // namespace
