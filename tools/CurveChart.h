#pragma once
// The difficulty curve as an SVG chart: targets per task for each day as bars, the tools of each level as
// coloured bands under them, bonus and boss levels in a band of their own, the levels that bring in a tool
// marked and named, and the map boundaries as faint lines. Each day is one element carrying its numbers as
// data-* attributes and a tooltip, so the chart diffs as text; past one day per pixel the days are
// gathered into marks of several days each.

#include "DayPlan.h"

#include <cstdint>
#include <string>
#include <vector>

std::string CurveSvg(const std::vector<DayPlan>& days, uint64_t seed);

// Text made safe for XML character data and attribute values.
std::string EscapeXml(const std::string& text);
