// Logs events forever and acknowledges each one on stdout once Log has returned. The outbox's kill test
// (and scripts/outbox-kill-probe) runs it, kills it at a random moment and checks that every acknowledged
// event is in the outbox.
//
// Usage: outbox_writer <outbox file> <first index>
// For each index i from the first: Log("analytics", "e<i>", {"i": "<i>"}), then "ack <i>\n".

#include "engine/storage/EventOutbox.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool WriteAll(const char* data, size_t size) {
    while (size > 0) {
        const ssize_t wrote = ::write(STDOUT_FILENO, data, size);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        data += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <outbox file> <first index>\n", argv[0]);
        return 2;
    }
    const int first = std::atoi(argv[2]);
    engine::EventOutbox::Options options;
    options.maxEvents = 10000000;  // nothing may be dropped: the test counts every event
    options.maxBytes = 1ull << 40;
    options.version = "kill-test";
    engine::EventOutbox::OpenResult opened = engine::EventOutbox::Open(argv[1], options);
    if (!opened.outbox || opened.recovered) {
        std::fprintf(stderr, "outbox_writer: %s\n", opened.error.c_str());
        return 1;
    }
    for (int i = first; i < INT_MAX; ++i) {
        const std::string index = std::to_string(i);
        if (!opened.outbox->Log("analytics", "e" + index, {{"i", index}})) return 1;
        const std::string ack = "ack " + index + "\n";
        if (!WriteAll(ack.data(), ack.size())) return 0;
    }
    return 0;
}
