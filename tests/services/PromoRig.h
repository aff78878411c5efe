/*
 * Answers real HTTP requests inside the test process and counts them, so a test can check both
 * what the client made of an answer and how often it asked. Building a PromoHost registers the
 * routes, starts the server and then installs the folder and the settings for the whole process;
 * destroying it puts the defaults back, so two hosts must not be alive together. Requests are
 * handled on the server's side while the test sets texts and reads counts on its own thread, and
 * one mutex guards what they share.
 */
#pragma once
// The maker's file host on 127.0.0.1 for the cross-promotion tests: a catalogue text the test sets, and one
// video per short name under "/v/<name>.mp4", plus the hostile answers ("cut" is cut short, "huge" is over
// any cap the tests set, "tofile" redirects to a local file, "text" is not a video, "gone" is missing).
// The rig also points the data folder at a fresh folder and the settings at the server.

#include "net/LoopbackServer.h"
#include "support/RunProgram.h"
#include "support/VideoClipWriter.h"

#include "services/TavCrossPromotionHandler.h"

#include <engine/storage/DataFolder.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

namespace testsupport {

// A small real video, made once per process.
inline const std::string& SmallVideoBytes() {
    // A function-local static is initialised once even if several requests need it at the same
    // moment. The clip is read into memory before dir goes out of scope, so the bytes do not
    // depend on the file.
    static const std::string bytes = [] {
        TempDir dir;
        const std::string path = (dir.Path() / "clip.mp4").string();
        WriteSolidClip(path, {{200, 40, 40, 255}, {40, 200, 40, 255}}, 3, 10, 32, 24);
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    return bytes;
}

class PromoHost {
public:
    PromoHost() : server(false) {
        // Keeps a proxy configured in the environment away from loopback requests. Both spellings
        // are set because clients differ in which one they read, and the change lasts for the
        // whole process.
        setenv("no_proxy", "127.0.0.1", 1);
        setenv("NO_PROXY", "127.0.0.1", 1);
        httplib::Server& routes = server.Routes();
        routes.Get("/catalogue", [this](const httplib::Request&, httplib::Response& res) {
            // Count and text are handled under one lock, so a hit belongs to the text it was
            // answered with.
            std::lock_guard lock(m_mutex);
            ++m_catalogueHits;
            res.set_content(m_catalogue, "text/plain");
        });
        routes.Get("/img.png", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            ++m_imageHits;
            res.set_content(m_image, "image/png");
        });
        routes.Get("/fail", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            // Shares the catalogue's counter, so CatalogueHits also counts the tries of a test
            // that points the catalogue address here.
            ++m_catalogueHits;
            res.status = 500;
        });
        routes.Get(R"(/v/([^/]+)\.mp4)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string name = req.matches[1];
            {
                // The lock covers the counter alone; the answer is built after it, so making the
                // clip or a large body does not block the other handlers.
                std::lock_guard lock(m_mutex);
                ++m_videoHits[name];
            }
            if (name == "cut") {
                // Announces four times the clip's length, writes its first 200 bytes at offset 0
                // and gives up on the next call, so the body ends far short of its stated length.
                res.set_content_provider(SmallVideoBytes().size() * 4, "video/mp4",
                                         [](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset > 0) return false;
                                             return sink.write(SmallVideoBytes().data(), 200);
                                         });
            } else if (name == "huge") {
                // 614400 bytes, against the cap of 524288 set below.
                res.set_content(std::string(600 * 1024, 'v'), "video/mp4");
            } else if (name == "tofile") {
                res.set_redirect("file:///etc/passwd", 302);
            } else if (name == "text") {
                res.set_content("this is not a video at all", "video/mp4");
            } else if (name == "gone") {
                res.status = 404;
            } else {
                res.set_content(SmallVideoBytes(), "video/mp4");
            }
        });
        // Started once the routes are complete, so no request can meet a half-filled table, and
        // before the settings that send clients to it are installed.
        server.Start();
        engine::DataFolder::Set(data.Path());
        Tav::CrossPromotionInfo info;
        info.CROSSPROMOTION_URL = server.Url("/catalogue");
        // The {0} stays in the setting for the client to fill in: the name "cut" gives /v/cut.mp4.
        info.CROSSPROMOTION_VIDEO_URL = server.Url("/v/{0}.mp4");
        info.CROSSPROMOTION_MAX_VIDEO_BYTES = 512 * 1024;
        Tav::CrossPromotionInfo::Set(info);
    }
    // The body runs before the members are destroyed, so the global settings let go of the folder
    // and the server while both still exist.
    ~PromoHost() {
        Tav::CrossPromotionInfo::Set(Tav::CrossPromotionInfo::Defaults());
        engine::DataFolder::Set({});
    }

    void SetCatalogue(std::string text) {
        std::lock_guard lock(m_mutex);
        m_catalogue = std::move(text);
    }
    void SetImage(std::string bytes) {
        std::lock_guard lock(m_mutex);
        m_image = std::move(bytes);
    }
    int ImageHits() {
        std::lock_guard lock(m_mutex);
        return m_imageHits;
    }
    int CatalogueHits() {
        std::lock_guard lock(m_mutex);
        return m_catalogueHits;
    }
    int VideoHits(const std::string& name) {
        std::lock_guard lock(m_mutex);
        // For a name not asked for yet this adds an entry of 0, so it writes to the map and needs
        // the lock. AllVideoHits is unchanged by such an entry.
        return m_videoHits[name];
    }
    int AllVideoHits() {
        std::lock_guard lock(m_mutex);
        int all = 0;
        for (const auto& [name, hits] : m_videoHits) all += hits;
        return all;
    }
    std::filesystem::path Cache() const { return data.Path() / "crosspromotion"; }

    TempDir data;
    LoopbackServer server;

private:
    std::mutex m_mutex;
    std::string m_catalogue;
    int m_catalogueHits = 0;
    std::string m_image;
    int m_imageHits = 0;
    std::map<std::string, int> m_videoHits;
};

}  // namespace testsupport
