#include "BrowserPage.h"

#ifdef __EMSCRIPTEN__

#include "ui/UIHandler.h"
#include "ui/UIPage.h"

#include <engine/core/Engine.h>
#include <engine/core/Input.h>
#include <engine/core/SceneObject.h>
#include <engine/storage/PreferenceStore.h>

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

namespace {

// The saved progress lives in the page's file system, which the browser keeps in IndexedDB only when it is
// told to. After every frame that changed the store (outside a batch), the files are written back; while
// one write-back runs, later changes wait for it and go in one more (the browser's writes are not queued,
// and one that overlaps another may be lost). A reload reads back what the last write-back kept.
uint64_t g_savedRevision = 0;
uint64_t g_savedStore = 0;

EM_JS(void, BeginWriteBack, (), {
    if (Module.snubbleSaving) { Module.snubbleSaveAgain = true; return; }
    const writeBack = () => {
        Module.snubbleSaving = true;
        Module.snubbleSaveAgain = false;
        FS.syncfs(false, (error) => {
            Module.snubbleSaving = false;
            if (error) console.error("snubble: the progress could not be written to the browser: " + error);
            if (Module.snubbleSaveAgain) writeBack();
        });
    };
    writeBack();
});

void KeepSaved() {
    const engine::PreferenceStore* store = engine::Prefs::Current();
    if (!store || store->InBatch()) return;
    if (store->Id() == g_savedStore && store->Revision() == g_savedRevision) return;
    g_savedStore = store->Id();
    g_savedRevision = store->Revision();
    BeginWriteBack();
}

struct BrowserRun {
    std::function<bool()> frame;
    std::function<void()> end;
    bool ended = false;
};

void BrowserFrame(void* arg) {
    BrowserRun& run = *static_cast<BrowserRun*>(arg);
    if (run.ended) return;
    const bool goOn = run.frame();
    KeepSaved();
    if (goOn) return;
    run.ended = true;
    emscripten_cancel_main_loop();
    const engine::Engine* engine = engine::Engine::Current();
    const bool playerQuit = engine && engine->QuitRequested();
    run.end();
    KeepSaved();
    EM_ASM(Module.snubbleEnded = true);  // the run is over (a bot's last level): the web test waits for it
    std::fflush(stdout);
    std::fflush(stderr);
    // The player answered yes to the quit question: as the phone goes back to where the game was opened
    // from, the page lets the browser go back past it.
    if (playerQuit) EM_ASM(if (Module.snubbleQuit) Module.snubbleQuit());
}

}  // namespace

// The browser's back button, from the page: one press of the back key, as the phone's back key gives it,
// heard in the next frame.
extern "C" EMSCRIPTEN_KEEPALIVE void snubble_back_key() {
    std::printf("snubble: the browser's back button\n");
    std::fflush(stdout);
    engine::Input::QueueBackPress();
}

void RunInBrowser(std::function<bool()> frame, std::function<void()> end) {
    // Lives as long as the page: the browser calls the frames after this function has left the stack.
    // The frames use the caller's locals (the engine, the window, the bot): leaving through the call
    // below unwinds no destructor and gives no stack memory back, so they stay where they are. Whatever
    // the browser calls later (the frames too) runs on the stack below them.
    auto* run = new BrowserRun{std::move(frame), std::move(end)};
    // The console names each page of the game that opens, as the bot's output does when it plays (it has
    // its own hook then): what a player's presses and keys opened can be read there, by the web test too.
    if (!UIHandler::s_onPageEnabled) {
        UIHandler::s_onPageEnabled = [last = std::string()](UIPage& page) mutable {
            const std::string& name = page.Object().Name();
            if (name == last) return;
            last = name;
            std::printf("page %s\n", name.c_str());
            std::fflush(stdout);
        };
    }
    emscripten_set_main_loop_arg(BrowserFrame, run, 0, 1);
    std::abort();  // not reached: the call above hands the page to the browser's frame loop
}

#endif
