/*
 * Runs a pool of floating text popups frame by frame at 60 frames a second and checks their life
 * from showing to switching off. The handler hands out the first idle popup, or restarts the first
 * one when all are busy. Each popup then moves, scales and fades by its own timer and deactivates
 * itself, and being inactive is what makes it free for the next text. The frame counts in a test
 * add up, so changing one shifts every later check.
 */
#include "support/EngineFixture.h"
#include "ui/TavTextPopup.h"

#include <engine/core/SceneObject.h>
#include <engine/ui/RichLabel.h>

#include <string>
#include <vector>

namespace {

using engine::Vector3;

class TextPopups : public testsupport::EngineTest {
protected:
    // A pool of count popups, each with its label on the first child.
    TavTextPopupHandler* MakePool(int count) {
        // The popups are children of the handler's object and join m_texts in creation order. That
        // order decides which one is handed out first and which one is restarted.
        engine::SceneObject* root = engine::CreateObject("Popups");
        auto* handler = root->AddComponent<TavTextPopupHandler>();
        for (int i = 0; i < count; ++i) {
            engine::SceneObject* popup =
                engine::CreateObject("Popup" + std::to_string(i), &root->GetTransform());
            engine::CreateObject("Text", &popup->GetTransform())->AddComponent<engine::RichLabel>();
            handler->m_texts.push_back(popup->AddComponent<TavTextPopup>()->RefAs<TavTextPopup>());
        }
        Frames(1);  // the handler switches its pool off when it starts
        return handler;
    }
};

TEST_F(TextPopups, APopupRisesFadesAndSwitchesItselfOffAfterASecond) {
    TavTextPopupHandler* handler = MakePool(2);
    ASSERT_EQ(TavTextPopupHandler::I(), handler);
    for (const auto& popup : handler->m_texts) EXPECT_FALSE(popup->Object().ActiveSelf());

    TavTextPopup* popup = handler->ShowText({1, 2, 3}, "+5", engine::Color::Red(), 1);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->m_text->GetText(), "+5");
    // The popup starts at scale 0 and grows, so it is not visible in the very moment it is shown.
    EXPECT_EQ(popup->GetTransform().LocalScale(), Vector3{0});
    Frames(6);
    EXPECT_FLOAT_EQ(popup->GetTransform().LocalScale().x, 1) << "full size after a tenth of a second";
    Frames(24);  // half a second
    // It rises 2.5 units a second from y = 2: after 6 + 24 = 30 frames, half a second, it should
    // be near 3.25.
    EXPECT_NEAR(popup->GetTransform().Position().y, 2 + 2.5f * 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(popup->m_text->GetColor().r, 1);
    EXPECT_GT(popup->m_text->GetColor().a, 0.95f);
    Frames(24);  // 0.9 s: fading
    EXPECT_TRUE(popup->Object().ActiveSelf());
    EXPECT_LT(popup->m_text->GetColor().a, 0.25f);
    EXPECT_EQ(popup->GetTransform().Position().x, 1);
    Frames(9);  // 1.05 s
    EXPECT_FALSE(popup->Object().ActiveSelf());
}

TEST_F(TextPopups, ABusyPoolRestartsItsFirstPopup) {
    TavTextPopupHandler* handler = MakePool(2);
    TavTextPopup* first = handler->ShowText({0, 0, 0}, "one", engine::Color::White(), 1);
    TavTextPopup* second = handler->ShowText({0, 0, 0}, "two", engine::Color::White(), 1);
    EXPECT_NE(first, second);
    Frames(20);
    TavTextPopup* third = handler->ShowText({0, 5, 0}, "three", engine::Color::White(), 1);
    EXPECT_EQ(third, first);
    EXPECT_EQ(first->m_text->GetText(), "three");
    EXPECT_FLOAT_EQ(first->m_stateTimer, 0);
    EXPECT_EQ(first->GetTransform().LocalScale(), Vector3{0});
    // The second popup has now run 20 + 50 = 70 frames, about 1.17 s, and is off. The first was
    // restarted after the 20, so it has run only 50, about 0.83 s.
    Frames(50);
    EXPECT_FALSE(second->Object().ActiveSelf());
    EXPECT_TRUE(first->Object().ActiveSelf()) << "the restarted one lives its whole second again";
    EXPECT_EQ(handler->GetText(), second) << "the first idle popup is taken";
}

TEST_F(TextPopups, ADelayedPopupStaysInvisibleAndStillUntilItsDelayIsOver) {
    TavTextPopupHandler* handler = MakePool(1);
    TavTextPopup* popup = handler->GetText();
    popup->ShowText({0, 0, 0}, "late", engine::Color::White(), 1, 0.5f);
    Frames(27);  // 0.45 s
    EXPECT_TRUE(popup->Object().ActiveSelf());
    // Scale 0 is what hides a waiting popup: its object is active all along, so the pool counts it
    // as busy during the delay.
    EXPECT_EQ(popup->GetTransform().LocalScale(), Vector3{0});
    EXPECT_EQ(popup->GetTransform().Position(), Vector3{0});
    // 27 + 9 = 36 frames make 0.6 s, which leaves 0.1 s of growing and rising after the 0.5 s
    // delay.
    Frames(9);  // 0.6 s
    EXPECT_GT(popup->GetTransform().LocalScale().x, 0);
    EXPECT_GT(popup->GetTransform().Position().y, 0);
}

TEST_F(TextPopups, TextShownInPlaceKeepsItsPlaceAndScale) {
    TavTextPopupHandler* handler = MakePool(1);
    TavTextPopup* popup = handler->GetText();
    popup->GetTransform().SetPosition({4, 4, 0});
    popup->GetTransform().SetLocalScale(Vector3{0.5f});
    // This overload takes no position and leaves the transform alone, whereas the one with a
    // position resets the scale to 0.
    popup->ShowText("here", engine::Color::White(), 1, -1);
    EXPECT_TRUE(popup->Object().ActiveSelf());
    EXPECT_EQ(popup->GetTransform().Position(), Vector3(4, 4, 0));
    EXPECT_EQ(popup->GetTransform().LocalScale(), Vector3{0.5f});
}

}  // namespace
