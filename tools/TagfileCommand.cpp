// snubble-tool tagfile check FILE: parses a tag file and prints its tree, or says where reading stopped.

#include "ToolCommon.h"
#include "text/TagFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int MAX_INDENT_LEVELS = 32;  // deeper blocks print at this indent so output stays linear in size

std::string Indent(size_t depth) { return std::string(4 * std::min<size_t>(depth, MAX_INDENT_LEVELS), ' '); }

// Block headers print as NAME "attribute", lines as "NAME" "arg"…, each block's body between { and }.
void PrintTree(const TagDir& root, std::ostream& out) {
    const auto header = [&out](const TagDir& dir, size_t depth) {
        out << Indent(depth) << EscapeControls(dir.m_name);
        if (dir.m_attribute) out << ' ' << QuoteText(*dir.m_attribute);
        out << '\n' << Indent(depth) << "{\n";
    };
    // Blocks being printed with the index of their next node: deep trees need no recursion.
    std::vector<std::pair<const TagDir*, size_t>> open{{&root, 0}};
    header(root, 0);
    while (!open.empty()) {
        auto& [dir, next] = open.back();
        const size_t depth = open.size();
        if (next >= dir->m_nodes.size()) {
            open.pop_back();
            out << Indent(depth - 1) << "}\n";
            continue;
        }
        const TagNode* node = dir->m_nodes[next++];
        if (node->m_type == TagNode::TagNodeType::TYPE_TAGDIR) {
            const auto* child = static_cast<const TagDir*>(node);
            header(*child, depth);
            open.emplace_back(child, 0);
        } else {
            const auto* line = static_cast<const TagLine*>(node);
            out << Indent(depth) << QuoteText(line->m_name);
            for (const std::string& tag : line->m_tags) out << ' ' << QuoteText(tag);
            out << '\n';
        }
    }
}

}  // namespace

int RunTagfileCommand(ToolContext& context) {
    if (context.args.size() != 2 || context.args[0] != "check")
        return BadInput(context, "usage: tagfile check FILE");
    const std::string& fileName = context.args[1];
    std::error_code error;
    if (!std::filesystem::is_regular_file(fileName, error))
        return BadInput(context, "cannot read " + EscapeControls(fileName) + ": no such file");
    std::ifstream in(fileName, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) return BadInput(context, "cannot read " + EscapeControls(fileName));

    TagFile file;
    if (file.LoadFromData(text.view())) {
        return BadInput(context, EscapeControls(fileName + ":" + std::to_string(file.GetFailLine()) +
                                                ": the text could not be read; parsing stopped at line " +
                                                std::to_string(file.GetFailLine()) + " (" +
                                                file.GetFailReason() + ")"));
    }
    PrintTree(file.m_root, context.out);
    return TOOL_OK;
}
