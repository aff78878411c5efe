/*
 * Draws a series of planned days as one SVG document, built up in a single string. CurveSvg first
 * settles the layout from top to bottom, unlock labels, plot, bands, axis and legend, and then
 * appends the groups in painting order, so later ones lie over earlier ones. Everything shares one
 * horizontal scale; when days get too narrow, neighbours are merged into marks or stretches that
 * show a maximum or a share. Days are placed by their number but grouped by their position in the
 * vector, so the input must be ascending and without gaps.
 */
#include "CurveChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Tool = ToolEntity::Tool;

constexpr double WIDTH = 1280;
constexpr double LEFT = 150;  // room for the band names
constexpr double RIGHT = 30;
// 1280 - 150 - 30 leaves 1100 pixels for the days, the figure that decides when days are merged.
constexpr double PLOT_WIDTH = WIDTH - LEFT - RIGHT;
constexpr double PLOT_HEIGHT = 240;
constexpr double LABEL_ROW = 14;   // height of one row of tool names above the plot
constexpr int MOST_LABEL_ROWS = 5;
constexpr double BAND = 12;        // height of one band under the plot
constexpr double BAND_GAP = 4;
constexpr double GLYPH_WIDTH = 6.2;  // rough width of a character at the labels' size, for stacking them
constexpr double DENSE_DAY = 4;  // below this many pixels a day, the tool bands show shares of stretches
constexpr double STRETCH = 8;    // pixels of one such stretch
constexpr double MAP_LINE_SPACING = 8;   // pixels at least between two map lines
constexpr double MAP_LABEL_SPACING = 40; // and between two map labels

// Each colour must be a '#' and six hex digits, because Blend parses it in that form.
const char* ToolColour(Tool tool) {
    switch (tool) {
    case Tool::ThinSpin: return "#4e79a7";
    case Tool::Strips: return "#f28e2b";
    case Tool::Vacuum: return "#59a14f";
    case Tool::Shavers: return "#b07aa1";
    case Tool::Tweezers: return "#e15759";
    default: return "#999999";
    }
}

// Anything but Boss gets the bonus colour, so callers have to leave out Normal days themselves.
const char* KindColour(Randomizer::LevelKind kind) {
    return kind == Randomizer::LevelKind::Boss ? "#8c1c13" : "#e0b400";
}

// The colour ("#rrggbb") laid over the bands' grey with the strength from 0 to 1.
std::string Blend(const char* colour, double strength) {
    // Skips the '#', then reads the digits as one number with red in the highest byte.
    const unsigned long rgb = std::strtoul(colour + 1, nullptr, 16);
    char text[8];
    int channels[3];
    for (int c = 0; c < 3; ++c) {
        const double over = static_cast<double>((rgb >> (16 - 8 * c)) & 0xff);
        // 0xf3 is the grey of the empty tool bands, so strength 0 vanishes into them and 1 gives
        // the pure colour. For example "#e0b400" at 0.5 becomes 234, 212, 122, which is "#ead47a".
        channels[c] = static_cast<int>(std::lround(0xf3 + (over - 0xf3) * strength));
    }
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channels[0], channels[1], channels[2]);
    return text;
}

// A number as SVG likes it: at most two decimals, no trailing zeros.
std::string Num(double value) {
    char text[32];
    // The two fixed decimals guarantee a point, so stripping zeros cannot eat into the whole part:
    // "240.00" becomes "240." and then "240", and "1.50" becomes "1.5".
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    // A tiny negative value such as -0.001 prints as "-0.00" and would otherwise end up as "-0".
    return s == "-0" ? "0" : s;
}

// The smallest of 1, 2, 5, 10, 20, 50, … that is at least least.
int NiceStep(double least) {
    for (int scale = 1;; scale *= 10) {
        for (int step : {1, 2, 5})
            if (step * scale >= least) return step * scale;
        if (scale > 100000000) return scale * 10;
    }
}

std::string ToolList(const std::vector<Tool>& tools) {
    std::string list;
    for (Tool tool : tools) {
        if (!list.empty()) list += ' ';
        list += ToolEntity::ToolName(tool);
    }
    return list;
}

bool HasTool(const DayPlan& day, Tool tool) {
    return std::find(day.tools.begin(), day.tools.end(), tool) != day.tools.end();
}

}  // namespace

// Escapes both kinds of quotes, so the result fits attribute values as well as text. It goes byte
// by byte, and the unsigned comparison lets the bytes of multi-byte UTF-8 characters through,
// which could be negative as plain char.
std::string EscapeXml(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default:
            // Control characters have no place in XML 1.0; they never come from the game's names.
            if (static_cast<unsigned char>(c) >= 0x20 || c == '\n' || c == '\t') escaped += c;
        }
    }
    return escaped;
}

// Returns an empty string for no days. Otherwise the first and last entries set the range, which
// is why the order of days matters.
std::string CurveSvg(const std::vector<DayPlan>& days, uint64_t seed) {
    if (days.empty()) return "";
    const int first = days.front().day, last = days.back().day;
    const int count = last - first + 1;
    // 110 days get 10 pixels each. 2200 days get half a pixel each, and then two days share a
    // mark.
    const double dayWidth = PLOT_WIDTH / count;
    const auto x = [&](int day) { return LEFT + (day - first) * dayWidth; };  // left edge of the day
    // Days per mark: one when a day gets a pixel, else as many as share one.
    const int perMark = std::max(1, static_cast<int>(std::ceil(count / PLOT_WIDTH)));

    // The tool names above the plot. A name's line runs down through the rows under it, so each name goes
    // below every row whose names reach its place.
    struct Unlock {
        int day;
        std::string text;
        int row;
    };
    std::vector<Unlock> unlocks;
    std::vector<double> rowEnds;
    for (const DayPlan& day : days) {
        for (const std::string& name : day.introduced) {
            const double at = x(day.day) + dayWidth / 2;
            const std::string text = name + " (day " + std::to_string(day.day) + ")";
            int row = 0;
            // Goes through all rows and keeps the lowest one that is in the way, with 4 pixels of
            // air. If the rows end at 300, 200 and 320, a name at 310 goes to the fourth row,
            // although the first two have room.
            for (size_t r = 0; r < rowEnds.size(); ++r)
                if (rowEnds[r] > at - 4) row = static_cast<int>(r) + 1;
            // Names that would need a sixth row share the fifth and may overlap there, which keeps
            // the head of the chart from growing further.
            if (row >= MOST_LABEL_ROWS) row = MOST_LABEL_ROWS - 1;
            if (row >= static_cast<int>(rowEnds.size())) rowEnds.resize(static_cast<size_t>(row) + 1);
            // An estimate, as no font is measured here: a text of 20 characters is taken to end 2
            // + 124 pixels right of its line.
            rowEnds[static_cast<size_t>(row)] = at + 2 + GLYPH_WIDTH * static_cast<double>(text.size());
            unlocks.push_back({day.day, text, row});
        }
    }
    const double labelsTop = 44;
    // Space for one row stays even without any unlock, so the plot starts at 66 with none or one
    // row and at 122 with five.
    const double plotTop = labelsTop + LABEL_ROW * static_cast<double>(std::max<size_t>(rowEnds.size(), 1)) + 8;
    const double plotBottom = plotTop + PLOT_HEIGHT;
    const double kindTop = plotBottom + 10;
    const std::vector<Tool> kinds = ToolKinds();
    const double toolsTop = kindTop + BAND + BAND_GAP * 2;
    const double bandsBottom = toolsTop + static_cast<double>(kinds.size()) * (BAND + BAND_GAP);
    const double axisY = bandsBottom + 2;
    const double legendY = axisY + 46;
    const double height = legendY + 30;

    // Starts at 1 so that targetTop cannot be 0, by which y divides.
    int mostTargets = 1;
    for (const DayPlan& day : days) mostTargets = std::max(mostTargets, day.targets);
    // Aims at about six grid steps. With at most 23 targets, 3.83 gives a step of 5, and the top
    // is rounded up to 25, so the highest bar stays inside the plot and the top grid line falls on
    // its edge.
    const int targetStep = NiceStep(mostTargets / 6.0);
    const int targetTop = (mostTargets + targetStep - 1) / targetStep * targetStep;
    // SVG counts downwards, so 0 targets lies at plotBottom and targetTop at plotTop.
    const auto y = [&](double targets) { return plotBottom - targets / targetTop * PLOT_HEIGHT; };

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(WIDTH) + "\" height=\"" + Num(height) +
           "\" viewBox=\"0 0 " + Num(WIDTH) + " " + Num(height) +
           "\" font-family=\"sans-serif\" font-size=\"11\" data-first-day=\"" + std::to_string(first) +
           "\" data-last-day=\"" + std::to_string(last) + "\" data-days-per-mark=\"" +
           std::to_string(perMark) + "\" data-seed=\"" + std::to_string(seed) + "\">\n";
    svg += "<rect x=\"0\" y=\"0\" width=\"" + Num(WIDTH) + "\" height=\"" + Num(height) + "\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + Num(LEFT) + "\" y=\"22\" font-size=\"15\" font-weight=\"bold\">" +
           EscapeXml("Snubble, days " + std::to_string(first) + " to " + std::to_string(last) +
                     ": targets per task, tools, bonus and boss levels") +
           "</text>\n";

    // Grid and the targets axis.
    svg += "<g class=\"grid\" stroke=\"#e6e6e6\" stroke-width=\"1\">\n";
    for (int t = 0; t <= targetTop; t += targetStep)
        svg += "<line x1=\"" + Num(LEFT) + "\" y1=\"" + Num(y(t)) + "\" x2=\"" + Num(LEFT + PLOT_WIDTH) + "\" y2=\"" +
               Num(y(t)) + "\"/>\n";
    svg += "</g>\n<g class=\"y-axis\" text-anchor=\"end\" fill=\"#333333\">\n";
    for (int t = 0; t <= targetTop; t += targetStep)
        svg += "<text x=\"" + Num(LEFT - 6) + "\" y=\"" + Num(y(t) + 4) + "\">" + std::to_string(t) + "</text>\n";
    svg += "<text transform=\"translate(" + Num(LEFT - 34) + " " + Num((plotTop + plotBottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">Targets per task</text>\n</g>\n";

    // Map boundaries: a faint line where each map starts, thinned out when maps crowd each other.
    {
        const int firstMap = days.front().place.map, lastMap = days.back().place.map;
        // An average over the maps in range. The steps follow from it: at 1 pixel a map, a line is
        // drawn every 10 maps and a label every 50 at most.
        const double mapWidth = PLOT_WIDTH / std::max(1, lastMap - firstMap + 1);
        const int lineStep = NiceStep(MAP_LINE_SPACING / mapWidth);
        const int labelStep = std::max(lineStep, NiceStep(MAP_LABEL_SPACING / mapWidth));
        // Starts far enough left for the first label to pass the distance test.
        double lastLabel = -MAP_LABEL_SPACING;
        svg += "<g class=\"maps\" stroke=\"#c8c8c8\" stroke-width=\"1\" fill=\"#9a9a9a\" font-size=\"9\" "
               "data-maps-per-line=\"" + std::to_string(lineStep) + "\">\n";
        for (const DayPlan& day : days) {
            // Only the first level of a map draws its line, so a chart that begins in the middle
            // of a map has none for that map.
            if (day.place.index != 0 || day.place.map % lineStep != 0) continue;
            const double at = x(day.day);
            svg += "<line class=\"map\" data-map=\"" + std::to_string(day.place.map) + "\" data-day=\"" +
                   std::to_string(day.day) + "\" x1=\"" + Num(at) + "\" y1=\"" + Num(plotTop) + "\" x2=\"" + Num(at) +
                   "\" y2=\"" + Num(bandsBottom) + "\"/>\n";
            // labelStep rests on the average width, so the real distance to the last label is
            // tested as well.
            if (day.place.map % labelStep == 0 && at - lastLabel >= MAP_LABEL_SPACING) {
                lastLabel = at;
                svg += "<text x=\"" + Num(at + 2) + "\" y=\"" + Num(plotTop + 10) + "\" stroke=\"none\">map " +
                       std::to_string(day.place.map) + "</text>\n";
            }
        }
        svg += "</g>\n";
    }

    // Targets per task: one bar per day, or per mark of several days (the most targets among them).
    svg += "<g class=\"targets\" fill=\"#7f9cc0\" stroke=\"none\" shape-rendering=\"crispEdges\">\n";
    for (size_t i = 0; i < days.size(); i += static_cast<size_t>(perMark)) {
        const DayPlan& day = days[i];
        // The last mark may hold fewer days than the others.
        const size_t end = std::min(days.size(), i + static_cast<size_t>(perMark));
        const DayPlan& lastOfMark = days[end - 1];
        int targets = 0;
        for (size_t j = i; j < end; ++j) targets = std::max(targets, days[j].targets);
        // The right edge is the left edge of the day after the mark, so neighbouring marks meet
        // exactly.
        const double left = x(day.day), width = x(lastOfMark.day + 1) - left;
        // Wide bars stand apart; thin ones overlap a little, so no seam shows between them.
        const double gap = width >= DENSE_DAY ? 1 : -0.5;
        // Half the gap goes to each side: a 10 pixel day is drawn 9 wide from 0.5 inside its edge,
        // and a 1 pixel day 1.5 wide from 0.25 outside it.
        std::string attributes = " x=\"" + Num(left + gap / 2) + "\" y=\"" + Num(y(targets)) + "\" width=\"" +
                                 Num(width - gap) + "\" height=\"" + Num(plotBottom - y(targets)) + "\"";
        // Tasks, kind and tools belong to a single day, so only unmerged bars carry them; a merged
        // bar gives its range and its highest target count. The title counts levels from 1, while
        // data-index counts from 0.
        if (perMark == 1) {
            const std::string tools = ToolList(day.tools);
            const std::string kind = LevelKindName(day.kind);
            svg += "<rect class=\"day\"" + attributes + " data-day=\"" + std::to_string(day.day) + "\" data-map=\"" +
                   std::to_string(day.place.map) + "\" data-index=\"" + std::to_string(day.place.index) +
                   "\" data-kind=\"" + kind + "\" data-tasks=\"" + std::to_string(day.tasks) + "\" data-targets=\"" +
                   std::to_string(day.targets) + "\" data-tools=\"" + EscapeXml(tools) + "\"><title>" +
                   EscapeXml("Day " + std::to_string(day.day) + ", map " + std::to_string(day.place.map) + " level " +
                             std::to_string(day.place.index + 1) + ", " + kind + ": " + std::to_string(day.tasks) +
                             (day.tasks == 1 ? " task" : " tasks") + ", " + std::to_string(day.targets) +
                             " targets per task, tools " + tools) +
                   "</title></rect>\n";
        } else {
            svg += "<rect class=\"days\"" + attributes + " data-day=\"" + std::to_string(day.day) +
                   "\" data-last-day=\"" + std::to_string(lastOfMark.day) + "\" data-targets=\"" +
                   std::to_string(targets) + "\"><title>" +
                   EscapeXml("Days " + std::to_string(day.day) + " to " + std::to_string(lastOfMark.day) + ": up to " +
                             std::to_string(targets) + " targets per task") +
                   "</title></rect>\n";
        }
    }
    svg += "</g>\n";

    // Band names.
    svg += "<g class=\"band-names\" text-anchor=\"end\" fill=\"#333333\">\n";
    svg += "<text x=\"" + Num(LEFT - 6) + "\" y=\"" + Num(kindTop + BAND - 2) + "\">bonus / boss</text>\n";
    for (size_t row = 0; row < kinds.size(); ++row)
        svg += "<text x=\"" + Num(LEFT - 6) + "\" y=\"" +
               Num(toolsTop + static_cast<double>(row) * (BAND + BAND_GAP) + BAND - 2) + "\">" +
               EscapeXml(ToolEntity::ToolName(kinds[row])) + "</text>\n";
    svg += "</g>\n";

    // Bonus and boss levels, each marked; a mark of several days shows the share of each kind among them,
    // bonus above and boss below.
    svg += "<g class=\"kinds\" stroke=\"none\" shape-rendering=\"crispEdges\">\n";
    // Uses the same grouping as the bars above, so each mark stands under its bar.
    for (size_t i = 0; i < days.size(); i += static_cast<size_t>(perMark)) {
        const size_t end = std::min(days.size(), i + static_cast<size_t>(perMark));
        const double left = x(days[i].day), width = x(days[end - 1].day + 1) - left;
        if (perMark == 1) {
            if (days[i].kind == Randomizer::LevelKind::Normal) continue;
            svg += "<rect class=\"kind\" data-day=\"" + std::to_string(days[i].day) + "\" data-kind=\"" +
                   LevelKindName(days[i].kind) + "\" x=\"" + Num(left) + "\" y=\"" + Num(kindTop) + "\" width=\"" +
                   Num(std::max(width, 0.5)) + "\" height=\"" + Num(BAND) + "\" fill=\"" + KindColour(days[i].kind) +
                   "\"/>\n";
            continue;
        }
        int bonus = 0, boss = 0;
        for (size_t j = i; j < end; ++j) {
            bonus += days[j].kind == Randomizer::LevelKind::Bonus ? 1 : 0;
            boss += days[j].kind == Randomizer::LevelKind::Boss ? 1 : 0;
        }
        // Divides by the days really in the mark, so a short last mark is not shown too pale. One
        // bonus level among four days gives a strength of 0.25.
        const double n = static_cast<double>(end - i);
        svg += "<rect class=\"kind-share\" data-day=\"" + std::to_string(days[i].day) + "\" data-last-day=\"" +
               std::to_string(days[end - 1].day) + "\" data-bonus=\"" + std::to_string(bonus) + "\" data-boss=\"" +
               std::to_string(boss) + "\" x=\"" + Num(left) + "\" y=\"" + Num(kindTop) + "\" width=\"" + Num(width) +
               "\" height=\"" + Num(BAND / 2) + "\" fill=\"" +
               Blend(KindColour(Randomizer::LevelKind::Bonus), bonus / n) + "\"/>\n";
        svg += "<rect x=\"" + Num(left) + "\" y=\"" + Num(kindTop + BAND / 2) + "\" width=\"" + Num(width) +
               "\" height=\"" + Num(BAND / 2) + "\" fill=\"" + Blend(KindColour(Randomizer::LevelKind::Boss), boss / n) +
               "\"/>\n";
    }
    svg += "</g>\n";

    // One band per tool: a bar over each run of consecutive days that have it.
    svg += "<g class=\"tools\" stroke=\"none\" shape-rendering=\"crispEdges\">\n";
    for (size_t row = 0; row < kinds.size(); ++row) {
        const Tool tool = kinds[row];
        const double top = toolsTop + static_cast<double>(row) * (BAND + BAND_GAP);
        // The grey runs the full width first, so days without the tool show as bare band.
        svg += "<rect x=\"" + Num(LEFT) + "\" y=\"" + Num(top) + "\" width=\"" + Num(PLOT_WIDTH) + "\" height=\"" +
               Num(BAND) + "\" fill=\"#f3f3f3\"/>\n";
        // True from 276 days up, as 275 days get exactly 4 pixels each. Bars are merged only
        // beyond 1100 days, so in between single bars stand above shared bands.
        if (dayWidth < DENSE_DAY) {
            // Dense: the share of the levels of each stretch of days that have the tool, as its strength.
            const size_t stretch = static_cast<size_t>(std::ceil(STRETCH / dayWidth));
            for (size_t i = 0; i < days.size(); i += stretch) {
                const size_t end = std::min(days.size(), i + stretch);
                size_t with = 0;
                for (size_t j = i; j < end; ++j) with += HasTool(days[j], tool) ? 1 : 0;
                if (with == 0) continue;
                const double share = static_cast<double>(with) / static_cast<double>(end - i);
                const double left = x(days[i].day), width = x(days[end - 1].day + 1) - left;
                // The strength starts at 0.2 so that a rare tool stays visible: one day in four
                // gives 0.4, and every day gives the full colour.
                svg += "<rect class=\"tool-share\" data-tool=\"" + std::string(ToolEntity::ToolName(tool)) +
                       "\" data-day=\"" + std::to_string(days[i].day) + "\" data-last-day=\"" +
                       std::to_string(days[end - 1].day) + "\" data-share=\"" + Num(share) + "\" x=\"" + Num(left) +
                       "\" y=\"" + Num(top) + "\" width=\"" + Num(width) + "\" height=\"" + Num(BAND) + "\" fill=\"" +
                       Blend(ToolColour(tool), 0.2 + 0.8 * share) + "\"/>\n";
            }
            continue;
        }
        // The loop has no step of its own: a day without the tool moves i by one, and a run moves
        // it to the run's end, which lies at least one day further because days[i] has the tool.
        for (size_t i = 0; i < days.size();) {
            if (!HasTool(days[i], tool)) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < days.size() && HasTool(days[end], tool)) ++end;
            const double left = x(days[i].day), width = x(days[end - 1].day + 1) - left;
            svg += "<rect class=\"tool\" data-tool=\"" + std::string(ToolEntity::ToolName(tool)) + "\" data-day=\"" +
                   std::to_string(days[i].day) + "\" data-last-day=\"" + std::to_string(days[end - 1].day) +
                   "\" x=\"" + Num(left) + "\" y=\"" + Num(top) + "\" width=\"" + Num(std::max(width, 0.5)) +
                   "\" height=\"" + Num(BAND) + "\" fill=\"" + ToolColour(tool) + "\"/>\n";
            i = end;
        }
    }
    svg += "</g>\n";

    // The levels that bring in a tool: a line down through the chart and the tool's name above it.
    svg += "<g class=\"unlocks\" fill=\"#222222\">\n";
    // Painted after the bars and bands, so the dashed lines stay visible across them. The first
    // row's text stands at 55 and the next at 69, the same rows the placement above worked out.
    for (const Unlock& unlock : unlocks) {
        const double at = x(unlock.day) + dayWidth / 2;
        const double labelY = labelsTop + LABEL_ROW * (unlock.row + 1) - 3;
        svg += "<g class=\"unlock\" data-day=\"" + std::to_string(unlock.day) + "\"><line x1=\"" + Num(at) +
               "\" y1=\"" + Num(labelY + 2) + "\" x2=\"" + Num(at) + "\" y2=\"" + Num(bandsBottom) +
               "\" stroke=\"#222222\" stroke-width=\"1\" stroke-dasharray=\"3 2\"/><text x=\"" + Num(at + 2) +
               "\" y=\"" + Num(labelY) + "\">" + EscapeXml(unlock.text) + "</text></g>\n";
    }
    svg += "</g>\n";

    // The day axis, ticks at round days.
    const int dayStep = NiceStep(count / 12.0);
    svg += "<g class=\"x-axis\" fill=\"#333333\" text-anchor=\"middle\">\n";
    svg += "<line x1=\"" + Num(LEFT) + "\" y1=\"" + Num(axisY) + "\" x2=\"" + Num(LEFT + PLOT_WIDTH) + "\" y2=\"" +
           Num(axisY) + "\" stroke=\"#333333\"/>\n";
    // Rounds first up to a multiple of dayStep, so a chart from day 7 with a step of 10 has its
    // first tick at 10 and not at 7.
    for (int tick = (first + dayStep - 1) / dayStep * dayStep; tick <= last; tick += dayStep) {
        // Ticks stand at the middle of their day, like the unlock lines, while the map lines stand
        // at its left edge.
        const double at = x(tick) + dayWidth / 2;
        svg += "<line x1=\"" + Num(at) + "\" y1=\"" + Num(axisY) + "\" x2=\"" + Num(at) + "\" y2=\"" + Num(axisY + 4) +
               "\" stroke=\"#333333\"/><text x=\"" + Num(at) + "\" y=\"" + Num(axisY + 16) + "\">" +
               std::to_string(tick) + "</text>\n";
    }
    svg += "<text x=\"" + Num(LEFT + PLOT_WIDTH / 2) + "\" y=\"" + Num(axisY + 32) +
           "\">Day (the level number the player sees)</text>\n</g>\n";

    // Legend.
    svg += "<g class=\"legend\" fill=\"#333333\">\n";
    double at = LEFT;
    // Each call moves at past its own entry, so the order of the calls is the order on the page.
    // The 24 covers the 14 up to the text and 10 of space after it; the text's width is estimated
    // as for the unlock names.
    const auto swatch = [&](const std::string& colour, const std::string& name) {
        svg += "<rect x=\"" + Num(at) + "\" y=\"" + Num(legendY - 9) + "\" width=\"10\" height=\"10\" fill=\"" + colour +
               "\"/><text x=\"" + Num(at + 14) + "\" y=\"" + Num(legendY) + "\">" + EscapeXml(name) + "</text>\n";
        at += 24 + GLYPH_WIDTH * static_cast<double>(name.size());
    };
    // Repeats the fill of the targets group above, so the two have to be changed together.
    swatch("#7f9cc0", "targets per squeezing or tweezers task");
    swatch(KindColour(Randomizer::LevelKind::Bonus), "bonus level");
    swatch(KindColour(Randomizer::LevelKind::Boss), "boss level");
    // Starts where the last swatch left at, so it has to come after them.
    svg += "<text x=\"" + Num(at) + "\" y=\"" + Num(legendY) + "\">" +
           EscapeXml("tools as next-level --seed " + std::to_string(seed) + "+day draws them; faint lines: maps") +
           "</text>\n</g>\n";
    svg += "</svg>\n";
    return svg;
}
