// snubble-tool events: what the game's event outbox holds for the analytics, attribution and social services.
//   list [--channel C] [--limit N]  the oldest first, one a line: time (UTC), channel, name, parameters as JSON
//   stats                           the count per channel, the oldest event's time, the dropped count and the
//                                   bytes waiting
//   export FILE                     every event as one JSON object a line
//   clear                           removes every event and the dropped count

#include "ToolCommon.h"

#include <engine/storage/DataFolder.h>
#include <engine/storage/EventOutbox.h>
#include <engine/storage/SafeFile.h>

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr std::string_view EXPECTED = "expected list [--channel C] [--limit N], stats, export FILE or clear";

// 2026-12-26T03:52:39.123Z
std::string UtcTime(int64_t unixNano) {
    // Integer division drops the fraction, which is formatted separately below: 1500000000 ns
    // gives second 1 here and 1500 % 1000 = 500 there, so the text ends in 00:00:01.500Z.
    const std::time_t seconds = static_cast<std::time_t>(unixNano / 1000000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::array<char, 40> text{};
    std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    std::array<char, 8> millis{};
    std::snprintf(millis.data(), millis.size(), ".%03dZ", static_cast<int>((unixNano / 1000000) % 1000));
    return std::string(text.data()) + millis.data();
}

// The outbox in the data folder, or null after one line on standard error. A folder without one reads as
// empty; a damaged one is reported and left for the game to move aside.
std::unique_ptr<engine::EventOutbox> OpenOutbox(ToolContext& context, bool edit, bool& absent) {
    // Null comes back for two reasons, and absent tells them apart: true means there is simply no
    // outbox and nothing was printed, false means an error was already reported. Callers have to
    // test both before choosing an exit code.
    absent = false;
    const std::filesystem::path folder = engine::ResolveDataFolder(context.dataDir, "snubble");
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        BadInput(context, "there is no data folder " + QuoteText(folder.string()) +
                              " (the game makes it when it first runs); nothing was created");
        return nullptr;
    }
    const std::filesystem::path file = folder / "events.db";
    // A data folder without events.db is a normal state, so this path prints nothing and leaves
    // the meaning of "empty" to the caller.
    if (!std::filesystem::exists(file, error)) {
        absent = true;
        return nullptr;
    }
    engine::EventOutbox::Options options;
    // Only a caller that asks to edit gets a writable outbox; Clear is the one that does. The two
    // options below keep an inspection from creating a file or renaming a damaged one.
    options.readOnly = !edit;
    options.create = false;
    options.moveAsideDamaged = false;
    engine::EventOutbox::OpenResult opened = engine::EventOutbox::Open(file, options);
    if (!opened.outbox) {
        BadInput(context, EscapeControls(opened.error) + "; it was left as it is");
        return nullptr;
    }
    // The outbox is a member of a local result, not a local itself, so it isn't moved implicitly;
    // without std::move the unique_ptr would not compile here.
    return std::move(opened.outbox);
}

// Accepts a decimal number above 0 that fills the whole text. "12x" stops before the end, "-3" is
// refused because size_t is unsigned, and a number too large for size_t sets the error code.
std::optional<size_t> ParseCount(std::string_view text) {
    size_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty() || value == 0) return std::nullopt;
    return value;
}

nlohmann::json EventJson(const engine::OutboxEvent& e) {
    // The false argument turns parse exceptions off, so malformed parameters come back as a
    // discarded value. They are then exported as a plain JSON string holding the raw text, and the
    // event is not lost.
    nlohmann::json params = nlohmann::json::parse(e.parameters, nullptr, false);
    if (params.is_discarded()) params = e.parameters;
    return {{"id", e.id},       {"channel", e.channel}, {"name", e.name},
            {"parameters", params}, {"time", UtcTime(e.timeUnixNano)}, {"timeUnixNano", e.timeUnixNano},
            {"session", e.session}, {"version", e.version}};
}

std::string Dump(const nlohmann::json& json) {
    // Indent -1 keeps the object on one line, which the one-event-per-line export depends on. The
    // replace handler substitutes invalid UTF-8, where the default handler would throw and end the
    // export.
    return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int List(ToolContext& context) {
    std::string channel;
    // Without --limit the largest size_t stands for no limit.
    size_t limit = std::numeric_limits<size_t>::max();
    // Starts at 1 because args[0] is the action name. The check for a following argument comes
    // before either ++i, so a trailing --channel or --limit is reported and never read past the
    // end.
    for (size_t i = 1; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        if ((arg == "--channel" || arg == "--limit") && i + 1 >= context.args.size())
            return BadInput(context, "events list: " + arg + " needs a value");
        if (arg == "--channel") {
            channel = context.args[++i];
            // An empty channel already stands for "option not given" in the call to Oldest, so an
            // explicit empty name is refused and not taken as a request for all channels.
            if (channel.empty()) return BadInput(context, "events list: --channel needs a name");
        } else if (arg == "--limit") {
            const std::optional<size_t> n = ParseCount(context.args[++i]);
            if (!n) return BadInput(context, "events list: --limit needs a whole number above 0");
            limit = *n;
        } else {
            return BadInput(context, "events list: unexpected " + QuoteText(arg));
        }
    }
    bool absent = false;
    std::unique_ptr<engine::EventOutbox> outbox = OpenOutbox(context, false, absent);
    // A missing outbox lists nothing and still succeeds; the other null has already printed its
    // reason.
    if (!outbox) return absent ? TOOL_OK : TOOL_BAD_INPUT;
    for (const engine::OutboxEvent& e : outbox->Oldest(limit, channel)) {
        WriteValue(context, UtcTime(e.timeUnixNano) + " " + e.channel + " " + e.name + " " + e.parameters);
    }
    return TOOL_OK;
}

int Stats(ToolContext& context) {
    if (context.args.size() != 1) return BadInput(context, "events stats takes nothing more");
    bool absent = false;
    std::unique_ptr<engine::EventOutbox> outbox = OpenOutbox(context, false, absent);
    if (!outbox && !absent) return TOOL_BAD_INPUT;
    // A missing outbox is given a value-initialized Stats, so scripts get the same kinds of line
    // whether or not the file exists.
    const engine::EventOutbox::Stats stats = outbox ? outbox->GetStats() : engine::EventOutbox::Stats{};
    context.out << "events " << stats.count << "\n";
    for (const auto& c : stats.channels) {
        context.out << "channel ";
        WriteValue(context, c.channel + " " + std::to_string(c.count));
    }
    // The oldest time means something only when there is an event, hence the dash for a count of
    // zero.
    context.out << "oldest " << (stats.count > 0 ? UtcTime(stats.oldestUnixNano) : "-") << "\n";
    context.out << "dropped " << stats.dropped << "\n";
    context.out << "pending bytes " << stats.pendingBytes << "\n";
    return TOOL_OK;
}

int Export(ToolContext& context) {
    if (context.args.size() != 2 || context.args[1].empty())
        return BadInput(context, "events export needs one FILE");
    bool absent = false;
    std::unique_ptr<engine::EventOutbox> outbox = OpenOutbox(context, false, absent);
    if (!outbox && !absent) return TOOL_BAD_INPUT;
    // The whole export is gathered in memory first, so the target file is replaced in a single
    // atomic write. With no outbox the text stays empty and an empty file is still written,
    // reported as 0 events.
    std::string lines;
    size_t count = 0;
    if (outbox) {
        for (const engine::OutboxEvent& e : outbox->Oldest(std::numeric_limits<size_t>::max())) {
            lines += Dump(EventJson(e)) + "\n";
            ++count;
        }
    }
    std::string error;
    if (!engine::WriteFileAtomically(context.args[1], lines, &error))
        return BadInput(context, "events export: " + EscapeControls(error));
    context.out << "exported " << count << " events to ";
    WriteValue(context, context.args[1]);
    return TOOL_OK;
}

int Clear(ToolContext& context) {
    if (context.args.size() != 1) return BadInput(context, "events clear takes nothing more");
    bool absent = false;
    std::unique_ptr<engine::EventOutbox> outbox = OpenOutbox(context, true, absent);
    if (!outbox && !absent) return TOOL_BAD_INPUT;
    // The count has to be read before Clear, since afterwards there is nothing left to count. A
    // missing outbox reports 0 cleared and succeeds.
    const int64_t count = outbox ? outbox->Count() : 0;
    if (outbox && !outbox->Clear()) {
        context.err << "snubble-tool: the event outbox could not be cleared\n";
        // The arguments and the file were fine but the operation did not go through, so this
        // returns TOOL_FAILED and not TOOL_BAD_INPUT.
        return TOOL_FAILED;
    }
    context.out << "cleared " << count << " events\n";
    return TOOL_OK;
}

}  // namespace

int RunEventsCommand(ToolContext& context) {
    if (context.args.empty()) return BadInput(context, "events: " + std::string(EXPECTED));
    // A named local, so it lives until the chosen action has returned; a temporary would be
    // destroyed at the end of this statement.
    const QuietLog quiet;
    const std::string& action = context.args[0];
    if (action == "list") return List(context);
    if (action == "stats") return Stats(context);
    if (action == "export") return Export(context);
    if (action == "clear") return Clear(context);
    return BadInput(context, "events: unknown " + QuoteText(action) + "; " + std::string(EXPECTED));
}
