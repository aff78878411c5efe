#pragma once
// A system library opened while the game runs rather than when it starts, for facilities most sessions never
// use (video decoding, the web client): a library linked to the program is mapped, relocated and started
// with everything it pulls in before the first frame, which for FFmpeg is about a hundred codec libraries
// and some 15 MiB of resident memory. Once open, a library stays open until the program ends.

#include <dlfcn.h>
#include <string>

namespace engine {

class SharedLibrary {
public:
    // Opens the library by its file name (a soname such as "libavutil.so.57"); false with the loader's
    // reason in why when it cannot be found or loaded.
    bool Load(const char* fileName, std::string& why) {
        m_handle = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* reason = dlerror();
            why = std::string("cannot load ") + fileName + (reason ? std::string(" (") + reason + ")" : "");
        }
        return m_handle != nullptr;
    }

    // Sets entry to the library's function of that name; false with the reason in why when it has none.
    template <typename Function> bool Find(const char* name, Function*& entry, std::string& why) const {
        entry = m_handle ? reinterpret_cast<Function*>(dlsym(m_handle, name)) : nullptr;
        if (!entry) why = std::string("the library has no ") + name;
        return entry != nullptr;
    }

private:
    void* m_handle = nullptr;
};

}  // namespace engine
