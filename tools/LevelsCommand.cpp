// snubble-tool levels, tasks, targets and next-level: the computed composition of levels, for the people
// who tune it. Plain lines, fields separated by single spaces, no header.
//   levels A-B    per map id: the id, its number of levels, the kind of each level in order
//   tasks A-B     per level count: the count and its number of tasks
//   targets A-B   per map id: the id and the targets of a squeezing or tweezers task
//   next-level [--seed S]   per task of the next level, in play order: the tool kind and its target count
//                 ("-" for the kinds whose count the task draws from the nose's candidates)

#include "ToolCommon.h"
#include "data/UserData.h"
#include "gameplay/Randomizer.h"
#include "gameplay/ResourcesManager.h"
#include "gameplay/ToolUnlockTable.h"

#include <engine/core/Random.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace {

// The whole text as a decimal whole number from 0 to MAX_RANGE_END.
std::optional<int> ParseBound(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value > MAX_RANGE_END) return std::nullopt;
    return value;
}

// The range argument of a command that takes exactly one, or one line on standard error.
std::optional<std::pair<int, int>> RangeArgument(ToolContext& context, const std::string& command,
                                                 const char* what) {
    const std::string expected = command + ": expected A-B, two whole numbers from 0 to " +
                                 std::to_string(MAX_RANGE_END) + " with A <= B (" + what + ")";
    if (context.args.size() != 1) {
        BadInput(context, expected);
        return std::nullopt;
    }
    std::optional<std::pair<int, int>> range = ParseRange(context.args[0]);
    if (!range) BadInput(context, expected + ", not '" + context.args[0] + "'");
    return range;
}

// The target count a task of this kind gets from the composition, or "-" when the task draws it itself.
std::string TargetCount(ToolEntity::Tool tool) {
    switch (tool) {
    case ToolEntity::Tool::Strips:
    case ToolEntity::Tool::Vacuum:
    case ToolEntity::Tool::Shavers: return "-";
    default: return std::to_string(Randomizer::GetAcneNumber(Randomizer::CURRENT));
    }
}

}  // namespace

std::optional<std::pair<int, int>> ParseRange(std::string_view text) {
    const size_t dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::optional<int> first = ParseBound(text.substr(0, dash));
    const std::optional<int> last = ParseBound(text.substr(dash + 1));
    if (!first || !last || *first > *last) return std::nullopt;
    return std::pair{*first, *last};
}

int RunLevelsCommand(ToolContext& context) {
    const auto range = RangeArgument(context, "levels", "map ids");
    if (!range) return TOOL_BAD_INPUT;
    long long position = Randomizer::GetLevelIndex(range->first, 0);  // the first level of map A
    for (int map = range->first; map <= range->second; ++map) {
        const int levels = Randomizer::GetLevelNumber(map);
        std::string line = std::to_string(map) + " " + std::to_string(levels);
        for (int index = 0; index < levels; ++index, ++position) {
            line += " ";
            line += LevelKindName(Randomizer::KindAtPosition(position));
        }
        context.out << line << '\n';
    }
    return TOOL_OK;
}

int RunTasksCommand(ToolContext& context) {
    const auto range = RangeArgument(context, "tasks", "level counts");
    if (!range) return TOOL_BAD_INPUT;
    for (int lvl = range->first; lvl <= range->second; ++lvl)
        context.out << lvl << ' ' << Randomizer::GetTaskNumber(lvl) << '\n';
    return TOOL_OK;
}

int RunTargetsCommand(ToolContext& context) {
    const auto range = RangeArgument(context, "targets", "map ids");
    if (!range) return TOOL_BAD_INPUT;
    for (int map = range->first; map <= range->second; ++map)
        context.out << map << ' ' << Randomizer::GetAcneNumber(map) << '\n';
    return TOOL_OK;
}

int RunNextLevelCommand(ToolContext& context) {
    constexpr std::string_view EXPECTED = "next-level: expected nothing or --seed S (S a whole number)";
    std::optional<uint64_t> seed;
    for (size_t i = 0; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        std::string_view value;
        if (arg == "--seed" && i + 1 < context.args.size()) {
            value = context.args[++i];
        } else if (arg.rfind("--seed=", 0) == 0) {
            value = std::string_view(arg).substr(7);
        } else {
            return BadInput(context, std::string(EXPECTED) + ", not '" + arg + "'");
        }
        uint64_t parsed = 0;
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, parsed);
        if (value.empty() || error != std::errc() || stop != end) {
            return BadInput(context, std::string(EXPECTED) + ", not '" + std::string(value) + "'");
        }
        seed = parsed;
    }

    std::unique_ptr<engine::PreferenceStore> store = OpenDataStore(context, StoreAccess::Inspect);
    if (!store) return TOOL_BAD_INPUT;
    UserData::Init();
    if (seed) engine::Random::Seed(*seed);

    ResourcesManager resources;
    resources.m_toolUnlocks = MakeToolUnlockTable();
    for (const ToolEntity::Tool tool : Randomizer::GetTasks(&resources))
        context.out << ToolEntity::ToolName(tool) << ' ' << TargetCount(tool) << '\n';
    return TOOL_OK;
}
