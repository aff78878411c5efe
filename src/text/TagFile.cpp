// Loading a whole tag-file text (from memory, a packaged resource or a file) and path lookups from its root.

#include "text/TagFile.h"

#include <engine/core/Log.h>
#include <engine/storage/Resources.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr std::string_view LOG_TAG = "TagFile";
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

bool IsPathSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool TagFile::Failed(std::string_view source, int line, std::string reason) {
    m_failLine = line;
    m_failReason = std::move(reason);
    std::string message(source);
    message += ": the text could not be read";
    if (line > 0) message += " (parsing stopped at line " + std::to_string(line) + ")";
    message += ": " + m_failReason + "; nothing more is taken from it";
    engine::Log::Warning(LOG_TAG, message);
    return true;
}

bool TagFile::Parse(std::string_view text, std::string_view source) {
    // Editors may save the table with a byte-order mark; it is not part of the header's name.
    if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) text.remove_prefix(UTF8_BOM.size());
    // ParseRecursive appends, so the old tree goes first. Node pointers taken from an earlier load
    // are invalid from here on, even if this parse fails.
    m_root.Clear();
    m_root.m_parent = nullptr;
    // The nodes keep their own strings, so text need only last until Parse returns.
    TagText builder(text);
    if (!m_root.ParseRecursive(builder)) return Failed(source, m_root.GetFailLine(), m_root.GetFailReason());
    m_failLine = 0;
    m_failReason.clear();
    return false;
}

bool TagFile::LoadFromData(std::string_view data, bool, bool) { return Parse(data, "tag-file text"); }

bool TagFile::ResourceLoad(const std::string* file, bool, bool) {
    if (!file) return Failed("tag-file resource", 0, "no text resource was given");
    return Parse(*file, "tag-file resource");
}

bool TagFile::ResourceLoad(std::string_view fileName, bool, bool) {
    const std::optional<std::string> text = engine::Resources::LoadText(fileName);
    // Failing before Parse leaves the previously loaded tree in place.
    if (!text) return Failed(fileName, 0, "there is no such text resource");
    return Parse(*text, fileName);
}

bool TagFile::Load(const std::string& fileName, bool, bool) {
    std::error_code error;
    // With an error_code, trouble shows as a false result instead of an exception; a directory
    // counts as no file too.
    if (!std::filesystem::is_regular_file(fileName, error))
        return Failed(fileName, 0, "there is no such file");
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    // A failed open shows in the state of in. An empty file sets only text's fail flag, so it
    // passes here and Parse rejects it as empty.
    if (!in || in.bad()) return Failed(fileName, 0, "the file could not be read");
    return Parse(text.str(), fileName);  // str(): the browser's C++ library has no view()
}

TagDir* TagFile::GetDir(std::string_view path, std::optional<std::string_view> attr) const {
    return m_root.GetDir(path, attr);
}

TagDir* TagFile::GetNextDir(const TagDir* last, std::optional<std::string_view> attr) const {
    // The root has no parent, so it has no next block.
    if (!last || !last->m_parent) return nullptr;
    return last->m_parent->GetNextDir(last, attr);
}

TagLine* TagFile::GetTag(std::string_view path) const {
    // A path that ends in a separator names no line.
    if (path.empty() || IsPathSeparator(path.back())) return nullptr;
    size_t nameStart = path.size();
    while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1])) --nameStart;
    // For "A/B/NAME" nameStart is 4 and the block path is "A/B"; for "NAME" it is 0 and the empty
    // path selects the root.
    const std::string_view blockPath = nameStart > 0 ? path.substr(0, nameStart - 1) : std::string_view();
    const TagDir* dir = m_root.GetDir(blockPath);
    return dir ? dir->GetTag(path.substr(nameStart)) : nullptr;
}

TagLine* TagFile::GetNextTag(const TagLine* last) const {
    if (!last || !last->m_parent) return nullptr;
    return last->m_parent->GetNextTag(last);
}
