#pragma once
// Shared plumbing of snubble-tool's subcommands.

#include <engine/core/Log.h>
#include <engine/storage/PreferenceStore.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr int TOOL_OK = 0;
inline constexpr int TOOL_FAILED = 1;     // the input was fine but the work could not be done
inline constexpr int TOOL_BAD_INPUT = 2;  // bad arguments or unreadable input: one line on standard error

struct ToolContext {
    std::vector<std::string> args;                 // after the subcommand's name
    std::optional<std::filesystem::path> dataDir;  // --data-dir, wherever it stood
    std::ostream& out;
    std::ostream& err;
    bool outIsTerminal = false;  // standard output is a terminal: stored bytes are shown escaped there
};

// The bytes in double quotes, readable and unambiguous: quotes and backslashes escaped, control characters
// (C0, DEL and the C1 range U+0080 to U+009F) and bytes that are not well-formed UTF-8 written as \n, \r,
// \t or \xHH per byte, other well-formed UTF-8 as it is.
std::string QuoteText(std::string_view text);

// The same escapes without the quotes around them and with quotes left as they are: text that cannot drive a
// terminal and still reads back unambiguously.
std::string EscapeControls(std::string_view text);

// A value as one output line: its bytes as they are for a pipe or a file, so scripts get them exactly; on a
// terminal through EscapeControls, so that a stored value can never move the cursor, retitle the window or
// hide what came before it.
void WriteValue(ToolContext& context, std::string_view value);

// Keeps the engine's log quiet for its scope: the command's own one-line message says what went wrong.
class QuietLog {
public:
    QuietLog() : m_wasEnabled(engine::Log::IsEnabled()) { engine::Log::SetEnabled(false); }
    ~QuietLog() { engine::Log::SetEnabled(m_wasEnabled); }
    QuietLog(const QuietLog&) = delete;
    QuietLog& operator=(const QuietLog&) = delete;

private:
    bool m_wasEnabled;
};

inline constexpr int MAX_RANGE_END = 1000000;  // ranges end at this id, count or day at most

// "A-B" with A <= B, both whole decimal numbers from 0 to MAX_RANGE_END.
std::optional<std::pair<int, int>> ParseRange(std::string_view text);

// Writes "snubble-tool: <message>" as one line on standard error and gives TOOL_BAD_INPUT.
int BadInput(ToolContext& context, const std::string& message);

// What a command does with the store: only look (nothing on disk changes, not even a missing file is
// made), or change keys.
enum class StoreAccess { Inspect, Edit };

// The game's preference store in the data folder (--data-dir, else the player's default folder), installed
// as the store the game's code reaches. Null after one line on standard error when it cannot be opened. A
// folder that does not exist is reported, never created: only the game makes its data folder. A damaged
// store is reported and left as it is: only the game moves one aside. Inspecting a folder without a store
// reads an empty one.
std::unique_ptr<engine::PreferenceStore> OpenDataStore(ToolContext& context, StoreAccess access);

int RunTagfileCommand(ToolContext& context);  // tagfile check FILE
int RunPrefsCommand(
    ToolContext& context);  // prefs dump | get KEY | set-int KEY N | set-string KEY TEXT | delete KEY
int RunSaveCommand(ToolContext& context);       // save decode EXT | save encode EXT JSON
int RunCipherCommand(ToolContext& context);     // cipher encrypt TEXT | cipher decrypt TEXT
int RunLevelsCommand(ToolContext& context);     // levels A-B
int RunTasksCommand(ToolContext& context);      // tasks A-B
int RunTargetsCommand(ToolContext& context);    // targets A-B
int RunNextLevelCommand(ToolContext& context);  // next-level [--seed S]
int RunCurveCommand(ToolContext& context);      // curve A-B [--seed S] --out FILE.svg
int RunPreviewCommand(ToolContext& context);    // preview DAY [--seed S] [--lang en|zh] [--size WxH] --out FILE.png
int RunGalleryCommand(ToolContext& context);    // gallery DIR
int RunSocialCommand(ToolContext& context);     // social login | status | me | logout
int RunEventsCommand(ToolContext& context);     // events list [--channel C] [--limit N] | stats | export FILE | clear
int RunPromoCommand(ToolContext& context);      // promo check FILE | promo cache | promo demo DIR
