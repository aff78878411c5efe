/*
 * Reads the packaged English and Chinese menu tables and checks that they are well formed, match
 * each other and cover the tags the game asks for. Entries turns a table into a map from tag to
 * text, which the comparing tests then walk with small helpers for UTF-8 and placeholders. The
 * final test runs the same files through a live localizer, once per language, to see the texts as
 * the game does. The fixture redirects the process-wide resource root for the suite, so the table
 * paths resolve from there.
 */
#include "text/LocalizerTags.h"
#include "text/TagFile.h"
#include "text/TavLocalizer.h"

#include <engine/core/Engine.h>
#include <engine/device/Device.h>
#include <engine/storage/Resources.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using engine::SystemLanguage;

namespace {

struct Table {
    const char* path;
    SystemLanguage language;
};
// Order matters: tests take index 0 as English and index 1 as Chinese. Paths are relative to the
// resource root and carry no file extension.
const Table TABLES[] = {{"Text/Eng/Menu", SystemLanguage::English},
                        {"Text/Cn/Menu", SystemLanguage::ChineseSimplified}};

// The packaged resources for the whole suite; the previous root comes back afterwards.
class LanguageTables : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_oldRoot = engine::Resources::Root();
        engine::Resources::SetRoot(SNUBBLE_SOURCE_DIR "/resources");
    }
    static void TearDownTestSuite() { engine::Resources::SetRoot(s_oldRoot); }

    // Tag → text of every root line; a failed read or a repeated tag fails the test.
    static std::map<std::string, std::string> Entries(const Table& table) {
        TagFile file;
        // ResourceLoad returns true on failure. EXPECT is used because ASSERT returns without a
        // value and cannot stand in a function that returns a map.
        EXPECT_FALSE(file.ResourceLoad(table.path))
            << file.GetFailReason() << " at line " << file.GetFailLine();
        std::map<std::string, std::string> entries;
        for (const TagLine* line : file.m_root.m_lines) {
            std::string text;
            line->GetArgString(0, text);
            EXPECT_TRUE(entries.emplace(line->m_name, text).second) << line->m_name << " is listed twice";
        }
        return entries;
    }

    static inline std::filesystem::path s_oldRoot;
};

// Unicode code points of a UTF-8 text; none when the bytes are not UTF-8.
std::optional<std::vector<char32_t>> CodePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        // char may be signed, and a negative value would break the comparison and the shifts.
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        // Stays -1 for a byte that cannot start a sequence, such as a lone continuation byte.
        int extra = -1;
        if (lead < 0x80) {
            extra = 0;
        } else if ((lead >> 5) == 0x6) {
            extra = 1;
        } else if ((lead >> 4) == 0xE) {
            extra = 2;
        } else if ((lead >> 3) == 0x1E) {
            extra = 3;
        }
        // The sign is checked first; the second test rejects a sequence cut off by the end of the
        // text before its bytes are read.
        if (extra < 0 || i + extra >= text.size()) return std::nullopt;
        // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes, and the loop adds
        // six bits from each of those. For × the bytes C3 97 give 3, then 3 × 64 + 0x17 = 0xD7.
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

bool IsChineseCharacter(char32_t cp) { return cp >= 0x2E80 && cp <= 0x9FFF; }

// The "{n}" placeholders of a text, in order.
std::vector<std::string> Placeholders(const std::string& text) {
    std::vector<std::string> out;
    for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open + 1)) {
        const size_t close = text.find('}', open);
        // An opening brace with no closing one after it adds nothing; "{0} of {1}" gives "{0}" and
        // "{1}".
        if (close != std::string::npos) out.push_back(text.substr(open, close - open + 1));
    }
    return out;
}

}  // namespace

TEST_F(LanguageTables, EachIsOneFlatBlockOfTagsWithOneNonEmptyTextEach) {
    for (const Table& table : TABLES) {
        SCOPED_TRACE(table.path);
        TagFile file;
        ASSERT_FALSE(file.ResourceLoad(table.path))
            << file.GetFailReason() << " at line " << file.GetFailLine();
        EXPECT_TRUE(file.m_root.m_dirs.empty()) << "lines inside nested blocks would never be shown";
        EXPECT_FALSE(file.m_root.m_lines.empty());
        for (const TagLine* line : file.m_root.m_lines) {
            SCOPED_TRACE(line->m_name);
            EXPECT_TRUE(TagNode::IsValidTagName(line->m_name));
            EXPECT_EQ(line->GetArgCount(), 1) << "one quoted text per tag";
            std::string text;
            line->GetArgString(0, text);
            EXPECT_FALSE(text.empty());
        }
        Entries(table);  // fails on a repeated tag
    }
}

TEST_F(LanguageTables, BothHoldTheSameTags) {
    const auto english = Entries(TABLES[0]);
    const auto chinese = Entries(TABLES[1]);
    for (const auto& [tag, text] : english) EXPECT_TRUE(chinese.count(tag)) << tag << " has no Chinese text";
    for (const auto& [tag, text] : chinese) EXPECT_TRUE(english.count(tag)) << tag << " has no English text";
}

TEST_F(LanguageTables, BothHoldEveryTagTheGameAsksFor) {
    for (const Table& table : TABLES) {
        SCOPED_TRACE(table.path);
        const auto entries = Entries(table);
        for (std::string_view tag : LocalizerTags::ALL) EXPECT_TRUE(entries.count(std::string(tag))) << tag;
    }
}

TEST_F(LanguageTables, FormatTextsKeepTheSamePlaceholdersInBothLanguages) {
    const auto english = Entries(TABLES[0]);
    const auto chinese = Entries(TABLES[1]);
    for (const auto& [tag, text] : english) {
        SCOPED_TRACE(tag);
        const auto other = chinese.find(tag);
        // A missing tag is reported by the test that compares the tags, so it is passed over here.
        if (other == chinese.end()) continue;
        std::vector<std::string> a = Placeholders(text);
        std::vector<std::string> b = Placeholders(other->second);
        // Word order differs between languages, so the lists are sorted: the order may differ, but
        // the placeholders and their number of repeats may not.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
}

TEST_F(LanguageTables, EachTableIsWrittenInItsOwnLanguage) {
    for (const auto& [tag, text] : Entries(TABLES[0])) {
        SCOPED_TRACE(tag);
        const auto points = CodePoints(text);
        ASSERT_TRUE(points.has_value()) << "not UTF-8";
        for (char32_t cp : *points)
            EXPECT_TRUE(cp < 0x80 || cp == U'×')
                << "unexpected character U+" << std::hex << static_cast<uint32_t>(cp);
    }
    for (const auto& [tag, text] : Entries(TABLES[1])) {
        SCOPED_TRACE(tag);
        const auto points = CodePoints(text);
        ASSERT_TRUE(points.has_value()) << "not UTF-8";
        // One Chinese character is enough, so digits or Latin letters may stand beside it.
        EXPECT_TRUE(std::any_of(points->begin(), points->end(), IsChineseCharacter)) << "left untranslated";
    }
}

TEST_F(LanguageTables, TheLocalizerGivesEveryGameTagAFinishedTextInBothLanguages) {
    for (const Table& table : TABLES) {
        SCOPED_TRACE(table.path);
        // The localizer picks its table once per run, so the language is set before the engine
        // starts, and the inner block ends the engine before the override is lifted.
        engine::Device::SetLanguageOverride(table.language);
        {
            engine::Engine engine;
            const theLocalizer* localizer = theLocalizer::I();
            ASSERT_NE(localizer, nullptr);
            for (std::string_view tag : LocalizerTags::ALL) {
                SCOPED_TRACE(tag);
                const std::string& text = localizer->GetText(tag);
                EXPECT_FALSE(text.empty());
                EXPECT_EQ(text.find('\\'), std::string::npos) << "an escape was left unreplaced";
            }
            // Shows that an escape really became a line break, which the check for backslashes
            // alone cannot tell.
            EXPECT_NE(localizer->GetText(LocalizerTags::RATE_MESSAGE).find('\n'), std::string::npos);
        }
        engine::Device::SetLanguageOverride(std::nullopt);
    }
}
