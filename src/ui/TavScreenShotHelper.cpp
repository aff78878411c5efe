/*
 * Turns a rectangle of the drawn screen into PNG bytes and stores them in the data folder. Each
 * entry point works out an area with CaptureArea, hands it to Capture, and the saving ones pass
 * the bytes to WriteBytes. A failed capture travels through this chain as an empty byte list, not
 * as an exception. The pixels are those on screen at the moment of Capture, so its place relative
 * to drawing and to the flash matters.
 */
#include "ui/TavScreenShotHelper.h"

#include "ui/FadeOutScreen.h"

#include <engine/core/Input.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/storage/DataFolder.h>
#include <engine/storage/SafeFile.h>
#include <engine/ui/RectTransform.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

constexpr std::string_view TAG = "TavScreenShotHelper";

// Uses the marker's position alone, so the size of a marker has no influence on the captured area.
engine::Vector2 ScreenPointOf(const engine::RectTransform& marker) {
    return engine::RectTransform::WorldToScreenPoint(nullptr, marker.GetTransform().Position());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& png) {
    // Capture has already logged its own early exits, so empty bytes end here quietly and a file
    // at that path stays as it was.
    if (png.empty()) return false;
    std::string error;
    if (!engine::WriteFileAtomically(path, {reinterpret_cast<const char*>(png.data()), png.size()}, &error)) {
        engine::Log::Warning(TAG, error + "; no screenshot written");
        return false;
    }
    return true;
}

}  // namespace

std::string TavScreenShotHelper::GetScreenShotPath() {
    return engine::DataFolder::Get().string() + "/" + SCREENSHOT_NAME;
}

engine::Rect TavScreenShotHelper::CaptureArea(const engine::RectTransform* TL,
                                              const engine::RectTransform* TR,
                                              const engine::RectTransform* BL,
                                              const engine::RectTransform* BR) {
    if (!TL || !TR || !BL || !BR)
        return {0, 0, static_cast<float>(engine::Screen::Width()),
                static_cast<float>(engine::Screen::Height())};
    const engine::Vector2 topLeft = ScreenPointOf(*TL), topRight = ScreenPointOf(*TR),
                          bottomLeft = ScreenPointOf(*BL);
    // With the top left at (100, 500), the top right at (400, 500) and the bottom left at (100,
    // 200), the result is x 100, y 200, width 300, height 300.
    return {topLeft.x, bottomLeft.y, std::fabs(topLeft.x - topRight.x), std::fabs(topLeft.y - bottomLeft.y)};
}

std::vector<uint8_t> TavScreenShotHelper::Capture(engine::Rect area) {
    // Rounded down before the test, so a side of 0.8 becomes 0 and counts as empty, while 300.9
    // captures 300 pixels.
    const int width = static_cast<int>(std::floor(area.width)),
              height = static_cast<int>(std::floor(area.height));
    if (width < 1 || height < 1) {
        engine::Log::Warning(TAG, "the capture area is empty; no screenshot taken");
        return {};
    }
    engine::Texture picture("ScreenShot", width, height);
    const engine::RectInt source{static_cast<int>(std::floor(area.x)), static_cast<int>(std::floor(area.y)),
                                 width, height};
    if (!picture.ReadPixels(source, 0, 0)) {
        engine::Log::Warning(TAG, "there is no screen to read; no screenshot taken");
        return {};
    }
    picture.Apply();
    return engine::EncodePng(picture, engine::PixelFormat::Rgb24);
}

std::string TavScreenShotHelper::TakeScreenshotStatic(const engine::RectTransform* TL,
                                                      const engine::RectTransform* TR,
                                                      const engine::RectTransform* BL,
                                                      const engine::RectTransform* BR) {
    const std::string path = GetScreenShotPath();
    std::error_code ec;
    // Removed first so that a failed capture does not leave an earlier picture to be taken for the
    // new one. The error code form does not throw when the removal fails, and a file that isn't
    // there is no error.
    std::filesystem::remove(path, ec);
    WriteBytes(path, Capture(CaptureArea(TL, TR, BL, BR)));
    return path;
}

engine::Rect TavScreenShotHelper::OwnArea() const {
    return CaptureArea(m_topLeft.Get(), m_topRight.Get(), m_bottomLeft.Get(), m_bottomRight.Get());
}

std::vector<uint8_t> TavScreenShotHelper::TakeScreenshot() {
    m_isProcessing = true;
    return Capture(OwnArea());
}

// Unlike TakeScreenshotStatic it deletes nothing beforehand, so the previous picture survives a
// failed capture.
std::string TavScreenShotHelper::TakeScreenshotAndSave() {
    const std::string path = GetScreenShotPath();
    WriteBytes(path, Capture(OwnArea()));
    return path;
}

engine::Sequence TavScreenShotHelper::TakeScreenshot2() {
    m_isProcessing = true;
    // The area is fixed before the wait; markers moved later in the frame no longer change it.
    const engine::Rect area = OwnArea();
    co_await engine::EndOfFrame();
    const std::vector<uint8_t> png = Capture(area);
    // The flash tells the player the picture was taken.
    if (FadeOutScreen* fade = FadeOutScreen::Instance()) {
        // Must stay behind Capture, or the flash would be in the picture. It plays even when the
        // capture came back empty.
        fade->Reset(1);
        fade->BeginFade(-1, FLASH_SPEED);
    }
    const std::string path = (engine::DataFolder::Get() / DELAYED_NAME).string();
    WriteBytes(path, png);
    // Set whether or not the write succeeded, so a filled path alone does not prove that the file
    // exists.
    m_screenShotPath = path;
    engine::Log::Info(TAG, path);
    m_isProcessing = false;
}
