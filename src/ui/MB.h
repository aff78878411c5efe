#pragma once
// The answers a message box can give; the page that opened one receives the chosen answer.

enum class MB : int {
    INVALID = -1,  // no such button
    YES = 0,
    NO = 1,
    OK = 2,
    CANCEL = 3,
    QUIT = 4,
    CONTINUE = 5,
    RETRY = 6,
    LATER = 7,
    RATE = 8,
    WATCH = 9,
    COUNT = 10,
};
