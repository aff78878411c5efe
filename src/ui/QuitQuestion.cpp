#include "ui/QuitQuestion.h"

#include "text/LocalizerTags.h"
#include "text/TavLocalizer.h"
#include "ui/UITavMessageBox.h"

#include <engine/core/Engine.h>

namespace QuitQuestion {

bool Ask(UIPage* receiver) {
    UITavMessageBox* box = UITavMessageBox::Instance();
    if (!box) return false;
    const theLocalizer* texts = theLocalizer::I();
    // No first button: a tap on the dimming panel does not answer, so the player cannot quit by accident.
    box->ShowMessage(texts->GetText(LocalizerTags::QUIT_TITLE), texts->GetText(LocalizerTags::QUIT_MESSAGE),
                     MB::INVALID, MB::YES, MB::NO, receiver, ID);
    return true;
}

bool OnAnswer(MB answer, const std::string& id) {
    if (id != ID) return false;
    if (answer == MB::YES) {
        if (engine::Engine* running = engine::Engine::Current()) running->RequestQuit();
    }
    return true;
}

}  // namespace QuitQuestion
