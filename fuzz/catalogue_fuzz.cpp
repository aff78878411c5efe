// Feeds arbitrary bytes to the cross-promotion's catalogue check, as a hostile file host could, and checks
// that every line it calls usable is safe to use: a short name that can only name a file inside the cache
// folder, a reverse-DNS package id, a version that is not negative, no short name twice.

#include "services/TavCrossPromotionHandler.h"

#include <engine/core/Log.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

bool SafeName(std::string_view name) {
    if (name.empty() || name.size() > Tav::MAX_SHORT_NAME || name == Tav::OWN_SHORT_NAME) return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::set<std::string> names;
    int lastNumber = 0;
    for (const Tav::CatalogueLine& line : Tav::CheckCatalogue(text)) {
        if (line.lineNumber != lastNumber + 1) std::abort();  // every line of the root block, in order
        lastNumber = line.lineNumber;
        if (line.text.size() > 83) std::abort();  // log lines stay short
        for (char c : line.text) {
            if (c < 32 || c > 126) std::abort();  // and printable
        }
        if (!line.usable) {
            if (line.reason.empty()) std::abort();
            continue;
        }
        if (!line.reason.empty() || !SafeName(line.app.appName)) std::abort();
        if (!Tav::IsValidPackageId(line.app.bundleID) || line.app.version < 0) std::abort();
        if (line.app.bundleID.find('/') != std::string::npos || line.app.bundleID.find("..") != std::string::npos)
            std::abort();
        if (!names.insert(line.app.appName).second) std::abort();
        const std::string file = "crosspromotion_" + line.app.appName + "_" + std::to_string(line.app.version);
        if (file.find('/') != std::string::npos) std::abort();
    }
    return 0;
}
