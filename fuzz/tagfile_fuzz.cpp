// Feeds arbitrary bytes to the tag-file parser and checks the tree it leaves behind.

#include "text/TagFile.h"

#include <engine/core/Log.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// Every node is listed once in its block's m_nodes and in m_lines or m_dirs, with that block as parent.
void CheckTree(const TagDir& root) {
    std::vector<const TagDir*> pending{&root};
    while (!pending.empty()) {
        const TagDir* dir = pending.back();
        pending.pop_back();
        if (dir->m_nodes.size() != dir->m_lines.size() + dir->m_dirs.size()) std::abort();
        for (const TagLine* line : dir->m_lines) {
            if (line->m_parent != dir) std::abort();
        }
        for (const TagDir* child : dir->m_dirs) {
            if (child->m_parent != dir || !TagNode::IsValidTagName(child->m_name)) std::abort();
            pending.push_back(child);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TagFile file;
    const bool failed = file.LoadFromData(text);
    if (failed != (file.GetFailLine() > 0)) std::abort();
    CheckTree(file.m_root);

    // Lookups with paths taken from the input itself.
    const std::string_view path = text.substr(0, std::min<size_t>(text.size(), 24));
    file.GetDir(path);
    file.GetDir(path, path);
    if (TagLine* line = file.GetTag(path)) file.GetNextTag(line);
    for (const TagDir* dir : file.m_root.m_dirs) file.GetNextDir(dir, dir->m_attribute);
    for (const TagLine* line : file.m_root.m_lines) {
        if (file.m_root.GetNextTag(line) == line) std::abort();
    }
    return 0;
}
