#include "BrowserPage.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

struct BrowserRun {
    std::function<bool()> frame;
    std::function<void()> end;
    bool ended = false;
};

void BrowserFrame(void* arg) {
    BrowserRun& run = *static_cast<BrowserRun*>(arg);
    if (run.ended) return;
    if (run.frame()) return;
    run.ended = true;
    emscripten_cancel_main_loop();
    run.end();
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // namespace

void RunInBrowser(std::function<bool()> frame, std::function<void()> end) {
    // Lives as long as the page: the browser calls the frames after this function has left the stack.
    auto* run = new BrowserRun{std::move(frame), std::move(end)};
    emscripten_set_main_loop_arg(BrowserFrame, run, 0, 1);
    std::abort();  // not reached: the call above hands the page to the browser's frame loop
}

#endif
