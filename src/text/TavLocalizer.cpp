/*
 * Holds the table from tag to display text and keeps label components in step with it. The single
 * theLocalizer is created on first use through I(), reads the table of the system language with
 * Add and stores each pair through AddText. A TavLocalizerText takes its label's authored text as
 * the tag when it wakes, then registers and gets the table's text at once. Changing the table does
 * not touch the labels: UpdateAllTexts has to be called afterwards. The remaining components wrap
 * a label without the table or set fonts across all labels.
 */
#include "text/TavLocalizer.h"

#include "text/TagFile.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/SceneObject.h>
#include <engine/ui/Label.h>
#include <engine/ui/RichLabel.h>

#include <algorithm>

namespace {

constexpr std::string_view LOG_TAG = "theLocalizer";

// GetText returns a reference, so a missing tag needs a string that outlives the call.
const std::string EMPTY_TEXT;

// The two-character sequence backslash + n in table texts stands for a line break.
std::string WithLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // The bounds test lets a backslash at the very end through as ordinary text. Four
        // characters a, backslash, n, b become three: a, line feed, b.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The plain label wins over the rich label for every read and write of the two text components.
std::optional<std::string> TextOf(const engine::Ref<engine::Label>& text,
                                  const engine::Ref<engine::RichLabel>& richText) {
    if (text) return text->GetText();
    if (richText) return richText->GetText();
    // No value means that there is no label at all, which differs from a label with empty text.
    return std::nullopt;
}

void SetTextOf(engine::Ref<engine::Label>& text, engine::Ref<engine::RichLabel>& richText,
               std::string_view s) {
    if (text) {
        text->SetText(std::string(s));
    } else if (richText) {
        richText->SetText(std::string(s));
    }
}

engine::Color ColorOf(const engine::Ref<engine::Label>& text,
                      const engine::Ref<engine::RichLabel>& richText) {
    if (text) return text->GetColor();
    if (richText) return richText->GetColor();
    return engine::Color::White();
}

void SetColorOf(engine::Ref<engine::Label>& text, engine::Ref<engine::RichLabel>& richText, engine::Color c) {
    if (text) {
        text->SetColor(c);
    } else if (richText) {
        richText->SetColor(c);
    }
}

// Looks up both label kinds on the component's own object.
void FindLabels(const engine::Component& owner, engine::Ref<engine::Label>& text,
                engine::Ref<engine::RichLabel>& richText) {
    // Both references are overwritten on every call, so validating again also forgets a label that
    // has been removed. The pointers are tested because GetComponent may find nothing.
    engine::Label* label = owner.GetComponent<engine::Label>();
    engine::RichLabel* richLabel = owner.GetComponent<engine::RichLabel>();
    text = label ? label->RefAs<engine::Label>() : engine::Ref<engine::Label>();
    richText = richLabel ? richLabel->RefAs<engine::RichLabel>() : engine::Ref<engine::RichLabel>();
}

}  // namespace

// Can return null when no engine is running, so callers have to test the result.
theLocalizer* theLocalizer::I() {
    if (theLocalizer* instance = _i.Get()) return instance;
    return Initialize();
}

theLocalizer* theLocalizer::Initialize() {
    // Tested here as well as in I(), because Initialize can be called directly and must not create
    // a second table.
    if (theLocalizer* instance = _i.Get()) return instance;
    if (!engine::Engine::Current()) {
        engine::Log::Warning(LOG_TAG, "no engine is running, so there is no table; texts stay empty");
        return nullptr;
    }
    engine::SceneObject* object = engine::CreateObject(OBJECT_NAME);
    // Awake may already have run when this returns and have taken the instance slot, which is why
    // _i is tested before BecomeInstance is called.
    theLocalizer* created = object->AddComponent<theLocalizer>();
    // Inside a creation batch the component wakes later; it must answer look-ups from now on.
    if (!_i) created->BecomeInstance();
    return _i.Get();
}

std::string_view theLocalizer::TablePathFor(engine::SystemLanguage language) {
    return language == engine::SystemLanguage::ChineseSimplified ? TABLE_CN : TABLE_ENG;
}

void theLocalizer::Awake() {
    // Initialize may have called BecomeInstance before this wake; running it again would load the
    // table a second time.
    if (m_isInstance) return;
    if (_i && _i.Get() != this) {
        // Removes the whole object, along with any other component on it.
        engine::Destroy(&Object());  // a later scene's copy: the first table stays
        return;
    }
    BecomeInstance();
}

void theLocalizer::BecomeInstance() {
    _i = RefAs<theLocalizer>();
    m_isInstance = true;
    // The result is not used: if the table cannot be read, the instance still stands and look-ups
    // return empty text.
    Add(TablePathFor(engine::Device::GetSystemLanguage()), false);
    engine::DontDestroyOnLoad(&Object());
}

// Merges into the active store without clearing it, so a later file overrides tags that an earlier
// one set.
bool theLocalizer::Add(std::string_view sFileName, bool collectOnly) {
    TagFile file;
    // ResourceLoad reports failure with true, the reverse of this method's own result.
    if (file.ResourceLoad(sFileName, false, false)) return false;  // the reader has said why
    bool handled = false;
    for (const auto& line : file.m_root.m_lines) {
        std::string text;
        // A line without arguments leaves text empty, and its tag is still stored.
        line->GetArgString(0, text);
        if (collectOnly) {
            // Collected texts stay as written; backslash-n pairs are converted only in AddText.
            m_tempList.push_back(LocalizerTemp{line->m_name, text});
        } else {
            AddText(line->m_name, text);
        }
        handled = true;
    }
    return handled;
}

void theLocalizer::AddText(std::string_view sTag, std::string_view sText) {
    // The last text for a tag wins. Only the store that is active at this moment changes.
    ActiveTable().insert_or_assign(std::string(sTag), WithLineBreaks(sText));
}

// The reference points into the table, so a later AddText for the same tag changes the string
// behind it. Copy the text if it has to last.
const std::string& theLocalizer::GetText(std::string_view sTag) const {
    const auto& table = ActiveTable();
    auto found = table.find(std::string(sTag));
    return found == table.end() ? EMPTY_TEXT : found->second;
}

void theLocalizer::Register(TavLocalizerText* label) {
    if (!label) return;
    // Labels of unloaded scenes are forgotten here too, so scene reloads cannot grow the list for ever.
    std::erase_if(m_localizeTexts, [](const engine::Ref<TavLocalizerText>& known) { return !known; });
    const auto same = [label](const engine::Ref<TavLocalizerText>& known) { return known.Get() == label; };
    // A label that is already known is not refreshed here; UpdateAllTexts does that.
    if (std::any_of(m_localizeTexts.begin(), m_localizeTexts.end(), same)) return;
    m_localizeTexts.push_back(label->RefAs<TavLocalizerText>());
    label->UpdateText();
}

void theLocalizer::UpdateAllTexts() {
    // Labels of unloaded scenes are gone; they are forgotten rather than written to.
    std::erase_if(m_localizeTexts, [](const engine::Ref<TavLocalizerText>& label) { return !label; });
    // Iterating over the copy keeps the loop valid if Register grows m_localizeTexts meanwhile. A
    // label added that way has already received its text from Register.
    const std::vector<engine::Ref<TavLocalizerText>> labels = m_localizeTexts;  // an update may register more
    for (const auto& label : labels) {
        // Tested again because an earlier update in this loop may have destroyed a later label.
        if (label) label->UpdateText();
    }
}

// Switching stores moves no texts: entries added under the other setting stay there and are not
// found until it is switched back.
std::unordered_map<std::string, std::string>& theLocalizer::ActiveTable() {
    return m_bUseDictionary ? m_dTags : m_hTags;
}

const std::unordered_map<std::string, std::string>& theLocalizer::ActiveTable() const {
    return m_bUseDictionary ? m_dTags : m_hTags;
}

bool TavLocalizerText::OnValidate() {
    // When the base class declines, the label references stay as they were.
    if (!TavOnValidate::OnValidate()) return false;
    FindLabels(*this, m_text, m_richText);
    return true;
}

void TavLocalizerText::Awake() {
    OnValidate();  // a scene that did not validate the component still gets its labels found
    // The tag has to be read before Register, which calls UpdateText and overwrites the authored
    // text. Read afterwards, it would be the translated text instead of the key.
    m_tag = GetText();
    // Without an instance the label is not registered and keeps its authored text.
    if (theLocalizer* localizer = theLocalizer::I()) localizer->Register(this);
}

void TavLocalizerText::UpdateText() {
    theLocalizer* localizer = theLocalizer::I();
    // No table, no tag or an unknown tag all blank the label; the tag itself is never shown in
    // their place.
    SetText(localizer && m_tag ? localizer->GetText(*m_tag) : EMPTY_TEXT);
}

std::optional<std::string> TavLocalizerText::GetText() const { return TextOf(m_text, m_richText); }

void TavLocalizerText::SetText(std::string_view s) { SetTextOf(m_text, m_richText, s); }

engine::Color TavLocalizerText::GetColor() const { return ColorOf(m_text, m_richText); }

void TavLocalizerText::SetColor(engine::Color c) { SetColorOf(m_text, m_richText, c); }

bool TavText::OnValidate() {
    if (!TavOnValidate::OnValidate()) return false;
    FindLabels(*this, m_text, m_richText);
    return true;
}

// Runs the same look-up as validation, so the label references are set even if OnValidate was not
// called before.
void TavText::Awake() { OnValidate(); }

std::optional<std::string> TavText::GetText() const { return TextOf(m_text, m_richText); }

void TavText::SetText(std::string_view s) { SetTextOf(m_text, m_richText, s); }

engine::Color TavText::GetColor() const { return ColorOf(m_text, m_richText); }

void TavText::SetColor(engine::Color c) { SetColorOf(m_text, m_richText, c); }

void TavChangeFont::ChangeFont() {
    // A single pass over the labels that exist now; labels created later keep their own font until
    // this is called again.
    for (engine::Label* label : engine::FindObjectsOfType<engine::Label>(true)) label->SetFont(m_newFont);
}

void TavChangeRichTextFont::ChangeFont() {
    // Rich labels take a font asset instead of a font name, hence the separate component. This too
    // is a single pass.
    for (engine::RichLabel* label : engine::FindObjectsOfType<engine::RichLabel>(true)) {
        label->SetFontAsset(m_newAsset);
    }
}
