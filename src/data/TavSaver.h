#pragma once
// Whole records kept in the preference store as enciphered text: the record's compact JSON, enciphered with
// DES-CBC under a key derived from the password and a fresh random IV, stored as Base64 of IV + ciphertext
// under "tav_savedata" followed by the record's extension.
//
// A record type T offers `std::string ToJson() const` and `static std::optional<T>
// FromJson(std::string_view)`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TavSaver {
public:
    static constexpr const char* SAVE_FILE_NAME = "tav_savedata";  // prefix of every record's store key
    static constexpr int Iterations = 5;                           // rounds of the key derivation
    static constexpr size_t IV_SIZE = 8;                           // bytes of IV (and salt) before the cipher
    static constexpr size_t KEY_SIZE = 8;                          // bytes of the DES key

    using Iv = std::array<uint8_t, IV_SIZE>;
    using Key = std::array<uint8_t, KEY_SIZE>;

    static std::string Password();                         // the password setting
    static std::string StoreKey(std::string_view extend);  // "tav_savedata" + extend

    // Enciphers the record and stores it under the key for extend; false (nothing stored) when it cannot.
    template <class T> static bool Save(const T& obj, std::string_view extend) {
        return SaveText(obj.ToJson(), extend);
    }
    // The record stored under extend; none when nothing is stored, or it does not decipher or fit T.
    template <class T> static std::optional<T> Load(std::string_view extend) {
        std::optional<std::string> json = LoadText(extend);
        if (!json) return std::nullopt;
        std::optional<T> record = T::FromJson(*json);
        if (!record) ReportUnfitRecord(extend);
        return record;
    }
    // The enciphered text of the record, not stored; none when it cannot be enciphered.
    template <class T> static std::optional<std::string> GetStringData(const T& obj) {
        return Encrypt(obj.ToJson(), Password());
    }

    static bool SaveText(std::string_view json, std::string_view extend);  // enciphers and stores a JSON text
    static std::optional<std::string> LoadText(std::string_view extend);   // the deciphered text, or none

    // Base64 of a fresh IV + DES-CBC/PKCS #7 of the text; none for an empty password or non-UTF-8 text.
    static std::optional<std::string> Encrypt(std::string_view plainText, std::string_view password);
    // Encrypt with a given IV: the same output for the same input, for checks against other implementations.
    static std::optional<std::string> EncryptWithIv(std::string_view plainText, std::string_view password,
                                                    const Iv& iv);
    // Deciphers a stored text; false with plainText "" when it is empty, not Base64, short, badly padded or
    // not UTF-8, or when the password is empty.
    static bool TryDecrypt(std::string_view cipherText, std::string_view password, std::string& plainText);
    // DES-CBC with PKCS #7 padding of any bytes under a given key and IV: the cipher text alone, no IV.
    static std::vector<uint8_t> EncryptBlocks(std::string_view bytes, const Key& key, const Iv& iv);
    // The first 8 bytes of PBKDF2-HMAC-SHA1(password, salt = iv, Iterations).
    static Key DeriveKey(std::string_view password, const Iv& iv);

    static void SetDirty(bool bB) { m_bDirty = bB; }  // free flag of the record owners; Save clears it
    static bool IsDirty() { return m_bDirty; }

private:
    static void ReportUnfitRecord(std::string_view extend);  // one log line, without the record's text

    static inline bool m_bDirty = true;
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
