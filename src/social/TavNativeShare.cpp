/*
 * Hands PNG pictures to the device's share sheet, with optional text, subject and link. Most
 * routes in end with a path and a DelayedShare sequence, which polls until a file exists there and
 * only then builds the request; NativeShareImage is the direct route and does not wait. One
 * instance, held in I, survives scene loads and owns these sequences. The sheet is given once at
 * Initialize and may be null, in which case a share ends in a logged warning.
 */
#include "social/TavNativeShare.h"

#include "ui/TavScreenShotHelper.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/device/ShareSheet.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/storage/DataFolder.h>

#include <ctime>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view TAG = "TavNativeShare";

// The error_code overload does not throw: a failed check reads as "not there yet", so a polling
// sequence simply tries again.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

// Once an instance exists a further call does nothing, so the first sheet stays in use. m_sheet is
// set after AddComponent returns, so Awake cannot count on it.
void TavNativeShare::Initialize(engine::ShareSheet* sheet) {
    if (I) return;
    engine::SceneObject* object = engine::CreateObject(OBJECT_NAME);
    TavNativeShare* share = object->AddComponent<TavNativeShare>();
    share->m_sheet = sheet;
}

void TavNativeShare::Awake() {
    if (I && I != this) {
        engine::Destroy(&Object());
        return;
    }
    I = this;
    engine::DontDestroyOnLoad(&Object());
}

void TavNativeShare::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer to the surviving instance.
    if (I == this) I = nullptr;
}

void TavNativeShare::ShareScreenshotWithText(const std::string& text, const std::string& subject,
                                             const std::string& url) {
    const std::string path = TavScreenShotHelper::GetScreenShotPath();
    std::error_code ec;
    std::filesystem::remove(path, ec);  // so the share waits for the new picture, not the old one
    engine::ScreenCapture::CaptureScreenshot(path);
    StartSequence(DelayedShare(path, text, subject, url));
}

void TavNativeShare::ShareScreenshotWithText(const std::string& text, const std::string& subject,
                                             const std::string& url, const engine::RectTransform* TL,
                                             const engine::RectTransform* TR, const engine::RectTransform* BL,
                                             const engine::RectTransform* BR) {
    // The helper chooses the path from the four corners; the sequence then waits for a file at it.
    const std::string path = TavScreenShotHelper::TakeScreenshotStatic(TL, TR, BL, BR);
    StartSequence(DelayedShare(path, text, subject, url));
}

void TavNativeShare::ShareScreenshotWithText(const std::string& screenShotPath, const std::string& text,
                                             const std::string& subject, const std::string& url) {
    StartSequence(DelayedShare(screenShotPath, text, subject, url));
}

// The file should already exist, since nothing here checks or waits for it.
void TavNativeShare::NativeShareImage(const std::string& screenShotPath, const std::string& text,
                                      const std::string& subject, const std::string& url) {
    engine::ShareRequest request;
    request.text = text;
    request.filePath = screenShotPath;
    request.link = url;
    request.subject = subject;
    request.mimeType = MIME_TYPE;
    request.showChooser = true;
    request.chooserTitle = CHOOSER_TITLE;
    if (!m_sheet) {
        engine::Log::Warning(TAG, "no share sheet; " + screenShotPath + " not shared");
        return;
    }
    m_sheet->Share(request);
}

engine::Sequence TavNativeShare::Screenshot() {
    // The pixels are read after the frame has been drawn, not halfway through it.
    co_await engine::EndOfFrame();
    engine::Texture picture("Screenshot", engine::Screen::Width(), engine::Screen::Height());
    if (!picture.ReadPixels({0, 0, engine::Screen::Width(), engine::Screen::Height()}, 0, 0)) {
        engine::Log::Warning(TAG, "there is no screen to read; nothing shared");
        co_return;
    }
    picture.Apply();
    SaveScreenshot(picture);
}

std::string TavNativeShare::DatedScreenshotPath(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    // Five two-digit fields, a four-digit year and five separators make 19 characters, which fit
    // with the terminator. Two calls within one second give the same path.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%d-%m-%Y_%H:%M:%S", &local);
    return engine::DataFolder::Get().string() + "/" + stamp + "_screenshot.png";
}

void TavNativeShare::SaveScreenshot(const engine::Texture& texture) {
    const std::string path = DatedScreenshotPath(std::time(nullptr));
    std::string error;
    if (!engine::WritePng(texture, path, &error)) {
        engine::Log::Warning(TAG, error + "; nothing shared");
        return;
    }
    // The picture is already written, so the wait normally ends at its first check. The empty
    // strings select the overload that goes through NativeShareImage.
    StartSequence(DelayedShare(path, "", "", ""));
}

// The strings are taken by value because the coroutine outlives the call that starts it;
// references could dangle across the wait. This overload leaves link, subject and chooser title at
// their defaults.
engine::Sequence TavNativeShare::DelayedShare(std::string screenShotPath, std::string text) {
    while (!FileExists(screenShotPath)) co_await engine::Seconds(POLL_SECONDS);
    engine::ShareRequest request;
    request.text = text;
    request.filePath = screenShotPath;
    request.mimeType = MIME_TYPE;
    request.showChooser = true;
    if (!m_sheet) {
        engine::Log::Warning(TAG, "no share sheet; " + screenShotPath + " not shared");
        co_return;
    }
    m_sheet->Share(request);
}

engine::Sequence TavNativeShare::DelayedShare(std::string screenShotPath, std::string text,
                                              std::string subject, std::string url) {
    while (!FileExists(screenShotPath)) co_await engine::Seconds(POLL_SECONDS);
    NativeShareImage(screenShotPath, text, subject, url);
}

// Removes regular files ending in ".png" directly inside the data folder, whoever wrote them;
// subfolders are not entered. The ending is case-sensitive, so "a.PNG" stays.
void TavNativeShare::ClearSavedScreenShots() {
    const std::filesystem::path folder = engine::DataFolder::Get();
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Only the folder's own pictures: a link is never followed out of the folder, nor removed.
        const std::filesystem::path& path = it->path();
        // Errors on one entry are kept apart from ec, so a file that cannot be examined or removed
        // is skipped and the loop goes on.
        std::error_code statError;
        if (!it->is_symlink(statError) && it->is_regular_file(statError) &&
            path.filename().string().ends_with(".png")) {
            std::error_code removeError;
            std::filesystem::remove(path, removeError);
        }
    }
}

float TavNativeShare::width() const { return static_cast<float>(engine::Screen::Width()); }
float TavNativeShare::height() const { return static_cast<float>(engine::Screen::Height()); }
