/*
 * Checks that tagged text is parsed into a tree of blocks and lines, that the tree can be searched
 * and edited, and that a line's arguments convert to typed values and back. Parsing tests feed
 * text to LoadFromData, which returns true on failure, and compare the result node by node or as
 * the one-line string from Picture. Getter tests put one argument straight into a line through
 * LineWith, so the tokenizer plays no part. Lookup tests share a fixture that loads a fresh tree
 * before each test, and the pointers they get back lead into that tree.
 */
#include "text/TagFile.h"

#include "support/RunProgram.h"

#include <engine/storage/Resources.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// A compact one-line picture of a tree: "NAME[attr]{LINE(a,b);SUB{...}}".
std::string Picture(const TagDir& dir) {
    // Nested blocks are followed by recursion, so this suits shallow trees. Walking m_nodes keeps
    // lines and blocks in their mixed text order, which m_lines and m_dirs taken separately would
    // lose.
    std::string text = dir.m_name;
    if (dir.m_attribute) text += "[" + *dir.m_attribute + "]";
    text += "{";
    for (const TagNode* node : dir.m_nodes) {
        // m_type decides which cast is valid, so it has to be tested before either static_cast.
        if (node->m_type == TagNode::TagNodeType::TYPE_TAGDIR) {
            text += Picture(*static_cast<const TagDir*>(node));
        } else {
            const auto* line = static_cast<const TagLine*>(node);
            text += line->m_name + "(";
            // Arguments are joined without escaping: x and (1, 2) come out as x,(1, 2), so a comma
            // in a picture may belong to an argument.
            for (size_t i = 0; i < line->m_tags.size(); ++i) text += (i ? "," : "") + line->m_tags[i];
            text += ")";
        }
        text += ";";
    }
    return text + "}";
}

// Runs cleaning and splitting in sequence, so the expected tokens describe both steps together.
// The result of TokenizeLine is dropped, as a line without tokens already shows up as an empty
// vector.
std::vector<std::string> Tokens(const std::string& rawLine) {
    std::vector<std::string> tokens;
    TagNode::TokenizeLine(TagNode::CleanString(rawLine), tokens);
    return tokens;
}

// Holds a quoted argument, a bracketed one with a blank inside, a trailing comment and a nested
// block with an attribute. Two tests depend on its exact content, so a change here must be carried
// over to their expectations.
const char* const EXAMPLE = "MENU\n"
                            "{\n"
                            "PLAY \"Play now\" // main button\n"
                            "COINS x (1, 2)\n"
                            "SUB beta\n"
                            "{\n"
                            "OK\n"
                            "}\n"
                            "}\n";

// One line of text with one argument, for the getters.
std::unique_ptr<TagLine> LineWith(const std::string& arg) {
    // The argument bypasses the tokenizer, so the getters see blanks, quotes and unbalanced
    // brackets exactly as the test wrote them.
    auto line = std::make_unique<TagLine>("L");
    line->m_tags.push_back(arg);
    return line;
}

}  // namespace

TEST(TagFile, ReadsTheMenuExampleIntoItsTree) {
    TagFile file;
    // A false result means success; the ASSERT stops the test before it reads a tree that was not
    // built.
    ASSERT_FALSE(file.LoadFromData(EXAMPLE));
    const TagDir& root = file.m_root;
    EXPECT_EQ(root.m_name, "MENU");
    EXPECT_FALSE(root.m_attribute.has_value());
    EXPECT_EQ(root.m_parent, nullptr);
    // Each child is listed twice: by kind in m_lines or m_dirs, and in m_nodes in text order. Two
    // lines and one block therefore give three nodes. These size checks are fatal because the
    // indexing below relies on them.
    ASSERT_EQ(root.m_lines.size(), 2u);
    ASSERT_EQ(root.m_dirs.size(), 1u);
    ASSERT_EQ(root.m_nodes.size(), 3u);

    const TagLine* play = root.m_lines[0];
    EXPECT_EQ(play->m_name, "PLAY");
    EXPECT_EQ(play->m_tags, std::vector<std::string>{"Play now"});
    const TagLine* coins = root.m_lines[1];
    EXPECT_EQ(coins->m_name, "COINS");
    // The bracketed group stays one argument with its brackets and inner blank, which lets
    // GetArgVector2 read it further down.
    EXPECT_EQ(coins->m_tags, (std::vector<std::string>{"x", "(1, 2)"}));

    const TagDir* sub = root.m_dirs[0];
    EXPECT_EQ(sub->m_name, "SUB");
    EXPECT_EQ(sub->m_attribute, "beta");
    EXPECT_EQ(sub->m_parent, &root);
    ASSERT_EQ(sub->m_lines.size(), 1u);
    EXPECT_EQ(sub->m_lines[0]->m_name, "OK");
    EXPECT_TRUE(sub->m_lines[0]->m_tags.empty());
    EXPECT_EQ(sub->m_lines[0]->m_parent, sub);

    // Comparing addresses proves that m_nodes refers to the very same objects as the two lists by
    // kind, not to copies.
    EXPECT_EQ(root.m_nodes[0], play);
    EXPECT_EQ(root.m_nodes[1], coins);
    EXPECT_EQ(root.m_nodes[2], sub);
    EXPECT_EQ(play->m_parent, &root);
    // Line numbers start at 1, so 0 stands for a load that did not fail.
    EXPECT_EQ(file.GetFailLine(), 0);

    EXPECT_EQ(file.GetTag("SUB/OK"), sub->m_lines[0]);
    engine::Vector2 pair;
    EXPECT_TRUE(coins->GetArgVector2(1, pair));
    EXPECT_EQ(pair, engine::Vector2(1, 2));
}

TEST(TagFile, LineEndsAndBlankLinesDoNotChangeTheTree) {
    TagFile reference;
    ASSERT_FALSE(reference.LoadFromData(EXAMPLE));
    const std::string expected = Picture(reference.m_root);

    struct Case {
        const char* label;
        std::string text;
    };
    // Each text must give the same picture as EXAMPLE. The NUL case passes an explicit length,
    // because a plain C string would stop at the first NUL. The comments case also shows that text
    // behind a bracket on its line, and text after the root block has closed, is ignored.
    const Case cases[] = {
        {"CR LF", "MENU\r\n{\r\nPLAY \"Play now\"\r\nCOINS x (1, 2)\r\nSUB beta\r\n{\r\nOK\r\n}\r\n}\r\n"},
        {"CR", "MENU\r{\rPLAY \"Play now\"\rCOINS x (1, 2)\rSUB beta\r{\rOK\r}\r}"},
        {"NUL", std::string("MENU\0{\0PLAY \"Play now\"\0COINS x (1, 2)\0SUB beta\0{\0OK\0}\0}", 52)},
        {"blank lines",
         "MENU\n\n{\n\n\n  PLAY \"Play now\"  \n\t\nCOINS x (1, 2)\n\nSUB beta\n\n \n{\nOK\n\n}\n}"},
        {"comments", "MENU // the menu\n# note\n{\n// x\nPLAY \"Play now\"\nCOINS x (1, 2) # c\nSUB beta\n"
                     "{ rest ignored\nOK\n} rest ignored\n}\nafter the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TagFile file;
        EXPECT_FALSE(file.LoadFromData(c.text));
        EXPECT_EQ(Picture(file.m_root), expected);
    }
}

TEST(TagNodeTokens, SplitsLinesByTheQuotingAndBracketRules) {
    struct Case {
        const char* line;
        std::vector<std::string> tokens;
    };
    // Double quotes protect comment signs but single quotes do not: 'a#b' is cut at # and leaves
    // a. Brackets do not nest, so (a (b) c) ends its first group at the first closing bracket and
    // gives (a (b) and c). A closed group ends its token even without a blank after it, while a
    // quote in the middle of a token is an ordinary character, so a"b c" splits at the blank.
    const Case cases[] = {
        {"A b  c", {"A", "b", "c"}},
        {"URL \"a://b#c\"", {"URL", "a://b#c"}},
        {"KEY \"unterminated text", {"KEY", "unterminated text"}},
        {"KEY 'single quoted' x", {"KEY", "single quoted", "x"}},
        {"KEY 'a#b'", {"KEY", "a"}},
        {"KEY 'a//b' c", {"KEY", "a"}},
        {"KEY (a (b) c)", {"KEY", "(a (b)", "c)"}},
        {"KEY [1, 2,  3]", {"KEY", "[1, 2,  3]"}},
        {"KEY (1 2", {"KEY", "(1 2"}},
        {"KEY [1 2", {"KEY", "[1 2"}},
        {"KEY \"a\"b", {"KEY", "a", "b"}},
        {"KEY (1)[2]\"x\"'y'", {"KEY", "(1)", "[2]", "x", "y"}},
        {"KEY a\"b c\" d", {"KEY", "a\"b", "c\"", "d"}},
        {"KEY \"\"", {"KEY", ""}},
        {"KEY path/", {"KEY", "path/"}},
        {"KEY a/b", {"KEY", "a/b"}},
        {"KEY \"quoted // text\" // comment", {"KEY", "quoted // text"}},
        {"KEY \"a\" # \"b\"", {"KEY", "a"}},
        {"\t KEY\x1f x \x01", {"KEY\x1f", "x"}},
        {"// only a comment", {}},
        {"   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Tokens(c.line), c.tokens);
    }
    // The output vector starts with old content to prove that it is emptied even when the line has
    // no tokens and the call returns false.
    std::vector<std::string> tokens{"stale"};
    EXPECT_FALSE(TagNode::TokenizeLine("", tokens));
    EXPECT_TRUE(tokens.empty());
}

TEST(TagNodeText, ClassesCharactersAndTakesLinesOffTheFront) {
    // Codes from 0 to 30 and the blank count as white space, but 31 does not. 0xE4 is negative
    // where char is signed, so a plain signed comparison with 30 would wrongly class it as white
    // space.
    EXPECT_TRUE(TagNode::IsWhiteSpace('\0'));
    EXPECT_TRUE(TagNode::IsWhiteSpace(30));
    EXPECT_FALSE(TagNode::IsWhiteSpace(31));
    EXPECT_TRUE(TagNode::IsWhiteSpace(' '));
    EXPECT_FALSE(TagNode::IsWhiteSpace(static_cast<char>(0xE4)));
    EXPECT_TRUE(TagNode::IsValidTagName("MB_OK-2"));
    EXPECT_FALSE(TagNode::IsValidTagName(""));
    EXPECT_FALSE(TagNode::IsValidTagName("A.B"));
    EXPECT_FALSE(TagNode::IsValidTagName("\xC3\x84"));

    const std::string text = "one\r\n\r\n\ntwo\rthree";
    TagText builder(text);
    std::string used;
    // Taking a line also swallows the blank lines behind it. After "one" come CR LF, CR LF and LF,
    // which are three line ends, so the line number moves from 1 to 4. The optional second
    // parameter receives the consumed text with its line ends.
    EXPECT_EQ(TagNode::GetLine(builder, &used), "one");
    EXPECT_EQ(used, "one\r\n\r\n\n");
    EXPECT_EQ(builder.LineNumber(), 4);
    EXPECT_EQ(TagNode::GetLine(builder), "two");
    EXPECT_EQ(builder.LineNumber(), 5);
    // A failed search for the bracket must leave the text in place, or the next GetLine could not
    // return "three".
    EXPECT_FALSE(TagNode::FindBeginBracket(builder));
    EXPECT_EQ(TagNode::GetLine(builder), "three");
    EXPECT_TRUE(builder.IsEmpty());

    TagText bracket(std::string_view(" \n\t {x"));
    // The search passes over blanks and line ends alike, so a bracket on a later line is still
    // found.
    EXPECT_TRUE(TagNode::FindBeginBracket(bracket));
    TagText blank(std::string_view(" \n "));
    EXPECT_FALSE(TagNode::FindBeginBracket(blank));
}

TEST(TagFile, ReadsOrRefusesTextsByTheStructureRules) {
    // The picture is compared after failures too, as it shows what a refused text leaves behind.
    // failLine is 0 for texts that are read.
    struct Case {
        const char* label;
        std::string text;
        bool read;
        int failLine;
        const char* picture;
    };
    // A bracket opens a block just when it starts a line after the header. NAME { at the root
    // therefore gets "{" as its attribute and still needs a bracket below; inside a block it is a
    // plain line, and the next } closes the outer block, so B 2 is lost. A comment between a
    // nested header and its bracket has a like effect: SUB and { both become lines. A missing
    // closing bracket at the end of the text is accepted.
    const Case cases[] = {
        {"empty text", "", false, 1, "TagFile{}"},
        {"blank first line", "\nMENU\n{\n}", false, 1, "TagFile{}"},
        {"comment first line", "// menu\nMENU\n{\n}", false, 1, "TagFile{}"},
        {"three-token header", "MENU a b\n{\n}", false, 1, "TagFile{}"},
        {"invalid header name", "ME.NU\n{\n}", false, 1, "TagFile{}"},
        {"no opening bracket", "MENU\nA 1\n{\n}", false, 2, "MENU{}"},
        {"text ends after the header", "MENU\n\n", false, 3, "MENU{}"},
        {"header with attribute", "MENU alpha\n{\nA 1\n}", true, 0, "MENU[alpha]{A(1);}"},
        {"header ending with a bracket", "NAME {\n\n{\nA\n}", true, 0, "NAME[{]{A();}"},
        {"header ending with a bracket, no block", "NAME {\nA\n}", false, 2, "NAME[{]{}"},
        {"unclosed text", "MENU\n{\nA 1\nSUB\n{\nB 2", true, 0, "MENU{A(1);SUB{B(2);};}"},
        {"bracket on the header line inside a block", "MENU\n{\nNAME {\nA 1\n}\nB 2\n}", true, 0,
         "MENU{NAME({);A(1);}"},
        {"comment between nested header and bracket", "MENU\n{\nSUB\n// note\n{\nA\n}\n}", true, 0,
         "MENU{SUB();{();A();}"},
        {"nested header with three tokens", "MENU\n{\nA 1\nSUB a b\n{\nB\n}\n}", false, 4, "MENU{A(1);}"},
        {"line names may be any token", "MENU\n{\n\"two words\" x\n(1) y\n{ z\n}", true, 0,
         "MENU{two words(x);(1)(y);{(z);}"},
        {"a quoted tag name opens a block too", "MENU\n{\n\"SUB\"\n{\n}\n}", true, 0, "MENU{SUB{};}"},
        {"closing line ignores the rest", "MENU\n{\nA\n}x B\nC\n}", true, 0, "MENU{A();}"},
        {"byte-order mark before the header", "\xEF\xBB\xBFMENU\n{\n}", true, 0, "MENU{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TagFile file;
        // LoadFromData reports failure as true, hence the negation.
        EXPECT_EQ(file.LoadFromData(c.text), !c.read);
        EXPECT_EQ(file.GetFailLine(), c.failLine);
        // The reason is empty exactly when the text was read, so callers can rely on it as well as
        // on the result.
        EXPECT_EQ(file.GetFailReason().empty(), c.read);
        EXPECT_EQ(Picture(file.m_root), c.picture);
    }
}

TEST(TagFile, AReloadReplacesTheTreeButKeepsAnAttributeTheNewHeaderLacks) {
    TagFile file;
    ASSERT_FALSE(file.LoadFromData("FIRST one\n{\nA\nSUB\n{\n}\n}"));
    // SECOND has no attribute of its own, so "one" from the first load stays. Code that reuses a
    // TagFile must not take m_attribute as proof that the latest header had one.
    ASSERT_FALSE(file.LoadFromData("SECOND\n{\nB\n}"));
    EXPECT_EQ(Picture(file.m_root), "SECOND[one]{B();}");

    // A refused header still costs the old children: B is gone, while the name and attribute from
    // before remain.
    EXPECT_TRUE(file.LoadFromData("BAD a b\n{\n}"));
    EXPECT_EQ(Picture(file.m_root), "SECOND[one]{}");

    // The cast selects the overload that takes the text by pointer. A null pointer counts as
    // failure but, unlike a refused header, leaves the present tree alone, as the THIRD check
    // shows.
    EXPECT_TRUE(file.ResourceLoad(static_cast<const std::string*>(nullptr)));
    ASSERT_FALSE(file.LoadFromData("THIRD\n{\nC\n}"));
    EXPECT_TRUE(file.ResourceLoad(static_cast<const std::string*>(nullptr)));
    EXPECT_EQ(Picture(file.m_root), "THIRD[one]{C();}");
    const std::string text = "FOURTH\n{\nD\n}";
    EXPECT_FALSE(file.ResourceLoad(&text));
    EXPECT_EQ(Picture(file.m_root), "FOURTH[one]{D();}");
}

TEST(TagFile, LoadsFilesAndPackagedResourcesAndFailsOnMissingOnes) {
    testsupport::TempDir folder;
    std::filesystem::create_directories(folder.Path() / "Text" / "Test");
    {
        // The inner scope closes the stream, so the content is on disk before it is loaded. Binary
        // mode keeps CR LF as written on platforms that translate line ends.
        std::ofstream out(folder.Path() / "Text" / "Test" / "Menu.txt", std::ios::binary);
        out << "MENU\r\n{\r\n    MB_OK \"好\"\r\n}\r\n";
    }
    // The resource root is shared by the whole process. It is put back before the first ASSERT
    // that follows, since a fatal failure returns from the test and would leave later tests with
    // the temporary root.
    const std::filesystem::path oldRoot = engine::Resources::Root();
    engine::Resources::SetRoot(folder.Path());
    TagFile resource;
    // The resource name is relative to the root and has no extension, yet it finds Menu.txt.
    EXPECT_FALSE(resource.ResourceLoad("Text/Test/Menu"));
    EXPECT_TRUE(resource.ResourceLoad("Text/Test/Missing"));
    engine::Resources::SetRoot(oldRoot);
    std::string ok;
    // The tree from the first load is still there although the load of the missing resource in
    // between failed.
    ASSERT_NE(resource.GetTag("MB_OK"), nullptr);
    EXPECT_TRUE(resource.GetTag("MB_OK")->GetArgString(0, ok));
    EXPECT_EQ(ok, "好");

    TagFile file;
    EXPECT_FALSE(file.Load((folder.Path() / "Text" / "Test" / "Menu.txt").string()));
    EXPECT_EQ(Picture(file.m_root), "MENU{MB_OK(好);}");
    // A missing file and a folder given as a file both fail before the tree is touched, so the
    // last good picture remains.
    EXPECT_TRUE(file.Load((folder.Path() / "nothing.txt").string()));
    EXPECT_TRUE(file.Load(folder.Path().string()));
    EXPECT_EQ(Picture(file.m_root), "MENU{MB_OK(好);}");
}

TEST(TagFile, DeeplyNestedBlocksAreReadAndFreedWithoutRecursion) {
    // One stack frame per level would be likely to overflow at this depth, both while reading and
    // while freeing.
    const int depth = 200000;
    std::string text;
    text.reserve(static_cast<size_t>(depth) * 8);
    // The blocks are left unclosed, which the parser accepts at the end of the text.
    for (int i = 0; i < depth; ++i) text += "B\n{\n";
    text += "LEAF 1\n";
    {
        // The scope makes the destructor run inside the test, so freeing the deep tree is
        // exercised as well.
        TagFile file;
        ASSERT_FALSE(file.LoadFromData(text));
        const TagDir* dir = &file.m_root;
        int levels = 0;
        // The tree is walked by a loop because Picture would itself recurse once per level.
        while (!dir->m_dirs.empty()) {
            dir = dir->m_dirs[0];
            ++levels;
        }
        // The outermost B is the root and is not counted as a step down: 200000 headers give
        // 199999 levels.
        EXPECT_EQ(levels, depth - 1);
        ASSERT_EQ(dir->m_lines.size(), 1u);
        EXPECT_EQ(dir->m_lines[0]->m_name, "LEAF");
    }
}

TEST(TagLineGetArgInt, ReadsDecimalIntegersInRange) {
    struct Case {
        const char* arg;
        bool ok32;
        int32_t value32;
        bool okDword;
        uint32_t valueDword;
        bool ok64;
        int64_t value64;
    };
    // Blanks around the number and a single sign are accepted, but the rest must be digits.
    // Out-of-range values fail instead of being clamped: 2147483648 is one too many for 32 signed
    // bits, yet fits the unsigned and 64-bit getters. The unsigned getter refuses -17 but takes -0
    // as 0.
    const Case cases[] = {
        {"42", true, 42, true, 42, true, 42},
        {" -17\t", true, -17, false, 0, true, -17},
        {"+5", true, 5, true, 5, true, 5},
        {"", false, 0, false, 0, false, 0},
        {"12a", false, 0, false, 0, false, 0},
        {"1 2", false, 0, false, 0, false, 0},
        {"-", false, 0, false, 0, false, 0},
        {"+-1", false, 0, false, 0, false, 0},
        {"1.5", false, 0, false, 0, false, 0},
        {"2147483647", true, 2147483647, true, 2147483647u, true, 2147483647},
        {"-2147483648", true, INT32_MIN, false, 0, true, -2147483648LL},
        {"2147483648", false, 0, true, 2147483648u, true, 2147483648LL},
        {"4294967296", false, 0, false, 0, true, 4294967296LL},
        {"-0", true, 0, true, 0, true, 0},
        {"9223372036854775807", false, 0, false, 0, true, INT64_MAX},
        {"-9223372036854775808", false, 0, false, 0, true, INT64_MIN},
        {"9223372036854775808", false, 0, false, 0, false, 0},
        {"99999999999999999999999", false, 0, false, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        const auto line = LineWith(c.arg);
        // Starting at 7 shows that a failed read writes 0 and does not keep the caller's value.
        int32_t value32 = 7;
        uint32_t valueDword = 7;
        int64_t value64 = 7;
        EXPECT_EQ(line->GetArgInt(0, value32), c.ok32);
        EXPECT_EQ(value32, c.value32);
        EXPECT_EQ(line->GetArgDword(0, valueDword), c.okDword);
        EXPECT_EQ(valueDword, c.valueDword);
        EXPECT_EQ(line->GetArgInt64(0, value64), c.ok64);
        EXPECT_EQ(value64, c.value64);
    }
}

TEST(TagLineGetArg, AnIndexOutsideTheArgumentsGivesTheDefault) {
    // The one argument sits at index 0 and has four valid components, so the vector3, colour and
    // quaternion defaults below come from the index or component count and not from unreadable
    // text.
    const auto line = LineWith("(5 5 5 5)");
    for (int index : {-1, 1, 100}) {
        SCOPED_TRACE(index);
        std::string text = "x";
        int32_t number = 3;
        float real = 3;
        bool flag = true;
        engine::Vector3 vector(3, 3, 3);
        engine::Color color(0, 0, 0, 0);
        engine::Quaternion quaternion(0, 0, 0, 0);
        EXPECT_FALSE(line->GetArgString(index, text));
        EXPECT_EQ(text, "");
        EXPECT_FALSE(line->GetArgInt(index, number));
        EXPECT_EQ(number, 0);
        EXPECT_FALSE(line->GetArgFloat(index, real));
        EXPECT_EQ(real, 0);
        EXPECT_FALSE(line->GetArgBool(index, flag));
        EXPECT_FALSE(flag);
        EXPECT_FALSE(line->GetArgVector3(index, vector));
        EXPECT_EQ(vector, engine::Vector3(0, 0, 0));
        EXPECT_FALSE(line->GetArgColor(index, color, false));
        // The fallback for a colour is opaque white, and for a quaternion the identity with w
        // given first, not zeros as for the numbers and vectors.
        EXPECT_EQ(color, engine::Color::White());
        EXPECT_FALSE(line->GetArgQuaternion(index, quaternion, false));
        EXPECT_EQ(quaternion, engine::Quaternion(1, 0, 0, 0));
    }
    glm::ivec2 pair(4, 4);
    uint16_t word = 4;
    // Index 0 exists here, so these two fail on content: four components do not fit a pair, and a
    // bracketed group is not a single number.
    EXPECT_FALSE(line->GetArgInt2(0, pair));
    EXPECT_FALSE(line->GetArgWord(0, word));
    EXPECT_EQ(word, 0);
}

TEST(TagLineGetArgString, DropsOnePairOfEnclosingDoubleQuotes) {
    struct Case {
        const char* arg;
        const char* value;
    };
    // Quotes go just when one stands at each end, which takes at least two characters; a lone
    // quote stays. With doubled quotes around x, one pair is removed and "x" keeps the other. An
    // empty argument still counts as read.
    const Case cases[] = {{"plain", "plain"},   {"\"quoted\"", "quoted"}, {"\"\"", ""}, {"\"", "\""},
                          {"\"open", "\"open"}, {"\"\"x\"\"", "\"x\""},   {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        std::string value;
        EXPECT_TRUE(LineWith(c.arg)->GetArgString(0, value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(TagLineGetArgFloat, ReadsDecimalPointNumbers) {
    struct Case {
        const char* arg;
        bool ok;
        float value;
    };
    // The whole argument must be a number, so a decimal comma or an f suffix fails and gives 0.
    // The vector getter is more lenient about the suffix.
    const Case cases[] = {{"1.5", true, 1.5f},    {" -2.25 ", true, -2.25f}, {"+3", true, 3.0f},
                          {"1e3", true, 1000.0f}, {".5", true, 0.5f},        {"", false, 0},
                          {"1,5", false, 0},      {"1.5f", false, 0},        {"abc", false, 0},
                          {"+-1", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        float value = 9;
        EXPECT_EQ(LineWith(c.arg)->GetArgFloat(0, value), c.ok);
        EXPECT_FLOAT_EQ(value, c.value);
    }
}

TEST(TagLineGetArgVector, ReadsBracketedComponentsAndReportsTheClosingBracket) {
    struct Case {
        const char* arg;
        bool ok;
        engine::Vector3 value;
    };
    // Commas and blanks separate components, even repeated, and the closing bracket may differ in
    // kind from the opening one. Malformed components such as 1f, 1-2 or -- count as 0, whereas x
    // or a plus inside a number ends the read with zeros. With [1 2 3 4] the three values are
    // stored although the result is false, because the closing bracket does not follow the third.
    const Case cases[] = {
        {"(1 2 3)", true, {1, 2, 3}},
        {"[1, 2, 3]", true, {1, 2, 3}},
        {"( 1 ,2,, 3 )", true, {1, 2, 3}},
        {"(1 2 3]", true, {1, 2, 3}},
        {"[-1.5 2e1 .25]", true, {-1.5f, 20, 0.25f}},
        {"[1 2 3 4]", false, {1, 2, 3}},
        {"[1 2]", false, {0, 0, 0}},
        {"[1 x 3]", false, {0, 0, 0}},
        {"(1 2 3", false, {0, 0, 0}},
        {"1 2 3)", false, {0, 0, 0}},
        {"[1f 2 3]", true, {0, 2, 3}},
        {"[1-2 -- 3]", true, {0, 0, 3}},
        {"[1+2 3 4]", false, {0, 0, 0}},
        {"()", false, {0, 0, 0}},
        {"(", false, {0, 0, 0}},
        {"", false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        engine::Vector3 value(9, 9, 9);
        EXPECT_EQ(LineWith(c.arg)->GetArgVector3(0, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
    engine::Vector2 pair;
    EXPECT_TRUE(LineWith("[7 8]")->GetArgVector2(0, pair));
    EXPECT_EQ(pair, engine::Vector2(7, 8));
    EXPECT_FALSE(LineWith("[7 8 9]")->GetArgVector2(0, pair));
    EXPECT_EQ(pair, engine::Vector2(7, 8));
}

TEST(TagLineGetArgColor, AcceptsUnitAndByteChannels) {
    struct Case {
        const char* arg;
        bool forceFloat;
        bool ok;
        engine::Color value;
    };
    // One channel of 2 is enough to make all four count as bytes, so (2 0 0 1) is divided by 255
    // throughout and its alpha becomes 1/255, not 1. Channels up to 1 are taken as they are.
    // forceFloat switches the division off. Four channels are required; otherwise the result is
    // white.
    const Case cases[] = {
        {"[255 128 0 255]", false, true, {1, 0.50196f, 0, 1}},
        {"[255 128 0 255]", true, true, {255, 128, 0, 255}},
        {"(0.5 0.25 1 1)", false, true, {0.5f, 0.25f, 1, 1}},
        {"(2 0 0 1)", false, true, {2 / 255.0f, 0, 0, 1 / 255.0f}},
        {"(1 1 1)", false, false, {1, 1, 1, 1}},
        {"red", false, false, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        engine::Color value;
        EXPECT_EQ(LineWith(c.arg)->GetArgColor(0, value, c.forceFloat), c.ok);
        EXPECT_NEAR(value.r, c.value.r, 1e-5f);
        EXPECT_NEAR(value.g, c.value.g, 1e-5f);
        EXPECT_NEAR(value.b, c.value.b, 1e-5f);
        EXPECT_NEAR(value.a, c.value.a, 1e-5f);
    }
    engine::Color raw;
    // This getter scales byte channels as well: 255 comes back as 1.
    EXPECT_TRUE(LineWith("[255 0 0 255]")->GetArgRawFloatColor(0, raw));
    EXPECT_NEAR(raw.r, 1, 1e-5f);
}

TEST(TagLineGetArgQuaternion, ReadsXyzwAndNormalisesOnRequest) {
    engine::Quaternion q;
    EXPECT_TRUE(LineWith("[0 0 3 4]")->GetArgQuaternion(0, q, false));
    // The text lists x y z w, but the constructor takes w first, so [0 0 3 4] equals (4, 0, 0, 3).
    EXPECT_EQ(q, engine::Quaternion(4, 0, 0, 3));
    EXPECT_TRUE(LineWith("[0 0 3 4]")->GetArgQuaternion(0, q, true));
    // The length of (0, 0, 3, 4) is 5, which gives 3/5 and 4/5.
    EXPECT_NEAR(q.z, 0.6f, 1e-6f);
    EXPECT_NEAR(q.w, 0.8f, 1e-6f);
    // A zero quaternion has no direction; it is returned unchanged and still counts as read, with
    // no division by its zero length.
    EXPECT_TRUE(LineWith("[0 0 0 0]")->GetArgQuaternion(0, q, true));
    EXPECT_EQ(q, engine::Quaternion(0, 0, 0, 0));
}

TEST(TagLineGetArgBool, ReadsTheSpellingsPlayersAndToolsWrite) {
    struct Case {
        const char* arg;
        bool ok;
        bool value;
    };
    // Whole words match in any case, but the single letters must be capitals: Y is true, while y
    // is refused. 1x and Nope show that trailing text after 1 or N is tolerated.
    const Case cases[] = {{"yes", true, true},   {"Y", true, true},       {"1x", true, true},
                          {"TrUe", true, true},  {"YES", true, true},     {"no", true, false},
                          {"N", true, false},    {"0", true, false},      {"false", true, false},
                          {"Nope", true, false}, {"y", false, false},     {"n", false, false},
                          {"", false, false},    {"maybe", false, false}, {"2", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        // Starting from the opposite value proves that the getter writes its output in each case,
        // including false when it fails.
        bool value = !c.value;
        EXPECT_EQ(LineWith(c.arg)->GetArgBool(0, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(TagLineBuilders, WrittenValuesReadBackThroughTheGetters) {
    TagLine line("ITEM");
    // The flag decides whether ToString writes quotes. Without them, text with a blank would split
    // into two arguments when parsed again.
    line.AddTag("two words", true);
    line.AddTag("raw", false);
    line.AddTagInt(-12);
    line.AddTagDword(4000000000u);
    line.AddTagFloat(0.1f);
    line.AddTagBool(true);
    line.AddTagVector2({1.5f, -2});
    // The large value is written as 1e10 without a plus sign. That matters because the vector
    // getter refuses a plus inside a component.
    line.AddTagVector3({1e10f, 2.5e-8f, 0});
    line.AddTagInt2({3, -4});
    line.AddTagInt3({5, 6, 7});
    line.AddTagColor({0.25f, 0.5f, 0.75f, 1});
    // The constructor takes w first, yet the text ends with it: [0.1 0.2 0.3 0.5].
    line.AddTagQuaternion(engine::Quaternion(0.5f, 0.1f, 0.2f, 0.3f));

    std::string text;
    line.ToString(text);
    EXPECT_EQ(text, "ITEM \"two words\" raw -12 4000000000 0.1 1 [1.5 -2] [1e10 2.5e-08 0] [3 -4] [5 6 7] "
                    "[0.25 0.5 0.75 1] [0.1 0.2 0.3 0.5]");

    std::string words;
    EXPECT_TRUE(line.GetArgString(0, words));
    EXPECT_EQ(words, "two words");
    float real = 0;
    EXPECT_TRUE(line.GetArgFloat(4, real));
    // Exact equality is intended: the short text 0.1 must bring back the same float.
    EXPECT_EQ(real, 0.1f);
    uint32_t dword = 0;
    EXPECT_TRUE(line.GetArgDword(3, dword));
    EXPECT_EQ(dword, 4000000000u);
    engine::Vector3 vector;
    EXPECT_TRUE(line.GetArgVector3(7, vector));
    EXPECT_EQ(vector, engine::Vector3(1e10f, 2.5e-8f, 0));
    engine::Color color;
    EXPECT_TRUE(line.GetArgColor(10, color, false));
    EXPECT_EQ(color, engine::Color(0.25f, 0.5f, 0.75f, 1));
    engine::Quaternion q;
    EXPECT_TRUE(line.GetArgQuaternion(11, q, false));
    EXPECT_EQ(q, engine::Quaternion(0.5f, 0.1f, 0.2f, 0.3f));

    TagLine parsed;
    // Here true means success, the opposite of LoadFromData. Brackets and quotes keep groups
    // together, so the number of arguments survives the round trip.
    ASSERT_TRUE(parsed.ParseFromLine(TagNode::CleanString(text)));
    EXPECT_EQ(parsed.m_name, "ITEM");
    EXPECT_EQ(parsed.m_tags.size(), line.m_tags.size());
    EXPECT_EQ(parsed.m_tags[0], "two words");
    // An empty line is refused and also wipes the earlier name and arguments.
    EXPECT_FALSE(parsed.ParseFromLine(""));
    EXPECT_EQ(parsed.m_name, "");
    EXPECT_TRUE(parsed.m_tags.empty());
}

// The tree mixes names that differ in case, equal names with different attributes, and SUBWAY,
// which merely begins like SUB. The numbers serve as labels that tell which node a lookup found.
class TagLookups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_file.LoadFromData("ROOT\n{\n"
                                         "KEY 1\nkey 2\nOTHER 3\nKey 4\n"
                                         "SUB a\n{\nIN 1\nDEEP\n{\nX 9\n}\n}\n"
                                         "SUB b\n{\nIN 2\n}\n"
                                         "sub\n{\nIN 3\n}\n"
                                         "SUBWAY b\n{\n}\n"
                                         "}\n"));
    }
    TagFile m_file;
};

TEST_F(TagLookups, LineNamesMatchExactlyButNextLinesMatchInAnyCase) {
    const TagDir& root = m_file.m_root;
    TagLine* first = root.GetTag("KEY");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_tags[0], "1");
    // The exact spelling selects the second line here, although KEY comes first; a spelling that
    // occurs nowhere, such as KEy, finds nothing.
    EXPECT_EQ(root.GetTag("key")->m_tags[0], "2");
    EXPECT_EQ(root.GetTag("KEy"), nullptr);

    TagLine* second = m_file.GetNextTag(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_tags[0], "2");
    // OTHER is skipped and Key matches key, so a walk begun at KEY visits 1, 2 and 4.
    TagLine* third = root.GetNextTag(second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_tags[0], "4");
    EXPECT_EQ(root.GetNextTag(third), nullptr);
    EXPECT_EQ(root.GetNextTag(nullptr), nullptr);
    // The line belongs to SUB, so the root, which searches its own lines, cannot continue from it.
    // A line with no parent gives null too.
    TagLine* inner = m_file.GetTag("SUB/IN");
    EXPECT_EQ(root.GetNextTag(inner), nullptr);
    TagLine stray("KEY");
    EXPECT_EQ(m_file.GetNextTag(&stray), nullptr);
}

TEST_F(TagLookups, BlockPathsMatchInAnyCaseAndAttributesPickAmongEqualNames) {
    struct Case {
        const char* path;
        const char* attr;
        const char* inValue;
    };
    // With a plain name the attribute picks among equal siblings, so SUB with b finds the second
    // one. A trailing separator first settles on the first SUB and then checks its attribute, so
    // SUB/ with b gives null and SUB/ with a succeeds.
    const Case cases[] = {
        {"SUB", nullptr, "1"},    {"SUB", "b", "2"},      {"sub", "B", "2"},
        {"SUB", "a", "1"},        {"SUB", "c", nullptr},  {"SUBWAY", "a", nullptr},
        {"SU", nullptr, nullptr}, {"SUB/", nullptr, "1"}, {"SUB\\", nullptr, "1"},
        {"SUB/", "b", nullptr},   {"SUB/", "a", "1"},     {"MISSING", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + (c.attr ? c.attr : "-"));
        // An empty optional means that the attribute does not matter, which differs from asking
        // for a particular one.
        const std::optional<std::string_view> attr =
            c.attr ? std::optional<std::string_view>(c.attr) : std::nullopt;
        TagDir* dir = m_file.GetDir(c.path, attr);
        if (!c.inValue) {
            EXPECT_EQ(dir, nullptr);
            continue;
        }
        ASSERT_NE(dir, nullptr);
        ASSERT_NE(dir->GetTag("IN"), nullptr);
        EXPECT_EQ(dir->GetTag("IN")->m_tags[0], c.inValue);
    }
    // An empty path names the root itself, but a requested attribute must still match, and this
    // root has none.
    EXPECT_EQ(m_file.GetDir(""), &m_file.m_root);
    EXPECT_EQ(m_file.GetDir("", "x"), nullptr);
    ASSERT_NE(m_file.GetDir("sub/deep"), nullptr);
    EXPECT_EQ(m_file.GetDir("SUB\\DEEP")->GetTag("X")->m_tags[0], "9");
    EXPECT_EQ(m_file.GetDir("SUB/DEEP", "x"), nullptr);
    // NUL separates path parts just like the two slashes. The length 8 is given so that the view
    // reaches past it.
    EXPECT_EQ(m_file.GetDir(std::string_view("SUB\0DEEP", 8)), m_file.GetDir("SUB/DEEP"));
}

TEST_F(TagLookups, NextBlocksFollowInTextOrderWithinTheirOwnBlock) {
    TagDir* first = m_file.GetDir("SUB");
    TagDir* second = m_file.GetNextDir(first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_attribute, "b");
    TagDir* third = m_file.m_root.GetNextDir(second);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->m_name, "sub");
    EXPECT_EQ(m_file.GetNextDir(third), nullptr);
    // Giving an attribute narrows the walk to blocks that carry it, again in any case.
    EXPECT_EQ(m_file.GetNextDir(first, "B"), second);
    EXPECT_EQ(m_file.GetNextDir(first, "z"), nullptr);
    // Siblings are looked up within the block asked, and second is not a child of first. The root
    // has no siblings, so the file returns null for it.
    EXPECT_EQ(first->GetNextDir(second), nullptr);
    EXPECT_EQ(m_file.GetNextDir(&m_file.m_root), nullptr);
    EXPECT_EQ(m_file.GetNextDir(nullptr), nullptr);
}

TEST_F(TagLookups, TagPathsNameABlockAndThenALine) {
    struct Case {
        const char* path;
        const char* value;
    };
    // The part after the last separator is the line name and must match exactly, while the block
    // parts before it match in any case: sub\IN works and SUB/in does not. A trailing separator
    // leaves an empty line name, which finds nothing.
    const Case cases[] = {{"KEY", "1"},         {"/KEY", "1"},         {"SUB/IN", "1"},   {"sub\\IN", "1"},
                          {"SUB/DEEP/X", "9"},  {"SUB/in", nullptr},   {"SUB/", nullptr}, {"", nullptr},
                          {"NOPE/IN", nullptr}, {"SUB/DEEP/", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        TagLine* line = m_file.GetTag(c.path);
        if (!c.value) {
            EXPECT_EQ(line, nullptr);
        } else {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->m_tags[0], c.value);
        }
    }
}

TEST(TagDirBuilders, BuiltNodesAreListedInOrderAndCanBeRemoved) {
    TagDir root("ROOT");
    TagLine* a = root.AddLine("A");
    TagDir* sub = root.AddDir("SUB", "x");
    TagLine* b = root.AddLine("a");
    // A nested block is added so that removing SUB below takes a whole subtree with it.
    sub->AddDir("INNER")->AddLine("DEEP");
    ASSERT_EQ(root.m_nodes.size(), 3u);
    EXPECT_EQ(root.m_nodes[1], sub);
    EXPECT_EQ(root.GetDir("sub", "X"), sub);
    EXPECT_EQ(root.GetNextTag(a), b);

    // Removal must update both lists, or m_nodes would keep an entry for a line that is gone. The
    // pointer a is not used afterwards.
    root.RemoveLine(a);
    EXPECT_EQ(root.m_lines, std::vector<TagLine*>{b});
    EXPECT_EQ(root.m_nodes.size(), 2u);
    TagDir other("OTHER");
    TagLine* foreign = other.AddLine("F");
    // A line of another block and a null pointer are ignored, so a wrong owner cannot lose its
    // line this way.
    root.RemoveLine(foreign);
    root.RemoveDir(nullptr);
    EXPECT_EQ(other.m_lines.size(), 1u);
    root.RemoveDir(sub);
    EXPECT_TRUE(root.m_dirs.empty());
    EXPECT_EQ(root.m_nodes, std::vector<TagNode*>{b});
    root.Clear();
    EXPECT_TRUE(root.m_nodes.empty());
    EXPECT_TRUE(root.m_lines.empty());

    TagFile file;
    TagDir* first = file.m_root.AddDir("SUB");
    TagDir* second = file.m_root.AddDir("sub", "y");
    TagLine* line = first->AddLine("K");
    TagLine* next = first->AddLine("k");
    EXPECT_EQ(file.GetNextDir(first), second) << "built blocks can be walked like read ones";
    // The line sits in a nested block, so the file continues from the line's own parent and not
    // from the root.
    EXPECT_EQ(file.GetNextTag(line), next);
}
