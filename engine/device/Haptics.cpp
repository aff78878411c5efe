#include "engine/device/Haptics.h"

#include "engine/storage/PreferenceStore.h"

#include <numeric>

namespace engine {
namespace {

// Counters and the chosen backend; the game touches them from the main thread only.
struct HapticsState {
    std::array<int, HAPTIC_TYPE_COUNT> pulses{};
    int vibrations = 0;
    HapticBackend* backend = nullptr;  // nullptr: the desktop backend
};

HapticsState& State() {
    static HapticsState state;
    return state;
}

HapticBackend& CurrentBackend() {
    HapticBackend* backend = State().backend;
    return backend ? *backend : DesktopHapticBackend();
}

}  // namespace

std::string_view HapticTypeName(HapticType type) {
    switch (type) {
    case HapticType::Light: return "light";
    case HapticType::Medium: return "medium";
    case HapticType::Default: return "default";
    case HapticType::Selection: return "selection";
    case HapticType::Success: return "success";
    case HapticType::Failure: return "failure";
    }
    return "unknown";
}

int RecordingHapticBackend::TotalPulses() const {
    return std::accumulate(m_pulses.begin(), m_pulses.end(), 0);
}

void Haptics::Pulse(HapticType type) {
    const int index = static_cast<int>(type);
    if (index < 0 || index >= HAPTIC_TYPE_COUNT) return;
    if (!IsEnabled()) return;
    ++State().pulses[index];
    CurrentBackend().Pulse(type);
}

bool Haptics::IsEnabled() {
    // Pulses can come every frame, so the switch is read from the store only when the store or its contents
    // changed since the last read (another store installed, any write, a delete-all).
    struct Cached {
        uint64_t storeId = 0;
        uint64_t revision = 0;
        bool enabled = true;
    };
    static Cached cached;
    PreferenceStore* store = Prefs::Current();
    if (!store) return Prefs::GetInt(ENABLED_KEY, 1) != 0;
    if (cached.storeId != store->Id() || cached.revision != store->Revision()) {
        cached = {store->Id(), store->Revision(), store->GetInt(ENABLED_KEY, 1) != 0};
    }
    return cached.enabled;
}

void Haptics::SetEnabled(bool enabled) { Prefs::SetInt(ENABLED_KEY, enabled ? 1 : 0); }

int Haptics::Count(HapticType type) {
    const int index = static_cast<int>(type);
    return index >= 0 && index < HAPTIC_TYPE_COUNT ? State().pulses[index] : 0;
}

int Haptics::TotalCount() { return std::accumulate(State().pulses.begin(), State().pulses.end(), 0); }

void Haptics::ResetCounts() {
    State().pulses.fill(0);
    State().vibrations = 0;
}

void Haptics::Vibrate() {
    ++State().vibrations;
    CurrentBackend().Vibrate();
}

int Haptics::VibrateCount() { return State().vibrations; }

void Haptics::SetBackend(HapticBackend* backend) { State().backend = backend; }

void Haptics::Shutdown() {
    if (State().backend) State().backend->Release();
    DesktopHapticBackend().Release();
}

}  // namespace engine
