#pragma once
// Every text tag the game's code and scenes ask the language tables for. Both packaged tables hold
// each of them; code and scene builders name a tag through these constants, never as a loose string.

#include <array>
#include <string_view>

namespace LocalizerTags {

// Message box answer captions, in the order of the box's answers (YES = 0 … WATCH = 9).
inline constexpr std::string_view MB_YES = "MB_YES";
inline constexpr std::string_view MB_NO = "MB_NO";
inline constexpr std::string_view MB_OK = "MB_OK";
inline constexpr std::string_view MB_CANCEL = "MB_CANCEL";
inline constexpr std::string_view MB_QUIT = "MB_QUIT";
inline constexpr std::string_view MB_CONTINUE = "MB_CONTINUE";
inline constexpr std::string_view MB_RETRY = "MB_RETRY";
inline constexpr std::string_view MB_LATER = "MB_LATER";
inline constexpr std::string_view MB_RATE = "MB_RATE";
inline constexpr std::string_view MB_WATCH = "MB_WATCH";

// Home page and level map.
inline constexpr std::string_view PLAY = "PLAY";                // home page: the play button
inline constexpr std::string_view TAP_TO_PLAY = "TAP_TO_PLAY";  // home page: hint under the map
inline constexpr std::string_view VIBRATION = "VIBRATION";      // home page: the vibration switch
inline constexpr std::string_view SKINS = "SKINS";              // home page: the skin button
inline constexpr std::string_view LEVEL = "LEVEL";              // level map and in-play overlay caption
inline constexpr std::string_view DAY_FORMAT = "DAY_FORMAT";    // a level number, {0} counted from 1
inline constexpr std::string_view MAP_FORMAT = "MAP_FORMAT";    // a map number, {0} counted from 1

// In play.
inline constexpr std::string_view BONUS_LEVEL = "BONUS_LEVEL";      // in-play banner of a bonus level
inline constexpr std::string_view BOSS_LEVEL = "BOSS_LEVEL";        // in-play banner of a boss level
inline constexpr std::string_view DRAG_TO_CLEAN = "DRAG_TO_CLEAN";  // hint beside the tutorial hand
inline constexpr std::string_view LOADING = "LOADING";              // loading scene

// Win pages.
inline constexpr std::string_view LEVEL_COMPLETE = "LEVEL_COMPLETE";  // title of the win page with the meter
inline constexpr std::string_view COMPLETED = "COMPLETED";            // plain win page
inline constexpr std::string_view BONUS_COMPLETE = "BONUS_COMPLETE";  // bonus-level win page
inline constexpr std::string_view WELL_DONE = "WELL_DONE";            // win page subtitle
inline constexpr std::string_view CONTINUE = "CONTINUE";    // continue button of the win and coin bonus pages
inline constexpr std::string_view NEXT = "NEXT";            // next button of the bonus-level win page
inline constexpr std::string_view NEXT_TOOL = "NEXT_TOOL";  // caption of the meter toward the next tool
inline constexpr std::string_view SHARE = "SHARE";          // win page: share a picture of the clean nose
inline constexpr std::string_view SHARE_TEXT = "SHARE_TEXT";  // the shared message, {0} = the game's name

// Lose page.
inline constexpr std::string_view LEVEL_FAILED = "LEVEL_FAILED";  // lose page title
inline constexpr std::string_view REPLAY = "REPLAY";              // lose page: the replay button

// Coin bonus page.
inline constexpr std::string_view YOU_EARNED = "YOU_EARNED";    // coin bonus page: over the earned coins
inline constexpr std::string_view CLAIM = "CLAIM";              // coin bonus page: take the coins as they are
inline constexpr std::string_view CLAIM_X3 = "CLAIM_X3";        // coin bonus page: triple coins for a video
inline constexpr std::string_view NO_THANKS = "NO_THANKS";      // coin bonus page: decline the video
inline constexpr std::string_view WATCH_VIDEO = "WATCH_VIDEO";  // caption of a rewarded-video button
inline constexpr std::string_view ADS_NOT_AVAILABLE = "ADS_NOT_AVAILABLE";  // notice: no video can be shown

// Tool unlocks.
inline constexpr std::string_view NEW_TOOL = "NEW_TOOL";                    // unlock page title
inline constexpr std::string_view NEW_TOOL_UNLOCKED = "NEW_TOOL_UNLOCKED";  // unlock page subtitle
inline constexpr std::string_view TAP_TO_CONTINUE = "TAP_TO_CONTINUE";      // hint that a tap closes the page
inline constexpr std::string_view TOOL_THIN_PIN = "TOOL_THIN_PIN";  // tool names, shown on the unlock pages
inline constexpr std::string_view TOOL_STRIPS = "TOOL_STRIPS";
inline constexpr std::string_view TOOL_VACUUM = "TOOL_VACUUM";
inline constexpr std::string_view TOOL_TWEEZERS = "TOOL_TWEEZERS";
inline constexpr std::string_view TOOL_SHAVER = "TOOL_SHAVER";

// Text popup.
inline constexpr std::string_view GOT_IT = "GOT_IT";  // text popup: the confirmation button
inline constexpr std::string_view GET_IT = "GET_IT";  // text popup: the crown-rule button

// Rating prompt and rate menu.
inline constexpr std::string_view RATE_TITLE = "RATE_TITLE";      // rating bar title
inline constexpr std::string_view DO_YOU_LIKE = "DO_YOU_LIKE";    // rating question, {0} = the game's name
inline constexpr std::string_view RATE_MESSAGE = "RATE_MESSAGE";  // rating bar message (two lines)
inline constexpr std::string_view RATE_NOW = "RATE_NOW";    // rating prompt and rate menu: open the store
inline constexpr std::string_view NOT_NOW = "NOT_NOW";      // rating prompt: close for now
inline constexpr std::string_view MAIN_MENU = "MAIN_MENU";  // rate menu: back to the game
inline constexpr std::string_view BACK = "BACK";            // rate menu: close

// Cross-promotion pages.
inline constexpr std::string_view MORE_GAMES = "MORE_GAMES";  // cross-promotion: the maker's other games
inline constexpr std::string_view TRY_THIS_GAME = "TRY_THIS_GAME";  // cross-promotion offer title
inline constexpr std::string_view DOWNLOAD = "DOWNLOAD";            // cross-promotion: open the store page
inline constexpr std::string_view FREE = "FREE";                    // cross-promotion: price badge
inline constexpr std::string_view CLOSE = "CLOSE";                  // cross-promotion: close button

// In-play overlay
inline constexpr std::string_view GIVE_UP = "GIVE_UP";  // ends the level as lost

// Saved progress.
inline constexpr std::string_view SAVE_FAILED_TITLE = "SAVE_FAILED_TITLE";  // the store refused a write
inline constexpr std::string_view SAVE_FAILED = "SAVE_FAILED";              // what that means for the player

// Settings popup and the quit question.
inline constexpr std::string_view SETTINGS = "SETTINGS";          // settings popup title
inline constexpr std::string_view SOUND = "SOUND";                // the sound switch
inline constexpr std::string_view ANALYTICS = "ANALYTICS";        // the analytics switch
inline constexpr std::string_view QUIT_TITLE = "QUIT_TITLE";      // quit question: title
inline constexpr std::string_view QUIT_MESSAGE = "QUIT_MESSAGE";  // quit question: message

// Every tag above, for the check that both tables hold each one. Add new tags here as well.
inline constexpr std::array ALL = {
    MB_YES,
    MB_NO,
    MB_OK,
    MB_CANCEL,
    MB_QUIT,
    MB_CONTINUE,
    MB_RETRY,
    MB_LATER,
    MB_RATE,
    MB_WATCH,
    PLAY,
    TAP_TO_PLAY,
    VIBRATION,
    SKINS,
    LEVEL,
    DAY_FORMAT,
    MAP_FORMAT,
    BONUS_LEVEL,
    BOSS_LEVEL,
    DRAG_TO_CLEAN,
    LOADING,
    LEVEL_COMPLETE,
    COMPLETED,
    BONUS_COMPLETE,
    WELL_DONE,
    CONTINUE,
    NEXT,
    NEXT_TOOL,
    SHARE,
    SHARE_TEXT,
    LEVEL_FAILED,
    REPLAY,
    YOU_EARNED,
    CLAIM,
    CLAIM_X3,
    NO_THANKS,
    WATCH_VIDEO,
    ADS_NOT_AVAILABLE,
    NEW_TOOL,
    NEW_TOOL_UNLOCKED,
    TAP_TO_CONTINUE,
    TOOL_THIN_PIN,
    TOOL_STRIPS,
    TOOL_VACUUM,
    TOOL_TWEEZERS,
    TOOL_SHAVER,
    GOT_IT,
    GET_IT,
    RATE_TITLE,
    DO_YOU_LIKE,
    RATE_MESSAGE,
    RATE_NOW,
    NOT_NOW,
    MAIN_MENU,
    BACK,
    MORE_GAMES,
    TRY_THIS_GAME,
    DOWNLOAD,
    FREE,
    CLOSE,
    GIVE_UP,
    SAVE_FAILED_TITLE,
    SAVE_FAILED,
    SETTINGS,
    SOUND,
    ANALYTICS,
    QUIT_TITLE,
    QUIT_MESSAGE,
};

}  // namespace LocalizerTags
