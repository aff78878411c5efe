#pragma once
// The interface's pictures, drawn in code in one soft-cartoon look: rounded shapes with soft outlines,
// pastel skin pinks, mint and teal accents and a warm yellow coin. Each sprite is drawn on its first
// request and then shared; pixels are RGBA8 with straight (not premultiplied) alpha.

#include "gameplay/ToolEntity.h"

#include <engine/ui/Sprite.h>

#include <string>
#include <string_view>
#include <vector>

namespace Art {

inline constexpr const char* BUTTON = "UI_Button";                  // mint rounded button, nine-sliced
inline constexpr const char* PANEL = "UI_Panel";                    // rounded panel, nine-sliced, tinted
inline constexpr const char* BAR_BACKGROUND = "UI_BarBackground";   // pill-shaped track, nine-sliced, tinted
inline constexpr const char* BAR_FILL = "UI_BarFill";               // pill for horizontal fills, tinted
inline constexpr const char* CIRCLE = "UI_Circle";                  // outlined disc, tinted
inline constexpr const char* COIN = "UI_Coin";                      // the coin, also inline sprite 0
inline constexpr const char* MAP_NODE = "MapNode_Normal";           // a level still to play
inline constexpr const char* MAP_NODE_CURRENT = "MapNode_Current";  // the level about to be played
inline constexpr const char* MAP_NODE_FINISHED = "MapNode_Finished";  // a level won
inline constexpr const char* MAP_NODE_LOST = "MapNode_Lost";          // a level lost
inline constexpr const char* MAP_POINTER = "MapNode_Pointer";         // the marker over the current level
inline constexpr const char* BONUS_ICON = "MapIcon_Bonus";            // a bonus level's star
inline constexpr const char* BOSS_ICON = "MapIcon_Boss";              // a boss level's crown
inline constexpr const char* TUTORIAL_HAND = "TutorialHand";          // the pointing hand of the tutorial
inline constexpr const char* GAME_ICON = "GameIcon";                  // the game's icon: a cartoon nose
inline constexpr const char* SETTINGS_ICON = "Icon_Settings";         // a gear: opens the settings
inline constexpr const char* SOUND_ICON = "Icon_Sound";               // a speaker with its sound waves
inline constexpr const char* VIBRATE_ICON = "Icon_Vibrate";           // a phone shaking
inline constexpr const char* ANALYTICS_ICON = "Icon_Analytics";       // a rising bar chart
inline constexpr const char* OFF_MARK = "Icon_Off";                   // the slash over a switch that is off
inline constexpr int MAP_BACKGROUND_COUNT = 3;                        // map backgrounds, one tint each
inline constexpr int COIN_SPRITE_INDEX = 0;                           // "<sprite=0>" in labels is the coin

engine::SpritePtr GetSprite(std::string_view name);  // the named sprite, drawn once; unknown name: none
// Starts painting every sprite on a few worker threads, so that GetSprite later only takes the pixels (and
// waits for the ones not done yet); the sprites are the same either way. Once per run; main thread.
void PaintAhead();
engine::SpritePtr GetInlineSprite(int index);        // the sprite a label's "<sprite=N>" shows; else none
const std::vector<std::string>& SpriteNames();       // every name GetSprite knows, in drawing order

std::string MapBackgroundName(int index);            // "MapBackground_<index>", index in [0, count)
std::string ToolIconName(ToolEntity::Tool tool);     // "ToolIcon_<Kind>"; empty for no real tool
std::string ToolOutlineName(ToolEntity::Tool tool);  // "ToolOutline_<Kind>"; empty for no real tool

}  // namespace Art
