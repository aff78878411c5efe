#pragma once
// Shares a picture of the game through the system's share sheet: the screen (whole, or the area between
// four markers) is captured into a PNG in the data folder, and once the file exists it is handed to the
// share sheet with a text, a subject and a link. The one instance lives for the whole run.

#include <engine/core/Component.h>
#include <engine/core/Sequence.h>

#include <ctime>
#include <string>

namespace engine {
class RectTransform;
class ShareSheet;
class Texture;
}  // namespace engine

class TavNativeShare : public engine::Component {
public:
    static constexpr const char* ScreenshotName = "screenshot.png";  // the plain and marker shares' picture
    static constexpr const char* OBJECT_NAME = "TavNativeShare";
    static constexpr const char* MIME_TYPE = "image/png";
    static constexpr const char* CHOOSER_TITLE = "Select sharing app";
    static constexpr float POLL_SECONDS = 0.05f;  // how often a delayed share looks for its file

    static inline TavNativeShare* I = nullptr;  // the one share component, or none

    // Makes the share object when there is none; its shares go to sheet (none: each is logged and
    // dropped). The sheet must outlive the run's engine.
    static void Initialize(engine::ShareSheet* sheet = nullptr);

    // The whole screen, captured once this frame is drawn into the data folder's "screenshot.png" (the
    // old one deleted first), shared once the file is there.
    void ShareScreenshotWithText(const std::string& text, const std::string& subject, const std::string& url);
    // The markers' area, captured at once (call it at the end of a frame), then shared.
    void ShareScreenshotWithText(const std::string& text, const std::string& subject, const std::string& url,
                                 const engine::RectTransform* TL, const engine::RectTransform* TR,
                                 const engine::RectTransform* BL, const engine::RectTransform* BR);
    // A given file, shared once it exists.
    void ShareScreenshotWithText(const std::string& screenShotPath, const std::string& text,
                                 const std::string& subject, const std::string& url);
    // The share sheet's call: the file as "image/png" with the text, link and subject, the app chooser on.
    void NativeShareImage(const std::string& screenShotPath, const std::string& text,
                          const std::string& subject, const std::string& url);
    engine::Sequence Screenshot();  // waits for the drawn frame, then the whole screen to SaveScreenshot
    void SaveScreenshot(const engine::Texture& texture);  // into the dated file, shared with no text
    // Waits for the file (every POLL_SECONDS, without end), then shares it with text alone.
    engine::Sequence DelayedShare(std::string screenShotPath, std::string text);
    // Waits for the file (every POLL_SECONDS, without end), then NativeShareImage.
    engine::Sequence DelayedShare(std::string screenShotPath, std::string text, std::string subject,
                                  std::string url);
    static void ClearSavedScreenShots();  // every regular ".png" file directly in the data folder

    float width() const;   // the screen's width in pixels
    float height() const;  // the screen's height in pixels

    static std::string DatedScreenshotPath(std::time_t when);  // "<data>/dd-MM-yyyy_HH:mm:ss_screenshot.png"
    engine::ShareSheet* m_sheet = nullptr;                     // where the shares go

protected:
    void Awake() override;      // the first becomes I and survives scene loads; a later one goes
    void OnDestroy() override;  // no longer I
};
