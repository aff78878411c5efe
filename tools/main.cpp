// snubble-tool: a command-line companion for the people who maintain Snubble and support its players.

#include "ToolCommon.h"

#include <engine/core/Log.h>
#include <engine/storage/DataFolder.h>

#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The text stands apart from the dispatch in main, so a new command needs both an entry here and a
// branch there. The adjacent literals join into one string, which is why each line carries its own
// \n.
const char* USAGE =
    "Usage: snubble-tool [--data-dir D] COMMAND ...\n"
    "  tagfile check FILE             parse a tag file and print its tree\n"
    "  prefs dump                     every stored preference\n"
    "  prefs get KEY                  the value of one preference, bare (as git config --get)\n"
    "  prefs set-int KEY N            store a whole number\n"
    "  prefs set-string KEY TEXT      store a text\n"
    "  prefs delete KEY               remove a preference\n"
    "  save decode [--raw] EXT        the JSON of the record stored under \"tav_savedata\" + EXT;\n"
    "                                 --raw: the deciphered text as it is, even when the game refuses it\n"
    "  save encode EXT JSON           encipher JSON and store it as that record\n"
    "  cipher encrypt TEXT            the record cipher alone, with the password setting\n"
    "  cipher decrypt TEXT\n"
    "  levels A-B                     per map id: its number of levels, then each kind\n"
    "  tasks A-B                      per level count (levels won): its number of tasks\n"
    "  targets A-B                    per map id: the targets of a squeezing or tweezers task\n"
    "  next-level [--seed S]          the tool kind and target count of each task of the next level\n"
    "  curve A-B [--seed S] --out FILE.svg\n"
    "                                 days A to B (from 1) as one chart: targets, tools, bonus and boss\n"
    "                                 levels, tool unlocks, maps; tools drawn as next-level --seed S+day\n"
    "  preview DAY [--seed S] [--lang en|zh] [--size WxH] --out FILE.png\n"
    "                                 the first playable frame of day DAY's level (1 = the first level),\n"
    "                                 drawn offscreen at 540x960 unless --size says otherwise\n"
    "  gallery DIR                    every skin, face state and target drawn from the level scene, as\n"
    "                                 PNGs in DIR with DIR/index.html naming them\n"
    "  events list [--channel C] [--limit N]\n"
    "                                 the waiting analytics events, oldest first: time (UTC), channel,\n"
    "                                 name, parameters as JSON\n"
    "  events stats                   count per channel, oldest event, dropped count, bytes waiting\n"
    "  events export FILE             every waiting event as one JSON object a line\n"
    "  events clear                   remove every waiting event\n"
    "  promo check FILE               each line of a cross-promotion catalogue: usable, or skipped and why\n"
    "  promo cache                    the cross-promotion's cached files\n"
    "  promo demo DIR                 a catalogue of three made-up games and their videos, to serve\n"
    "  social login|status|me|logout  the social network from the terminal (needs SNUBBLE_SOCIAL_APP_ID):\n"
    "                                 device login, the stored login, the profile JSON, forget the login\n"
    "--data-dir D picks the game's data folder (default: the player's, as the game uses).\n";

}  // namespace

// Sorts the arguments in one pass before choosing a command: --data-dir is taken out wherever it
// stands and the other arguments keep their order. With "prefs --data-dir /tmp/d get KEY", rest
// becomes prefs, get, KEY; the command is prefs and its args are get and KEY.
int main(int argc, char** argv) {
    // Initialised by position, so the values must follow the order of ToolContext's fields.
    ToolContext context{{}, std::nullopt, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1};
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data-dir") {
            // A missing folder and an empty one are both refused here; an empty one would
            // otherwise set dataDir to an empty path.
            if (i + 1 >= argc || std::string(argv[i + 1]).empty())
                return BadInput(context, "--data-dir needs a folder");
            // The extra step of i passes over the folder, so it is not taken for the command. When
            // the option is given twice, the last one counts.
            context.dataDir = std::filesystem::path(argv[++i]);
        } else if (arg.rfind("--data-dir=", 0) == 0 && arg.size() > 11) {
            // 11 is the length of "--data-dir=", so the folder is whatever follows the equals
            // sign.
            context.dataDir = std::filesystem::path(arg.substr(11));
        } else {
            rest.push_back(arg);
        }
    }
    // The empty check must come first: it keeps rest[0] from being read when there are no
    // arguments.
    if (rest.empty() || rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
        (rest.empty() ? std::cerr : std::cout) << USAGE;
        // Asking for help is a success on standard output; giving no command is bad input, with
        // the same text on standard error, so a script reading the output gets nothing.
        return rest.empty() ? TOOL_BAD_INPUT : TOOL_OK;
    }
    // Tool output is for people and scripts; the engine's own log lines would only get in the way.
    engine::Log::SetMinLevel(engine::LogLevel::Error);

    const std::string command = rest[0];
    // rest holds at least the command here, so begin() + 1 is valid; a command without arguments
    // gets an empty list.
    context.args.assign(rest.begin() + 1, rest.end());
    int status = TOOL_BAD_INPUT;
    if (command == "tagfile") {
        status = RunTagfileCommand(context);
    } else if (command == "prefs") {
        status = RunPrefsCommand(context);
    } else if (command == "save") {
        status = RunSaveCommand(context);
    } else if (command == "cipher") {
        status = RunCipherCommand(context);
    } else if (command == "levels") {
        status = RunLevelsCommand(context);
    } else if (command == "tasks") {
        status = RunTasksCommand(context);
    } else if (command == "targets") {
        status = RunTargetsCommand(context);
    } else if (command == "next-level") {
        status = RunNextLevelCommand(context);
    } else if (command == "curve") {
        status = RunCurveCommand(context);
    } else if (command == "preview") {
        status = RunPreviewCommand(context);
    } else if (command == "events") {
        status = RunEventsCommand(context);
    } else if (command == "social") {
        status = RunSocialCommand(context);
    } else if (command == "gallery") {
        status = RunGalleryCommand(context);
    } else if (command == "promo") {
        status = RunPromoCommand(context);
    } else {
        // The name is quoted because it comes straight from the command line and may hold control
        // characters.
        status = BadInput(context, "unknown command " + QuoteText(command) + " (see --help)");
    }
    // OpenDataStore installs a plain pointer and hands ownership to its caller, so the pointer can
    // outlive the store once a command has returned. Clearing it here covers every branch above;
    // the earlier returns happen before any command has run.
    engine::Prefs::Install(nullptr);
    return status;
}
