#pragma once
// The game as a web page (the browser build only): the browser calls the frames, and the saved progress
// lives in the browser's own storage.

#include <functional>

#ifdef __EMSCRIPTEN__
// Hands the run's frames to the browser, one per displayed frame, until a frame says the run is over; then
// `end` runs once. Never returns: the page keeps the run's state alive, and the last picture stays up.
[[noreturn]] void RunInBrowser(std::function<bool()> frame, std::function<void()> end);
#endif
