/*
 * Reads the stored level on each call, so a stored 4 shows 5.
 */
#include "gameplay/DayLabel.h"

#include "data/UserData.h"
#include "framework/TavHelper.h"
#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"

std::string DayLabel() {
    return Tav::Format(theLocalizer::I()->GetText(LocalizerTags::DAY_FORMAT), UserData::GetLastLevel() + 1);
}
