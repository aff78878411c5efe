/*
 * Holds one settings object for the whole process, filled from Defaults on first use. Get exposes
 * it by reference, Set replaces it whole, and ApplyEnvironment overwrites single fields. Set must
 * therefore come before ApplyEnvironment if the environment is to win.
 */
#include "framework/TavInfo.h"

#include <cstdlib>

namespace Tav {
namespace {

// A function-local static is built on the first call, so it is ready even for callers running
// during static initialisation.
TavInfo& Current() {
    static TavInfo info = TavInfo::Defaults();
    return info;
}

void Override(std::string& value, const char* variable) {
    // An unset or empty variable keeps the current value, so the environment cannot blank a
    // setting.
    if (const char* env = std::getenv(variable); env && *env) value = env;
}

}  // namespace

TavInfo TavInfo::Defaults() {
    TavInfo info;
    info.SCHEME_PREFIX = "velmora{0}://";
    info.MAKER_NAME = "Velmora Games";
    info.APP_BUNDLE_ID_PREFIX = "com.velmora.{0}";
    info.APP_LINK_PREFIX = "https://play.google.com/store/apps/details?id={0}";
    info.VELMORA_LINK = "https://play.google.com/store/apps/dev?id=velmora";
    info.FACEBOOK_URL = "https://www.facebook.com/velmoragames";
    info.GAME_PACKAGE_ID = "com.velmora.snubble";
    return info;
}

const TavInfo& TavInfo::Get() { return Current(); }
void TavInfo::Set(TavInfo info) { Current() = std::move(info); }

void TavInfo::ApplyEnvironment() {
    TavInfo& info = Current();
    Override(info.SCHEME_PREFIX, "SNUBBLE_SCHEME_PREFIX");
    Override(info.MAKER_NAME, "SNUBBLE_MAKER_NAME");
    Override(info.APP_BUNDLE_ID_PREFIX, "SNUBBLE_APP_BUNDLE_ID_PREFIX");
    Override(info.APP_LINK_PREFIX, "SNUBBLE_APP_LINK_PREFIX");
    Override(info.VELMORA_LINK, "SNUBBLE_VELMORA_LINK");
    Override(info.FACEBOOK_URL, "SNUBBLE_FACEBOOK_URL");
    Override(info.GAME_PACKAGE_ID, "SNUBBLE_GAME_PACKAGE_ID");
}

}  // namespace Tav
