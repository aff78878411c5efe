#pragma once
// The day label the in-play overlay and the win page show: the language table's DAY_FORMAT with the level
// about to be played, counted from 1 (levels won + 1, from LAST_LEVEL at the moment of the call).

#include <string>

std::string DayLabel();
