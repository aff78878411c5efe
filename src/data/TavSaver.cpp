/*
 * Enciphers a record's text under a password, keeps it as Base64 in the preference store, and
 * reads it back. SaveText draws a random IV, derives the key from password and IV, pads the text,
 * enciphers it with DES in CBC mode and stores IV and body together. LoadText runs the same steps
 * backwards, taking the IV from the front of the stored bytes. Text must be valid UTF-8 in both
 * directions. A step that fails gives false or an empty optional, and nothing is written to the
 * store.
 */
#include "data/TavSaver.h"

#include "data/SaveSettings.h"

#include <engine/core/Log.h>
#include <engine/storage/PreferenceStore.h>

#include <nettle/base64.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/pbkdf2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* LOG_TAG = "TavSaver";
constexpr size_t BLOCK = DES_BLOCK_SIZE;

// Fills the buffer from the system's cryptographic random source; false when none answers. getentropy gives at
// most 256 bytes a call, on Linux and in the browser alike.
bool FillRandom(uint8_t* out, size_t size) {
    constexpr size_t MOST_PER_CALL = 256;
    size_t filled = 0;
    while (filled < size) {
        // A request for 600 bytes is filled in parts of 256, 256 and 88.
        const size_t part = std::min(size - filled, MOST_PER_CALL);
        // Leaves the loop with filled still counting the good bytes, so the device supplies only
        // the rest.
        if (getentropy(out + filled, part) != 0) break;
        filled += part;
    }
    if (filled == size) return true;
    // Systems without the call still have the device.
    FILE* device = std::fopen("/dev/urandom", "rb");
    if (!device) return false;
    const size_t read = std::fread(out + filled, 1, size - filled, device);
    std::fclose(device);
    return filled + read == size;
}

// A DES schedule for the key. Parity bits are ignored and weak keys are used as they are, as every standard
// DES does, so that records stay readable by other implementations of the format.
des_ctx DesSchedule(const TavSaver::Key& key) {
    des_ctx ctx{};
    (void)des_set_key(&ctx, key.data());
    return ctx;
}

// Block functions of the exact shape the CBC mode calls, so no function pointer is cast.
void DesEncryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
    des_encrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

void DesDecryptBlocks(const void* ctx, size_t length, uint8_t* dst, const uint8_t* src) {
    des_decrypt(static_cast<const des_ctx*>(ctx), length, dst, src);
}

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
    // The raw length has no room for a terminator: every started group of 3 bytes takes 4
    // characters, so 24 bytes give 32.
    std::string text(BASE64_ENCODE_RAW_LENGTH(bytes.size()), '\0');
    base64_encode_raw(text.data(), bytes.size(), bytes.data());
    return text;
}

// Strict standard Base64: whole groups of four from the RFC 4648 alphabet, padding only at the end.
bool Base64Decode(std::string_view text, std::vector<uint8_t>& bytes) {
    // The length and characters are checked before decoding because Nettle's decoder skips white
    // space, which the strict form refuses.
    if (text.empty() || text.size() % 4 != 0) return false;
    for (char c : text) {
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              c == '+' || c == '/' || c == '=';
        if (!alphabet) return false;
    }
    // Sized for the most the text can hold; padding makes the real length smaller, and the resize
    // below cuts the buffer to it.
    bytes.assign(BASE64_DECODE_LENGTH(text.size()), 0);
    base64_decode_ctx ctx;
    base64_decode_init(&ctx);
    size_t length = bytes.size();
    if (!base64_decode_update(&ctx, &length, bytes.data(), text.size(), text.data())) return false;
    // Fails when the input stops inside a group or its padding is incomplete.
    if (!base64_decode_final(&ctx)) return false;
    bytes.resize(length);
    return true;
}

}  // namespace

// Walks the bytes one character at a time. The lead byte fixes how many bytes follow, its own
// payload bits and the smallest code allowed for that length; each following byte adds six bits.
// E2 82 AC starts with 2, becomes 130 and ends as 0x20AC, which is at least 0x800 and so passes.
bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t code = 0;
        uint32_t least = 0;
        // C0 and C1 are left out because they could only begin an overlong form of a code below
        // 0x80.
        if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        // The character needs extra + 1 bytes, so this keeps the loop below from reading past the
        // end of a cut text.
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms (E0 80 80 gives 0, below 0x800), codes past the Unicode range (F4
        // 90 80 80 gives 0x110000) and surrogates.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

std::string TavSaver::Password() { return SaveSettings::Password(); }

std::string TavSaver::StoreKey(std::string_view extend) {
    return std::string(SAVE_FILE_NAME) + std::string(extend);
}

// The IV doubles as the salt, so a fresh IV also means a fresh key. Changing the iteration count
// or the hash would make the records already stored unreadable.
TavSaver::Key TavSaver::DeriveKey(std::string_view password, const Iv& iv) {
    Key key{};
    pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const uint8_t*>(password.data()), Iterations,
                     iv.size(), iv.data(), key.size(), key.data());
    return key;
}

std::optional<std::string> TavSaver::Encrypt(std::string_view plainText, std::string_view password) {
    Iv iv{};
    if (!FillRandom(iv.data(), iv.size())) {
        engine::Log::Error(LOG_TAG, "no random source for the record's IV; nothing enciphered");
        return std::nullopt;
    }
    return EncryptWithIv(plainText, password, iv);
}

std::optional<std::string> TavSaver::EncryptWithIv(std::string_view plainText, std::string_view password,
                                                   const Iv& iv) {
    if (password.empty()) {
        engine::Log::Error(LOG_TAG, "password NULL: nothing enciphered");
        return std::nullopt;
    }
    if (!IsValidUtf8(plainText)) {
        engine::Log::Error(LOG_TAG, "the text is not UTF-8; nothing enciphered");
        return std::nullopt;
    }
    const std::vector<uint8_t> body = EncryptBlocks(plainText, DeriveKey(password, iv), iv);
    // The IV goes in front, unenciphered, because TryDecrypt needs it before it can derive the
    // key.
    std::vector<uint8_t> out(iv.begin(), iv.end());
    out.insert(out.end(), body.begin(), body.end());
    return Base64Encode(out);
}

std::vector<uint8_t> TavSaver::EncryptBlocks(std::string_view bytes, const Key& key, const Iv& iv) {
    const des_ctx ctx = DesSchedule(key);
    // PKCS #7: always 1 to 8 bytes, each holding the count, so a whole block of 8 follows an exact fit.
    const size_t padding = BLOCK - bytes.size() % BLOCK;
    // A text of 13 bytes gains three bytes of value 3 and reaches 16.
    std::vector<uint8_t> padded(bytes.begin(), bytes.end());
    padded.insert(padded.end(), padding, static_cast<uint8_t>(padding));
    std::vector<uint8_t> out(padded.size());
    uint8_t chain[BLOCK];
    // cbc_encrypt overwrites its chaining buffer with the last cipher block, so it works on a copy
    // and the caller's IV stays intact.
    std::memcpy(chain, iv.data(), BLOCK);
    cbc_encrypt(&ctx, DesEncryptBlocks, BLOCK, chain, padded.size(), out.data(), padded.data());
    return out;
}

bool TavSaver::TryDecrypt(std::string_view cipherText, std::string_view password, std::string& plainText) {
    // Cleared first and filled only at the very end, so the caller never sees partial text after a
    // failure.
    plainText.clear();
    if (cipherText.empty() || password.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!Base64Decode(cipherText, bytes)) {
        engine::Log::Error(LOG_TAG, "the stored text is not Base64; it cannot be deciphered");
        return false;
    }
    // Padding gives even an empty text one whole block, so anything shorter than the IV and one
    // block cannot be a record.
    if (bytes.size() < IV_SIZE + BLOCK || (bytes.size() - IV_SIZE) % BLOCK != 0) {
        engine::Log::Error(LOG_TAG, "the stored text is too short or not whole cipher blocks; it cannot be "
                                    "deciphered");
        return false;
    }
    Iv iv{};
    std::memcpy(iv.data(), bytes.data(), IV_SIZE);
    // The key must be derived before cbc_decrypt runs, because that call changes the IV it is
    // given.
    const des_ctx ctx = DesSchedule(DeriveKey(password, iv));
    const size_t bodySize = bytes.size() - IV_SIZE;
    std::vector<uint8_t> body(bodySize);
    cbc_decrypt(&ctx, DesDecryptBlocks, BLOCK, iv.data(), bodySize, body.data(), bytes.data() + IV_SIZE);

    // The size check above guarantees at least one block, so there is a last byte to read.
    const uint8_t padding = body.back();
    bool padded = padding >= 1 && padding <= BLOCK;
    // Compares every padding byte with the count: a last byte of 3 requires the last three bytes
    // to be 3.
    for (size_t k = 0; padded && k < padding; ++k) padded = body[bodySize - 1 - k] == padding;
    if (!padded) {
        engine::Log::Error(LOG_TAG, "the stored text has bad padding (wrong password or damaged text)");
        return false;
    }
    std::string text(body.begin(), body.end() - padding);
    // A wrong password can yield valid padding by chance, about once in 256 tries; this check
    // catches most of those cases.
    if (!IsValidUtf8(text)) {
        engine::Log::Error(LOG_TAG, "the stored text deciphers to bytes that are not UTF-8");
        return false;
    }
    plainText = std::move(text);
    return true;
}

bool TavSaver::SaveText(std::string_view json, std::string_view extend) {
    std::optional<std::string> cipherText = Encrypt(json, Password());
    if (!cipherText) {
        engine::Log::Error(LOG_TAG, "record '" + std::string(extend) + "' was not saved");
        return false;
    }
    engine::Prefs::SetString(StoreKey(extend), *cipherText);
    // Reached only after the record was handed to the store; a failed encryption leaves the flag
    // as it was.
    m_bDirty = false;
    return true;
}

std::optional<std::string> TavSaver::LoadText(std::string_view extend) {
    const std::string stored = engine::Prefs::GetString(StoreKey(extend));
    // Empty text counts as no record yet and is logged only for debugging, while a text that
    // cannot be deciphered gets a warning.
    if (stored.empty()) {
        engine::Log::Debug(LOG_TAG, "First load game m_data!");
        return std::nullopt;
    }
    std::string json;
    // TryDecrypt logs the cause without knowing the record, so the warning here adds its name.
    if (!TryDecrypt(stored, Password(), json)) {
        engine::Log::Warning(LOG_TAG,
                             "record '" + std::string(extend) + "' is unreadable; a new one is used");
        return std::nullopt;
    }
    return json;
}

void TavSaver::ReportUnfitRecord(std::string_view extend) {
    engine::Log::Warning(LOG_TAG,
                         "record '" + std::string(extend) + "' does not fit its type; a new one is used");
}
