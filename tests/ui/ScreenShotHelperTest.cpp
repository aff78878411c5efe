// The screenshot helper: the area between four interface markers (or the whole screen) captured as PNG
// bytes or into the data folder, and the timed capture with its flash; headless, no file at all.

#include "support/GLWindowFixture.h"
#include "support/RunProgram.h"
#include "ui/FadeOutScreen.h"
#include "ui/TavScreenShotHelper.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/storage/DataFolder.h>
#include <engine/storage/SafeFile.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <filesystem>
#include <fstream>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::Color;
using engine::RectTransform;
using engine::Vector2;

const Color RED{1, 0, 0, 1};

struct Picture {
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> rgb;
    // The pixels are three bytes each, rows top first with no padding: in a picture 200 wide,
    // At(55, 55) starts at byte (55 * 200 + 55) * 3 = 33165. Nothing checks the bounds, so a test
    // asserts the width before it reads a pixel, as a picture that failed to decode holds no
    // bytes.
    const uint8_t* At(int x, int rowFromTop) const { return rgb.data() + (rowFromTop * width + x) * 3; }
};

// The last argument makes stb return three bytes per pixel whatever the PNG holds, while channels
// gets the file's own count. That is how a test can tell a 24-bit picture from one with alpha
// although rgb has the same layout for both. Empty or unreadable input gives a picture with no
// pixels.
Picture Decode(const std::vector<uint8_t>& png) {
    Picture out;
    if (png.empty()) return out;
    uint8_t* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &out.width, &out.height,
                                            &out.channels, 3);
    if (pixels) {
        // The width is widened to size_t first so that the product is not computed in int. The
        // pixels are copied because stb's buffer has to be freed here.
        out.rgb.assign(pixels, pixels + static_cast<size_t>(out.width) * out.height * 3);
        stbi_image_free(pixels);
    }
    return out;
}

// A file that cannot be read becomes a picture of width 0, so the caller's size check fails
// instead of the decoder running on nothing.
Picture DecodeFile(const fs::path& path) {
    std::string bytes;
    if (!engine::ReadWholeFile(path, bytes)) return {};
    return Decode(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// The data folder of one test, put back afterwards.
class DataFolderScope {
public:
    // Both members are initialised before the body runs, so m_old holds the earlier folder before
    // Set replaces it. In the destructor the body runs before the members go, so the engine no
    // longer points at the temporary folder when that is destroyed.
    DataFolderScope() : m_old(engine::DataFolder::Get()) { engine::DataFolder::Set(m_dir.Path()); }
    ~DataFolderScope() { engine::DataFolder::Set(m_old); }
    const fs::path& Path() const { return m_dir.Path(); }

private:
    testsupport::TempDir m_dir;
    fs::path m_old;
};

// An overlay with a red block at x 150…250, y 550…650 and four markers around x 100…300, y 500…700.
class ScreenShotHelperTest : public testsupport::GLWindowTest {
protected:
    // A skip or a fatal failure in the base class only leaves the base's own SetUp, so it is asked
    // for again here. Without the check the scene would be built on an engine or window that may
    // not exist.
    void SetUp() override {
        GLWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        root = RectTransform::Create("Overlay");
        root->Object().AddComponent<engine::Canvas>();
        RectTransform* block = Place("Block", {200, 600});
        block->SetSizeDelta({100, 100});
        blockImage = block->Object().AddComponent<engine::Image>();
        blockImage->SetColor(RED);
        helper = eng->CreateObject("Helper")->AddComponent<TavScreenShotHelper>();
        helper->m_topLeft = Place("TL", {100, 700})->RefAs<RectTransform>();
        helper->m_topRight = Place("TR", {300, 700})->RefAs<RectTransform>();
        helper->m_bottomLeft = Place("BL", {100, 500})->RefAs<RectTransform>();
        helper->m_bottomRight = Place("BR", {300, 500})->RefAs<RectTransform>();
        Frame();
    }

    // An element whose pivot sits at the screen pixel.
    RectTransform* Place(const char* name, Vector2 pixel) {
        RectTransform* rect = RectTransform::Create(name, &root->GetTransform());
        // With both anchors in the parent's bottom-left corner the position counts from there,
        // right and up. A marker keeps size 0, so all its corners lie on the pixel. The block gets
        // its 100 x 100 size afterwards and spreads evenly about {200, 600}.
        rect->SetAnchors({0, 0}, {0, 0});
        rect->SetAnchoredPosition(pixel);
        rect->SetSizeDelta({0, 0});
        return rect;
    }

    // Three steps of 255 are allowed per channel for rounding in drawing and reading back. Alpha
    // is not compared, as the decoded pictures have none.
    static void ExpectColour(const uint8_t* pixel, Color expected, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(pixel[0], testsupport::Channel(expected.r), 3);
        EXPECT_NEAR(pixel[1], testsupport::Channel(expected.g), 3);
        EXPECT_NEAR(pixel[2], testsupport::Channel(expected.b), 3);
    }

    // As a member it redirects the data folder before SetUp and puts it back only after TearDown.
    // The pointers below stay null when SetUp returns early.
    DataFolderScope data;
    RectTransform* root = nullptr;
    TavScreenShotHelper* helper = nullptr;
    engine::Image* blockImage = nullptr;
};

TEST_F(ScreenShotHelperTest, TheAreaRunsFromTheTopLeftMarkerToTheTopRightAndBottomLeftOnes) {
    const engine::Rect area =
        TavScreenShotHelper::CaptureArea(helper->m_topLeft.Get(), helper->m_topRight.Get(),
                                         helper->m_bottomLeft.Get(), helper->m_bottomRight.Get());
    // The origin is the bottom-left corner because screen y grows upwards. The width is 300 - 100
    // from the top two markers and the height 700 - 500 from the left two.
    EXPECT_FLOAT_EQ(area.x, 100);
    EXPECT_FLOAT_EQ(area.y, 500);
    EXPECT_FLOAT_EQ(area.width, 200);
    EXPECT_FLOAT_EQ(area.height, 200);
    // The bottom-right marker is not used.
    helper->m_bottomRight->SetAnchoredPosition({20, 20});
    // The moved marker has to be laid out before the second call, or that call could read its old
    // place and the check would prove nothing.
    engine::Canvas::ForceUpdateCanvases();
    const engine::Rect same =
        TavScreenShotHelper::CaptureArea(helper->m_topLeft.Get(), helper->m_topRight.Get(),
                                         helper->m_bottomLeft.Get(), helper->m_bottomRight.Get());
    EXPECT_FLOAT_EQ(same.width, 200);
    EXPECT_FLOAT_EQ(same.height, 200);
}

TEST_F(ScreenShotHelperTest, TheBytesArePngOfTheMarkedAreaAsTheScreenShowsIt) {
    const Picture picture = Decode(helper->TakeScreenshot());
    // TakeScreenshot sets the flag and leaves it set; it is the timed capture that clears it at
    // its end.
    EXPECT_TRUE(helper->m_isProcessing);
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 200);
    EXPECT_EQ(picture.channels, 3) << "24-bit RGB";
    // Picture rows count down while screen y counts up, so row r shows screen y 700 - r and column
    // c shows x 100 + c. The block's top-left corner (150, 650) is therefore column 50, row 50: 55
    // lies inside it and 45 outside.
    ExpectColour(picture.At(100, 100), RED, "the block in the middle");
    ExpectColour(picture.At(55, 55), RED, "the block's top-left corner, 50 pixels in");
    ExpectColour(picture.At(45, 45), testsupport::GL_BACKGROUND, "just outside it");
    ExpectColour(picture.At(5, 195), testsupport::GL_BACKGROUND, "the area's bottom-left corner");
}

TEST_F(ScreenShotHelperTest, TheStaticFormReplacesTheOldFileAndTakesTheWholeScreenWhenAMarkerIsMissing) {
    const fs::path path = data.Path() / "screenshot.png";
    EXPECT_EQ(TavScreenShotHelper::GetScreenShotPath(), data.Path().string() + "/screenshot.png");
    const RectTransform* TL = helper->m_topLeft.Get();
    const RectTransform* TR = helper->m_topRight.Get();
    const RectTransform* BL = helper->m_bottomLeft.Get();
    const RectTransform* BR = helper->m_bottomRight.Get();
    struct Case {
        const char* what;
        const RectTransform *tl, *tr, *bl, *br;
        int width, height;
    };
    // Any one missing marker switches to the full 540 x 960 screen, even the bottom-right one,
    // which has no say in the area when all four are there.
    const Case cases[] = {{"all four", TL, TR, BL, BR, 200, 200},
                          {"no top left", nullptr, TR, BL, BR, 540, 960},
                          {"no top right", TL, nullptr, BL, BR, 540, 960},
                          {"no bottom left", TL, TR, nullptr, BR, 540, 960},
                          {"no bottom right", TL, TR, BL, nullptr, 540, 960}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old content is not a PNG, so if the call left it in place the decoded size would be
        // 0 and the case would fail.
        std::ofstream(path) << "an older picture";
        EXPECT_EQ(TavScreenShotHelper::TakeScreenshotStatic(c.tl, c.tr, c.bl, c.br), path.string());
        const Picture picture = DecodeFile(path);
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
    }
    // The component's own markers, saved.
    fs::remove(path);
    EXPECT_EQ(helper->TakeScreenshotAndSave(), path.string());
    EXPECT_EQ(DecodeFile(path).width, 200);
}

TEST_F(ScreenShotHelperTest, TheTimedCaptureWaitsForTheDrawnFrameFlashesAndWritesItsOwnFile) {
    FadeOutScreen* fade = FadeOutScreen::Instance();
    ASSERT_NE(fade, nullptr);
    Frame();
    // The screen must be nearly clear at this point, or the high alpha expected later would say
    // nothing about the flash.
    ASSERT_LT(fade->m_fAlpha, 0.01f);
    // The block turns yellow in the frame the capture is asked for: only a capture after that frame's
    // drawing sees it so.
    const Color yellow{1, 1, 0, 1};
    blockImage->SetColor(yellow);
    helper->m_isProcessing = false;
    // The sequence runs up to its first wait inside this call, which is why the flag is already
    // set below while the file does not exist yet.
    helper->StartSequence(helper->TakeScreenshot2());
    EXPECT_TRUE(helper->m_isProcessing);
    // The timed capture uses its own spelling of the name, different from the static form's
    // screenshot.png, so neither overwrites the other's picture.
    const fs::path path = data.Path() / "sceenshot.png";
    EXPECT_FALSE(fs::exists(path));
    Frame();
    EXPECT_FALSE(helper->m_isProcessing);
    EXPECT_EQ(helper->m_screenShotPath, path.string());
    const Picture picture = DecodeFile(path);
    ASSERT_EQ(picture.width, 200);
    ExpectColour(picture.At(100, 100), yellow, "the block as just drawn, without the flash over it");
    // The alpha is high in the same frame whose picture shows clean yellow, so the flash has to
    // start after the pixels are read. Started earlier, it would darken the saved picture.
    EXPECT_GT(fade->m_fAlpha, 0.9f) << "the flash starts fully dark";
    EXPECT_TRUE(fade->IsDir(-1)) << "and clears";
    EXPECT_FLOAT_EQ(fade->m_fSpeedFactor, TavScreenShotHelper::FLASH_SPEED);
}

// A bare engine without the window fixture has no screen to read. The static form still deletes
// the old file and returns the path, so a returned path does not prove that a file exists.
TEST(ScreenShotHelperHeadless, WithoutAScreenTheOldFileIsGoneAndNoNewOneIsWritten) {
    engine::Engine eng;
    DataFolderScope data;
    const fs::path path = data.Path() / "screenshot.png";
    std::ofstream(path) << "an older picture";
    EXPECT_EQ(TavScreenShotHelper::TakeScreenshotStatic(nullptr, nullptr, nullptr, nullptr), path.string());
    EXPECT_FALSE(fs::exists(path));
    auto* helper = eng.CreateObject("Helper")->AddComponent<TavScreenShotHelper>();
    EXPECT_TRUE(helper->TakeScreenshot().empty());
    helper->StartSequence(helper->TakeScreenshot2());
    eng.RunFrames(2, 1.0f / 60);
    // The sequence must clear the flag even when there was nothing to capture, or the helper would
    // look busy for good.
    EXPECT_FALSE(helper->m_isProcessing);
    EXPECT_FALSE(fs::exists(data.Path() / "sceenshot.png"));
}

}  // namespace
