#include "gameplay/Randomizer.h"

#include "data/UserData.h"
#include "gameplay/ResourcesManager.h"

#include <engine/core/Log.h>
#include <engine/core/Random.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace {

constexpr int RANDOM_INDEX_RANGE = 1000000;  // the fallback pick draws an index below this

// Single-precision sine and power the way the formulas were tuned: the double result rounded to float.
float SinF(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float PowF(float x, float p) {
    return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(p)));
}

// Truncation toward zero; a value with no integer (NaN, out of range) gives INT_MIN, so callers' "too small"
// rules catch it instead of undefined behaviour.
int TruncateToInt(float value) {
    if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX))) return INT_MIN;
    return static_cast<int>(value);
}

int ClampToInt(long long value) { return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX)); }

}  // namespace

static_assert(UserData::MAX_LEVEL_INDEX == Randomizer::MAX_LEVELS_PER_MAP - 1,
              "a stored level index is read up to the last level of the largest map");

int Randomizer::GetLevelNumber(int mapID) {
    if (mapID == CURRENT) mapID = UserData::GetLastMapID();
    const float x = static_cast<float>(mapID) / 0.1f;
    int v = TruncateToInt(PowF(x, 0.25f) + 2.0f + SinF(x));
    if (v <= 1) v = mapID % 2 + 2;  // also catches the negative ids the power has no value for
    return std::min(v, MAX_LEVELS_PER_MAP);
}

namespace {

// From this map id on every map has the most levels: x = id / 0.1 is at least 320, so x^0.25 is above 4.2
// and x^0.25 + 2 + sin(x) stays above 5.2 whatever the sine does, far from any rounding of the float
// formula. The maps below it are few enough to add up once.
constexpr int FULL_MAPS_FROM = 32;

// Levels on the maps 0 … mapID - 1, for mapID from 0 to FULL_MAPS_FROM, added up once.
long long LevelsBeforeFewMaps(int mapID) {
    static const std::array<long long, FULL_MAPS_FROM + 1> before = [] {
        std::array<long long, FULL_MAPS_FROM + 1> sums{};
        for (int m = 0; m < FULL_MAPS_FROM; ++m) sums[m + 1] = sums[m] + Randomizer::GetLevelNumber(m);
        return sums;
    }();
    return before[static_cast<size_t>(mapID)];
}

}  // namespace

long long Randomizer::LevelsBeforeMap(int mapID) {
    if (mapID <= 0) return 0;
    if (mapID <= FULL_MAPS_FROM) return LevelsBeforeFewMaps(mapID);
    return LevelsBeforeFewMaps(FULL_MAPS_FROM) +
           static_cast<long long>(mapID - FULL_MAPS_FROM) * MAX_LEVELS_PER_MAP;
}

int Randomizer::GetLevelIndex(int mapID, int index) {
    if (mapID == CURRENT) mapID = UserData::GetLastMapID();
    if (index == CURRENT) index = UserData::GetLevelIndex();
    return ClampToInt(static_cast<long long>(index) + 1 + LevelsBeforeMap(mapID));
}

Randomizer::LevelKind Randomizer::KindAtPosition(long long position) {
    if (position % BOSS_EVERY == 0) return LevelKind::Boss;
    if (position % BONUS_EVERY == 0) return LevelKind::Bonus;
    return LevelKind::Normal;
}

Randomizer::LevelKind Randomizer::GetLevelKind(int mapID, int index) {
    return KindAtPosition(GetLevelIndex(mapID, index));
}

bool Randomizer::IsBossLevel(int mapID, int index) { return GetLevelKind(mapID, index) == LevelKind::Boss; }

bool Randomizer::IsBonusLevel(int mapID, int index) { return GetLevelKind(mapID, index) == LevelKind::Bonus; }

int Randomizer::GetTaskNumber(int lvl) {
    if (lvl == CURRENT) lvl = UserData::GetLastLevel();
    const float a = SinF(4.0f * static_cast<float>(lvl)) + 1.0f;
    const float rounded = std::nearbyint(a);  // the default rounding mode sends a half to the even neighbour
    return rounded > 1.0f ? 2 : 1;
}

int Randomizer::GetAcneNumber(int lvl) {
    if (lvl == CURRENT) lvl = UserData::GetLastMapID();
    if (lvl < 0) lvl = 0;  // a damaged map id: the power has no value there, so play as the first map
    const float x = static_cast<float>(lvl) / 0.35f;
    return TruncateToInt(PowF(x, 0.375f) + 2.0f + SinF(x));
}

const ToolEntity::ToolUnlock* Randomizer::PickByWeight(const ToolUnlockList& list, float r) {
    for (const ToolEntity::ToolUnlock* row : list) {
        r -= row->m_probability;
        if (r <= 0) return row;
    }
    return nullptr;
}

const ToolEntity::ToolUnlock* Randomizer::GetRandomTool(const ToolUnlockList& list) {
    if (list.empty()) return nullptr;
    float sum = 0;
    for (const ToolEntity::ToolUnlock* row : list) sum += row->m_probability;
    if (const ToolEntity::ToolUnlock* picked = PickByWeight(list, engine::Random::Range(0.0f, sum))) {
        return picked;
    }
    const int index = engine::Random::Range(0, RANDOM_INDEX_RANGE) % static_cast<int>(list.size());
    return list[static_cast<size_t>(index)];
}

std::vector<ToolEntity::Tool> Randomizer::GetTasks(const ResourcesManager* rsManager) {
    using Tool = ToolEntity::Tool;
    std::vector<Tool> result;
    if (!rsManager) return {Tool::ThinSpin};
    ToolUnlockList unlocked = rsManager->GetUnlockedList();
    for (const ToolEntity::ToolUnlock* row : unlocked) {
        if (row->IsJustUnlocked()) result.push_back(row->m_tool);
    }
    if (!result.empty()) return result;  // a level that introduces a tool is played with it alone
    if (unlocked.empty()) {
        engine::Log::Error("Randomizer", "no tool is unlocked at this level count; playing the thin pin");
        return {Tool::ThinSpin};
    }
    if (unlocked.size() == 1) return {unlocked.front()->m_tool};

    if (GetTaskNumber(CURRENT) == 1) return {GetRandomTool(unlocked)->m_tool};

    result = {Tool::ThinSpin};
    if (rsManager->IsToolUnlocked(Tool::Tweezers) && engine::Random::Value() <= TWEEZERS_FIRST_CHANCE) {
        result = {Tool::Tweezers};
    }
    for (size_t i = unlocked.size(); i-- > 0;) {
        if (!ToolEntity::ToolUnlock::CanAddToLevel(unlocked[i]->m_tool, result)) {
            unlocked.erase(unlocked.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    while (result.size() < 2 && !unlocked.empty()) {
        const ToolEntity::ToolUnlock* picked = GetRandomTool(unlocked);
        if (ToolEntity::ToolUnlock::CanAddToLevel(picked->m_tool, result)) result.push_back(picked->m_tool);
        unlocked.erase(std::find(unlocked.begin(), unlocked.end(), picked));
    }
    return result;
}

const char* LevelKindName(Randomizer::LevelKind kind) {
    switch (kind) {
    case Randomizer::LevelKind::Bonus: return "bonus";
    case Randomizer::LevelKind::Boss: return "boss";
    default: return "normal";
    }
}
