#pragma once
// Which cosmetic skins the player owns and which one is in use, for each kind of skin; one enciphered record
// of the save store, saved whole at every change.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One kind of skin: the ids owned, in the order they were acquired, and the one in use.
class Skin {
public:
    enum class TYPE { INVALID = -1, CHARACTER = 0, STICK = 1, HAT = 2, GLASSESS = 3, COUNT = 4 };

    int current = -1;       // id in use; -1 when none
    std::vector<int> list;  // ids owned, no id twice

    bool IsOwned(int id) const;
    void SetOwned(int id,
                  bool setCurrent);  // appends a new id (current when asked); an owned id is left alone
    bool IsCurrent(int id) const;    // owned and in use
    bool SetCurrent(int id);         // false, changing nothing, when not owned
};

class SkinsData {
public:
    static constexpr const char* SKINS_DATA = "SKINS_DATA";  // the record's extension

    Skin m_characterSkin{-1, {0, 1}};
    Skin m_stickSkin{0, {0}};
    Skin m_hatSkin;
    Skin m_glassesSkin;

    Skin* GetSkinData(Skin::TYPE skinType);  // none for an unknown kind
    const Skin* GetSkinData(Skin::TYPE skinType) const;
    int GetCurrSkin(Skin::TYPE skinType) const;  // -1 for an unknown kind
    bool IsCurrSkin(int id, Skin::TYPE skinType) const;
    bool IsSkinOwned(int id, Skin::TYPE skinType) const;
    bool SetCurrSkin(int id, Skin::TYPE skinType);  // when owned: makes it current and saves; else false
    // Owns id (and makes it current when asked, even if owned before), then saves; an unknown kind only
    // saves.
    void SetSkinOwned(int id, Skin::TYPE skinType, bool setCurrent);

    void Save() const;                        // stores this record
    static void Save(const SkinsData& data);  // stores the record under "SKINS_DATA"
    static SkinsData Load();                  // the stored record, or a new one (not stored yet)

    std::string ToJson() const;                                       // compact, members in declaration order
    static std::optional<SkinsData> FromJson(std::string_view json);  // none when it does not fit
};
