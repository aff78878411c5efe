// snubble-tool's picture commands run as a shell runs them: the preview is a PNG of the level, the curve an
// SVG whose numbers are the game's composition, the gallery one PNG per picture of the art sheet and an
// index naming them, and bad input one line and status 2.

#include "art/PatientArt.h"
#include "data/UserData.h"
#include "gameplay/Randomizer.h"
#include "gameplay/ToolUnlockTable.h"
#include "pictures/PatientStage.h"
#include "support/RunProgram.h"

#include <engine/storage/PreferenceStore.h>

#include <expat.h>
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::ShellQuote;

constexpr const char* NO_CONTEXT = "no GL context";  // the tool's line where no GL context can be made

#if defined(__SANITIZE_ADDRESS__)
// The trailing space is needed: Tool puts this text straight before the program's path, and the
// shell reads it as a variable set for that one command.
const std::string LEAK_CHECK = "LSAN_OPTIONS=detect_leaks=0 ";  // the GL driver's own blocks in the tool
#else
const std::string LEAK_CHECK;
#endif

// A file that cannot be opened reads as an empty string, so callers see a missing file as missing
// content.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A last line without a newline counts as a line, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A decoded PNG, RGBA.
struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // A default Image has width 0, which is how Decode reports a failure.
    bool ok() const { return width > 0; }
};

Image Decode(const fs::path& path) {
    Image image;
    int channels = 0;
    // The final 4 asks for four channels whatever the file holds, so all users of the pixels can
    // step by 4 bytes.
    unsigned char* data = stbi_load(path.string().c_str(), &image.width, &image.height, &channels, 4);
    if (!data) return {};
    image.rgba.assign(data, data + static_cast<size_t>(image.width) * image.height * 4);
    // The pixels were copied into the vector above, so the decoder's own buffer can go; the
    // returned Image owns its data.
    stbi_image_free(data);
    return image;
}

// A real picture: many colours (4 bits a channel), and no one colour over mostShare of it.
void ExpectNotBlank(const Image& image, double mostShare = 0.5) {
    std::map<int, int> counts;
    // Steps 12 bytes, so every third pixel is sampled. The key packs the top 4 bits of red, green
    // and blue into 12 bits: (255, 128, 16) gives 15, 8 and 1, which is 3840 + 128 + 1 = 3969.
    // Nearby shades thus fall together and do not inflate the count.
    for (size_t i = 0; i < image.rgba.size(); i += 4 * 3)
        ++counts[(image.rgba[i] >> 4) << 8 | (image.rgba[i + 1] >> 4) << 4 | (image.rgba[i + 2] >> 4)];
    int most = 0, total = 0;
    for (const auto& [colour, n] : counts) most = std::max(most, n), total += n;
    EXPECT_GT(counts.size(), 100u) << "a drawn level shows many colours";
    // An empty image fails here too, since 0 is not less than 0.
    EXPECT_LT(most, total * mostShare) << "one colour covers most of the picture";
}

// Pixels whose colour differs visibly between two pictures of one size.
int Differing(const Image& a, const Image& b) {
    int differing = 0;
    // Stops at the end of the shorter picture, so a picture that failed to decode gives 0 and
    // fails the callers' lower bounds.
    for (size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4) {
        const int d = std::abs(a.rgba[i] - b.rgba[i]) + std::abs(a.rgba[i + 1] - b.rgba[i + 1]) +
                      std::abs(a.rgba[i + 2] - b.rgba[i + 2]);
        // The three channel differences are summed and alpha is ignored. A shift of 15 in each
        // channel makes 45 and does not count; 16 in each makes 48 and does.
        if (d > 45) ++differing;
    }
    return differing;
}

// An XML element as the parser met it.
struct Element {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // the character data directly inside it
};

// Parses the document; false with the parser's message when it is not well-formed XML.
bool ParseXml(const std::string& document, std::vector<Element>& elements, std::string& error) {
    // `open` is the stack of elements not yet closed. It holds indices rather than pointers
    // because `elements` grows during the parse and may move its contents.
    struct State {
        std::vector<Element>* elements;
        std::vector<size_t> open;
    } state{&elements, {}};
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& s = *static_cast<State*>(data);
            Element element;
            element.name = name;
            // Expat passes the attributes as a null-terminated array of alternating names and
            // values, hence the step of 2.
            for (int i = 0; attributes[i]; i += 2) element.attributes[attributes[i]] = attributes[i + 1];
            // The size before the push is the index the new element is about to get, so this line
            // must come before the next one.
            s.open.push_back(s.elements->size());
            s.elements->push_back(std::move(element));
        },
        [](void* data, const XML_Char*) { static_cast<State*>(data)->open.pop_back(); });
    // Expat may deliver one run of text in several pieces, so each piece is appended to the
    // innermost open element. Text inside a child goes to the child, not to its parent.
    XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* text, int length) {
        auto& s = *static_cast<State*>(data);
        if (!s.open.empty()) (*s.elements)[s.open.back()].text.append(text, static_cast<size_t>(length));
    });
    // The final 1 marks this buffer as the whole document, so elements left open at its end are an
    // error.
    const bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), 1) == XML_STATUS_OK;
    if (!ok)
        error = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                std::to_string(XML_GetCurrentLineNumber(parser));
    // The error text and line number are read from the parser, so it is freed only after them, on
    // success and failure alike.
    XML_ParserFree(parser);
    return ok;
}

// Returns matches in document order, as pointers into `elements`, which must outlive them and stay
// unchanged. The whole attribute is compared, so "tool" does not match "tool-share".
std::vector<const Element*> WithClass(const std::vector<Element>& elements, const std::string& cls) {
    std::vector<const Element*> found;
    for (const Element& e : elements) {
        const auto it = e.attributes.find("class");
        if (it != e.attributes.end() && it->second == cls) found.push_back(&e);
    }
    return found;
}

// A missing attribute gives -1, while a value that does not start with a number makes std::stoi
// throw.
int IntAttribute(const Element& e, const char* name) {
    const auto it = e.attributes.find(name);
    return it == e.attributes.end() ? -1 : std::stoi(it->second);
}

// The placeholder keeps a missing attribute apart from one that is present but empty.
std::string Attribute(const Element& e, const char* name) {
    const auto it = e.attributes.find(name);
    return it == e.attributes.end() ? std::string("<none>") : it->second;
}

// The composition as the game computes it, walked map by map as `levels` walks it: day → map and index.
struct Place {
    int map, index;
};
// Entry 0 is a filler so that a day indexes the list directly. With 2 levels in map 0 and 3 in map
// 1, day 2 is map 0 index 1 and day 3 is map 1 index 0.
std::vector<Place> PlacesUpTo(int lastDay) {
    std::vector<Place> places(1);  // days count from 1
    // The length is checked between maps only, so the last map is added whole and the list may run
    // past lastDay. For lastDay 4 it grows to 3 entries, then to 6, and stops.
    for (int map = 0; static_cast<int>(places.size()) <= lastDay; ++map)
        for (int index = 0; index < Randomizer::GetLevelNumber(map); ++index) places.push_back({map, index});
    return places;
}

class PictureCommands : public ::testing::Test {
protected:
    // snubble-tool with standard error kept apart in a file. The commands that draw load the GL driver.
    ProgramRun Tool(const std::string& args, const std::string& environment = "") {
        // Looks at the start of `args` only, so the drawing command has to be its first word.
        const bool draws = args.rfind("preview", 0) == 0 || args.rfind("gallery", 0) == 0;
        // The environment settings stand before the quoted path in the shell command, so each must
        // end in a space.
        ProgramRun run = testsupport::RunProgram((draws ? LEAK_CHECK : "") + environment +
                                                     ShellQuote(SNUBBLE_TOOL_PATH),
                                                 args, false,
                                                 (m_folder.Path() / "stderr.txt").string());
        // Replaced by each run, so a test has to look at m_errors before it calls Tool again.
        m_errors = ReadFile(m_folder.Path() / "stderr.txt");
        return run;
    }
    // Skips the test where the machine can make no GL context.
    bool NoContext(const ProgramRun& run) const {
        // Both the status and the message must match, so that any other failure of a drawing
        // command fails the test instead of skipping it.
        return run.status == 2 && m_errors.find(NO_CONTEXT) != std::string::npos;
    }
    fs::path In(const std::string& name) const { return m_folder.Path() / name; }

    testsupport::TempDir m_folder;
    std::string m_errors;
};

// A macro rather than a method, because GTEST_SKIP returns from the function it stands in; inside
// a helper it would not end the test.
#define SKIP_WITHOUT_CONTEXT(run)                                                                            \
    if (NoContext(run)) GTEST_SKIP() << m_errors

// ---- preview --------------------------------------------------------------------------------------------

// The first level and the first level of each tool, as the unlock table brings them in.
TEST_F(PictureCommands, ThePreviewOfTheFirstLevelAndOfEachToolsFirstLevelIsAPictureOfTheLevel) {
    std::vector<int> days;
    // The table counts levels won before the unlock and days count from 1, so an unlock level of 0
    // means day 1.
    for (const ToolEntity::ToolUnlock& row : MakeToolUnlockTable()) days.push_back(row.m_unlockLevel + 1);
    ASSERT_EQ(days.front(), 1) << "the first tool comes with the first level";
    // Taking the last entry as the furthest day relies on the table being ordered by unlock level.
    const std::vector<Place> places = PlacesUpTo(days.back());
    std::vector<Image> previews;
    for (int day : days) {
        SCOPED_TRACE("day " + std::to_string(day));
        const fs::path out = In("day" + std::to_string(day) + ".png");
        const ProgramRun run = Tool("preview " + std::to_string(day) + " --seed 7 --out " + ShellQuote(out.string()));
        SKIP_WITHOUT_CONTEXT(run);
        ASSERT_EQ(run.status, 0) << m_errors;
        EXPECT_EQ(m_errors, "");
        const std::vector<std::string> lines = Lines(run.output);
        ASSERT_EQ(lines.size(), 1u) << run.output;
        // It says where the day falls, as the game composes it.
        const Place& place = places[static_cast<size_t>(day)];
        // Maps are printed from 0 but levels from 1: day 3, which is map 1 index 0, reads "day 3
        // (map 1, level 1), 540 x 960".
        EXPECT_NE(lines[0].find("day " + std::to_string(day) + " (map " + std::to_string(place.map) + ", level " +
                                std::to_string(place.index + 1) + "), 540 x 960"),
                  std::string::npos)
            << lines[0];
        const Image image = Decode(out);
        ASSERT_TRUE(image.ok()) << "not a PNG: " << out;
        EXPECT_EQ(image.width, 540);
        EXPECT_EQ(image.height, 960);
        ExpectNotBlank(image);
        previews.push_back(image);
    }
    // Each day is its own level: at the least its day label differs from the others'.
    for (size_t a = 0; a < previews.size(); ++a)
        for (size_t b = a + 1; b < previews.size(); ++b)
            EXPECT_GT(Differing(previews[a], previews[b]), 100) << "days " << days[a] << " and " << days[b];
    // Names everything in the folder, so a temporary file left beside a picture would raise the
    // count.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_folder.Path())) left.insert(entry.path().filename());
    EXPECT_EQ(left.size(), days.size() + 1) << "a PNG per day and the error file, no temporary left";
}

TEST_F(PictureCommands, APreviewTakesTheSizeAndLanguageItIsGiven) {
    const fs::path out = In("small.png");
    // Also covers the `--out=value` spelling; the other previews pass the value as a separate
    // word.
    const ProgramRun run = Tool("preview 2 --lang zh --size 270x480 --out=" + ShellQuote(out.string()));
    SKIP_WITHOUT_CONTEXT(run);
    ASSERT_EQ(run.status, 0) << m_errors;
    const Image image = Decode(out);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image.width, 270);
    EXPECT_EQ(image.height, 480);
    ExpectNotBlank(image);
}

// ---- curve ----------------------------------------------------------------------------------------------

TEST_F(PictureCommands, TheCurveOfTheFirstHundredDaysIsAnSvgOfTheGamesComposition) {
    constexpr int LAST = 100;
    const fs::path out = In("curve.svg");
    const ProgramRun run = Tool("curve 1-" + std::to_string(LAST) + " --seed 5 --out " + ShellQuote(out.string()));
    ASSERT_EQ(run.status, 0) << m_errors;
    EXPECT_EQ(Lines(run.output).size(), 1u);
    std::vector<Element> svg;
    std::string error;
    ASSERT_TRUE(ParseXml(ReadFile(out), svg, error)) << error;
    ASSERT_FALSE(svg.empty());
    EXPECT_EQ(svg.front().name, "svg");
    // The standard SVG namespace: a name an image viewer recognises, never an address anything fetches.
    EXPECT_EQ(Attribute(svg.front(), "xmlns"), "http://www.w3.org/2000/svg");

    // One mark per day, carrying the numbers `levels`, `tasks` and `targets` print for it.
    const std::vector<Place> places = PlacesUpTo(LAST);
    // The marks are indexed by day - 1 below, so they must stand in day order; the data-day check
    // in the loop confirms it.
    const std::vector<const Element*> days = WithClass(svg, "day");
    ASSERT_EQ(days.size(), static_cast<size_t>(LAST));
    std::set<int> bonusOrBoss, mapStarts;
    for (int day = 1; day <= LAST; ++day) {
        SCOPED_TRACE("day " + std::to_string(day));
        const Element& mark = *days[static_cast<size_t>(day - 1)];
        const Place& place = places[static_cast<size_t>(day)];
        EXPECT_EQ(IntAttribute(mark, "data-day"), day);
        EXPECT_EQ(IntAttribute(mark, "data-map"), place.map);
        EXPECT_EQ(IntAttribute(mark, "data-index"), place.index);
        const Randomizer::LevelKind kind = Randomizer::GetLevelKind(place.map, place.index);
        EXPECT_EQ(Attribute(mark, "data-kind"), LevelKindName(kind));
        // Tasks depend on the levels won before the day, hence day - 1, while targets depend on
        // the map alone.
        EXPECT_EQ(IntAttribute(mark, "data-tasks"), Randomizer::GetTaskNumber(day - 1));
        EXPECT_EQ(IntAttribute(mark, "data-targets"), Randomizer::GetAcneNumber(place.map));
        EXPECT_NE(Attribute(mark, "data-tools"), "");
        if (kind != Randomizer::LevelKind::Normal) bonusOrBoss.insert(day);
        // Index 0 is the first level of a map, so these are the days where a map line is expected.
        if (place.index == 0) mapStarts.insert(day);
    }
    // Taller bars for more targets.
    for (int day = 2; day <= LAST; ++day) {
        const Element& a = *days[static_cast<size_t>(day - 2)];
        const Element& b = *days[static_cast<size_t>(day - 1)];
        const int order = IntAttribute(a, "data-targets") - IntAttribute(b, "data-targets");
        const double taller = std::stod(Attribute(a, "height")) - std::stod(Attribute(b, "height"));
        // A drop in targets must show as a shorter bar, and equal or rising targets must not. From
        // map 3 to map 4 the targets go from 4 to 3, so the bar before the change has to be the
        // taller one.
        EXPECT_EQ(order > 0, taller > 0) << "days " << day - 1 << " and " << day;
    }

    // The bonus and boss levels are marked with their kind, and no other level.
    std::set<int> marked;
    for (const Element* mark : WithClass(svg, "kind")) {
        const int day = IntAttribute(*mark, "data-day");
        marked.insert(day);
        EXPECT_EQ(Attribute(*mark, "data-kind"), Attribute(*days[static_cast<size_t>(day - 1)], "data-kind"));
    }
    // Comparing whole sets catches both a special level left unmarked and a mark on a normal
    // level.
    EXPECT_EQ(marked, bonusOrBoss);

    // A faint line where each map starts.
    std::set<int> lines;
    for (const Element* line : WithClass(svg, "map")) lines.insert(IntAttribute(*line, "data-day"));
    EXPECT_EQ(lines, mapStarts);

    // Each tool's first level is marked and named.
    std::map<int, std::string> unlocks;
    // The parsed list is flat, so the label belonging to an unlock mark is sought among the three
    // elements that follow it. Their texts are joined under the mark's day.
    for (size_t i = 0; i < svg.size(); ++i) {
        if (Attribute(svg[i], "class") != "unlock") continue;
        for (size_t j = i + 1; j < svg.size() && j < i + 4; ++j)
            if (svg[j].name == "text") unlocks[IntAttribute(svg[i], "data-day")] += svg[j].text;
    }
    std::map<int, std::string> expected;
    // Tools that unlock after the last day drawn have no mark to find, so they are left out.
    for (const ToolEntity::ToolUnlock& row : MakeToolUnlockTable())
        if (row.m_unlockLevel + 1 <= LAST) expected[row.m_unlockLevel + 1] = row.m_name;
    ASSERT_EQ(unlocks.size(), expected.size());
    // Indexing a day without a mark yields an empty text, in which the name is not found, so a
    // missing mark is reported with its day.
    for (const auto& [day, name] : expected) EXPECT_NE(unlocks[day].find(name), std::string::npos) << day;

    // Each tool's band covers exactly the days whose tools include it.
    std::map<std::string, std::set<int>> bands, tools;
    // Each band is a stretch with both ends included, and a tool may have several. They are spread
    // into single days: 18 to 20 adds 18, 19 and 20.
    for (const Element* run : WithClass(svg, "tool"))
        for (int day = IntAttribute(*run, "data-day"); day <= IntAttribute(*run, "data-last-day"); ++day)
            bands[Attribute(*run, "data-tool")].insert(day);
    for (const Element* mark : days) {
        // `data-tools` holds the day's tool names separated by spaces.
        std::istringstream names(Attribute(*mark, "data-tools"));
        for (std::string name; names >> name;) tools[name].insert(IntAttribute(*mark, "data-day"));
    }
    // Equal maps mean that no band covers a day without its tool, no such day lacks a band, and no
    // tool appears on one side only.
    EXPECT_EQ(bands, tools);

    // The axes are labelled.
    std::string texts;
    for (const Element& e : svg)
        if (e.name == "text") texts += e.text + "\n";
    EXPECT_NE(texts.find("Day"), std::string::npos);
    EXPECT_NE(texts.find("Targets per task"), std::string::npos);
}

// The tools of a day in the curve are the ones next-level draws with the seed plus the day from that
// day's progress, stored the way the game books it.
TEST_F(PictureCommands, TheCurvesToolsAreTheOnesNextLevelDrawsForThatDay) {
    const fs::path out = In("curve.svg");
    ASSERT_EQ(Tool("curve 1-60 --seed 11 --out " + ShellQuote(out.string())).status, 0) << m_errors;
    std::vector<Element> svg;
    std::string error;
    ASSERT_TRUE(ParseXml(ReadFile(out), svg, error)) << error;
    const std::vector<const Element*> days = WithClass(svg, "day");
    ASSERT_EQ(days.size(), 60u);
    const std::vector<Place> places = PlacesUpTo(60);
    for (int day : {1, 5, 17, 18, 31, 44, 60}) {
        SCOPED_TRACE("day " + std::to_string(day));
        // A fresh folder for each day, so no progress carries over from the day before.
        testsupport::TempDir data;
        {
            // The inner block closes the store before the tool opens the same file.
            std::unique_ptr<engine::PreferenceStore> store =
                engine::PreferenceStore::Open(data.Path() / "prefs.db").store;
            ASSERT_TRUE(store);
            store->SetInt(UserData::LAST_MAP, places[static_cast<size_t>(day)].map);
            store->SetInt(UserData::LEVEL_INDEX, places[static_cast<size_t>(day)].index);
            // On a given day the levels won are those of the days before it, so day 5 stores 4.
            store->SetInt(UserData::LAST_LEVEL, day - 1);
        }
        // The curve was drawn with seed 11 and adds the day to it, so day 5 is compared with
        // `next-level --seed 16`.
        const ProgramRun next = Tool("--data-dir " + ShellQuote(data.Path().string()) + " next-level --seed " +
                                     std::to_string(11 + day));
        ASSERT_EQ(next.status, 0) << m_errors;
        std::string drawn;
        for (const std::string& line : Lines(next.output)) {
            if (!drawn.empty()) drawn += ' ';
            // Keeps the part of the line before its first space, which is the tool's name:
            // "ThinSpin 3" and "Strips -" become "ThinSpin Strips". The order of the tools has to
            // agree too.
            drawn.append(line, 0, line.find(' '));
        }
        EXPECT_EQ(Attribute(*days[static_cast<size_t>(day - 1)], "data-tools"), drawn);
    }
}

// A thousand days stay one readable chart: one thin mark per day for the targets, the tool bands gathered
// into stretches, the map lines thinned out.
TEST_F(PictureCommands, TheCurveOfAThousandDaysGathersItsBandsAndThinsItsMapLines) {
    const fs::path out = In("curve.svg");
    ASSERT_EQ(Tool("curve 1-1000 --out " + ShellQuote(out.string())).status, 0) << m_errors;
    const std::string document = ReadFile(out);
    std::vector<Element> svg;
    std::string error;
    ASSERT_TRUE(ParseXml(document, svg, error)) << error;
    EXPECT_EQ(WithClass(svg, "day").size(), 1000u);
    EXPECT_TRUE(WithClass(svg, "tool").empty()) << "single days are too thin for a band of their own";
    // The bound is on all stretches together, 5 × 200 = 1000, however the tools share them.
    EXPECT_LE(WithClass(svg, "tool-share").size(), 5u * 200u);
    // Maps count from 0, so the map of day 1000 plus one is the number of maps the chart covers.
    const int maps = PlacesUpTo(1000)[1000].map + 1;
    // Allows a line for about every second map at most: 201 maps would permit 101 lines.
    EXPECT_LE(WithClass(svg, "map").size(), static_cast<size_t>(maps / 2 + 1)) << maps << " maps, not a line each";
    EXPECT_LT(document.size(), 1000000u);
}

// ---- gallery --------------------------------------------------------------------------------------------

TEST_F(PictureCommands, TheGalleryWritesAPictureOfEverySkinFaceAndTargetAndAnIndexNamingThem) {
    // Neither `gallery` nor `new` exists yet, so the tool has to make both levels.
    const fs::path folder = In("gallery/new");  // made when missing
    const ProgramRun run = Tool("gallery " + ShellQuote(folder.string()));
    SKIP_WITHOUT_CONTEXT(run);
    ASSERT_EQ(run.status, 0) << m_errors;
    std::set<std::string> expected;
    for (int skin = 0; skin < Art::SKIN_COUNT; ++skin) {
        // The names come from the functions and tables in `pictures`, so a new yaw, face or target
        // kind changes this set, and the counts checked below must change with it.
        for (float yaw : pictures::HEAD_YAWS) expected.insert(pictures::HeadPictureName(skin, yaw) + ".png");
        for (Head::STATE state : pictures::FACE_STATES)
            expected.insert(pictures::FacePictureName(skin, state) + ".png");
    }
    for (const pictures::TargetKind& kind : pictures::TargetKinds())
        for (float progress : pictures::TARGET_PROGRESS)
            expected.insert(pictures::TargetPictureName(kind, progress) + ".png");
    // A set drops duplicates, so the size also proves that no two pictures share a name. Each skin
    // has 8, yaws and faces together, and 7 target kinds come at 3 stages each.
    ASSERT_EQ(expected.size(), static_cast<size_t>(Art::SKIN_COUNT * 8 + 7 * 3));
    EXPECT_NE(run.output.find("wrote " + std::to_string(expected.size()) + " pictures"), std::string::npos);

    std::set<std::string> written;
    // The error file lies in m_folder, outside this folder, so it does not disturb the comparison.
    for (const auto& entry : fs::directory_iterator(folder)) written.insert(entry.path().filename());
    std::set<std::string> all = expected;
    all.insert("index.html");
    EXPECT_EQ(written, all) << "one file per picture and the index, nothing else";

    for (const std::string& name : {std::string("skin0_front.png"), std::string("target_LongPlug_90.png")}) {
        SCOPED_TRACE(name);
        const Image image = Decode(folder / name);
        ASSERT_TRUE(image.ok());
        EXPECT_EQ(image.width, 540);
        EXPECT_EQ(image.height, 960);
        ExpectNotBlank(image, 0.8);  // a portrait stands before a plain background
    }
    // Pictures meant to differ do.
    EXPECT_GT(Differing(Decode(folder / "skin0_front.png"), Decode(folder / "skin3_front.png")), 10000);
    EXPECT_GT(Differing(Decode(folder / "target_Bump_0.png"), Decode(folder / "target_Bump_90.png")), 1000);

    const std::string index = ReadFile(folder / "index.html");
    std::set<std::string> shown;
    // Collects the file name from each image tag. The search text is 10 characters long, so the
    // name starts at + 10 and runs to the next quote.
    for (size_t at = index.find("<img src=\""); at != std::string::npos; at = index.find("<img src=\"", at + 1)) {
        const size_t from = at + 10;
        shown.insert(index.substr(from, index.find('"', from) - from));
    }
    EXPECT_EQ(shown, expected) << "the contact sheet shows every picture once";
    EXPECT_NE(index.find("<figcaption>Skin 0 from the front</figcaption>"), std::string::npos);
}

// ---- bad input ------------------------------------------------------------------------------------------

TEST_F(PictureCommands, BadInputIsOneLineAndStatusTwoAndLeavesNoFile) {
    // This empty folder and the plain file below are what the cases about bad output paths refer
    // to.
    fs::create_directories(In("folder"));
    std::ofstream(In("plain")) << "a file, not a folder";
    const std::string png = ShellQuote(In("out.png").string()), svg = ShellQuote(In("out.svg").string());
    struct Case {
        const char* what;
        std::string args;
        // Settings for the tool's environment, empty unless a case needs one, with a trailing
        // space because Tool joins it to the path.
        std::string environment = "";
    };
    // The case without a GL context names a video driver that does not exist. Here that failure is
    // the expected result, so this test does not skip on it.
    const Case cases[] = {
        {"day 0", "preview 0 --out " + png},
        {"a negative day", "preview -3 --out " + png},
        {"a day that is no number", "preview 1st --out " + png},
        {"a day past the last", "preview 1000001 --out " + png},
        {"no day", "preview --out " + png},
        {"two days", "preview 1 2 --out " + png},
        {"no --out", "preview 1"},
        {"--out without a value", "preview 1 --out"},
        {"an output in a missing folder", "preview 1 --out " + ShellQuote(In("missing/out.png").string())},
        {"an output under a file", "preview 1 --out " + ShellQuote(In("plain/out.png").string())},
        {"an output that is a folder", "preview 1 --out " + ShellQuote(In("folder").string())},
        {"a size too small", "preview 1 --size 8x8 --out " + png},
        {"a size with no height", "preview 1 --size 540 --out " + png},
        {"an unknown language", "preview 1 --lang fr --out " + png},
        {"a seed that is no number", "preview 1 --seed x --out " + png},
        {"an unknown option", "preview 1 --fast --out " + png},
        {"no GL context", "preview 1 --out " + png, "SDL_VIDEODRIVER=no-such-driver "},
        {"a curve from day 0", "curve 0-10 --out " + svg},
        {"a curve running backwards", "curve 10-5 --out " + svg},
        {"a curve past the last day", "curve 1-1000001 --out " + svg},
        {"a curve without --out", "curve 1-10"},
        {"a curve into a missing folder", "curve 1-10 --out " + ShellQuote(In("missing/out.svg").string())},
        {"a curve with --size", "curve 1-10 --size 10x10 --out " + svg},
        {"a gallery without a folder", "gallery"},
        {"a gallery under a file", "gallery " + ShellQuote(In("plain/gallery").string())},
        {"a gallery of two folders", "gallery a b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = Tool(c.args, c.environment);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        const std::vector<std::string> lines = Lines(m_errors);
        // Fatal, because the next line reads the first entry.
        ASSERT_EQ(lines.size(), 1u) << m_errors;
        EXPECT_EQ(lines[0].rfind("snubble-tool: ", 0), 0u) << lines[0];
    }
    // Looked at once after all cases, so a stray file shows that some case left it but not which
    // one.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_folder.Path())) left.insert(entry.path().filename());
    EXPECT_EQ(left, (std::set<std::string>{"folder", "plain", "stderr.txt"})) << "no picture, no temporary";
    // Naming a folder as the output must not put a picture inside it either.
    EXPECT_TRUE(fs::is_empty(In("folder")));
}

}  // namespace
