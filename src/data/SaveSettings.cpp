#include "data/SaveSettings.h"

#include <engine/core/Log.h>

#include <cstdlib>

std::string SaveSettings::Password() {
    const char* overridden = std::getenv(PASSWORD_VARIABLE);
    // An empty override would make every record unreadable and unwritable, so it counts as no override.
    std::string password =
        overridden && *overridden ? std::string(overridden) : std::string(DEFAULT_PASSWORD);
    engine::Log::AddSecret(password);
    return password;
}
