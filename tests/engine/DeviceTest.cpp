/*
 * Checks which language Device reports for given locale variables or codes, and which addresses it
 * passes on to be opened. The URL tests work on two levels: DeviceUrlTest installs an opener that
 * only records, while DesktopOpenerTest takes it out again so that the built-in one looks for
 * xdg-open in a PATH of one temporary folder. Environment variables, the language override, the
 * opener and the log sink belong to the whole process, so LocaleEnv, the fixtures and the tests
 * put them back or clear them when done.
 */
#include "engine/device/Device.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using engine::Device;
using engine::SystemLanguage;

// Sets the locale variables for one test and puts the old values back afterwards.
class LocaleEnv {
public:
    // Copies each value, since the pointer from getenv may not outlive a later setenv. An unset
    // variable is kept as nullopt, apart from one set to an empty string.
    LocaleEnv() {
        for (const char* name : NAMES) {
            const char* old = std::getenv(name);
            m_saved.push_back(old ? std::optional<std::string>(old) : std::nullopt);
        }
    }
    // Runs even when an assertion ends the test early, so the next test finds the old environment.
    ~LocaleEnv() {
        for (size_t i = 0; i < NAMES.size(); ++i) Put(NAMES[i], m_saved[i] ? m_saved[i]->c_str() : nullptr);
    }
    // A null argument unsets the variable and "" sets it to an empty value; the tests need both.
    void SetAll(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
        Put("LANGUAGE", language);
        Put("LC_ALL", lcAll);
        Put("LC_MESSAGES", lcMessages);
        Put("LANG", lang);
    }

private:
    // The order matters: m_saved holds the old values by the same index.
    static constexpr std::array<const char*, 4> NAMES = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    static void Put(const char* name, const char* value) {
        if (value) {
            // The last argument, 1, makes setenv replace a value that is already there.
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    std::vector<std::optional<std::string>> m_saved;
};

TEST(Device, TheSystemLanguageComesFromTheFirstSetLocaleVariable) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        SystemLanguage expected;
    };
    // A script tag outweighs the region, so zh-Hant-CN is Traditional although zh_CN is
    // Simplified. An empty variable counts as unset, but the first one with a value decides even
    // if its language is not supported: "de_DE" in LC_MESSAGES gives Other and the "zh_CN" in LANG
    // is not looked at. Of a list such as "zh_TW:en_US" the first entry counts.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {nullptr, nullptr, nullptr, "zh_SG", SystemLanguage::ChineseSimplified},
        {nullptr, nullptr, nullptr, "zh", SystemLanguage::ChineseSimplified},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {nullptr, nullptr, nullptr, "zh_HK", SystemLanguage::ChineseTraditional},
        {nullptr, nullptr, nullptr, "zh_MO.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh-Hant-CN", nullptr, nullptr, nullptr, SystemLanguage::ChineseTraditional},
        {"zh-Hans-HK", nullptr, nullptr, nullptr, SystemLanguage::ChineseSimplified},
        {nullptr, nullptr, nullptr, "en_GB.UTF-8@euro", SystemLanguage::English},
        {nullptr, nullptr, nullptr, "C.UTF-8", SystemLanguage::English},
        {nullptr, nullptr, nullptr, "POSIX", SystemLanguage::English},
        {nullptr, nullptr, nullptr, nullptr, SystemLanguage::English},
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", SystemLanguage::Other},
        {nullptr, nullptr, nullptr, "eo", SystemLanguage::Other},
        {"zh_TW:en_US", "de_DE", "fr_FR", "en_US", SystemLanguage::ChineseTraditional},
        {"", "zh_CN", "en_US", "en_US", SystemLanguage::ChineseSimplified},
        {"", "", "de_DE", "zh_CN", SystemLanguage::Other},
        {"", "", "", "zh_HK", SystemLanguage::ChineseTraditional},
    };
    LocaleEnv env;
    // An override left in place would hide the variables in each case below.
    Device::SetLanguageOverride(std::nullopt);
    for (const Case& c : cases) {
        // A std::string must not be built from a null pointer, so an unset variable is shown as
        // "-".
        SCOPED_TRACE(std::string(c.language ? c.language : "-") + " " + (c.lcAll ? c.lcAll : "-") + " " +
                     (c.lcMessages ? c.lcMessages : "-") + " " + (c.lang ? c.lang : "-"));
        env.SetAll(c.language, c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(Device::GetSystemLanguage(), c.expected);
    }
    env.SetAll(nullptr, nullptr, nullptr, "zh_CN.UTF-8");
    // The override wins over the environment, and clearing it brings the environment's language
    // back.
    Device::SetLanguageOverride(SystemLanguage::English);
    EXPECT_EQ(Device::GetSystemLanguage(), SystemLanguage::English);
    Device::SetLanguageOverride(std::nullopt);
    EXPECT_EQ(Device::GetSystemLanguage(), SystemLanguage::ChineseSimplified);
}

TEST(Device, LanguageCodesFromTheCommandLine) {
    struct Case {
        const char* code;
        std::optional<SystemLanguage> expected;
    };
    // Case and the choice of "-" or "_" make no difference. Unlike a locale variable, a code that
    // is not supported gives nullopt, not English for "C" or Other for "de". "english" shows that
    // a matching beginning is not enough.
    const Case cases[] = {
        {"en", SystemLanguage::English},
        {"EN-us", SystemLanguage::English},
        {"zh", SystemLanguage::ChineseSimplified},
        {"zh-CN", SystemLanguage::ChineseSimplified},
        {"zh_CN", SystemLanguage::ChineseSimplified},
        {"zh-Hans", SystemLanguage::ChineseSimplified},
        {"zh-TW", SystemLanguage::ChineseTraditional},
        {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"", std::nullopt},
        {"C", std::nullopt},
        {"de", std::nullopt},
        {"english", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Device::ParseLanguageCode(c.code), c.expected);
    }
}

// Records addresses instead of starting a browser.
class DeviceUrlTest : public testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetSink([](engine::LogLevel, std::string_view) {});
        // The lambda holds `this`, so TearDown has to take it out before the fixture is gone.
        Device::SetUrlOpener([this](const std::string& url) {
            m_opened.push_back(url);
            return m_openerSucceeds;
        });
    }
    void TearDown() override {
        Device::SetUrlOpener(nullptr);
        engine::Log::SetSink(nullptr);
    }
    // Filled before the opener answers, so a failed attempt is recorded too.
    std::vector<std::string> m_opened;
    bool m_openerSucceeds = true;
};

TEST_F(DeviceUrlTest, OnlyPlainWebAddressesReachTheOpener) {
    // Refused are other schemes, an empty host, and blanks, control characters or bytes outside
    // ASCII anywhere in the text. The string with the embedded NUL is given its length, 20 + 1 + 1
    // = 22, since without it the text would end at the NUL and be a valid address.
    const std::string refused[] = {
        "",
        "javascript:alert(1)",
        "file:///etc/passwd",
        "ftp://example.com/file",
        "http://x;rm -rf /",
        "https://example.com/a b",
        "https://example.com/\n",
        "https://example.com/\t",
        std::string("https://example.com/\0x", 22),
        "http://",
        "https:///etc/passwd",
        "httpx://example.com",
        " https://example.com",
        "https://example.com/\x7f",
        "https://ex\xC3\xA4mple.com",
    };
    for (const std::string& url : refused) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(Device::OpenURL(url));
    }
    EXPECT_TRUE(m_opened.empty());

    // The scheme is matched without regard to case, and a semicolon alone is no reason to refuse.
    const std::string accepted[] = {"http://example.com", "https://example.com/privacy?lang=en#top",
                                    "HTTPS://Example.com/Path", "hTtP://x;rm"};
    for (const std::string& url : accepted) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(Device::OpenURL(url));
    }
    // The opener gets each address unchanged, capitals included, and in the order of the calls.
    EXPECT_EQ(m_opened, std::vector<std::string>(std::begin(accepted), std::end(accepted)));
}

TEST_F(DeviceUrlTest, AnOpenerThatFailsMakesOpenUrlFail) {
    m_openerSucceeds = false;
    EXPECT_FALSE(Device::OpenURL("https://example.com"));
    // One entry means that a failure is reported without a second try.
    EXPECT_EQ(m_opened.size(), 1u);
}

// Points PATH at one folder for a test; the folder may hold a stand-in xdg-open.
class DesktopOpenerTest : public DeviceUrlTest {
protected:
    void SetUp() override {
        DeviceUrlTest::SetUp();
        // Removes the recorder that the base class has just installed, so that OpenURL goes to the
        // built-in opener.
        Device::SetUrlOpener(nullptr);
        std::string pattern = (std::filesystem::temp_directory_path() / "snubble-open-XXXXXX").string();
        // mkdtemp writes the real folder name over the X's in `pattern`, so the name can be read
        // only after this call.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_folder = pattern;
        const char* oldPath = std::getenv("PATH");
        if (oldPath) m_oldPath = oldPath;
        setenv("PATH", m_folder.c_str(), 1);
    }
    void TearDown() override {
        if (m_oldPath) {
            setenv("PATH", m_oldPath->c_str(), 1);
        } else {
            unsetenv("PATH");
        }
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        DeviceUrlTest::TearDown();
    }
    std::filesystem::path m_folder;
    std::optional<std::string> m_oldPath;
};

TEST_F(DesktopOpenerTest, TheAddressReachesXdgOpenAsOneArgumentWithoutAShell) {
    const std::filesystem::path record = m_folder / "opened.txt";
    const std::filesystem::path marker = m_folder / "shell-ran";
    {
        std::ofstream script(m_folder / "xdg-open");
        // Writes the first argument, a bar and the number of arguments; an address that arrives
        // whole as the only argument leaves "<address>|1".
        script << "#!/bin/sh\nprintf '%s|%s\\n' \"$1\" \"$#\" > '" << record.string() << "'\n";
    }
    std::filesystem::permissions(m_folder / "xdg-open", std::filesystem::perms::owner_all);
    // A shell would cut this text at "&" and ";". The %20 is there because OpenURL refuses a
    // blank.
    const std::string url = "https://example.com/?a=1&b=$(touch%20" + marker.string() + ")`id`;x";
    ASSERT_TRUE(Device::OpenURL(url));

    // The opener runs detached, so wait for its record.
    std::string recorded;
    // Waits at most 500 * 10 ms = 5 seconds.
    for (int attempt = 0; attempt < 500; ++attempt) {
        std::ifstream in(record);
        // If getline stops at the end of the file, the newline is not written yet, so a partial
        // line is dropped and read again.
        if (std::getline(in, recorded) && !in.eof()) break;
        recorded.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(recorded, url + "|1");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(DesktopOpenerTest, TheDesktopOpenerReportsWhenItsProgramCannotStart) {
    // The folder in PATH is empty here, so there is no xdg-open to start, and OpenURL has to
    // report that although the opener runs detached.
    EXPECT_FALSE(Device::OpenURL("https://example.com"));
}

}  // namespace
