// Blocks of a tag file: reading a block off the text, building, removing and looking up nodes.

#include "text/TagFile.h"

#include <algorithm>

namespace {

// Whether a block carries attr; a block without attribute never matches a given one.
bool HasAttribute(const TagDir& dir, std::optional<std::string_view> attr) {
    return !attr || (dir.m_attribute && TagNode::EqualsIgnoreCase(*dir.m_attribute, *attr));
}

bool IsPathSeparator(char c) { return c == '/' || c == '\\' || c == '\0'; }

// Matches by address alone, so node is not dereferenced; the remaining entries keep their order.
template <class T> bool EraseNode(std::vector<T*>& list, const TagNode* node) {
    const auto found = std::find(list.begin(), list.end(), node);
    if (found == list.end()) return false;
    list.erase(found);
    return true;
}

}  // namespace

TagDir::TagDir(std::string name, std::string attribute)
    : TagNode(TagNodeType::TYPE_TAGDIR, std::move(name)), m_attribute(std::move(attribute)) {}

TagDir::~TagDir() { Clear(); }

void TagDir::Clear() {
    // Nested blocks are emptied one by one from a work list, so a deep tree cannot exhaust the stack.
    std::vector<TagNode*> pending(m_nodes.begin(), m_nodes.end());
    // The lists are emptied first, because from here on the work list alone holds the nodes.
    m_nodes.clear();
    m_lines.clear();
    m_dirs.clear();
    while (!pending.empty()) {
        TagNode* node = pending.back();
        pending.pop_back();
        if (node->m_type == TagNodeType::TYPE_TAGDIR) {
            auto* dir = static_cast<TagDir*>(node);
            // The children move to the work list and the block's own lists are emptied, so the
            // Clear in its destructor finds nothing and the delete goes no deeper.
            pending.insert(pending.end(), dir->m_nodes.begin(), dir->m_nodes.end());
            dir->m_nodes.clear();
            dir->m_lines.clear();
            dir->m_dirs.clear();
        }
        delete node;
    }
}

void TagDir::Adopt(TagNode* node) {
    node->m_parent = this;
    m_nodes.push_back(node);
}

TagLine* TagDir::AddLine(std::string name) {
    auto* line = new TagLine(std::move(name));
    Adopt(line);
    m_lines.push_back(line);
    return line;
}

TagDir* TagDir::AddDir(std::string name) {
    auto* dir = new TagDir(std::move(name));
    Adopt(dir);
    m_dirs.push_back(dir);
    return dir;
}

TagDir* TagDir::AddDir(std::string name, std::string attribute) {
    TagDir* dir = AddDir(std::move(name));
    dir->m_attribute = std::move(attribute);
    return dir;
}

void TagDir::RemoveLine(TagLine* line) {
    // Finding the line in m_lines proves that it is ours; a line of another block is left alone.
    // Both lists must drop it before the delete, or Clear would delete it a second time.
    if (!line || !EraseNode(m_lines, line)) return;
    EraseNode(m_nodes, line);
    delete line;
}

void TagDir::RemoveDir(TagDir* dir) {
    if (!dir || !EraseNode(m_dirs, dir)) return;
    EraseNode(m_nodes, dir);
    // Everything nested in dir goes with it, so pointers to its lines and blocks become invalid
    // too.
    delete dir;
}

TagLine* TagDir::GetTag(std::string_view name) const {
    for (TagLine* line : m_lines) {
        if (line->m_name == name) return line;
    }
    return nullptr;
}

TagLine* TagDir::GetNextTag(const TagLine* last) const {
    if (!last) return nullptr;
    // Continues from last's position rather than from the first line of that name, so repeated
    // calls step through the later ones and end with null.
    auto it = std::find(m_lines.begin(), m_lines.end(), last);
    if (it == m_lines.end()) return nullptr;
    for (++it; it != m_lines.end(); ++it) {
        if (EqualsIgnoreCase((*it)->m_name, last->m_name)) return *it;
    }
    return nullptr;
}

// Walks down one segment at a time. For "A/B" the first child named A is entered whatever its
// attribute, and there the first B that carries attr is returned; a second A is not tried when the
// first has no such B.
TagDir* TagDir::GetDir(std::string_view path, std::optional<std::string_view> attr) const {
    const TagDir* dir = this;
    while (true) {
        // Reached at once for an empty path, or after a trailing separator: "A/" leaves nothing
        // once A is entered, so attr is tested on that A alone.
        if (path.empty()) return HasAttribute(*dir, attr) ? const_cast<TagDir*>(dir) : nullptr;
        const auto separator = std::find_if(path.begin(), path.end(), IsPathSeparator);
        const std::string_view segment = path.substr(0, static_cast<size_t>(separator - path.begin()));
        if (separator == path.end()) {
            for (TagDir* child : dir->m_dirs) {
                if (EqualsIgnoreCase(child->m_name, segment) && HasAttribute(*child, attr)) return child;
            }
            return nullptr;
        }
        const TagDir* next = nullptr;
        for (TagDir* child : dir->m_dirs) {
            if (EqualsIgnoreCase(child->m_name, segment)) {
                next = child;
                break;
            }
        }
        if (!next) return nullptr;
        dir = next;
        // The extra 1 drops the separator, so "A/B" becomes "B".
        path.remove_prefix(segment.size() + 1);
    }
}

TagDir* TagDir::GetNextDir(const TagDir* last, std::optional<std::string_view> attr) const {
    if (!last || last->m_parent != this) return nullptr;
    auto it = std::find(m_dirs.begin(), m_dirs.end(), last);
    if (it == m_dirs.end()) return nullptr;
    for (++it; it != m_dirs.end(); ++it) {
        // A block of the same name without attr is passed over and the search goes on.
        if (EqualsIgnoreCase((*it)->m_name, last->m_name) && HasAttribute(**it, attr)) return *it;
    }
    return nullptr;
}

// Gives false so that the parser can record a failure and return it in one statement.
bool TagDir::Fail(int line, std::string reason) {
    m_failLine = line;
    m_failReason = std::move(reason);
    return false;
}

namespace {

// Skips blank and comment lines up to the line that opens a block; false (with where) when another line
// or the end of the text comes first.
bool OpenBlock(TagText& builder, int& failLine) {
    while (!builder.IsEmpty()) {
        // Taken before GetLine, which moves the count past the line.
        const int lineNumber = builder.LineNumber();
        const std::string line = TagNode::CleanString(TagNode::GetLine(builder));
        if (line.empty()) continue;
        // Only the first character is tested and the whole line is consumed, so text after the
        // bracket on the same line is not read.
        if (line.front() == '{') return true;
        failLine = lineNumber;
        return false;
    }
    failLine = builder.LineNumber();
    return false;
}

}  // namespace

// Reads the header into this block, then its body with a stack of open blocks. Nodes are appended
// to those already here, so a caller that wants a fresh tree calls Clear first, as TagFile::Parse
// does. After a failure the nodes read so far stay.
bool TagDir::ParseRecursive(TagText& builder) {
    m_failLine = 0;
    m_failReason.clear();
    if (builder.IsEmpty()) return Fail(builder.LineNumber(), "the text is empty");

    const int headerLine = builder.LineNumber();
    std::vector<std::string> tokens;
    if (!TokenizeLine(CleanString(GetLine(builder)), tokens))
        return Fail(headerLine, "the first line is blank or only a comment");
    if (tokens.size() > 2) return Fail(headerLine, "the header has more than two tokens");
    if (!IsValidTagName(tokens[0])) return Fail(headerLine, "the header's name is not a valid tag name");
    m_name = std::move(tokens[0]);
    if (tokens.size() == 2) m_attribute = std::move(tokens[1]);

    int failLine = 0;
    if (!OpenBlock(builder, failLine)) return Fail(failLine, "no line beginning with '{' follows the header");

    // The blocks still open, innermost last: nesting is followed without recursion.
    std::vector<TagDir*> open{this};
    // Ends when this block's own bracket is closed, leaving any text after it unread, or when the
    // text runs out, so missing closing brackets are accepted.
    while (!open.empty() && !builder.IsEmpty()) {
        TagDir* dir = open.back();
        const int lineNumber = builder.LineNumber();
        const std::string line = CleanString(GetLine(builder));
        if (line.empty()) continue;
        if (line.front() == '}') {
            open.pop_back();
            continue;
        }
        TokenizeLine(line, tokens);
        // Looks ahead without consuming: "Menu big" followed by "{" opens a block Menu with the
        // attribute big, while followed by another entry it is a line Menu with the argument big.
        if (IsValidTagName(tokens[0]) && FindBeginBracket(builder)) {
            if (tokens.size() > 2) return Fail(lineNumber, "a block header has more than two tokens");
            TagDir* child = tokens.size() == 2 ? dir->AddDir(std::move(tokens[0]), std::move(tokens[1]))
                                               : dir->AddDir(std::move(tokens[0]));
            if (!OpenBlock(builder, failLine))
                return Fail(failLine, "no line beginning with '{' follows a block header");
            // The lines that follow go to child until its closing bracket makes dir the innermost
            // block again.
            open.push_back(child);
        } else {
            TagLine* tagLine = dir->AddLine(std::move(tokens[0]));
            // The name has already moved into the node, so the arguments start at the second
            // token; a lone name gets none.
            tagLine->m_tags.assign(std::make_move_iterator(tokens.begin() + 1),
                                   std::make_move_iterator(tokens.end()));
        }
    }
    return true;
}
