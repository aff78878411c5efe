// The desktop's share (the picture copied into the pictures folder under a fresh name, the text on the
// clipboard, the picture opened), the files written whole before they get their names, and opening files.

#include "support/RunProgram.h"

#include <engine/device/Device.h>
#include <engine/device/ShareSheet.h>
#include <engine/storage/SafeFile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed when the statement ends, and the bytes
// can be read back on the very next line. Binary mode keeps them unchanged on every platform.
void Put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Get(const fs::path& path) {
    std::string bytes;
    engine::ReadWholeFile(path, bytes);
    return bytes;
}

// directory_iterator gives entries in no specified order, so the names are sorted before they are
// compared. Every entry counts, whatever its name, which is how a leftover temporary file shows
// up.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets an environment variable for one test and puts the old value back.
class EnvValue {
public:
    // The old value is copied into a string before the change, because setenv and unsetenv may
    // invalidate the pointer getenv returned. A null value unsets the variable. The name is kept
    // as a pointer only, so it must outlive this object; a string literal does.
    EnvValue(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvValue() {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    // Empty when the variable was not set at all, which differs from being set to "". The
    // destructor then unsets the variable rather than leaving an empty one behind.
    std::optional<std::string> m_old;
};

TEST(SafeFile, AFileWrittenAtomicallyReplacesTheOldOneAndLeavesNoTemporaryFile) {
    testsupport::TempDir dir;
    const fs::path path = dir.Path() / "screenshot.png";
    Put(path, "old picture");
    std::string error;
    ASSERT_TRUE(engine::WriteFileAtomically(path, "new picture", &error)) << error;
    EXPECT_EQ(Get(path), "new picture");
    // An exact list rather than a check for one name: a temporary file left under any name would
    // make it longer.
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"screenshot.png"});
    // Into a folder that is not there: nothing is written, and the reason names the file.
    EXPECT_FALSE(engine::WriteFileAtomically(dir.Path() / "gone" / "x.png", "bytes", &error));
    EXPECT_NE(error.find((dir.Path() / "gone" / "x.png").string()), std::string::npos) << error;
}

// The first free number is taken, counting from 2. "a" finds shot.png in use and becomes
// shot-2.png; "b" finds 2 and 3 in use and becomes shot-4.png; "c" becomes shot-5.png.
TEST(SafeFile, UniqueNamesNeverReplaceAFileAlreadyThere) {
    testsupport::TempDir dir;
    Put(dir.Path() / "shot.png", "the player's first");
    Put(dir.Path() / "shot-3.png", "made by someone else");
    std::vector<fs::path> taken;
    for (const char* bytes : {"a", "b", "c"}) {
        std::string error;
        const fs::path path = engine::WriteFileUnique(dir.Path(), "shot", ".png", bytes, &error);
        // An empty path is how a failed write is told, with the reason in error.
        ASSERT_FALSE(path.empty()) << error;
        EXPECT_EQ(Get(path), bytes);
        taken.push_back(path.filename());
    }
    EXPECT_EQ(taken, (std::vector<fs::path>{"shot-2.png", "shot-4.png", "shot-5.png"}));
    EXPECT_EQ(Get(dir.Path() / "shot.png"), "the player's first");
    EXPECT_EQ(Get(dir.Path() / "shot-3.png"), "made by someone else");
    // Two files put there beforehand and three written by the loop.
    EXPECT_EQ(Names(dir.Path()).size(), 5u) << "no temporary file is left";
}

class DesktopShareTest : public ::testing::Test {
protected:
    DesktopShareTest() {
        // Records what would be opened instead of starting a viewer. The lambda holds this
        // fixture's address, so it must be taken out again before the fixture dies.
        engine::Device::SetUrlOpener([this](const std::string& what) {
            opened.push_back(what);
            return true;
        });
        // Members are initialised before the constructor's body runs, so the picture's path and
        // its folder are ready here. The first byte lies outside ASCII, so a copy that treated the
        // picture as text could show up.
        Put(picture, "\x89PNG picture bytes");
    }
    // The opener is set on the Device class, not on an object of the fixture, so it would outlast
    // the test and be called with a dangling this.
    ~DesktopShareTest() override { engine::Device::SetUrlOpener(nullptr); }

    // Each callback stores into the fixture's vectors through this, so a sheet must not outlive
    // the fixture that made it.
    engine::DesktopShareSheet Sheet() {
        engine::DesktopShareSheet::Options options;
        options.folderName = "Snubble";
        options.picturesFolder = pictures.Path();
        options.setClipboard = [this](const std::string& text) {
            clipboard.push_back(text);
            return true;
        };
        options.report = [this](const std::string& line) { reports.push_back(line); };
        return engine::DesktopShareSheet(options);
    }
    engine::ShareRequest Request() const {
        engine::ShareRequest request;
        request.text = "Look at this nose!";
        request.filePath = picture.string();
        request.link = "https://example.invalid/snubble";
        request.subject = "Snubble";
        request.mimeType = "image/png";
        return request;
    }

    // The order of these members matters: picture is built from data's path, so data must be
    // declared first.
    testsupport::TempDir data, pictures;
    fs::path picture = data.Path() / "screenshot.png";
    std::vector<std::string> opened, clipboard, reports;
};

TEST_F(DesktopShareTest, ASharedPictureLandsInThePicturesFolderWithItsTextOnTheClipboard) {
    engine::DesktopShareSheet sheet = Sheet();
    ASSERT_TRUE(sheet.Share(Request()));
    const fs::path saved = sheet.LastSaved();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.parent_path(), pictures.Path() / "Snubble");
    EXPECT_EQ(saved.extension(), ".png");
    EXPECT_EQ(Get(saved), Get(picture)) << "the very picture";
    // Text and link become one clipboard entry, joined by a single space; the subject is not part
    // of it.
    EXPECT_EQ(clipboard, std::vector<std::string>{"Look at this nose! https://example.invalid/snubble"});
    EXPECT_EQ(opened, std::vector<std::string>{saved.string()}) << "opened in the viewer by its full path";
    // Stops the test unless there is exactly one report, since the next line indexes reports[0].
    ASSERT_EQ(reports.size(), 1u) << "one line";
    EXPECT_NE(reports[0].find(saved.string()), std::string::npos) << reports[0];

    // The same picture shared again, in the same second, gets a name of its own.
    ASSERT_TRUE(sheet.Share(Request()));
    EXPECT_NE(sheet.LastSaved(), saved);
    EXPECT_EQ(Names(pictures.Path() / "Snubble").size(), 2u);
    // Read again after the second share, to show that the first copy was not overwritten.
    EXPECT_EQ(Get(saved), Get(picture));
}

// The request still has a valid text and link, yet the clipboard stays empty: a missing file must
// be noticed before the first visible step, not after half of the share is done.
TEST_F(DesktopShareTest, AMissingPictureSharesNothing) {
    engine::DesktopShareSheet sheet = Sheet();
    engine::ShareRequest request = Request();
    request.filePath = (data.Path() / "never-written.png").string();
    EXPECT_FALSE(sheet.Share(request));
    EXPECT_TRUE(clipboard.empty());
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(fs::exists(pictures.Path() / "Snubble" / "never-written.png"));
}

TEST(DesktopSharePictures, ThePicturesFolderIsXdgPicturesDirWhenAbsoluteElseTheHomesPictures) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    };
    // A relative or empty value counts the same as an unset one: the folder is then Pictures under
    // HOME.
    const Case cases[] = {{"/srv/me/Bilder", "/home/me", "/srv/me/Bilder"},
                          {"relative/Pictures", "/home/me", "/home/me/Pictures"},
                          {"", "/home/me", "/home/me/Pictures"},
                          {nullptr, "/home/you", "/home/you/Pictures"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
        // Both variables live inside the loop's body, so the old environment is back before the
        // next case starts, and also when the test ends.
        const EnvValue xdg("XDG_PICTURES_DIR", c.xdg);
        const EnvValue home("HOME", c.home);
        EXPECT_EQ(engine::DesktopShareSheet::PicturesFolder(), fs::path(c.folder));
    }
}

TEST(DeviceOpenFile, OnlyAnExistingFileByItsFullPathIsHandedToTheOpener) {
    testsupport::TempDir dir;
    Put(dir.Path() / "shot.png", "x");
    std::vector<std::string> opened;
    engine::Device::SetUrlOpener([&opened](const std::string& what) {
        opened.push_back(what);
        return true;
    });
    struct Case {
        fs::path path;
        bool ok;
    };
    const Case cases[] = {{dir.Path() / "shot.png", true},
                          {"shot.png", false},                  // relative
                          {dir.Path() / "missing.png", false},  // not there
                          {dir.Path(), false},                  // a folder
                          {"-n", false}};                       // would read as an option
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(engine::Device::OpenFile(c.path), c.ok);
    }
    // The opener refers to the local vector, so it is removed before that goes out of scope.
    engine::Device::SetUrlOpener(nullptr);
    // Of the five cases only the first reached the opener. The others were turned down before it
    // was called, not merely answered with false afterwards.
    EXPECT_EQ(opened, std::vector<std::string>{(dir.Path() / "shot.png").string()});
}

}  // namespace
