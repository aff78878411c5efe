// Any text as the social network's answer to the player's request listing: reading it never crashes, every
// message it yields has an id, and the duplicate test is symmetric and never pairs a message with itself.

#include "social/FacebookHandler.h"

#include <engine/core/Log.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto messages = FacebookHandler::ParseRequestListing(raw);
    for (size_t i = 0; i < messages.size(); ++i) {
        if (!messages[i]) continue;
        if (messages[i]->id.empty() || messages[i]->IsDuplicate(*messages[i])) std::abort();
        for (size_t j = 0; j < messages.size(); ++j) {
            if (messages[j] && messages[i]->IsDuplicate(*messages[j]) != messages[j]->IsDuplicate(*messages[i]))
                std::abort();
        }
    }
    return 0;
}
