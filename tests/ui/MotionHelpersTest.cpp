/*
 * Runs the small motion components on the engine fixture by counted frames. The usual path is to
 * build an object switched off, set the component's public fields, switch it on, then compare
 * position, scale, sprite or alpha after a known number of frames. The counts rest on a step of
 * 1/60 s, so a change to FRAME or to a component's rate means working them out again. UIMovHelper
 * and TavShake are stepped by the tests through OnUpdate.
 */
#include "support/EngineFixture.h"
#include "ui/FadeOutScreen.h"
#include "ui/TavScaleOnEnable.h"
#include "ui/UILayoutHelpers.h"
#include "ui/UIMovHelper.h"

#include <engine/core/Scene.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Image.h>
#include <engine/ui/Sprite.h>

#include <algorithm>
#include <string>

namespace {

using engine::Vector3;
using testsupport::FRAME;

class MotionHelpers : public testsupport::EngineTest {
protected:
    // Switching the object off before it has components lets a test fill in their fields first;
    // the later SetActive(true) is what starts the motion.
    engine::SceneObject* MakeInactive(const std::string& name) {
        engine::SceneObject* object = engine::CreateObject(name);
        object->SetActive(false);
        return object;
    }
};

TEST_F(MotionHelpers, ASlideInWaitsForItsDelayAtTwoAndAHalfTimesTheClock) {
    struct Case {
        float delay;
        float speed;
        int stillFrames;  // updates that leave it at the offset (the first one comes with activation)
    };
    // The delay counts down by frame × speed × 2.5: 0.4 s at speed 1 is 0.16 s of frame time.
    const Case cases[] = {{0.4f, 1, 10}, {0, 1, 0}, {0.4f, 2, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay << " speed " << c.speed);
        engine::SceneObject* object = MakeInactive("Slide");
        // The place is y 2 and the offset -10, so the slide starts at 2 - 10 = -8 and ends at 2.
        object->GetTransform().SetLocalPosition({1, 2, 0});
        auto* slide = object->AddComponent<TavMovOnEnable>();
        slide->m_delayTimer = c.delay;
        slide->m_speedFactor = c.speed;
        slide->m_offsetOut = {0, -10, 0};
        object->SetActive(true);
        // At speed 1 a frame takes 2.5 / 60, about 0.042, off the delay, so 0.4 lasts 9.6 frames,
        // rounded up to 10. At speed 2 it lasts 4.8 frames, hence 5.
        Frames(c.stillFrames);
        EXPECT_FLOAT_EQ(object->GetTransform().LocalPosition().y, -8) << "still at the offset";
        Frames(1);
        EXPECT_GT(object->GetTransform().LocalPosition().y, -8) << "moving";
        EXPECT_FALSE(slide->IsFinished());
        Frames(static_cast<int>(4 * c.speed / FRAME));
        EXPECT_TRUE(slide->IsFinished());
        EXPECT_NEAR(object->GetTransform().LocalPosition().y, 2, 0.1f);
        engine::Destroy(object);
        Frames(1);
    }
}

TEST_F(MotionHelpers, SettingASlideOutSwitchesItOffAndActivationSlidesItInAnew) {
    engine::SceneObject* object = MakeInactive("Slide");
    auto* slide = object->AddComponent<TavMovOnEnable>();
    slide->m_offsetOut = {5, 0, 0};
    object->SetActive(true);
    Frames(240);
    ASSERT_TRUE(slide->IsFinished());
    // The object has to stay active while it travels back to its offset, and it switches itself
    // off after arriving. Code that hides it straight after SetOut would cut the movement short.
    slide->SetOut(0);
    EXPECT_TRUE(slide->WasSetOut());
    Frames(30);
    EXPECT_TRUE(object->ActiveSelf()) << "it slides back first";
    EXPECT_GT(object->GetTransform().LocalPosition().x, 0.5f);
    Frames(300);
    EXPECT_FALSE(object->ActiveSelf());
    // Activation alone clears the set-out state and puts the object back at the offset, before
    // another frame runs.
    object->SetActive(true);
    EXPECT_FLOAT_EQ(object->GetTransform().LocalPosition().x, 5) << "back at the offset";
    EXPECT_FALSE(slide->WasSetOut());
}

TEST_F(MotionHelpers, APopReachesItsGivenScaleWhateverTheObjectsScale) {
    engine::SceneObject* object = MakeInactive("Pop");
    // A scale of 3 differs from the given 1, so the end value shows which of the two the pop aims
    // for.
    object->GetTransform().SetLocalScale(Vector3{3});
    auto* pop = object->AddComponent<TavScaleOnEnable>();
    pop->SetOrgScale(Vector3{1});
    object->SetActive(true);
    EXPECT_EQ(object->GetTransform().LocalScale(), Vector3{0});
    Frames(30);
    // The scale has settled well before the pop reports its end, so IsFnished is no sign of when
    // the movement stops being visible.
    EXPECT_FALSE(pop->IsFnished());
    EXPECT_NEAR(object->GetTransform().LocalScale().x, 1, 1e-4f) << "settled after a third of a second";
    Frames(40);
    EXPECT_TRUE(pop->IsFnished());
}

TEST_F(MotionHelpers, AFlipBookWithoutLoopSwitchesOffAfterItsLastFrame) {
    engine::SceneObject* object = MakeInactive("Flip");
    auto* image = object->AddComponent<engine::Image>();
    auto* flip = object->AddComponent<TavSpriteAnimation>();
    flip->m_timer = 0.1f;
    for (const char* name : {"f0", "f1", "f2"})
        flip->m_list.push_back(engine::Sprite::CreateBlank(name, {8, 8}));
    object->SetActive(true);
    EXPECT_EQ(image->GetSprite()->Name(), "f0");
    // At 0.1 s a sprite, 0.25 s is two steps on from f0.
    Frames(15);  // 0.25 s
    EXPECT_TRUE(object->ActiveSelf());
    EXPECT_EQ(image->GetSprite()->Name(), "f2");
    Frames(6);  // 0.35 s
    EXPECT_FALSE(object->ActiveSelf());
    EXPECT_EQ(image->GetSprite()->Name(), "f2") << "the last frame stays shown";

    flip->m_loop = true;
    object->SetActive(true);
    // Activation starts again at f0, and 0.35 s is three steps: f1, f2, f0. Had it resumed at f2,
    // it would end on f2.
    Frames(21);
    EXPECT_TRUE(object->ActiveSelf());
    EXPECT_EQ(image->GetSprite()->Name(), "f0") << "looped back";
}

TEST_F(MotionHelpers, APageSlideStartsHiddenAndComesToItsPlace) {
    engine::SceneObject* object = engine::CreateObject("Panel");
    object->GetTransform().SetLocalPosition({0, 100, 0});
    engine::CreateObject("markerOut", &object->GetTransform())->GetTransform().SetLocalPosition({0, 900, 0});
    auto* slide = object->AddComponent<UIMovHelper>();
    slide->SetDir({1, 2, 1});
    // The direction and the marker must be in place by now, because the hidden position is worked
    // out from both: y is (100 + 900) × 2 = 2000.
    slide->ResetMe();
    EXPECT_EQ(object->GetTransform().LocalPosition(), Vector3(0, 2000, 0)) << "(place + marker) × dir";
    slide->Show(true);
    for (int i = 0; i < 90; ++i) {
        engine::Engine::Get().RunFrame(FRAME);
        slide->OnUpdate();
    }
    EXPECT_NEAR(object->GetTransform().LocalPosition().y, 100, 1);
    slide->Show(false);
    for (int i = 0; i < 90; ++i) {
        engine::Engine::Get().RunFrame(FRAME);
        slide->OnUpdate();
    }
    // The tolerance of 20 is about one percent of the 1900 units travelled.
    EXPECT_NEAR(object->GetTransform().LocalPosition().y, 2000, 20);
}

TEST_F(MotionHelpers, AFadeTimesItsAlphaByItsSpeed) {
    FadeOutScreen* fade = engine::CreateObject("Fade")->AddComponent<FadeOutScreen>();
    EXPECT_TRUE(fade->IsFinished(-1)) << "clear once created";
    // Alpha moves by 2 × speed a second, here 4, so a full fade takes the 0.25 s returned.
    EXPECT_FLOAT_EQ(fade->BeginFade(1, 2), 0.25f);
    Frames(1);
    EXPECT_NEAR(fade->m_fAlpha, 4 * FRAME, 1e-5f);
    // 13 frames in total give 52/60, about 0.87; three more give 64/60, past full.
    Frames(12);
    EXPECT_FALSE(fade->IsFinished(1));
    Frames(3);
    EXPECT_TRUE(fade->IsFinished(1));
    EXPECT_FLOAT_EQ(fade->BeginFade(-1, 1), 0.5f);
    // At speed 1 the fade needs 30 frames; one more covers rounding.
    Frames(31);
    EXPECT_TRUE(fade->IsFinished(-1));
}

TEST_F(MotionHelpers, ASceneSwitchBehindTheFadeHappensOnlyOnceTheScreenIsDark) {
    engine::SceneManager::Register("Next", [](engine::Scene&) { engine::CreateObject("NextMarker"); });
    // The load takes far fewer frames than the 30 of the fade, so it is the darkness that holds
    // the switch back.
    engine::SceneManager::SetAsyncLoadFrames(2);
    engine::SceneObject* fadeObject = engine::CreateObject("Fade");
    // The fade has to outlive the scene it replaces, and the test goes on using its pointer after
    // the switch.
    engine::DontDestroyOnLoad(fadeObject);
    FadeOutScreen* fade = fadeObject->AddComponent<FadeOutScreen>();
    fade->LoadSceneAsync("Next", 1);
    EXPECT_TRUE(fade->IsDir(1));
    Frames(20);  // 0.33 s: two thirds dark
    EXPECT_EQ(engine::Engine::Get().FindObject("NextMarker"), nullptr);
    Frames(30);
    EXPECT_NE(engine::Engine::Get().FindObject("NextMarker"), nullptr);
    EXPECT_GE(fade->m_fAlpha, 0.999f);

    const float duration = fade->LoadScene("Next", 2);
    EXPECT_FLOAT_EQ(duration, 0.5f);
    EXPECT_TRUE(fade->IsDir(-1)) << "it clears while the scene loads, then darkens to switch";
    EXPECT_FLOAT_EQ(fade->LoadScene("", 1), 0);
    EXPECT_EQ(fade->m_async, nullptr);
}

TEST_F(MotionHelpers, AFixedSizeImageKeepsItsSpritesAspect) {
    struct Case {
        const char* name;
        engine::Vector2 size;  // of the new sprite, pixels; zero: no new sprite
        Vector3 scale;
    };
    // The longer side gets scale 1 and the other its share of it: 100 / 200 = 0.5.
    const Case cases[] = {{"wide", {200, 100}, {1, 0.5f, 1}},
                          {"tall", {100, 200}, {0.5f, 1, 1}},
                          {"square", {150, 150}, {1, 1, 1}},
                          {"no new sprite", {0, 0}, {2, 2, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SceneObject* object = engine::CreateObject("Icon");
        auto* image = object->AddComponent<engine::Image>();
        object->AddComponent<UIFixedSize>();
        // The fit happens on enabling, so the sprite is changed while the object is off and takes
        // effect with SetActive(true).
        object->SetActive(false);
        object->GetTransform().SetLocalScale(Vector3{2});  // left alone unless a new sprite is fitted
        if (c.size.x > 0) image->SetSprite(engine::Sprite::CreateBlank(c.name, c.size));
        object->SetActive(true);
        EXPECT_EQ(object->GetTransform().LocalScale(), c.scale);
        engine::Destroy(object);
    }
}

TEST_F(MotionHelpers, AShakeSquashesAndFadesOutWithinASecond) {
    TavShake shake;
    EXPECT_EQ(shake.OnUpdate(), Vector3{1});
    shake.Shake(1);
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const Vector3 s = shake.OnUpdate();
        EXPECT_NEAR(s.x - 1, 1 - s.y, 1e-5f) << "a squash keeps x and y opposite";
        largest = std::max(largest, s.x - 1);
    }
    EXPECT_GT(largest, 0.05f);
    // The 61st frame lies on the edge of the shake's one second, so its result is not checked; the
    // next one must be at rest.
    Frames(1);
    shake.OnUpdate();  // the magnitude runs out about here
    Frames(1);
    EXPECT_EQ(shake.OnUpdate(), Vector3{1});
}

}  // namespace
