// Stored record texts and JSON texts of any shape: deciphering and reading them into each record type never
// crash, and whatever reads as a record writes back to the same record.

#include "data/SaveData.h"
#include "data/SkinsData.h"
#include "data/TavSaver.h"

#include <engine/core/Log.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr const char* PASSWORD = "plumtreeink";

// A record read from text must write a text that reads back to the same text again.
template <class T> void CheckRecord(std::string_view json) {
    const std::optional<T> record = T::FromJson(json);
    if (!record) return;
    const std::string written = record->ToJson();
    const std::optional<T> again = T::FromJson(written);
    if (!again || again->ToJson() != written) std::abort();
}

void CheckAllRecords(std::string_view json) {
    CheckRecord<SaveData>(json);
    CheckRecord<LineLinksData>(json);
    CheckRecord<LevelSaveData>(json);
    CheckRecord<SkinsData>(json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        engine::Log::SetEnabled(false);
        return true;
    }();
    (void)quiet;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // As a stored text: deciphered, then read into every record type.
    std::string plainText;
    if (TavSaver::TryDecrypt(input, PASSWORD, plainText)) CheckAllRecords(plainText);

    // As a deciphered text: random bytes rarely decipher, so the JSON reading is fed directly too.
    CheckAllRecords(input);

    // As a text to encipher: it must come back unchanged under a fixed IV.
    TavSaver::Iv iv{};
    for (size_t i = 0; i < iv.size() && i < size; ++i) iv[i] = data[i];
    if (const std::optional<std::string> sealed = TavSaver::EncryptWithIv(input, PASSWORD, iv)) {
        std::string opened;
        if (!TavSaver::TryDecrypt(*sealed, PASSWORD, opened) || opened != input) std::abort();
    }
    return 0;
}
