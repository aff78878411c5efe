/*
 * Turns relative resource names into files under one configured root and reads them whole.
 * LoadText checks a name, lets Find probe the suffixes in order and hands the first hit to
 * ReadFile; each failure comes back as nullopt. The root is process-wide, so set it before the
 * first lookup: while it is empty, names resolve against the current directory.
 */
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

}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
    std::lock_guard lock(State().mutex);
    State().root = std::move(root);
}

const std::filesystem::path& Resources::Root() { return State().root; }

bool Resources::IsSafePath(std::string_view path) {
    if (path.empty() || path.find('\0') != std::string_view::npos) return false;
    const std::filesystem::path relative(path);
    // On Windows "C:x" and "\x" are not absolute, yet joining them to the root would discard part
    // of it.
    if (relative.is_absolute() || relative.has_root_path()) return false;
    // Whole parts are compared: "a/../b" is refused, "a..b" passes.
    for (const std::filesystem::path& part : relative) {
        if (part == "..") return false;
    }
    return true;
}

std::optional<std::string> Resources::ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::filesystem::path> Resources::Find(std::string_view path,
                                                     std::initializer_list<std::string_view> suffixes) {
    if (!IsSafePath(path)) return std::nullopt;
    std::filesystem::path root;
    {
        // Copied under the lock, so the disk is probed without holding it.
        std::lock_guard lock(State().mutex);
        root = State().root;
    }
    const std::string base = (root / std::filesystem::path(path)).string();
    for (std::string_view suffix : suffixes) {
        std::filesystem::path candidate(base + std::string(suffix));
        std::error_code ec;
        // With the error code, a failed lookup counts as no match instead of throwing.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::LoadText(std::string_view path) {
    // Find makes the same check silently; repeating it here gets a refusal logged, while a missing
    // file stays quiet.
    if (!IsSafePath(path)) {
        Log::Warning(TAG,
                     "refused resource path '" + std::string(path) + "': it must stay inside the resources");
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> file = Find(path, {".txt", "", ".json"});
    if (!file) return std::nullopt;
    std::optional<std::string> text = ReadFile(*file);
    if (!text) Log::Warning(TAG, "cannot read resource " + file->string());
    return text;
}

}  // namespace engine
