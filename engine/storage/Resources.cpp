#include "engine/storage/Resources.h"

#include "engine/core/Log.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

namespace engine {
namespace {

constexpr std::string_view TAG = "Resources";

struct ResourceState {
    std::mutex mutex;  // loaders may run on a worker thread while the root is read
    std::filesystem::path root;
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

// A resource path stays inside the root: relative, no "..", no NUL byte that would cut the name short.
bool IsSafeResourcePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    const std::filesystem::path relative(path);
    if (relative.is_absolute() || relative.has_root_path()) return false;
    for (const std::filesystem::path& part : relative) {
        if (part == "..") return false;
    }
    return true;
}

std::optional<std::string> ReadWhole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return text;
}

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    std::lock_guard lock(State().mutex);
    State().root = std::move(root);
}

const std::filesystem::path& Resources::Root() { return State().root; }

std::optional<std::string> Resources::LoadText(std::string_view path) {
    if (!IsSafeResourcePath(path)) {
        Log::Warning(TAG,
                     "refused resource path '" + std::string(path) + "': it must stay inside the resources");
        return std::nullopt;
    }
    std::filesystem::path root;
    {
        std::lock_guard lock(State().mutex);
        root = State().root;
    }
    const std::filesystem::path base = root / std::filesystem::path(path);
    const std::filesystem::path candidates[] = {
        std::filesystem::path(base.string() + ".txt"),
        base,
        std::filesystem::path(base.string() + ".json"),
    };
    for (const std::filesystem::path& candidate : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec)) continue;
        if (std::optional<std::string> text = ReadWhole(candidate)) return text;
        Log::Warning(TAG, "cannot read resource " + candidate.string());
        return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace engine
