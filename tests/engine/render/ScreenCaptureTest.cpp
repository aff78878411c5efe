// Reading back rectangles of the drawn frame, PNG files decoded back, and captures written once the frame
// is drawn; and what a capture does where there is no screen.

#include "support/GLWindowFixture.h"
#include "support/RunProgram.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/storage/SafeFile.h>
#include <engine/ui/Canvas.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace {

using engine::Color;
using engine::PixelBuffer;
using engine::PixelFormat;
using engine::RectInt;
using engine::Vector2;

// The screen size that the pixel positions below are worked out for. SetUp stops a test if the
// window differs.
constexpr int WIDTH = 540;
constexpr int HEIGHT = 960;
const Color RED{1, 0, 0, 1};
const Color YELLOW{1, 1, 0, 1};

// A PNG decoded back as RGBA, rows top first.
struct Decoded {
    // The channel count is the one stored in the file, 3 or 4. It says nothing about the layout of
    // rgba, which has four bytes a pixel either way.
    int width = 0, height = 0, channels = 0;
    std::vector<uint8_t> rgba;
    // There is no bounds check, so compare width and height with the expected size first. In a
    // picture 3 wide, At(2, 1) starts at byte (1 * 3 + 2) * 4 = 20.
    const uint8_t* At(int x, int rowFromTop) const { return rgba.data() + (rowFromTop * width + x) * 4; }
};

// Asks stb_image for four channels whatever the file holds. Bytes that do not decode leave rgba
// empty, and the size checks in the tests are there to stop before At is used.
Decoded Decode(const std::vector<uint8_t>& png) {
    Decoded out;
    uint8_t* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &out.width, &out.height,
                                            &out.channels, 4);
    if (pixels) {
        // The pixels are copied because stb_image owns its buffer, which is freed on the next
        // line. The cast makes the size multiply as size_t and not as int.
        out.rgba.assign(pixels, pixels + static_cast<size_t>(out.width) * out.height * 4);
        stbi_image_free(pixels);
    }
    return out;
}

// A file that cannot be read gives an empty vector, the same as an empty file, so the failure
// shows up later in Decode.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::string bytes;
    if (!engine::ReadWholeFile(path, bytes)) return {};
    return {bytes.begin(), bytes.end()};
}

// The camera's clear colour everywhere, a red block in the top-left corner and a yellow one in the
// bottom-right, so that a picture turned upside down or mirrored shows it.
class ScreenCaptureTest : public testsupport::GLWindowTest {
protected:
    void SetUp() override {
        GLWindowTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function. Without
        // this check the lines below would run with no window to work on.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(engine::Screen::Width(), WIDTH);
        ASSERT_EQ(engine::Screen::Height(), HEIGHT);
        engine::RectTransform* root = engine::RectTransform::Create("Overlay");
        root->Object().AddComponent<engine::Canvas>();
        Block(*root, RED, {0, 1}, {100, -100});     // top left: x 50…150, rows 50…150 from the top
        Block(*root, YELLOW, {1, 0}, {-100, 100});  // bottom right: x 390…490, y 50…150 from the bottom
    }

    // Both anchors are the same point, so the size delta is the block's whole size and the
    // position is counted from that corner. For red, {100, -100} puts the middle 100 pixels in
    // from the left and 100 down from the top.
    static void Block(engine::RectTransform& root, Color color, Vector2 anchor, Vector2 position) {
        engine::RectTransform* rect = engine::RectTransform::Create("Block", &root.GetTransform());
        rect->SetAnchors(anchor, anchor);
        rect->SetAnchoredPosition(position);
        rect->SetSizeDelta({100, 100});
        rect->Object().AddComponent<engine::Image>()->SetColor(color);
    }

    // Compares red, green and blue only, within 3 steps of 255, so it suits pixels from files with
    // or without alpha.
    static void ExpectColour(const uint8_t* pixel, Color expected, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NEAR(pixel[0], testsupport::Channel(expected.r), 3);
        EXPECT_NEAR(pixel[1], testsupport::Channel(expected.g), 3);
        EXPECT_NEAR(pixel[2], testsupport::Channel(expected.b), 3);
    }

    testsupport::TempDir folder;
};

TEST_F(ScreenCaptureTest, ARectangleReadBackIsTheScreensPixelsTopRowFirstInEitherFormat) {
    // The whole frame as a texture is the reference that the rectangles read below are compared
    // with.
    const engine::Texture screen = Frame();
    for (PixelFormat format : {PixelFormat::Rgb24, PixelFormat::Rgba32}) {
        SCOPED_TRACE(format == PixelFormat::Rgb24 ? "RGB" : "RGBA");
        PixelBuffer block;
        // x 40…200, y 780…940 from the bottom: the red block and the background around it.
        ASSERT_TRUE(engine::ReadScreenRect({40, 780, 160, 160}, format, block));
        ASSERT_EQ(block.width, 160);
        ASSERT_EQ(block.height, 160);
        const int channels = format == PixelFormat::Rgb24 ? 3 : 4;
        ASSERT_EQ(block.bytes.size(), 160u * 160u * channels);
        // Every seventh pixel each way gives 23 by 23 samples, and 7 does not divide 160, so the
        // samples do not line up with the block's edges.
        for (int row = 0; row < 160; row += 7) {
            for (int x = 0; x < 160; x += 7) {
                // The texture counts rows from the bottom and the block from the top. Row 0 of the
                // block is y 939 and row 159 is y 780.
                const engine::Color32 expected = screen.GetPixel32(40 + x, 780 + 159 - row);
                const uint8_t* got = block.bytes.data() + (row * 160 + x) * channels;
                ASSERT_EQ(got[0], expected.r) << x << "," << row;
                ASSERT_EQ(got[1], expected.g);
                ASSERT_EQ(got[2], expected.b);
                if (channels == 4) {
                    ASSERT_EQ(got[3], 255) << "the screen as shown is opaque";
                }
            }
        }
    }
}

TEST_F(ScreenCaptureTest, APngWrittenDecodesBackToTheScreenRectangle) {
    // Something has to be drawn before the screen is read. The returned texture is not needed
    // here.
    Frame();
    PixelBuffer shot;
    ASSERT_TRUE(engine::ReadScreenRect({0, 0, WIDTH, HEIGHT}, PixelFormat::Rgb24, shot));
    const std::filesystem::path path = folder.Path() / "shot.png";
    std::string error;
    ASSERT_TRUE(engine::WritePng(shot, path, &error)) << error;
    const Decoded file = Decode(ReadFile(path));
    ASSERT_EQ(file.width, WIDTH);
    ASSERT_EQ(file.height, HEIGHT);
    // RGB went in, so the file itself must hold three channels, although Decode widens its copy to
    // four.
    EXPECT_EQ(file.channels, 3);
    // The first two points are the middles of the blocks. The third is where red would appear if
    // the picture were mirrored, or yellow if it were upside down.
    ExpectColour(file.At(100, 100), RED, "top left, as seen");
    ExpectColour(file.At(440, HEIGHT - 100), YELLOW, "bottom right, as seen");
    ExpectColour(file.At(440, 100), testsupport::GL_BACKGROUND, "top right");
    // Every pixel is the one read.
    for (int row = 0; row < HEIGHT; row += 13)
        for (int x = 0; x < WIDTH; x += 11)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(file.At(x, row)[c], shot.bytes[(row * WIDTH + x) * 3 + c]) << x << "," << row;
    // Only the picture is left in the folder: the temporary file was renamed.
    int files = 0;
    // The folder belongs to this test alone, so anything else found in it was left by WritePng.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
        ++files;
        EXPECT_EQ(entry.path().filename(), "shot.png");
    }
    EXPECT_EQ(files, 1);
}

TEST_F(ScreenCaptureTest, ARectangleIsClippedToTheScreenAndOneBesideItGivesNothing) {
    Frame();
    struct Case {
        const char* what;
        RectInt rect;
        bool ok;
        int width, height;
    };
    // The expected sizes are what remains on the screen: from x -20, 100 columns leave 80, and
    // from y -30, 100 rows leave 70. A rectangle starting at x = WIDTH begins one column past the
    // last and has nothing left.
    const Case cases[] = {
        {"over the left and bottom edges", {-20, -30, 100, 100}, true, 80, 70},
        {"over the right and top edges", {WIDTH - 50, HEIGHT - 40, 100, 100}, true, 50, 40},
        {"wholly to the right", {WIDTH, 0, 10, 10}, false, 0, 0},
        {"no width", {10, 10, 0, 10}, false, 0, 0},
        {"negative height", {10, 10, 10, -5}, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PixelBuffer out;
        std::string error;
        EXPECT_EQ(engine::ReadScreenRect(c.rect, PixelFormat::Rgba32, out, &error), c.ok);
        if (c.ok) {
            EXPECT_EQ(out.width, c.width);
            EXPECT_EQ(out.height, c.height);
        } else {
            // A refusal must come with a reason. The buffer's contents are not checked in that
            // case.
            EXPECT_FALSE(error.empty());
        }
    }
}

TEST_F(ScreenCaptureTest, ACaptureAskedForDuringAFrameIsWrittenOnceThatFrameIsDrawn) {
    engine::ScreenCapture capture(*eng);  // after the fixture's renderer, as the game makes it
    EXPECT_EQ(engine::ScreenCapture::Current(), &capture);
    const std::filesystem::path path = folder.Path() / "later.png";
    // Asked for while the frame runs, before anything is drawn (as a button's click is).
    struct Asker : engine::Component {
        std::filesystem::path path;
        bool asked = false;
        void Update() override {
            // Keeps the request to a single frame. Without it the second Frame() below would ask
            // again and Written() would not stay at 1.
            if (asked) return;
            asked = engine::ScreenCapture::CaptureScreenshot(path);
            // The same path a second time in the same update, to show that the two requests end in
            // one file.
            engine::ScreenCapture::CaptureScreenshot(path);
        }
    };
    auto* asker = eng->CreateObject("Asker")->AddComponent<Asker>();
    asker->path = path;
    EXPECT_FALSE(std::filesystem::exists(path));
    // One call covers the whole course: Update asks, the scene is drawn, and then the capture is
    // written.
    const engine::Texture drawn = Frame();
    EXPECT_TRUE(asker->asked);
    ASSERT_TRUE(std::filesystem::exists(path)) << "written in the same frame, after the drawing";
    EXPECT_EQ(capture.Written(), 1) << "asked twice in one frame, written once";
    EXPECT_EQ(capture.PendingCount(), 0u);
    const Decoded file = Decode(ReadFile(path));
    ASSERT_EQ(file.width, WIDTH);
    ASSERT_EQ(file.height, HEIGHT);
    ExpectColour(file.At(100, 100), RED, "the frame drawn, top left");
    ExpectColour(file.At(440, HEIGHT - 100), YELLOW, "bottom right");
    Frame();
    EXPECT_EQ(capture.Written(), 1) << "an idle frame writes nothing";
}

TEST_F(ScreenCaptureTest, ACaptureIntoAFolderThatDoesNotExistWritesNothingAndTheGameGoesOn) {
    engine::ScreenCapture capture(*eng);
    const std::filesystem::path path = folder.Path() / "missing" / "shot.png";
    // True only means that the request was taken. The missing folder comes to light when the
    // capture is served, at the end of the frame.
    ASSERT_TRUE(engine::ScreenCapture::CaptureScreenshot(path));
    Frame();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(capture.Written(), 0);
    EXPECT_EQ(capture.PendingCount(), 0u) << "a failed request is not tried again";
}

// No GL context, as in a headless run.
TEST(ScreenCaptureHeadless, EveryCaptureFailsWithAReasonAndWritesNoFile) {
    // An engine with no window or renderer attached, so there are no pixels to read.
    engine::Engine eng;
    testsupport::TempDir folder;
    const std::filesystem::path path = folder.Path() / "shot.png";

    PixelBuffer out;
    std::string error;
    EXPECT_FALSE(engine::ReadScreenRect({0, 0, 10, 10}, PixelFormat::Rgba32, out, &error));
    EXPECT_NE(error.find("no screen"), std::string::npos) << error;
    engine::Texture texture("T", 4, 4);
    EXPECT_FALSE(engine::ReadScreenPixels(texture));
    EXPECT_FALSE(engine::SaveScreenshot(path));

    // With no ScreenCapture alive there is no current one, and a request is turned down at once
    // instead of being queued.
    EXPECT_EQ(engine::ScreenCapture::Current(), nullptr);
    EXPECT_FALSE(engine::ScreenCapture::CaptureScreenshot(path)) << "nobody serves it";
    eng.RunFrames(2, 1.0f / 60);
    // Even a capture made without a renderer fails when it is served.
    {
        // The inner scope ends this object's life before the last check, which expects Current()
        // to be null again.
        engine::ScreenCapture capture(eng);
        EXPECT_TRUE(engine::ScreenCapture::CaptureScreenshot(path));
        eng.RunFrames(1, 1.0f / 60);
        EXPECT_EQ(capture.Written(), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(engine::ScreenCapture::Current(), nullptr);
}

TEST(PngEncoding, APictureEncodesToPngBytesThatDecodeToTheSamePixels) {
    engine::Texture texture("T", 3, 2);
    // Texture row 0 is the bottom one. In the decoded file, two rows high, this pixel is therefore
    // at row 1 and the blue one at row 0.
    texture.SetPixel32(0, 0, {255, 0, 0, 255});  // bottom left
    texture.SetPixel32(2, 1, {0, 0, 255, 128});  // top right, half transparent
    for (PixelFormat format : {PixelFormat::Rgb24, PixelFormat::Rgba32}) {
        SCOPED_TRACE(format == PixelFormat::Rgb24 ? "RGB" : "RGBA");
        const std::vector<uint8_t> png = engine::EncodePng(texture, format);
        // A PNG starts with an eight-byte signature whose second byte is the letter P, so a longer
        // result has something after it.
        ASSERT_GT(png.size(), 8u);
        EXPECT_EQ(png[1], 'P');
        const Decoded decoded = Decode(png);
        ASSERT_EQ(decoded.width, 3);
        ASSERT_EQ(decoded.height, 2);
        EXPECT_EQ(decoded.channels, format == PixelFormat::Rgb24 ? 3 : 4);
        EXPECT_EQ(decoded.At(0, 1)[0], 255) << "the bottom row comes last";
        EXPECT_EQ(decoded.At(2, 0)[2], 255) << "the top row comes first";
        // RGB drops the 128, and stb_image fills in 255 for the alpha a file does not have.
        EXPECT_EQ(decoded.At(2, 0)[3], format == PixelFormat::Rgb24 ? 255 : 128);
    }
    PixelBuffer broken;
    // Four by four pixels need at least 48 bytes even as RGB. With 10 the encoder has to return
    // nothing and not read past the end.
    broken.width = 4;
    broken.height = 4;
    broken.bytes.resize(10);  // fewer bytes than the size says
    EXPECT_TRUE(engine::EncodePng(broken).empty());
}

}  // namespace
