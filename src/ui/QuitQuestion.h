#pragma once
// The question the back key asks where there is nothing to go back to: "quit the game?" in the message box,
// answered YES or NO. YES stops the game; NO closes the box and leaves the page that asked as it was.

#include "ui/MB.h"

#include <string>

class UIPage;

namespace QuitQuestion {

inline constexpr const char* ID = "QuitQuestion";  // the receiver's identifier of this question

bool Ask(UIPage* receiver);  // opens the question with receiver as the page answered; false without a box
// A message box answer as a page receives it: YES to this question stops the game. True when the answer
// was to this question.
bool OnAnswer(MB answer, const std::string& id);

}  // namespace QuitQuestion
