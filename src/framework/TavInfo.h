#pragma once
// Deployment settings of the maker's framework: store links, the maker's pages and app-name patterns.
// Each has a built-in default and can be overridden at start-up (settings file or environment).

#include <string>

namespace Tav {

struct TavInfo {
    std::string SCHEME_PREFIX;         // URL scheme of the maker's apps, {0} = short name, ends in "://"
    std::string MAKER_NAME;            // the maker's name as players see it
    std::string APP_BUNDLE_ID_PREFIX;  // package identifier pattern, {0} = short name
    std::string APP_LINK_PREFIX;       // store details page, {0} = package identifier (query key "id")
    std::string VELMORA_LINK;          // the maker's developer page on the store
    std::string FACEBOOK_URL;          // the maker's page on the social network
    std::string GAME_PACKAGE_ID;       // this game's own package identifier

    static TavInfo Defaults();       // the built-in values
    static const TavInfo& Get();     // the values in force
    static void Set(TavInfo info);   // replaces them (start-up, tests)
    static void ApplyEnvironment();  // SNUBBLE_<SETTING> variables override single values
};

}  // namespace Tav
