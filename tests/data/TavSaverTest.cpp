/*
 * Checks the save format from the inside out: DES keys and blocks against outside values, then
 * whole Base64 texts, then the JSON of the records, and last the way from a record through
 * TavSaver::Save into the preference store and back through Load. The helpers turn hex into the
 * byte types TavSaver takes and build stored texts by hand, so that a test can fix or damage a
 * chosen byte. Tests that use the store run in SaveStoreTest, which installs a temporary store
 * behind engine::Prefs first and takes it out before destroying it. It also clears the password
 * variable, so PASSWORD deciphers what Save wrote.
 */
#include "data/TavSaver.h"

#include "data/SaveData.h"
#include "data/SaveSettings.h"
#include "support/Checks.h"
#include "support/RunProgram.h"

#include <engine/core/Log.h>
#include <engine/storage/PreferenceStore.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::LogCapture;

using testsupport::RunProgram;
using testsupport::ShellQuote;

// SaveSettings::Password() returns this value when the variable is unset or empty. The expected
// keys and texts below are tied to it. The OpenSSL scripts insert it without ShellQuote, so it
// must stay free of characters the shell treats specially.
constexpr const char* PASSWORD = "plumtreeink";

// Takes the digits two at a time, so "a1b2" gives the bytes a1 and b2; an odd digit at the end is
// dropped. std::stoi throws when it finds no digit in a pair.
std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    // Written as i + 1 < size because size - 1 would wrap round to a huge number for an empty
    // string.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Writes the high half of a byte first: e5 splits into 14 and 5 and gives "e5". The tests compare
// the result as text, so their expected strings have to be in lower case too.
std::string ToHex(const uint8_t* bytes, size_t size) {
    static const char* DIGITS = "0123456789abcdef";
    std::string hex;
    for (size_t i = 0; i < size; ++i) {
        hex += DIGITS[bytes[i] >> 4];
        hex += DIGITS[bytes[i] & 15];
    }
    return hex;
}

// Lets arrays and vectors of bytes, such as the key DeriveKey returns, go straight to the pointer
// version.
template <class Bytes> std::string ToHex(const Bytes& bytes) { return ToHex(bytes.data(), bytes.size()); }

// The copy runs to the end of hex, so hex may hold at most 16 digits, the eight bytes of an IV.
// Fewer digits leave zeros at the end, because iv starts out zeroed.
TavSaver::Iv IvFromHex(const std::string& hex) {
    TavSaver::Iv iv{};
    const std::vector<uint8_t> bytes = FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), iv.begin());
    return iv;
}

// The length rule of IvFromHex holds here too. Parity bits are passed on unchanged, which the weak
// key cases need.
TavSaver::Key KeyFromHex(const std::string& hex) {
    TavSaver::Key key{};
    const std::vector<uint8_t> bytes = FromHex(hex);
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

// Standard Base64 written here on its own, so that crafted records do not lean on the code under test.
std::string Base64(const std::vector<uint8_t>& bytes) {
    static const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Three bytes make a 24-bit group that is cut into four 6-bit indices. The two bytes 01 02
    // give the group 010200 in hex, the indices 0, 16 and 8, and so "AQI=".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t a = bytes[i];
        // Absent bytes count as zero, which keeps the unused bits of the last group zero.
        // TryDecrypt refuses a text where one of those bits is set, so crafted records depend on
        // this.
        const uint32_t b = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t c = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t group = (a << 16) | (b << 8) | c;
        text += ALPHABET[(group >> 18) & 63];
        text += ALPHABET[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? ALPHABET[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? ALPHABET[group & 63] : '=';
    }
    return text;
}

// A stored text whose IV is iv and whose cipher text is the single block that enciphers `block` exactly,
// with no padding added: lets a test choose the deciphered bytes, padding included.
std::string OneBlockRecord(const std::string& block, const std::string& password, const TavSaver::Iv& iv) {
    // block must be exactly eight bytes. EncryptBlocks then adds a whole block of padding and
    // returns 16 bytes; with a shorter block the padding would land in the block under test.
    const std::vector<uint8_t> body = TavSaver::EncryptBlocks(block, TavSaver::DeriveKey(password, iv), iv);
    std::vector<uint8_t> bytes(iv.begin(), iv.end());
    // Drops the padding block. Under CBC the first cipher block depends on the key, the IV and its
    // own plain text, not on what follows, so it still deciphers to block.
    bytes.insert(bytes.end(), body.begin(), body.begin() + 8);
    return Base64(bytes);
}

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // Copied into a string at once, because the pointer from getenv may not outlive the next
        // setenv or unsetenv. m_old stays without a value when the variable was unset, which
        // differs from set but empty.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) {
            // The 1 tells setenv to replace a value that is already there.
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        // Puts back the earlier state in both cases: a variable that was empty becomes empty
        // again, and one that was unset is removed rather than left empty.
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }

private:
    // Only the pointer is kept, so the name must live as long as this object; string literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

// A fresh preference store in a temporary folder, installed for the game's code.
class SaveStoreTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the folder exists and the password variable
    // is cleared by the time the store opens. Prefs gets a plain pointer; the fixture keeps
    // ownership.
    SaveStoreTest() {
        store = engine::PreferenceStore::Open(folder.Path() / "prefs.db").store;
        engine::Prefs::Install(store.get());
    }
    // A destructor's body runs before the members are destroyed, so Prefs lets go of the store
    // while it still exists.
    ~SaveStoreTest() override { engine::Prefs::Install(nullptr); }

    // Declared before store so that it is destroyed after it: the store closes its database while
    // the folder is still there.
    testsupport::TempDir folder;
    std::unique_ptr<engine::PreferenceStore> store;
    // A password set in the environment of whoever runs the tests would otherwise be used by Save,
    // and deciphering with PASSWORD would fail.
    ScopedEnv defaultPassword{SaveSettings::PASSWORD_VARIABLE, nullptr};
};

// With an IV of zero the first CBC block equals plain DES, which is how single-block vectors can
// be checked through EncryptBlocks. The two weak key rows differ only in the lowest bit of each
// key byte, which DES ignores, so they share one result; a cipher that refused weak keys or wrong
// parity would fail there. The last row has three blocks and so also checks the chaining.
TEST(TavSaverCipher, DesMatchesPublishedVectorsWeakKeysIncluded) {
    struct Case {
        const char* name;
        const char* key;
        const char* iv;
        const char* plain;
        const char* cipher;  // the leading blocks; a padding block follows
    };
    const Case cases[] = {
        {"textbook single block", "133457799bbcdff1", "0000000000000000", "0123456789abcdef",
         "85e813540f0ab405"},
        {"weak key, parity bits ignored", "0000000000000000", "0000000000000000", "0000000000000000",
         "8ca64de9c1b123a7"},
        {"weak key with parity", "0101010101010101", "0000000000000000", "0000000000000000",
         "8ca64de9c1b123a7"},
        {"FIPS 81 CBC example", "0123456789abcdef", "1234567890abcdef",
         "4e6f77206973207468652074696d6520666f7220616c6c20",
         "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> plain = FromHex(c.plain);
        // Built from iterators so that zero bytes count; a string made from a char pointer would
        // end at the first one and leave the all-zero rows empty.
        const std::vector<uint8_t> out = TavSaver::EncryptBlocks(std::string(plain.begin(), plain.end()),
                                                                 KeyFromHex(c.key), IvFromHex(c.iv));
        // Each plain text is a whole number of blocks, so the padding adds a full block: 8 bytes
        // become 16, and 24 become 32. This has to stop the test on failure, since the next line
        // reads plain.size() bytes of out.
        ASSERT_EQ(out.size(), plain.size() + 8);
        EXPECT_EQ(ToHex(out.data(), plain.size()), c.cipher);
    }
}

TEST(TavSaverCipher, KeyIsTheStartOfPbkdf2HmacSha1WithFiveRounds) {
    // Expected keys from an independent PBKDF2-HMAC-SHA1 (Python's hashlib), 5 rounds, 8 bytes.
    struct Case {
        const char* password;
        const char* salt;
        const char* key;
    };
    // The salt is the IV of the stored text, so a key can be worked out again from the text and
    // the password alone. The last row has a password outside ASCII, hashed as its raw UTF-8
    // bytes.
    const Case cases[] = {
        {"plumtreeink", "0001020304050607", "efe5a7a9cf9e71be"},
        {"password", "73616c7453414c54", "c96baf321ac470aa"},
        {"\xe5\xaf\x86\xe7\xa0\x81", "ffffffffffffffff", "be0e73bce4158ade"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(ToHex(TavSaver::DeriveKey(c.password, IvFromHex(c.salt))), c.key);
    }
}

TEST(TavSaverCipher, AFixedIvGivesTheStoredTextOfTheFormat) {
    // Expected texts made by OpenSSL from the same IV and key: Base64 of IV then DES-CBC/PKCS #7.
    const TavSaver::Iv iv = IvFromHex("0102030405060708");
    // EncryptWithIv leaves no chance in the result, so the whole text can be compared. The JSON is
    // 23 bytes, padded to 24; with the IV that makes 32 bytes, or 44 characters ending in one '='.
    // The first ten characters depend on the IV alone.
    EXPECT_EQ(TavSaver::EncryptWithIv(R"({"m_lastLevelPlayed":0})", PASSWORD, iv),
              "AQIDBAUGBwiZQQdmK2EDB5eEvl19+3LceQ+FNm9b/j4=");
    // Here 63 bytes of JSON are padded to 64 and make 72 with the IV. That divides by three, so
    // the 96 characters end without '='.
    EXPECT_EQ(
        TavSaver::EncryptWithIv(R"({"m_saveLvl":-1,"m_percentage":0,"m_timer":0,"m_cancelCount":0})",
                                PASSWORD, iv),
        "AQIDBAUGBwhfHfsrMLt6UDmZkB3StUigt20IQ4mQ0gSsnRpKcxIdLZlSJU1xjEQAHTPzrMcDbIojPb60Q3cO3F/z1ZYjfm4J");
}

TEST(TavSaverCipher, OpenSslReadsOurTextsAndWeReadItsOwn) {
    // Enciphers empty input as a trial run. It succeeds only if openssl is on the path, knows
    // these options and can load DES from its legacy provider; anything else skips the test
    // instead of failing it.
    const testsupport::ProgramRun probe = RunProgram(
        "sh", "-c " + ShellQuote("command -v openssl >/dev/null && openssl enc -des-cbc -provider legacy "
                                 "-provider default -K 0000000000000000 -iv 0000000000000000 </dev/null"));
    if (probe.status != 0) GTEST_SKIP() << "openssl with DES (legacy provider) is not available";

    // OpenSSL derives the key itself from the IV it finds in our text, and deciphers the rest.
    const std::string plain = "Player record \xe4\xb8\xad\xe6\x96\x87 #42";
    const std::optional<std::string> ours = TavSaver::Encrypt(plain, PASSWORD);
    ASSERT_TRUE(ours);
    // The IV is cut from the decoded text with head -c 8 and serves both as salt and as CBC IV;
    // tail -c +9 starts at the ninth byte, the first of the cipher text. openssl kdf prints hex
    // with colons, which tr removes because -K wants bare digits. The doubled backslashes in this
    // literal reach tr as \n.
    const std::string script =
        "text=" + ShellQuote(*ours) +
        "\n"
        "iv=$(printf %s \"$text\" | openssl base64 -d -A | head -c 8 | od -An -tx1 | tr -d ' \\n')\n"
        "key=$(openssl kdf -keylen 8 -kdfopt digest:SHA1 -kdfopt pass:" +
        std::string(PASSWORD) +
        " -kdfopt hexsalt:$iv -kdfopt iter:5 PBKDF2 | tr -d ':\\n')\n"
        "printf %s \"$text\" | openssl base64 -d -A | tail -c +9 | "
        "openssl enc -d -des-cbc -provider legacy -provider default -K $key -iv $iv\n";
    const testsupport::ProgramRun theirs = RunProgram("sh", "-c " + ShellQuote(script), false);
    // A pipeline's status is that of its last command, here the deciphering openssl, so zero means
    // that it accepted the padding. Failures earlier in the script show up in the comparison of
    // the output.
    EXPECT_EQ(theirs.status, 0);
    EXPECT_EQ(theirs.output, plain);

    // And a text OpenSSL enciphered under a key from its own derivation reads back here.
    const std::string ivHex = "a1b2c3d4e5f60718";
    const std::string made =
        "key=$(openssl kdf -keylen 8 -kdfopt digest:SHA1 -kdfopt pass:" + std::string(PASSWORD) +
        " -kdfopt hexsalt:" + ivHex +
        " -kdfopt iter:5 PBKDF2 | tr -d ':\\n')\n"
        "printf %s " +
        ShellQuote(plain) + " | openssl enc -des-cbc -provider legacy -provider default -K $key -iv " +
        ivHex + "\n";
    const testsupport::ProgramRun enciphered = RunProgram("sh", "-c " + ShellQuote(made), false);
    // Must hold before the output is used as cipher text.
    ASSERT_EQ(enciphered.status, 0);
    std::vector<uint8_t> bytes = FromHex(ivHex);
    // With -K and -iv given, openssl writes the cipher text alone, so the IV is put in front by
    // hand to make the stored layout. The output is binary and is copied by iterators, zero bytes
    // included.
    bytes.insert(bytes.end(), enciphered.output.begin(), enciphered.output.end());
    std::string read;
    EXPECT_TRUE(TavSaver::TryDecrypt(Base64(bytes), PASSWORD, read));
    EXPECT_EQ(read, plain);
}

TEST(TavSaverCipher, TextsOfEveryLengthComeBackAndFillWholeBlocks) {
    // The lengths are chosen around the block size: nothing, one byte short of a block, exactly
    // one block, exactly three blocks, and ten bytes of multi-byte characters that straddle a
    // block boundary.
    const std::string texts[] = {"", "1234567", "12345678", "{\"m_lastLevelPlayed\":12}",
                                 "\xe4\xb8\xad\xe6\x96\x87\xf0\x9f\x98\x80"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const std::optional<std::string> cipherText = TavSaver::Encrypt(text, PASSWORD);
        ASSERT_TRUE(cipherText);
        // The padding is one to eight bytes, never none, so 7 bytes of text take one block and 8
        // take two. With the IV that is 16 and 24 bytes, which the next line turns into 24 and 32
        // characters.
        const size_t bytes = 8 + (text.size() / 8 + 1) * 8;
        EXPECT_EQ(cipherText->size(), (bytes + 2) / 3 * 4);
        // Starts with old content because the empty text would otherwise pass even if TryDecrypt
        // left its output alone.
        std::string read = "stale";
        EXPECT_TRUE(TavSaver::TryDecrypt(*cipherText, PASSWORD, read));
        EXPECT_EQ(read, text);
    }
}

TEST(TavSaverCipher, EachEncryptionDrawsANewIv) {
    const std::optional<std::string> first = TavSaver::Encrypt("same text", PASSWORD);
    const std::optional<std::string> second = TavSaver::Encrypt("same text", PASSWORD);
    ASSERT_TRUE(first && second);
    // Eight bytes are 64 bits and ten characters hold 60 of them. The eleventh would already mix
    // in bits of the cipher text, which differ for other reasons.
    EXPECT_NE(first->substr(0, 10), second->substr(0, 10));  // the IV is the first 8 bytes
    std::string a;
    std::string b;
    EXPECT_TRUE(TavSaver::TryDecrypt(*first, PASSWORD, a));
    EXPECT_TRUE(TavSaver::TryDecrypt(*second, PASSWORD, b));
    EXPECT_EQ(a, "same text");
    EXPECT_EQ(b, "same text");
}

TEST(TavSaverCipher, BadTextsAreRefusedWithAnEmptyResult) {
    // Damaged text or a wrong key deciphers to bytes that look random, and those can end in valid
    // padding by chance. A fixed IV makes the outcome the same on each run.
    const TavSaver::Iv iv = IvFromHex("0011223344556677");
    const std::string good = *TavSaver::EncryptWithIv("{\"m_lastLevelPlayed\":3}", PASSWORD, iv);
    std::string flippedLast = good;
    // good has 44 characters and ends in one '='. The character at index 41 carries nothing but
    // data bits, so changing it leaves correct Base64 over different bytes. The choice between 'A'
    // and 'B' makes sure that it does change.
    flippedLast[flippedLast.size() - 3] = flippedLast[flippedLast.size() - 3] == 'A' ? 'B' : 'A';
    // One block of body makes 16 bytes, whose last Base64 group carries 4 unused bits; set one of them.
    std::string leftoverBits = *TavSaver::EncryptWithIv("{}", PASSWORD, iv);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // The last two of the 24 characters are "==", so index 21 is the last one with data. Its
    // unused bits are zero, which makes its alphabet index a multiple of 16; the xor turns 16 into
    // 17, 'Q' into 'R'. The decoded bytes stay the same, so only a strict decoder notices.
    leftoverBits[21] = alphabet[alphabet.find(leftoverBits[21]) ^ 1];
    struct Case {
        const char* name;
        std::string text;
        std::string password;
    };
    // The rows follow the layers of the format: Base64, length, padding, UTF-8. A lone IV is
    // refused because even an empty text has a padding block. The 19 bytes leave 11 after the IV,
    // not a whole block. Cutting 12 characters removes nine coded bytes' worth of text but leaves
    // 24 bytes, IV and two whole blocks, so only the padding check can catch it. The literals with
    // \xff\xfe and \xc0\x80 are split because the letters A to D would be read as more hex digits.
    const Case cases[] = {
        {"empty", "", PASSWORD},
        {"not Base64 at all", "this is not a record!", PASSWORD},
        {"length not a Base64 length", good.substr(0, good.size() - 1), PASSWORD},
        {"whitespace inside", good.substr(0, 8) + " " + good.substr(9), PASSWORD},
        {"padding in the middle", "QQ==" + good, PASSWORD},
        {"leftover bits in the last group", leftoverBits, PASSWORD},
        {"only an IV", Base64(std::vector<uint8_t>(8, 7)), PASSWORD},
        {"shorter than an IV", "QUJD", PASSWORD},
        {"body cut inside a block", Base64(std::vector<uint8_t>(19, 1)), PASSWORD},
        {"body cut a block short", good.substr(0, good.size() - 12), PASSWORD},
        {"last cipher byte changed", flippedLast, PASSWORD},
        {"wrong password", good, "plumtreeinc"},
        {"empty password", good, ""},
        {"padding byte zero", OneBlockRecord(std::string("ABCDEFG\0", 8), PASSWORD, iv), PASSWORD},
        {"padding byte past a block", OneBlockRecord("ABCDEFG\x09", PASSWORD, iv), PASSWORD},
        {"padding bytes that disagree", OneBlockRecord("ABCDEF\x02\x03", PASSWORD, iv), PASSWORD},
        {"deciphers to bytes that are not UTF-8",
         OneBlockRecord("\xff\xfe"
                        "ABCD\x02\x02",
                        PASSWORD, iv),
         PASSWORD},
        {"deciphers to an overlong form",
         OneBlockRecord("\xc0\x80"
                        "ABCD\x02\x02",
                        PASSWORD, iv),
         PASSWORD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string read = "stale";
        // The result must be emptied on each refusal, so that a caller who misses the return value
        // does not go on with old or half-deciphered text.
        EXPECT_FALSE(TavSaver::TryDecrypt(c.text, c.password, read));
        EXPECT_EQ(read, "");
    }
    // The crafted single blocks are sound when their padding is.
    std::string read;
    EXPECT_TRUE(TavSaver::TryDecrypt(OneBlockRecord("ABCDEFG\x01", PASSWORD, iv), PASSWORD, read));
    EXPECT_EQ(read, "ABCDEFG");
    // Eight bytes of 8 are a block of pure padding, so this succeeds with an empty text. Emptiness
    // alone therefore does not mean failure; the return value does.
    EXPECT_TRUE(TavSaver::TryDecrypt(OneBlockRecord(std::string(8, '\x08'), PASSWORD, iv), PASSWORD, read));
    EXPECT_EQ(read, "");
}

TEST(TavSaverCipher, RefusesToEncipherWithoutAPasswordOrFromBadUtf8) {
    // Has to exist before the call whose message is looked for.
    LogCapture log(engine::LogLevel::Debug);
    EXPECT_FALSE(TavSaver::Encrypt("text", ""));
    EXPECT_TRUE(log.Contains("password NULL"));
    // A lead byte of a three-byte character followed by just one more byte. Refusing it here keeps
    // Encrypt from making texts that TryDecrypt would turn down.
    EXPECT_FALSE(TavSaver::Encrypt("\xe4\xb8", PASSWORD));
}

TEST(TavSaverUtf8, AcceptsOnlyWellFormedSequences) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
    };
    // Both overlong rows spell '/' (2F), which fits in one byte. ED A0 80 would be U+D800, the
    // first surrogate, and F4 90 80 80 would be U+110000, one past the highest code point. The
    // first row passes its length, since the zero byte would otherwise end the string.
    const Case cases[] = {
        {"ASCII with NUL", std::string("a\0b", 3), true},
        {"two to four byte forms", "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"past U+10FFFF", "\xf4\x90\x80\x80", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate half", "\xed\xa0\x80", false},
        {"cut short", "ok\xe4\xb8", false},
        {"lone continuation", "\x80", false},
        {"lead byte F5", "\xf5\x80\x80\x80", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    }
}

TEST(SaveSettings, TheEnvironmentOverridesThePasswordAndItStaysOutOfTheLog) {
    {
        // This test has no fixture, so it clears the variable itself before it looks at the
        // default.
        ScopedEnv unset(SaveSettings::PASSWORD_VARIABLE, nullptr);
        EXPECT_EQ(SaveSettings::Password(), "plumtreeink");
        // Redact is asked after Password() has been read, here and for the override below; the
        // reverse order is not covered.
        EXPECT_EQ(engine::Log::Redact("key plumtreeink here"), "key *** here");
    }
    {
        // Set but empty counts as unset. Taken literally it would give an empty password, with
        // which Encrypt refuses to work.
        ScopedEnv empty(SaveSettings::PASSWORD_VARIABLE, "");
        EXPECT_EQ(SaveSettings::Password(), "plumtreeink");
    }
    // The scopes above have ended and restored the variable, so this override starts from the
    // original state and holds to the end of the test.
    ScopedEnv other(SaveSettings::PASSWORD_VARIABLE, "another-secret");
    EXPECT_EQ(TavSaver::Password(), "another-secret");
    EXPECT_EQ(engine::Log::Redact("another-secret"), "***");
    const std::optional<std::string> text = TavSaver::Encrypt("x", TavSaver::Password());
    ASSERT_TRUE(text);
    std::string read;
    EXPECT_FALSE(TavSaver::TryDecrypt(*text, PASSWORD, read));
    EXPECT_TRUE(TavSaver::TryDecrypt(*text, "another-secret", read));
}

// The exact text matters, because it is what gets enciphered: the first two strings are the plain
// texts of the fixed-IV test. A new member order or default would change what is stored for a new
// record.
TEST(SaveRecords, NewRecordsWriteTheirMembersInDeclarationOrder) {
    EXPECT_EQ(SaveData{}.ToJson(), R"({"m_lastLevelPlayed":0})");
    EXPECT_EQ(LineLinksData{}.ToJson(), R"({"m_saveLvl":-1,"m_percentage":0,"m_timer":0,"m_cancelCount":0})");
    EXPECT_EQ(LevelSaveData{}.ToJson(), R"({"i":-1,"f":false,"t":-1,"st":0})");
}

TEST(SaveRecords, ReadOnlyJsonThatFitsTheRecord) {
    struct Case {
        const char* json;
        bool fits;
        int saveLvl;  // m_saveLvl read, when it fits
    };
    // Numbers are not converted: fractions, strings, null and booleans are refused for an int, and
    // so is 2147483648, one past the largest. Unknown members are skipped even when they hold an
    // array, and an empty object is a record of defaults.
    const Case cases[] = {
        {R"({"m_saveLvl":4,"m_percentage":50,"m_timer":9,"m_cancelCount":1})", true, 4},
        {R"({"m_cancelCount":1,"m_saveLvl":7})", true, 7},  // any order; absent members keep defaults
        {R"({})", true, -1},
        {R"({"m_saveLvl":5,"unknown":[1,2]})", true, 5},
        {R"({"m_saveLvl":-2147483648})", true, -2147483648},
        {R"({"m_saveLvl":2147483648})", false, 0},
        {R"({"m_saveLvl":1.5})", false, 0},
        {R"({"m_saveLvl":"4"})", false, 0},
        {R"({"m_saveLvl":null})", false, 0},
        {R"({"m_saveLvl":true})", false, 0},
        {R"([{"m_saveLvl":4}])", false, 0},
        {R"(4)", false, 0},
        {R"({"m_saveLvl":4)", false, 0},
        {R"({"m_saveLvl":4} trailing)", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const std::optional<LineLinksData> read = LineLinksData::FromJson(c.json);
        ASSERT_EQ(read.has_value(), c.fits);
        // Rows that do not fit give no record, so their saveLvl is not looked at.
        if (read) {
            EXPECT_EQ(read->m_saveLvl, c.saveLvl);
        }
    }
    EXPECT_FALSE(SaveData::FromJson(R"({"m_lastLevelPlayed":[0]})"));
    // A number does not stand in for a bool, not even 1.
    EXPECT_FALSE(LevelSaveData::FromJson(R"({"i":1,"f":1})"));
    const std::optional<LevelSaveData> level = LevelSaveData::FromJson(R"({"i":3,"f":true,"t":20,"st":2})");
    ASSERT_TRUE(level);
    // Reading and writing again must give the same text, which checks all four members at once.
    EXPECT_EQ(level->ToJson(), R"({"i":3,"f":true,"t":20,"st":2})");
}

TEST(SaveRecords, LevelCompareSortsByAscendingId) {
    std::vector<LevelSaveData> levels(4);
    const int ids[] = {7, -1, 3, 7};
    for (size_t n = 0; n < levels.size(); ++n) levels[n].i = ids[n];
    // Comparing with < 0 gives std::sort the strict order it requires: the two levels with id 7
    // are then not before each other either way round. The ids 7, -1, 3, 7 end up as -1, 3, 7, 7.
    std::sort(levels.begin(), levels.end(), [](const LevelSaveData& a, const LevelSaveData& b) {
        return SaveData::LevelCompare(a, b) < 0;
    });
    EXPECT_EQ(levels[0].i, -1);
    EXPECT_EQ(levels[1].i, 3);
    EXPECT_EQ(levels[3].i, 7);
    EXPECT_EQ(SaveData::LevelCompare(levels[2], levels[3]), 0);
    EXPECT_EQ(SaveData::LevelCompare(levels[3], levels[0]), 1);
}

TEST_F(SaveStoreTest, TwoSavesOfOneRecordGiveDifferentTextsThatBothLoadBack) {
    SaveData record;
    record.m_lastLevelPlayed = 17;
    ASSERT_TRUE(TavSaver::Save(record, SaveData::TAG));
    const std::string first = engine::Prefs::GetString("tav_savedataSaveData");
    // Loaded before the second Save, which writes to the same key and replaces the first text. The
    // key is the prefix tav_savedata followed by the tag.
    const std::optional<SaveData> firstLoad = TavSaver::Load<SaveData>(SaveData::TAG);
    ASSERT_TRUE(TavSaver::Save(record, SaveData::TAG));
    const std::string second = engine::Prefs::GetString("tav_savedataSaveData");
    const std::optional<SaveData> secondLoad = TavSaver::Load<SaveData>(SaveData::TAG);

    EXPECT_NE(first, second);
    ASSERT_TRUE(firstLoad && secondLoad);
    EXPECT_EQ(firstLoad->m_lastLevelPlayed, 17);
    EXPECT_EQ(secondLoad->m_lastLevelPlayed, 17);
    std::string json;
    // The first text still deciphers after it was replaced in the store, because it carries its
    // own IV.
    ASSERT_TRUE(TavSaver::TryDecrypt(first, PASSWORD, json));
    EXPECT_EQ(json, R"({"m_lastLevelPlayed":17})");
}

TEST_F(SaveStoreTest, SaveClearsTheDirtyFlagAndAnEmptyExtensionUsesThePlainPrefix) {
    // Set first, so that the check after Save shows a change and not merely the flag's earlier
    // state.
    TavSaver::SetDirty(true);
    LineLinksData record;
    record.m_timer = 30;
    ASSERT_TRUE(TavSaver::Save(record, ""));
    EXPECT_FALSE(TavSaver::IsDirty());
    EXPECT_TRUE(engine::Prefs::HasKey("tav_savedata"));
    const std::optional<LineLinksData> read = TavSaver::Load<LineLinksData>("");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->m_timer, 30);
    // The same record is not found under its own tag: Load looks under the exact key and does not
    // fall back to the plain prefix.
    EXPECT_FALSE(TavSaver::Load<LineLinksData>(LineLinksData::TAG));
}

TEST_F(SaveStoreTest, NothingStoredGivesNoneAndSaysItIsTheFirstLoad) {
    LogCapture log(engine::LogLevel::Debug);
    EXPECT_FALSE(TavSaver::Load<SaveData>(SaveData::TAG));
    EXPECT_TRUE(log.Contains("First load game m_data!"));
    // Now the key exists but holds an empty string, and Load treats that as nothing stored.
    engine::Prefs::SetString("tav_savedataSaveData", "");
    EXPECT_FALSE(TavSaver::Load<SaveData>(SaveData::TAG));
}

TEST_F(SaveStoreTest, ABadStoredTextLoadsAsNoneAndStaysUntilTheOwnerSaves) {
    const TavSaver::Iv iv = IvFromHex("0807060504030201");
    struct Case {
        const char* name;
        std::string stored;
    };
    // Each row gets one layer further before it fails: Base64, block length, password, JSON
    // syntax, the outer shape, a member's type, a member's range. Twenty characters decode to 15
    // bytes, an IV and seven bytes of body, so the cut text is still correct Base64.
    const Case cases[] = {
        {"not Base64", "%%% not a record %%%"},
        {"cut short", TavSaver::EncryptWithIv(R"({"m_lastLevelPlayed":5})", PASSWORD, iv)->substr(0, 20)},
        {"other password", *TavSaver::EncryptWithIv(R"({"m_lastLevelPlayed":5})", "other", iv)},
        {"not JSON", *TavSaver::EncryptWithIv("m_lastLevelPlayed=5", PASSWORD, iv)},
        {"JSON of the wrong shape", *TavSaver::EncryptWithIv(R"([5])", PASSWORD, iv)},
        {"member of the wrong type",
         *TavSaver::EncryptWithIv(R"({"m_lastLevelPlayed":"five"})", PASSWORD, iv)},
        {"number past int", *TavSaver::EncryptWithIv(R"({"m_lastLevelPlayed":99999999999})", PASSWORD, iv)},
    };
    // Opened before the loop so that it sees the messages of all the loads.
    LogCapture log(engine::LogLevel::Debug);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Prefs::SetString("tav_savedataSaveData", c.stored);
        EXPECT_FALSE(TavSaver::Load<SaveData>(SaveData::TAG));
        // Load must not delete or rewrite what it cannot read; replacing it is left to the next
        // Save.
        EXPECT_EQ(engine::Prefs::GetString("tav_savedataSaveData"), c.stored);
    }
    // The records' contents never reach the log, even when they do not fit.
    EXPECT_FALSE(log.Contains("five"));
    EXPECT_FALSE(log.Contains("99999999999"));
    EXPECT_FALSE(log.Contains(PASSWORD));

    // Save does not need the old text to be readable; it writes over it.
    ASSERT_TRUE(TavSaver::Save(SaveData{}, SaveData::TAG));
    const std::optional<SaveData> fresh = TavSaver::Load<SaveData>(SaveData::TAG);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->m_lastLevelPlayed, 0);
}

TEST_F(SaveStoreTest, GetStringDataEnciphersWithoutStoring) {
    SaveData record;
    record.m_lastLevelPlayed = 2;
    const std::optional<std::string> text = TavSaver::GetStringData(record);
    ASSERT_TRUE(text);
    // The text is handed back to the caller, and the key Save would use for this record stays
    // absent.
    EXPECT_FALSE(engine::Prefs::HasKey("tav_savedataSaveData"));
    std::string json;
    ASSERT_TRUE(TavSaver::TryDecrypt(*text, PASSWORD, json));
    EXPECT_EQ(json, R"({"m_lastLevelPlayed":2})");
}

}  // namespace
