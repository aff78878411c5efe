#pragma once
// System libraries the engine loads when they are first needed instead of linking them into the program
// (FFmpeg, libcurl, SDL_mixer, SDL_ttf): each loader opens its library and points the functions it uses at
// the library's own. Desktop builds only; the browser build links them into the page.

#include <dlfcn.h>

#include <string>

namespace engine {

// Opens a library by its file name (a soname such as "libcurl.so.4"); null with "<what> cannot be loaded
// (<the loader's reason>)" in failure when it cannot be. An opened library stays open until the process ends.
inline void* OpenLibrary(const char* fileName, const char* what, std::string& failure) {
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        failure = std::string(what) + " cannot be loaded (" + (reason ? reason : fileName) + ")";
    }
    return library;
}

// Points entry at the library's function of that name; false with "<lacking> <name>" in failure (say
// "SDL_mixer lacks") when it has none.
template <typename Function>
bool FindFunction(void* library, const char* name, Function*& entry, const char* lacking, std::string& failure) {
    entry = library ? reinterpret_cast<Function*>(dlsym(library, name)) : nullptr;
    if (!entry) failure = std::string(lacking) + " " + name;
    return entry != nullptr;
}

}  // namespace engine
