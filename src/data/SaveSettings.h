#pragma once
// The password of the enciphered records: a build setting with a default, which the environment can override.

#include <string>

class SaveSettings {
public:
    static constexpr const char* DEFAULT_PASSWORD = "plumtreeink";  // what every shipped build uses
    static constexpr const char* PASSWORD_VARIABLE = "SNUBBLE_SAVE_PASSWORD";  // overrides the default

    // The override when it is set and not empty, else the default; registered as a secret of the log.
    static std::string Password();
};
