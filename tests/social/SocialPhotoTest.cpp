// The photo upload with a screen: the whole screen, read once the frame is drawn, goes to "me/photos" as a
// PNG of the screen's size under the file name "InteractiveConsole.png", with the game's store link.

#include "social/FacebookHandler.h"

#include "framework/TavHelper.h"
#include "services/SocialLibrary.h"
#include "support/GLWindowFixture.h"

#include <engine/core/Input.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

uint32_t BigEndian(const std::string& bytes, size_t at) {
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
           (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

class SocialPhotoOnScreen : public testsupport::GLWindowTest {
protected:
    void TearDown() override {
        FacebookHandler::SetLibrary(nullptr);
        GLWindowTest::TearDown();
    }
    Tav::RecordingSocialLibrary library;
};

}  // namespace

TEST_F(SocialPhotoOnScreen, TheWholeScreenIsPostedAsAPngWithTheStoreLink) {
    FacebookHandler::Init(&library);
    ASSERT_NE(FacebookHandler::I, nullptr);
    FacebookHandler::I->TakeAndUploadPhoto();
    EXPECT_TRUE(library.calls.empty()) << "not before the frame is drawn";
    for (int frame = 0; frame < 5 && library.calls.empty(); ++frame) Frame();
    ASSERT_EQ(library.calls.size(), 1u);
    const Tav::SocialGraphCall& call = library.calls[0].graph;
    EXPECT_EQ(call.method + " " + call.path, "POST me/photos");
    EXPECT_EQ(call.fileField, "image");
    EXPECT_EQ(call.fileName, "InteractiveConsole.png");
    ASSERT_GT(call.fileBytes.size(), 33u);
    EXPECT_EQ(call.fileBytes.substr(1, 3), "PNG");
    EXPECT_EQ(BigEndian(call.fileBytes, 16), static_cast<uint32_t>(engine::Screen::Width()));
    EXPECT_EQ(BigEndian(call.fileBytes, 20), static_cast<uint32_t>(engine::Screen::Height()));
    EXPECT_EQ(call.fileBytes[25], 2) << "24-bit RGB, no alpha";
    ASSERT_EQ(call.fields.size(), 1u);
    EXPECT_EQ(call.fields[0].value, Tav::TavHelper::GetAppLink());
}
