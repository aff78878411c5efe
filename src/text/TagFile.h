#pragma once
// The tag file: the game's text format for small tables (language tables, the cross-promotion catalogue).
// A text is a tree of named blocks ("NAME attribute" then "{" … "}") whose leaves are lines made of a name
// and argument tokens. TagFile reads a text into TagDir (block) and TagLine (line) nodes and answers
// lookups by name and path; every lookup is a linear scan in text order, so the first of equal names wins.
//
// Every load returns TRUE WHEN THE TEXT COULD NOT BE READ and false when it was read. A failed load keeps
// what was read before the failure, logs one "TagFile" line and tells where parsing stopped.
//
// Text is UTF-8; every character class below is ASCII, so other bytes are ordinary text.

#include <engine/math/Math.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TagDir;

// The text being parsed, consumed line by line from the front; it only views the text, which must outlive it.
class TagText {
public:
    explicit TagText(std::string_view text) : m_text(text) {}

    bool IsEmpty() const { return m_pos >= m_text.size(); }              // nothing left to consume
    std::string_view Remaining() const { return m_text.substr(m_pos); }  // the text not yet consumed
    int LineNumber() const { return m_lineNumber; }  // 1-based line the next take starts on
    void Consume(size_t count);                      // drop count characters, counting breaks

private:
    std::string_view m_text;
    size_t m_pos = 0;
    int m_lineNumber = 1;
};

// Base of both node kinds: a name and the block the node belongs to.
class TagNode {
public:
    enum class TagNodeType { TYPE_TAGLINE = 0, TYPE_TAGDIR = 1 };

    TagNodeType m_type;          // which kind of node this is
    std::string m_name;          // the line's or block's name
    TagDir* m_parent = nullptr;  // the block holding this node; null for a root or a detached node

    explicit TagNode(TagNodeType type, std::string name = "") : m_type(type), m_name(std::move(name)) {}
    virtual ~TagNode() = default;
    TagNode(const TagNode&) = delete;
    TagNode& operator=(const TagNode&) = delete;

    static bool IsWhiteSpace(char c);  // codes 0 to 30 and 32; 31 is not whitespace
    static bool IsFloatChar(char c);   // 0-9 - . E e f: the characters of a vector component
    static bool IsIntChar(char c);     // always true
    static bool EqualsIgnoreCase(std::string_view a, std::string_view b);  // ASCII letters in any case
    static bool IsValidTagName(std::string_view token);                    // non-empty, only 0-9 A-Z a-z - _
    // The line without its comment ("//" or "#" outside double quotes) and trimmed of whitespace.
    static std::string CleanString(std::string_view line);
    // Takes the next line off the front of the text, with its break and the breaks right after it; appends
    // everything consumed to usedAppend when given. The view points into the text.
    static std::string_view GetLine(TagText& builder, std::string* usedAppend = nullptr);
    static bool FindBeginBracket(const TagText& builder);  // the next non-whitespace character is "{"
    // Splits a cleaned line into its tokens (quotes dropped, brackets kept); false when there are none.
    static bool TokenizeLine(std::string_view line, std::vector<std::string>& tokens);
};

// A line of a block: a name and its argument tokens, readable as strings, numbers, vectors, colours, flags.
// Every GetArg… first sets value to its default and returns false for an index outside the arguments.
class TagLine : public TagNode {
public:
    std::vector<std::string> m_tags;  // the argument tokens in order; the name is not among them

    explicit TagLine(std::string name = "") : TagNode(TagNodeType::TYPE_TAGLINE, std::move(name)) {}

    bool ParseFromLine(std::string_view text);  // name and arguments from a cleaned line; false when blank
    void Clear();                               // drops the arguments, keeps the name
    const std::string& GetOrgArg(int index) const;  // the raw argument; index must be valid
    int GetArgCount() const { return static_cast<int>(m_tags.size()); }  // number of arguments

    // The argument, without one pair of enclosing double quotes.
    bool GetArgString(int index, std::string& value) const;
    bool GetArgInt(int index, int32_t& value) const;     // decimal, optional sign, whitespace around
    bool GetArgDword(int index, uint32_t& value) const;  // as GetArgInt, unsigned 32-bit
    bool GetArgInt64(int index, int64_t& value) const;   // as GetArgInt, signed 64-bit
    bool GetArgFloat(int index, float& value) const;     // decimal point "." whatever the device locale
    bool GetArgVector2(int index, engine::Vector2& value) const;  // "(x y)" or "[x, y]"; default (0, 0)
    bool GetArgVector3(int index, engine::Vector3& value) const;  // three components; default (0, 0, 0)
    // Four components x y z w; divided by its length when bNormalized (a zero length leaves it as read).
    bool GetArgQuaternion(int index, engine::Quaternion& value, bool bNormalized) const;
    // Four components r g b a; unless bForceFloat, any component above 1 scales all four by 1/255.
    bool GetArgColor(int index, engine::Color& value, bool bForceFloat) const;
    bool GetArgRawFloatColor(int index, engine::Color& value) const;  // GetArgColor without bForceFloat
    bool GetArgBool(int index, bool& value) const;  // TRUE/YES/1…/Y… or FALSE/NO/0…/N…; else false
    bool GetArgInt2(int index, glm::ivec2& value) const;  // never readable: always false with (0, 0)
    bool GetArgWord(int index, uint16_t& value) const;    // never readable: always false with 0

    void AddTag(std::string_view text, bool bAddQuotes = false);  // the text, in double quotes when asked
    void AddTagInt(int32_t value);                                // "{0}"
    void AddTagDword(uint32_t value);                             // "{0}"
    void AddTagFloat(float value);                                // shortest text that reads back the same
    void AddTagBool(bool value);                                  // "1" or "0"
    void AddTagVector2(engine::Vector2 value);                    // "[x y]"
    void AddTagInt2(glm::ivec2 value);                            // "[x y]"
    void AddTagVector3(engine::Vector3 value);                    // "[x y z]"
    void AddTagInt3(glm::ivec3 value);                            // "[x y z]"
    void AddTagColor(engine::Color value);                        // "[r g b a]"
    void AddTagQuaternion(engine::Quaternion value);              // "[x y z w]"

    void ToString(std::string& text) const;  // the name, then each argument after one space
};

// A block: a name, an optional attribute, and its lines and nested blocks. It owns its nodes.
// Nodes built with AddLine/AddDir get this block as parent too, deliberately: the next-line and next-block
// look-ups, which go through a node's parent, then work on built trees as they do on read ones.
class TagDir : public TagNode {
public:
    std::optional<std::string> m_attribute;  // the second token of the block's header, if any
    std::vector<TagLine*> m_lines;           // the block's lines in text order
    std::vector<TagDir*> m_dirs;             // the nested blocks in text order
    std::vector<TagNode*> m_nodes;           // lines and blocks together in text order; the block owns them

    explicit TagDir(std::string name = "") : TagNode(TagNodeType::TYPE_TAGDIR, std::move(name)) {}
    TagDir(std::string name, std::string attribute);
    ~TagDir() override;

    // Reads a whole block (header, "{", body up to "}" or the end) off the text; true when it was read.
    // Nested blocks are read without recursion, so deep nesting cannot exhaust the stack.
    bool ParseRecursive(TagText& builder);
    void Clear();  // destroys every line and nested block

    TagLine* AddLine(std::string name);                       // appended to m_lines and m_nodes
    TagDir* AddDir(std::string name);                         // appended to m_dirs and m_nodes
    TagDir* AddDir(std::string name, std::string attribute);  // the same, with an attribute
    void RemoveLine(TagLine* line);  // destroys that line of this block; nothing when it is not one
    void RemoveDir(TagDir* dir);     // destroys that nested block; nothing when it is not one

    TagLine* GetTag(std::string_view name) const;    // the first line with exactly this name
    TagLine* GetNextTag(const TagLine* last) const;  // the next line of this block named as last, any case
    // The block at path ("A/B" or "A\B") below this one, names compared in any case; the last block must
    // also carry attr (any case) when attr is given. An empty path is this block itself.
    TagDir* GetDir(std::string_view path, std::optional<std::string_view> attr = std::nullopt) const;
    // The next nested block named as last (any case) and carrying attr when given; last must be one of ours.
    TagDir* GetNextDir(const TagDir* last, std::optional<std::string_view> attr = std::nullopt) const;

    int GetFailLine() const { return m_failLine; }  // line where the last parse stopped; 0 if read
    const std::string& GetFailReason() const { return m_failReason; }  // why it stopped; "" if read

private:
    friend class TagFile;
    void Adopt(TagNode* node);                // makes node ours and appends it to m_nodes
    bool Fail(int line, std::string reason);  // records where parsing stopped; gives false
    int m_failLine = 0;
    std::string m_failReason;
};

// A whole tag-file text: the outermost block is read into m_root, whose name and attribute become the
// text's header. Every load returns true when the text could not be read; bOkToFail and bAbsolute are
// accepted for callers' sake and change nothing.
class TagFile {
public:
    TagDir m_root{"TagFile"};  // the text's outermost block
    std::string m_name;        // free for the owner's use

    TagFile() = default;
    TagFile(const TagFile&) = delete;
    TagFile& operator=(const TagFile&) = delete;

    // Reads the file at fileName from storage; true when it is missing, unreadable or malformed.
    bool Load(const std::string& fileName, bool bOkToFail = false, bool bAbsolute = false);
    // Reads the packaged text resource at fileName ("Text/Eng/Menu"); a missing resource is a failed read.
    bool ResourceLoad(std::string_view fileName, bool bOkToFail = false, bool bAbsolute = false);
    // Parses a text resource already in memory; null fails (returns true) and leaves the tree untouched.
    bool ResourceLoad(const std::string* file, bool bOkToFail = false, bool bAbsolute = false);
    // Parses the given text and reads no file; true when the text could not be read.
    bool LoadFromData(std::string_view data, bool bOkToFail = false, bool bAbsolute = false);

    // The block at path below the root (see TagDir::GetDir).
    TagDir* GetDir(std::string_view path, std::optional<std::string_view> attr = std::nullopt) const;
    // The next block after last in last's own block (see TagDir::GetNextDir); null without a parent.
    TagDir* GetNextDir(const TagDir* last, std::optional<std::string_view> attr = std::nullopt) const;
    TagLine* GetTag(std::string_view path) const;  // "A/B/NAME": line NAME of block A/B; "NAME": of the root
    TagLine* GetNextTag(const TagLine* last) const;  // the next line named as last in last's block

    int GetFailLine() const { return m_failLine; }  // line where the last load stopped; 0 if read
    const std::string& GetFailReason() const { return m_failReason; }  // why the last load failed; "" if read

private:
    bool Parse(std::string_view text, std::string_view source);  // true when the text could not be read
    bool Failed(std::string_view source, int line, std::string reason);  // records and logs a failed load
    int m_failLine = 0;
    std::string m_failReason;
};
