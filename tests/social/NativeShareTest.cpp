// The share service: one share object for the run, a share waiting for its capture and handing the new
// picture to the share sheet, the timed whole-screen share, and clearing the saved pictures.

#include "social/NativeReviewRequest.h"
#include "social/TavNativeShare.h"
#include "support/GLWindowFixture.h"
#include "support/RunProgram.h"
#include "ui/TavScreenShotHelper.h"

#include <engine/core/Engine.h>
#include <engine/core/Scene.h>
#include <engine/core/SceneObject.h>
#include <engine/device/ShareSheet.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/storage/DataFolder.h>
#include <engine/storage/SafeFile.h>

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <filesystem>
#include <fstream>
#include <regex>
#include <stb/stb_image.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr float FRAME = 1.0f / 60;

// The size of the PNG in the file; 0 × 0 when it is not a picture.
std::pair<int, int> PictureSize(const fs::path& path) {
    std::string bytes;
    int width = 0, height = 0, channels = 0;
    if (!engine::ReadWholeFile(path, bytes)) return {0, 0};
    // The pixels are decoded, not just the header, so a file that merely starts like a PNG counts
    // as no picture. The 3 asks for RGB output and has no effect on the size.
    stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &width, &height, &channels, 3);
    if (!pixels) return {0, 0};
    stbi_image_free(pixels);
    return {width, height};
}

// Points the engine's data folder at a temporary directory for as long as the object lives. The
// destructor's body runs before the members go, so the old folder is back in place before m_dir is
// destroyed.
class DataFolderScope {
public:
    DataFolderScope() : m_old(engine::DataFolder::Get()) { engine::DataFolder::Set(m_dir.Path()); }
    ~DataFolderScope() { engine::DataFolder::Set(m_old); }
    const fs::path& Path() const { return m_dir.Path(); }

private:
    testsupport::TempDir m_dir;
    fs::path m_old;
};

TEST(NativeShare, InitializingTwiceLeavesOneShareObjectThatOutlivesSceneLoads) {
    engine::Engine eng;
    engine::RecordingShareSheet sheet;
    engine::SceneManager::Register("Empty", [](engine::Scene&) {});
    TavNativeShare::Initialize(&sheet);
    TavNativeShare::Initialize(&sheet);
    ASSERT_NE(TavNativeShare::I, nullptr);
    // The second call neither replaced the object nor lost the sheet given to it.
    EXPECT_EQ(TavNativeShare::I->m_sheet, &sheet);
    EXPECT_EQ(TavNativeShare::I->Object().Name(), TavNativeShare::OBJECT_NAME);
    // A second component made by hand goes, with its object.
    eng.CreateObject("Another")->AddComponent<TavNativeShare>();
    // The extra component is counted only after a frame has run, which gives the engine the chance
    // to remove it.
    eng.RunFrames(1, FRAME);
    EXPECT_EQ(engine::FindObjectsOfType<TavNativeShare>().size(), 1u);
    // The address is kept to show that the same object lives on after the load, not a new one made
    // in its place.
    TavNativeShare* first = TavNativeShare::I;
    engine::SceneManager::LoadScene("Empty");
    eng.RunFrames(2, FRAME);
    EXPECT_EQ(TavNativeShare::I, first);
    EXPECT_EQ(engine::FindObjectsOfType<TavNativeShare>().size(), 1u);
    EXPECT_FALSE(NativeReviewRequest::RequestReview());
}

// No ScreenCapture is created here, so nothing ever writes the picture that the share waits for.
// The 120 frames stand for two seconds of game time.
TEST(NativeShare, HeadlessAShareWaitsForAPictureThatNeverComesAndSharesNothing) {
    engine::Engine eng;
    DataFolderScope data;
    engine::RecordingShareSheet sheet;
    TavNativeShare::Initialize(&sheet);
    const fs::path old = data.Path() / "screenshot.png";
    // The stream is a temporary: it closes at the end of the statement, so the file is complete on
    // disk before the share looks at it.
    std::ofstream(old) << "an older picture";
    TavNativeShare::I->ShareScreenshotWithText("text", "subject", "https://example.invalid/");
    eng.RunFrames(120, FRAME);
    EXPECT_TRUE(sheet.Shares().empty()) << "the old picture is never shared";
    EXPECT_FALSE(fs::exists(old));
    // A file that turns up later is shared then: the share kept looking for it.
    std::ofstream(old) << "a picture from elsewhere";
    // The text in the file is no image, yet it is shared: the wait ends when the file exists,
    // whatever it holds.
    eng.RunFrames(5, FRAME);
    EXPECT_EQ(sheet.Shares().size(), 1u);
}

TEST(NativeShare, ClearingRemovesOnlyThePicturesDirectlyInTheDataFolder) {
    engine::Engine eng;
    DataFolderScope data;
    testsupport::TempDir outside;
    const fs::path& d = data.Path();
    // The first three names are pictures and must go. The other three stay, among them
    // "notes.png.txt", which has .png in its name but not as its extension.
    for (const char* name : {"screenshot.png", "05-03-2020_14:07:09_screenshot.png", "sceenshot.png",
                             "promo.mp4", "prefs.db", "notes.png.txt"})
        std::ofstream(d / name) << "x";
    fs::create_directory(d / "videos");
    std::ofstream(d / "videos" / "inside.png") << "x";
    std::ofstream(outside.Path() / "theirs.png") << "not the game's";
    // These two links and the folder below all end in .png, so the extension alone must not
    // decide: only regular files may be removed.
    fs::create_symlink(outside.Path() / "theirs.png", d / "link.png");  // a link to a picture elsewhere
    fs::create_directory_symlink(outside.Path(), d / "elsewhere.png");  // a link to a folder elsewhere
    fs::create_directory(d / "folder.png");

    TavNativeShare::ClearSavedScreenShots();

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(d)) left.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted before the
    // comparison.
    std::sort(left.begin(), left.end());
    // Ten entries were made directly in the folder and three pictures are removed, which leaves
    // these seven.
    EXPECT_EQ(left, (std::vector<std::string>{"elsewhere.png", "folder.png", "link.png", "notes.png.txt",
                                              "prefs.db", "promo.mp4", "videos"}));
    EXPECT_TRUE(fs::exists(d / "videos" / "inside.png")) << "sub-folders are left alone";
    EXPECT_TRUE(fs::exists(outside.Path() / "theirs.png")) << "no link is followed out of the folder";
}

// With a screen: the capture that the share waits for is made once the frame is drawn.
class NativeShareOnScreen : public testsupport::GLWindowTest {
protected:
    // A skip or a fatal failure in the base SetUp returns only from that function, so it is
    // checked here before eng is used. The capture then exists before the first share asks for a
    // picture.
    void SetUp() override {
        GLWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        capture = std::make_unique<engine::ScreenCapture>(*eng);
        TavNativeShare::Initialize(&sheet);
        ASSERT_NE(TavNativeShare::I, nullptr);
    }
    void TearDown() override {
        // The capture was built on the engine of the base fixture, so it goes before the base
        // tears that down.
        capture.reset();
        GLWindowTest::TearDown();
    }

    // Constructed before SetUp runs and destroyed after TearDown, so the data folder is the
    // temporary one for the whole life of the window.
    DataFolderScope data;
    engine::RecordingShareSheet sheet;
    std::unique_ptr<engine::ScreenCapture> capture;
};

TEST_F(NativeShareOnScreen, AShareWithAnOlderPictureInPlaceWaitsForTheNewCaptureAndSharesIt) {
    const fs::path path = TavScreenShotHelper::GetScreenShotPath();
    std::ofstream(path) << "an older picture";
    TavNativeShare::I->ShareScreenshotWithText("Look!", "Snubble", "https://example.invalid/snubble");
    // Checked before any frame is drawn. Were the old file still there, the wait for a file at
    // this path would end at once with the wrong picture.
    EXPECT_FALSE(fs::exists(path)) << "deleted at once";
    Frame();
    // The capture and the share may need a few frames, so the loop stops at the first share and
    // gives up after ten; the assertion below then reports the failure.
    for (int frame = 0; frame < 10 && sheet.Shares().empty(); ++frame) Frame();
    ASSERT_EQ(sheet.Shares().size(), 1u);
    const engine::ShareRequest& share = sheet.Shares()[0];
    EXPECT_EQ(share.filePath, path.string());
    // The text written earlier would give 0 × 0, so this size can only come from a newly written
    // picture.
    EXPECT_EQ(PictureSize(path), std::make_pair(540, 960)) << "the new capture of the whole screen";
    EXPECT_EQ(share.text, "Look!");
    EXPECT_EQ(share.subject, "Snubble");
    EXPECT_EQ(share.link, "https://example.invalid/snubble");
    EXPECT_EQ(share.mimeType, "image/png");
    EXPECT_TRUE(share.showChooser);
    EXPECT_EQ(share.chooserTitle, "Select sharing app");
    // Further frames would bring out a second share if the waiting sequence did not end after the
    // first.
    for (int frame = 0; frame < 10; ++frame) Frame();
    EXPECT_EQ(sheet.Shares().size(), 1u) << "shared once";
}

TEST_F(NativeShareOnScreen, TheTimedShareSavesADatedPictureAndSharesItWithoutText) {
    // Screenshot() only supplies the sequence; StartSequence hands it to the component, and the
    // frames below carry it forward.
    TavNativeShare::I->StartSequence(TavNativeShare::I->Screenshot());
    for (int frame = 0; frame < 10 && sheet.Shares().empty(); ++frame) Frame();
    ASSERT_EQ(sheet.Shares().size(), 1u);
    const fs::path path = sheet.Shares()[0].filePath;
    EXPECT_EQ(path.parent_path(), data.Path());
    // The name holds the date and the time, as in "05-03-2020_14:07:09_screenshot.png". Only its
    // form is checked, because the clock differs on every run.
    EXPECT_TRUE(std::regex_match(path.filename().string(),
                                 std::regex(R"(\d\d-\d\d-\d{4}_\d\d:\d\d:\d\d_screenshot\.png)")))
        << path;
    EXPECT_EQ(PictureSize(path), std::make_pair(540, 960));
    EXPECT_TRUE(sheet.Shares()[0].text.empty());
    EXPECT_TRUE(sheet.Shares()[0].link.empty());
}

}  // namespace
