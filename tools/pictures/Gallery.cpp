/*
 * Draws a set of pictures from the real level scene in a hidden window and writes them as PNG
 * files with an HTML index. WriteGallery checks the folder, opens the window and then builds a
 * LevelStage for the heads and faces and another for each kind of target. Each stage loads and
 * freezes the scene, its PatientStage poses it, and the take lambda draws, saves and lists the
 * result. A LevelStage installs its own store and haptics backend process-wide, so two must not be
 * alive together. The index is written last, from the list of finished pictures.
 */
#include "Gallery.h"

#include "PatientStage.h"
#include "data/UserData.h"
#include "gameplay/AcneEntity.h"
#include "gameplay/LevelEvents.h"
#include "gameplay/LevelLoader.h"
#include "scenes/IngameScene.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/Random.h>
#include <engine/core/Scene.h>
#include <engine/device/Haptics.h>
#include <engine/render/gl/GLRenderer.h>
#include <engine/storage/PreferenceStore.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace pictures {

namespace {

// Replaces the five characters that matter in HTML text and in quoted attributes. Each input
// character is looked at once, so the & of an inserted entity is not escaped again: "a<b" becomes
// "a&lt;b". UTF-8 sequences pass through unchanged.
std::string EscapeHtml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

// The level scene loaded at a progress of levelsWon from a store of its own in memory, drawn by a GL
// renderer into the open window, with play frozen for pictures.
class LevelStage {
public:
    // Needs a current GL context, so the window must be open first. The private store is installed
    // and given its progress before UserData::Init, so the scene starts from levelsWon and not
    // from the player's data. A store that could not be opened is reported later, by Load.
    explicit LevelStage(int levelsWon) : m_stage(m_engine) {
        m_store = engine::PreferenceStore::Open(":memory:").store;
        engine::Prefs::Install(m_store.get());
        if (levelsWon > 0) engine::Prefs::SetInt(UserData::LAST_LEVEL, levelsWon);
        UserData::Init();
        engine::Haptics::SetBackend(&m_haptics);
        engine::Random::Seed(1);  // the same level composition every time
        m_engine.SetInputSource(&m_untouched);
        m_renderer = std::make_unique<engine::GLRenderer>(m_engine);
    }
    // The body runs before the members are destroyed, so the global pointers to the haptics
    // backend and the store are cleared while both still exist. The renderer goes first, while the
    // engine it was built on is alive. The cache is reset because the next stage starts from
    // another store.
    ~LevelStage() {
        m_renderer.reset();
        engine::Haptics::SetBackend(nullptr);
        engine::Prefs::Install(nullptr);
        UserData::ResetCache();
    }
    LevelStage(const LevelStage&) = delete;
    LevelStage& operator=(const LevelStage&) = delete;

    // Loads the scene and freezes it; false with one line in error.
    bool Load(std::string& error) {
        // The constructor cannot return an error, so its two possible failures, store and shaders,
        // are checked here before the scene is built.
        if (!m_store) {
            error = "no store in memory for the level's progress";
            return false;
        }
        if (!m_renderer->IsValid()) {
            error = "the game's shaders do not compile on this GL context";
            return false;
        }
        // The builder captures this, so the scene must not be loaded again once this stage is
        // gone. Each new stage registers its own builder under the same name before loading.
        engine::SceneManager::Register(LevelLoader::INGAME_SCENE,
                                       [this](engine::Scene& scene) { BuildIngameScene(scene, m_events); });
        engine::SceneManager::LoadScene(LevelLoader::INGAME_SCENE);
        // One frame runs before Freeze, which needs the level controller and its patient to be in
        // place.
        m_stage.Frames(1);
        return m_stage.Freeze(error);
    }

    PatientStage& Stage() { return m_stage; }

    // The scene drawn as it stands, read back; false when no pixels came back.
    bool Draw(engine::Texture& shot) {
        // Renders without advancing the engine, so the pose and camera set beforehand are what the
        // picture shows.
        m_renderer->Render();
        return ReadScreen(shot);
    }

private:
    // Must stay declared before m_renderer and m_stage: both are built from it, and members are
    // destroyed in reverse order.
    engine::Engine m_engine;
    engine::ScriptedInput m_untouched;
    std::unique_ptr<engine::PreferenceStore> m_store;
    engine::RecordingHapticBackend m_haptics;
    LevelEvents m_events;  // what the level publishes; nobody listens
    std::unique_ptr<engine::GLRenderer> m_renderer;
    PatientStage m_stage;
};

// Only an exact 0 reads as untouched; other values are rounded to a whole percent, so 0.5 gives
// "50 % removed".
std::string ProgressCaption(float progress) {
    if (progress == 0) return "untouched";
    return std::to_string(static_cast<int>(std::lround(progress * 100))) + " % removed";
}

}  // namespace

// Builds the page in memory and touches no file. The pictures appear in the order of the list, and
// an empty list still gives a complete page.
std::string GalleryIndex(const std::vector<GalleryPicture>& pictures) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Snubble art sheet</title>\n<style>\n"
        "body { font-family: sans-serif; background: #f4f1ec; margin: 16px; }\n"
        "figure { display: inline-block; margin: 6px; text-align: center; vertical-align: top; }\n"
        "img { width: 135px; height: 240px; border: 1px solid #999; background: #fff; }\n"
        "figcaption { font-size: 12px; width: 135px; }\n"
        "</style>\n</head>\n<body>\n<h1>Snubble art sheet</h1>\n<p>" +
        std::to_string(pictures.size()) + " pictures from the level scene at 540 &times; 960.</p>\n";
    for (const GalleryPicture& picture : pictures) {
        // Both texts are escaped once up front because they land in attributes as well as in the
        // caption. The links are bare file names, so the page has to lie in the same folder as its
        // pictures.
        const std::string file = EscapeHtml(picture.file), caption = EscapeHtml(picture.caption);
        html += "<figure><a href=\"" + file + "\"><img src=\"" + file + "\" alt=\"" + caption +
                "\"></a><figcaption>" + caption + "</figcaption></figure>\n";
    }
    html += "</body>\n</html>\n";
    return html;
}

// The status starts as Failed, so a return that sets only the error reports that; other outcomes
// set theirs explicitly. Pictures already written stay in the folder after a failure.
GalleryResult WriteGallery(const std::filesystem::path& folder) {
    GalleryResult result;
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    // Tested before any window is opened, so a bad folder fails at once. An existing folder is no
    // error for create_directories, hence the separate test for write permission.
    if (made || !std::filesystem::is_directory(folder) || access(folder.c_str(), W_OK) != 0) {
        result.error = "cannot write into '" + folder.string() + "'" + (made ? ": " + made.message() : "");
        result.status = PictureStatus::Unwritable;
        return result;
    }
    // Declared before the stages, so it is destroyed after them and their renderers keep a context
    // to the end.
    std::unique_ptr<OffscreenWindow> window = OffscreenWindow::Open(540, 960, result.error);
    if (!window) {
        result.status = PictureStatus::NoContext;
        return result;
    }
    UseGameResources();

    // Shared by all pictures; each one is saved before the next Draw overwrites it.
    engine::Texture shot("Gallery", 1, 1);
    // Draws the scene, writes it under name and lists it; false after one line in result.error.
    const auto take = [&](LevelStage& level, const std::string& name, const std::string& caption) {
        if (!level.Draw(shot)) {
            result.error = "the screen could not be read back";
            return false;
        }
        const std::string file = name + ".png";
        if (!WritePngInPlace(shot, folder / file, result.error)) {
            result.status = PictureStatus::Unwritable;
            return false;
        }
        // Listed only once the file is in place, so the index names no picture that failed.
        result.pictures.push_back({file, caption});
        return true;
    };

    // The heads and faces on the first level's scene.
    {
        // The enclosing braces end this stage before the next is built; otherwise its destructor
        // would uninstall the store and haptics of its successor.
        LevelStage level(0);
        if (!level.Load(result.error)) return result;
        PatientStage& stage = level.Stage();
        for (int skin = 0; skin < stage.SkinCount(); ++skin) {
            Head* face = stage.ShowSkin(skin);
            if (!face) {
                result.error = "skin " + std::to_string(skin) + " has no face";
                return result;
            }
            for (float yaw : HEAD_YAWS) {
                stage.LookAtHead(yaw);
                stage.Pose(*face, Head::STATE::IDLE);
                // Any yaw other than 0 counts as the side, here and in HeadPictureName, so two
                // non-zero angles would share one file name.
                const std::string side = yaw == 0 ? "from the front" : "from the side";
                if (!take(level, HeadPictureName(skin, yaw), "Skin " + std::to_string(skin) + " " + side))
                    return result;
            }
            stage.LookAtFaceAsInPlay();
            for (Head::STATE state : FACE_STATES) {
                stage.Pose(*face, state);
                if (!take(level, FacePictureName(skin, state),
                          "Skin " + std::to_string(skin) + ", face " + Head::StateName(state)))
                    return result;
            }
        }
    }
    // Each kind of target on a level of its tool.
    for (const TargetKind& kind : TargetKinds()) {
        // Progress is fixed when a stage is built, so each kind gets a fresh one: Blackhead, for
        // example, loads with 4 levels won.
        LevelStage level(kind.levelsWon);
        if (!level.Load(result.error)) return result;
        PatientStage& stage = level.Stage();
        AcneEntity* target = stage.ShowTarget(kind);
        if (!target) {
            result.error = std::string("the level scene has no ") + kind.label + " target";
            return result;
        }
        // The camera is aimed once, before the progress changes, so all pictures of a target share
        // one framing.
        stage.LookAtTarget(*target);
        for (float progress : TARGET_PROGRESS) {
            stage.SetProgress(*target, progress);
            if (!take(level, TargetPictureName(kind, progress), std::string(kind.label) + ", " + ProgressCaption(progress)))
                return result;
        }
    }

    const std::filesystem::path index = folder / "index.html";
    std::filesystem::path temporary = index;
    // The temporary file lies in the same folder, so the rename replaces the index in one step and
    // a reader sees the old page or the new one, not half of either.
    temporary += ".part-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << GalleryIndex(result.pictures);
        // Closed before the check, because buffered bytes may only fail to reach the disk at this
        // point.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            result.error = "cannot write '" + index.string() + "'";
            result.status = PictureStatus::Unwritable;
            return result;
        }
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, index, renamed);
    if (renamed) {
        result.error = "cannot write '" + index.string() + "': " + renamed.message();
        result.status = PictureStatus::Unwritable;
        return result;
    }
    result.status = PictureStatus::Written;
    return result;
}

}  // namespace pictures
