#pragma once
// The system's share sheet: a picture, a text and a link handed to whatever the player shares with. A
// desktop has no share sheet, so its backend does what a player expects there; headless runs and tests
// take the recording one.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// One share, as a phone's share sheet takes it.
struct ShareRequest {
    std::string text;          // the message body
    std::string filePath;      // the file to share; empty: the text alone
    std::string link;          // an address sent with the text
    std::string subject;       // for apps that have one (mail)
    std::string mimeType;      // of the file, "image/png"
    bool showChooser = true;   // the player picks the app
    std::string chooserTitle;  // over the list of apps
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // Hands the share on; false when it could not be. What the player does then is not reported back.
    virtual bool Share(const ShareRequest& request) = 0;
};

// Keeps every share it is handed.
class RecordingShareSheet : public ShareSheet {
public:
    bool Share(const ShareRequest& request) override;
    const std::vector<ShareRequest>& Shares() const { return m_shares; }

private:
    std::vector<ShareRequest> m_shares;
};

// A desktop's share: the file is copied into the player's pictures folder, in a folder of the program's
// own, under a name no other file there has (written whole before it gets that name); the text and the
// link go on the clipboard for pasting anywhere; the picture is opened in the system's viewer; one line
// says where the picture is.
class DesktopShareSheet : public ShareSheet {
public:
    struct Options {
        std::string folderName;                                // under the pictures folder ("Snubble")
        std::filesystem::path picturesFolder;                  // empty: PicturesFolder()
        std::function<bool(const std::string&)> setClipboard;  // empty: the system clipboard
        std::function<void(const std::string&)> report;        // the one line; empty: the log (info)
        bool openPicture = true;                               // with engine::Device::OpenFile
    };

    explicit DesktopShareSheet(Options options);
    bool Share(const ShareRequest& request) override;  // false when the picture could not be copied
    const std::filesystem::path& LastSaved() const { return m_lastSaved; }  // the last copy made

    static std::filesystem::path PicturesFolder();  // $XDG_PICTURES_DIR when absolute, else ~/Pictures
    static std::string ClipboardText(const ShareRequest& request);  // the text, then the link

private:
    Options m_options;
    std::filesystem::path m_lastSaved;
};

}  // namespace engine
