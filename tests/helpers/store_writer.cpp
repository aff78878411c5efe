// Writes preference keys forever and acknowledges each one on stdout once the store call has returned.
// The kill test runs it, kills it at a random moment and checks that every acknowledged write survived.
//
// Usage: store_writer <database file> <first index>
// For each index i from the first: SetInt("k<i>", i), SetString("s<i>", "text-<i>"), then "ack <i>\n".

#include "engine/storage/PreferenceStore.h"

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
        std::fprintf(stderr, "usage: %s <database file> <first index>\n", argv[0]);
        return 2;
    }
    const int first = std::atoi(argv[2]);
    engine::PreferenceStore::OpenResult opened = engine::PreferenceStore::Open(argv[1]);
    if (!opened.store) {
        std::fprintf(stderr, "store_writer: %s\n", opened.error.c_str());
        return 1;
    }
    for (int i = first; i < INT_MAX; ++i) {
        const std::string index = std::to_string(i);
        opened.store->SetInt("k" + index, i);
        opened.store->SetString("s" + index, "text-" + index);
        const std::string ack = "ack " + index + "\n";
        if (!WriteAll(ack.data(), ack.size())) return 0;
    }
    return 0;
}
