#pragma once
// The language table (tag → display text) and the label components that show its texts.

#include "framework/TavOnValidate.h"

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/device/Device.h>
#include <engine/math/Math.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class Label;
class RichLabel;
}  // namespace engine

class TavLocalizerText;

// One tag and its text, kept aside by Add(file, true).
struct LocalizerTemp {
    std::string m_tag;   // the line's name
    std::string m_text;  // its first argument, as written
};

// The one table of the run: chosen from the system language when it is created, it survives scene loads.
class theLocalizer : public engine::Component {
public:
    static constexpr std::string_view TABLE_CN = "Text/Cn/Menu";    // simplified Chinese
    static constexpr std::string_view TABLE_ENG = "Text/Eng/Menu";  // every other language
    static constexpr const char* OBJECT_NAME = "theLocalizer";      // the object Initialize creates
    static inline bool Loaded = false;                              // not used

    static theLocalizer* I();           // the instance, created first when there is none
    static theLocalizer* Initialize();  // creates the instance on its own object unless one exists
    static bool UseDictionary() { return m_bUseDictionary; }            // which of the two stores is active
    static void SetUseDictionary(bool use) { m_bUseDictionary = use; }  // the other store starts empty
    static std::string_view TablePathFor(engine::SystemLanguage language);  // resource path of its table

    // Reads the tag file at a resource path; false when it could not be read (nothing changes then) or
    // holds no line. Lines of the root block are stored, or only kept in m_tempList when collectOnly.
    bool Add(std::string_view sFileName, bool collectOnly);
    void AddText(std::string_view sTag, std::string_view sText);  // "\n" as two characters → line feed
    const std::string& GetText(std::string_view sTag) const;      // empty when the tag is missing
    void Register(TavLocalizerText* label);                       // once per label; shows its text now
    void UpdateAllTexts();                                        // every registered label, in order

    std::vector<LocalizerTemp> m_tempList;                       // pairs collected by Add(file, true)
    std::unordered_map<std::string, std::string> m_dTags;        // the table while UseDictionary is on
    std::unordered_map<std::string, std::string> m_hTags;        // the table while it is off
    bool m_build = false;                                        // not used
    std::vector<engine::Ref<TavLocalizerText>> m_localizeTexts;  // registration order; dead ones dropped

protected:
    void Awake() override;  // the first copy becomes the instance; later copies destroy their object

private:
    void BecomeInstance();  // takes the instance slot and loads the system language's table
    std::unordered_map<std::string, std::string>& ActiveTable();              // the store UseDictionary picks
    const std::unordered_map<std::string, std::string>& ActiveTable() const;  // the same, for reading

    static inline engine::Ref<theLocalizer> _i;  // reads null once the instance is destroyed
    static inline bool m_bUseDictionary = true;  // the store of the whole process
    bool m_isInstance = false;                   // this component holds the table of the run
};

// Shows the table's text on the label of its object: the label's authored text is the tag.
class TavLocalizerText : public Tav::TavOnValidate {
public:
    bool OnValidate() override;  // finds the plain and rich labels of the object

    void UpdateText();                           // the table's text of m_tag
    std::optional<std::string> GetText() const;  // the plain label's, else the rich label's; none without
    void SetText(std::string_view s);            // on the plain label, else the rich label, else nowhere
    engine::Color GetColor() const;              // the plain label's, else the rich label's, else white
    void SetColor(engine::Color c);              // with the same preference

    engine::Ref<engine::Label> m_text;          // the plain label, or none
    engine::Ref<engine::RichLabel> m_richText;  // the rich label, or none
    std::optional<std::string> m_tag;           // none when the object has no label

protected:
    void Awake() override;  // takes the tag from the label and registers with the table
};

// One face for a label of either kind, without localisation (message box, text popup).
class TavText : public Tav::TavOnValidate {
public:
    bool OnValidate() override;  // finds the plain and rich labels of the object

    std::optional<std::string> GetText() const;  // the plain label's, else the rich label's; none without
    void SetText(std::string_view s);            // on the plain label, else the rich label, else nowhere
    engine::Color GetColor() const;              // the plain label's, else the rich label's, else white
    void SetColor(engine::Color c);              // with the same preference

    engine::Ref<engine::Label> m_text;          // the plain label, or none
    engine::Ref<engine::RichLabel> m_richText;  // the rich label, or none

protected:
    void Awake() override;  // finds the labels when the scene did not validate the component
};

// Puts one font on every plain label of the loaded scenes, active or not.
class TavChangeFont : public engine::Component {
public:
    void ChangeFont();  // every plain label, including those of objects that survive loads

    std::string m_newFont;  // font name for plain labels
};

// Puts one font asset on every rich label of the loaded scenes, active or not.
class TavChangeRichTextFont : public engine::Component {
public:
    void ChangeFont();  // every rich label, including those of objects that survive loads

    std::string m_newAsset;  // font asset name for rich labels
};
