#pragma once
// Haptic pulses with their own switch, and the device's one-shot vibration. Every pulse that fires is
// counted by kind, so tests and the autoplay log can read what the player would have felt.

#include <array>
#include <string_view>

namespace engine {

// The pulse patterns the game asks for.
enum class HapticType { Light, Medium, Default, Selection, Success, Failure };

inline constexpr int HAPTIC_TYPE_COUNT = 6;  // number of HapticType values

std::string_view HapticTypeName(HapticType type);  // "light", "medium", "default", "selection", ...

// What turns pulses into something the player feels.
class HapticBackend {
public:
    virtual ~HapticBackend() = default;
    virtual void Pulse(HapticType type) = 0;  // one pulse of that pattern
    virtual void Vibrate() = 0;               // the device's standard one-shot vibration
    virtual void Release() {}                 // lets go of any device it holds; it may reopen one later
};

// A backend that only remembers what it was asked for; for tests.
class RecordingHapticBackend : public HapticBackend {
public:
    void Pulse(HapticType type) override { ++m_pulses[static_cast<int>(type)]; }
    void Vibrate() override { ++m_vibrations; }
    int PulseCount(HapticType type) const { return m_pulses[static_cast<int>(type)]; }
    int TotalPulses() const;  // pulses of every kind
    int VibrationCount() const { return m_vibrations; }

private:
    std::array<int, HAPTIC_TYPE_COUNT> m_pulses{};
    int m_vibrations = 0;
};

// The desktop backend: rumbles the first connected game controller, and does nothing without one.
HapticBackend& DesktopHapticBackend();

// The haptic facade the game calls; main thread only.
class Haptics {
public:
    static constexpr std::string_view ENABLED_KEY = "engine.haptics.enabled";  // preference: 1 on, 0 off

    static void Pulse(HapticType type);    // counted and sent while enabled; nothing at all while off
    static bool IsEnabled();               // the stored switch; on when never set
    static void SetEnabled(bool enabled);  // stored at once in the installed preference store
    static int Count(HapticType type);     // pulses of that kind fired since the last reset
    static int TotalCount();               // pulses of every kind fired since the last reset
    static void ResetCounts();             // pulse and vibration counts back to zero
    static void Vibrate();      // the device vibration; governed by the game's own switch, not this one
    static int VibrateCount();  // vibrations since the last reset
    static void SetBackend(HapticBackend* backend);  // not owned; nullptr restores the desktop backend
    static void Shutdown();                          // releases the backend's device at exit
};

}  // namespace engine
