/*
 * Runs the localizer and its label components in a headless engine, over small tables written to a
 * temporary folder or over the packaged ones. ResourceRootScope and LanguageScope redirect two
 * process-wide settings and must be in place before the localizer is first asked for, because it
 * picks and reads its table once per run. Text then flows from table file to tag map to label: a
 * component takes the label's authored text as its tag and replaces it with the looked-up text.
 * The last tests cover registration, label choice and font changes.
 */
#include "support/EngineFixture.h"
#include "support/RunProgram.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"

#include <engine/core/Engine.h>
#include <engine/core/Scene.h>
#include <engine/device/Device.h>
#include <engine/storage/Resources.h>
#include <engine/ui/Label.h>
#include <engine/ui/RichLabel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

using engine::Label;
using engine::RichLabel;
using engine::SystemLanguage;

namespace {

// Points the packaged resources at another folder for one test.
class ResourceRootScope {
public:
    explicit ResourceRootScope(const std::filesystem::path& root) : m_old(engine::Resources::Root()) {
        engine::Resources::SetRoot(root);
    }
    ~ResourceRootScope() { engine::Resources::SetRoot(m_old); }

private:
    std::filesystem::path m_old;
};

// Pretends the device runs in a language for one test; also puts the default table store back.
class LanguageScope {
public:
    explicit LanguageScope(SystemLanguage language) { engine::Device::SetLanguageOverride(language); }
    ~LanguageScope() {
        engine::Device::SetLanguageOverride(std::nullopt);
        // The store choice is static, so a test that switched it would otherwise affect the ones
        // after it.
        theLocalizer::SetUseDictionary(true);
    }
};

// A path such as "Text/Eng/Menu" becomes "Text/Eng/Menu.txt" under the root. Binary mode keeps the
// line breaks as written, and the temporary stream closes at the end of its statement, so the file
// is complete before it is loaded.
void WriteResource(const std::filesystem::path& root, const std::string& path, const std::string& text) {
    const std::filesystem::path file = root / (path + ".txt");
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// A plain label with the given authored text and the localising component on top of it.
Label* LocalizedLabel(const std::string& authored) {
    engine::SceneObject* object = engine::CreateObject("label " + authored);
    Label* label = object->AddComponent<Label>();
    // The text is set before the localising component is added, because that component reads the
    // tag from the label and then overwrites it.
    label->SetText(authored);
    object->AddComponent<TavLocalizerText>();
    return label;
}

RichLabel* LocalizedRichLabel(const std::string& authored) {
    engine::SceneObject* object = engine::CreateObject("rich label " + authored);
    RichLabel* label = object->AddComponent<RichLabel>();
    label->SetText(authored);
    object->AddComponent<TavLocalizerText>();
    return label;
}

// Six lines of the root block give five entries, since DUP appears twice; INNER lies in a nested
// block and is no entry. The doubled backslash puts a backslash and an n into the file, not a line
// break.
const char* const SMALL_TABLE = "Menu\n"
                                "{\n"
                                "    TITLE \"Line one\\nLine two\"\n"
                                "    DUP \"first\"\n"
                                "    DUP \"second\"\n"
                                "    EMPTY\n"
                                "    KEY \"upper\"\n"
                                "    PLAIN word more\n"
                                "    SUB\n"
                                "    {\n"
                                "        INNER \"nested\"\n"
                                "    }\n"
                                "}\n";

// A headless engine whose English table is SMALL_TABLE.
class LocalizerWithSmallTable : public testsupport::EngineTest {
protected:
    LocalizerWithSmallTable() { WriteResource(m_dir.Path(), "Text/Eng/Menu", SMALL_TABLE); }

    // Member order matters: m_root needs the path of m_dir, and in reverse destruction the old
    // root is back before the folder object is gone.
    testsupport::TempDir m_dir;
    ResourceRootScope m_root{m_dir.Path()};
    LanguageScope m_language{SystemLanguage::English};
};

// A headless engine over the game's packaged tables.
class LocalizerWithPackagedTables : public testsupport::EngineTest {
protected:
    ResourceRootScope m_root{SNUBBLE_SOURCE_DIR "/resources"};
    LanguageScope m_language{SystemLanguage::English};
};

}  // namespace

TEST(theLocalizer, ReadsTheTableOfTheSystemLanguageOnceForTheRun) {
    testsupport::TempDir dir;
    // Both tables hold the same tag with different texts, so the answer shows which file was read.
    WriteResource(dir.Path(), "Text/Cn/Menu", "Menu\n{\n    WHICH \"cn\"\n}\n");
    WriteResource(dir.Path(), "Text/Eng/Menu", "Menu\n{\n    WHICH \"eng\"\n}\n");
    ResourceRootScope root(dir.Path());

    struct Case {
        SystemLanguage language;
        const char* expected;
    };
    // Simplified Chinese alone selects the Chinese table; the traditional script falls to English
    // like the rest.
    const Case cases[] = {{SystemLanguage::ChineseSimplified, "cn"},
                          {SystemLanguage::ChineseTraditional, "eng"},
                          {SystemLanguage::English, "eng"},
                          {SystemLanguage::Other, "eng"},
                          {SystemLanguage::Unknown, "eng"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        LanguageScope language(c.language);
        // A new engine per case gives a new localizer that may choose again. It is declared after
        // the language scope, so it starts with the override set and ends before the override is
        // lifted.
        engine::Engine engine;
        theLocalizer* localizer = theLocalizer::I();
        ASSERT_NE(localizer, nullptr);
        EXPECT_EQ(localizer->GetText("WHICH"), c.expected);

        // Switches to the language whose table would give the other answer, so a second read would
        // show. The scope's destructor still clears this override.
        const bool wasChinese = c.language == SystemLanguage::ChineseSimplified;
        engine::Device::SetLanguageOverride(wasChinese ? SystemLanguage::English
                                                       : SystemLanguage::ChineseSimplified);
        EXPECT_EQ(theLocalizer::I(), localizer);
        EXPECT_EQ(localizer->GetText("WHICH"), c.expected) << "the language is chosen once per run";
    }
}

TEST_F(LocalizerWithSmallTable, EveryLineOfTheRootBlockIsOneEntry) {
    const theLocalizer* localizer = theLocalizer::I();
    struct Case {
        const char* tag;
        const char* text;
    };
    // Just the first argument becomes the text, so PLAIN gives "word" and drops "more".
    const Case cases[] = {
        {"TITLE", "Line one\nLine two"},  // backslash-n in the file is a real line break
        {"DUP", "second"},                // the later line wins
        {"EMPTY", ""},                    // no argument: the empty text
        {"KEY", "upper"},
        {"key", ""},   // tags are case-sensitive
        {"KEY ", ""},  // and are not trimmed
        {"PLAIN", "word"},
        {"INNER", ""},  // lines of nested blocks are not entries
        {"SUB", ""},
        {"MISSING", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(localizer->GetText(c.tag), c.text);
    }
    // GetText gives an empty text for a missing tag too, so the map itself has to be asked.
    EXPECT_EQ(localizer->m_dTags.count("EMPTY"), 1u) << "a line without text still stores its tag";
}

TEST_F(LocalizerWithSmallTable, AddTakesNothingFromATableThatCannotBeRead) {
    struct Case {
        const char* name;
        const char* text;  // nullptr: no such resource
    };
    // The KEY lines carry "lost", so a table applied in part would show. In the nested header case
    // a good line comes before the error, and the last case has a proper block with nothing to
    // add.
    const Case cases[] = {
        {"missing", nullptr},
        {"blank first line", "\nMenu\n{\n    KEY \"lost\"\n}\n"},
        {"comment before the header", "// table\nMenu\n{\n    KEY \"lost\"\n}\n"},
        {"no opening brace", "Menu\n    KEY \"lost\"\n"},
        {"bad nested header after good lines", "Menu\n{\n    KEY \"lost\"\n    SUB a b\n    {\n    }\n}\n"},
        {"no lines at all", "Menu\n{\n}\n"},
    };
    theLocalizer* localizer = theLocalizer::I();
    const size_t entriesBefore = localizer->m_dTags.size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Text/Extra/") + c.name;
        if (c.text) WriteResource(m_dir.Path(), path, c.text);
        EXPECT_FALSE(localizer->Add(path, false));
        EXPECT_EQ(localizer->GetText("KEY"), "upper");
        EXPECT_EQ(localizer->m_dTags.size(), entriesBefore);
    }
    // A well-formed table in the same folder does load and overwrites KEY, so the refusals above
    // come from the tables themselves.
    WriteResource(m_dir.Path(), "Text/Extra/good", "Menu\n{\n    KEY \"replaced\"\n}\n");
    EXPECT_TRUE(localizer->Add("Text/Extra/good", false));
    EXPECT_EQ(localizer->GetText("KEY"), "replaced");
}

TEST_F(LocalizerWithSmallTable, CollectingKeepsThePairsAsideAsWritten) {
    theLocalizer* localizer = theLocalizer::I();
    WriteResource(m_dir.Path(), "Text/Extra/more",
                  "More\n{\n    NEW \"a\\nb\"\n    NEW \"c\"\n    BARE\n}\n");
    // Passing true sends the pairs to m_tempList instead of the table. The header word is free:
    // More works as well as Menu.
    ASSERT_TRUE(localizer->Add("Text/Extra/more", true));

    // The list keeps file order and repeated tags, where the table would keep the later one. The
    // escape stays as two characters.
    ASSERT_EQ(localizer->m_tempList.size(), 3u);
    EXPECT_EQ(localizer->m_tempList[0].m_tag, "NEW");
    EXPECT_EQ(localizer->m_tempList[0].m_text, "a\\nb");
    EXPECT_EQ(localizer->m_tempList[1].m_text, "c");
    EXPECT_EQ(localizer->m_tempList[2].m_tag, "BARE");
    EXPECT_EQ(localizer->m_tempList[2].m_text, "");
    EXPECT_EQ(localizer->GetText("NEW"), "") << "collected pairs are not in the table";
}

TEST_F(LocalizerWithSmallTable, SwitchingTheStoreMakesTheOtherEmptyStoreActive) {
    theLocalizer* localizer = theLocalizer::I();
    // The switch is static and leaves the instance alone; lookups and AddText both go to the store
    // that is active.
    theLocalizer::SetUseDictionary(false);
    EXPECT_EQ(localizer->GetText("KEY"), "");
    localizer->AddText("KEY", "other store");
    EXPECT_EQ(localizer->GetText("KEY"), "other store");

    // KEY still reads "upper", so the text added meanwhile stayed in the other store and the first
    // was kept intact.
    theLocalizer::SetUseDictionary(true);
    EXPECT_EQ(localizer->GetText("KEY"), "upper");
}

TEST_F(LocalizerWithSmallTable, TheTableLivesForTheWholeRunAndLaterCopiesDestroyThemselves) {
    theLocalizer* first = theLocalizer::I();
    // ADDED is in no file, so it would be lost if the table were read again.
    first->AddText("ADDED", "kept");
    engine::SceneManager::Register("Next", [](engine::Scene&) {
        engine::CreateObject("later localizer")->AddComponent<theLocalizer>();
    });
    ASSERT_TRUE(engine::SceneManager::LoadScene("Next"));
    Frames(2);

    EXPECT_EQ(theLocalizer::I(), first);
    EXPECT_EQ(engine::FindObjectsOfType<theLocalizer>().size(), 1u);
    EXPECT_EQ(engine.FindObject("later localizer"), nullptr);
    EXPECT_EQ(first->GetText("ADDED"), "kept");
    EXPECT_EQ(first->GetText("KEY"), "upper");
}

TEST_F(LocalizerWithSmallTable, AnInstanceCreatedInsideACreationBatchAnswersAtOnce) {
    Label* label = nullptr;
    {
        // Components do not wake while the batch is open, so Initialize has to load the table
        // itself for the lookup inside the block to work.
        engine::CreationBatch batch;
        theLocalizer* localizer = theLocalizer::Initialize();
        ASSERT_NE(localizer, nullptr);
        EXPECT_EQ(localizer->GetText("KEY"), "upper");

        engine::SceneObject* object = engine::CreateObject("batched label");
        object->AddComponent<TavLocalizerText>();
        label = object->AddComponent<Label>();
        label->SetText("KEY");  // authored after the components were added, before the batch wakes them
    }
    // Read after the block has closed: waking the batch is what replaces the tag, and by then the
    // label added after the localising component is in place.
    EXPECT_EQ(label->GetText(), "upper");
    EXPECT_EQ(engine::FindObjectsOfType<theLocalizer>().size(), 1u);
    EXPECT_EQ(theLocalizer::I()->m_dTags.size(), 5u) << "the table is read once";
}

TEST(TavLocalizerText, LabelsShowTheTextOfTheirAuthoredTagInEitherLanguage) {
    ResourceRootScope root(SNUBBLE_SOURCE_DIR "/resources");
    struct Case {
        SystemLanguage language;
        const char* play;
        const char* ok;
    };
    const Case cases[] = {{SystemLanguage::English, "PLAY", "OK"},
                          {SystemLanguage::ChineseSimplified, "开始", "确定"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.play);
        LanguageScope language(c.language);
        engine::Engine engine;
        Label* play = LocalizedLabel(std::string(LocalizerTags::PLAY));
        RichLabel* ok = LocalizedRichLabel(std::string(LocalizerTags::MB_OK));
        // A tag without an entry blanks the label instead of leaving the tag on screen.
        Label* unknown = LocalizedLabel("NOT_A_TAG");
        Label* lowercase = LocalizedLabel("play");

        EXPECT_EQ(play->GetText(), c.play);
        EXPECT_EQ(ok->GetText(), c.ok);
        EXPECT_EQ(unknown->GetText(), "") << "no fallback between the languages";
        EXPECT_EQ(lowercase->GetText(), "");
    }
}

TEST_F(LocalizerWithPackagedTables, AnObjectWithBothLabelKindsLocalisesThePlainOne) {
    engine::SceneObject* object = engine::CreateObject("both");
    Label* plain = object->AddComponent<Label>();
    plain->SetText("PLAY");
    RichLabel* rich = object->AddComponent<RichLabel>();
    rich->SetText("MB_OK");
    auto* localized = object->AddComponent<TavLocalizerText>();

    // In English the text of PLAY equals its tag, so m_tag is what shows which label was used. The
    // rich label still reads MB_OK; localised, it would read OK.
    EXPECT_EQ(localized->m_tag, "PLAY");
    EXPECT_EQ(plain->GetText(), "PLAY");
    EXPECT_EQ(rich->GetText(), "MB_OK");
}

TEST_F(LocalizerWithPackagedTables, AnObjectWithoutLabelHasNoTagAndIgnoresTexts) {
    auto* localized = engine::CreateObject("bare")->AddComponent<TavLocalizerText>();
    EXPECT_FALSE(localized->m_tag.has_value());
    EXPECT_FALSE(localized->GetText().has_value());
    // With neither label kind there is nothing to write to: both calls pass without effect and the
    // colour reads as the white default.
    localized->SetText("anything");
    localized->UpdateText();
    EXPECT_FALSE(localized->GetText().has_value());
    EXPECT_EQ(localized->GetColor(), engine::Color::White());
}

TEST_F(LocalizerWithSmallTable, UpdatingAllTextsRewritesLiveLabelsAndForgetsDestroyedOnes) {
    Label* kept = LocalizedLabel("KEY");
    Label* gone = LocalizedLabel("DUP");
    engine::Destroy(&gone->Object());
    Frames(1);

    theLocalizer* localizer = theLocalizer::I();
    localizer->AddText("KEY", "changed");
    localizer->AddText("DUP", "changed too");
    EXPECT_EQ(kept->GetText(), "upper") << "labels keep their text until they are updated";
    localizer->UpdateAllTexts();

    EXPECT_EQ(kept->GetText(), "changed");
    // The destroyed label's entry is gone, and registering the survivor again must not add a
    // second one.
    ASSERT_EQ(localizer->m_localizeTexts.size(), 1u);
    auto* registered = localizer->m_localizeTexts.front().Get();
    localizer->Register(registered);
    EXPECT_EQ(localizer->m_localizeTexts.size(), 1u) << "a label registers once";
}

TEST_F(LocalizerWithSmallTable, ReloadingAScenesLabelsDoesNotGrowTheRegistrationList) {
    engine::SceneManager::Register("Labels", [](engine::Scene&) {
        LocalizedLabel("KEY");
        LocalizedLabel("DUP");
    });
    // Five loads register ten labels in total, but those of the earlier scenes are destroyed, so
    // two entries have to remain.
    for (int load = 0; load < 5; ++load) {
        ASSERT_TRUE(engine::SceneManager::LoadScene("Labels"));
        Frames(2);
    }
    const theLocalizer* localizer = theLocalizer::I();
    EXPECT_EQ(localizer->m_localizeTexts.size(), 2u);
    for (const auto& label : localizer->m_localizeTexts)
        EXPECT_EQ(label->GetText(), label->m_tag == "KEY" ? "upper" : "second");
}

TEST_F(LocalizerWithSmallTable, TextComponentsPreferThePlainLabelThenTheRichOne) {
    struct Case {
        const char* name;
        bool plain;
        bool rich;
    };
    const Case cases[] = {{"plain only", true, false},
                          {"rich only", false, true},
                          {"both", true, true},
                          {"neither", false, false}};
    const engine::Color blue{0, 0, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::SceneObject* object = engine::CreateObject(c.name);
        Label* plain = c.plain ? object->AddComponent<Label>() : nullptr;
        RichLabel* rich = c.rich ? object->AddComponent<RichLabel>() : nullptr;
        if (rich) rich->SetText("rich before");
        auto* text = object->AddComponent<TavText>();

        text->SetText("written");
        text->SetColor(blue);

        const std::optional<std::string> expected =
            (c.plain || c.rich) ? std::optional<std::string>("written") : std::nullopt;
        EXPECT_EQ(text->GetText(), expected);
        EXPECT_EQ(text->GetColor(), (c.plain || c.rich) ? blue : engine::Color::White());
        // With both present the plain label takes the writes, so the rich one keeps its earlier
        // text and default colour.
        if (plain && rich) {
            EXPECT_EQ(rich->GetText(), "rich before");
            EXPECT_EQ(rich->GetColor(), engine::Color::White());
        }
    }
}

TEST_F(LocalizerWithSmallTable, FontChangersReachEveryLabelOfTheirKindActiveOrNot) {
    Label* active = engine::CreateObject("active")->AddComponent<Label>();
    engine::SceneObject* hiddenParent = engine::CreateObject("hidden parent");
    // This label becomes inactive through its parent, not by its own flag, and still has to be
    // found.
    Label* underHidden = engine::CreateObject("child", &hiddenParent->GetTransform())->AddComponent<Label>();
    hiddenParent->SetActive(false);
    engine::SceneObject* persistent = engine::CreateObject("persistent");
    Label* survivor = persistent->AddComponent<Label>();
    // Takes the label out of the current scene's lifetime, so the search has to reach objects that
    // survive scene loads too.
    engine::DontDestroyOnLoad(persistent);
    RichLabel* rich = engine::CreateObject("rich")->AddComponent<RichLabel>();

    auto* changer = engine::CreateObject("font changer")->AddComponent<TavChangeFont>();
    changer->m_newFont = "wqy-microhei";
    changer->ChangeFont();
    for (Label* label : {active, underHidden, survivor}) EXPECT_EQ(label->GetFont(), "wqy-microhei");
    // Neither changer touches the other kind; the empty asset name here means the rich label was
    // left alone.
    EXPECT_EQ(rich->GetFontAsset(), "");

    auto* richChanger = engine::CreateObject("rich font changer")->AddComponent<TavChangeRichTextFont>();
    richChanger->m_newAsset = "title SDF";
    richChanger->ChangeFont();
    EXPECT_EQ(rich->GetFontAsset(), "title SDF");
    EXPECT_EQ(active->GetFont(), "wqy-microhei");
}
