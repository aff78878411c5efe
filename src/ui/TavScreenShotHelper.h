#pragma once
// Captures the rectangle of the screen spanned by four interface markers (or the whole screen) as a PNG,
// returned as bytes or written to the data folder. The immediate forms read the screen as it stands at
// the call, so call them once the frame is drawn (an end-of-frame sequence); the timed form waits for
// that itself and flashes the screen when it has the picture.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/core/Sequence.h>
#include <engine/math/Math.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class RectTransform;
}

class TavScreenShotHelper : public engine::Component {
public:
    static constexpr const char* SCREENSHOT_NAME = "screenshot.png";  // the immediate captures' file
    static constexpr const char* DELAYED_NAME = "sceenshot.png";      // the timed capture's own file
    static constexpr float FLASH_SPEED = 0.15f;                       // the flash clears at this fade speed

    static std::string GetScreenShotPath();  // the data folder followed by "/screenshot.png"
    // Deletes the old file, captures the markers' area (the whole screen when one is missing) into it and
    // returns its path; without a screen no file is written and the path is still returned.
    static std::string TakeScreenshotStatic(const engine::RectTransform* TL, const engine::RectTransform* TR,
                                            const engine::RectTransform* BL, const engine::RectTransform* BR);
    std::vector<uint8_t> TakeScreenshot();  // the own area as PNG bytes; empty without a screen
    std::string TakeScreenshotAndSave();    // the own area into GetScreenShotPath(), replacing it; the path
    engine::Sequence TakeScreenshot2();  // waits for the drawn frame, captures, flashes, writes DELAYED_NAME

    // The screen rectangle the markers span: x from the top left, y from the bottom left, width and height
    // the distances to the top right and to the bottom left; the bottom right is not used. The whole
    // screen when any marker is missing.
    static engine::Rect CaptureArea(const engine::RectTransform* TL, const engine::RectTransform* TR,
                                    const engine::RectTransform* BL, const engine::RectTransform* BR);
    // The screen's pixels of area (whole pixels, 24-bit RGB) as PNG bytes; empty, with a log line, when
    // the area is empty or there is no screen to read.
    static std::vector<uint8_t> Capture(engine::Rect area);

    engine::Ref<engine::RectTransform> m_topLeft;
    engine::Ref<engine::RectTransform> m_topRight;
    engine::Ref<engine::RectTransform> m_bottomRight;
    engine::Ref<engine::RectTransform> m_bottomLeft;
    bool m_isProcessing = true;    // a capture is under way
    std::string m_screenShotPath;  // the file of the last timed capture

private:
    engine::Rect OwnArea() const;
};
