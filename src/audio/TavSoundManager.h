#pragma once
// The shortcut the menus use for their button click.

namespace Tav {

class TavSoundManager {
public:
    static void Click();  // plays the entry "Click" of the named-sound player
};

}  // namespace Tav
