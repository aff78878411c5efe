#include "engine/core/Log.h"
#include "engine/device/Haptics.h"

#include <SDL.h>

#include <cstdint>

namespace engine {
namespace {

constexpr std::string_view TAG = "Haptics";
constexpr uint32_t RESCAN_INTERVAL_MS = 1000;  // how often a missing controller is looked for again

// One rumble: low- and high-frequency motor strengths and how long it lasts.
struct Rumble {
    uint16_t low;
    uint16_t high;
    uint32_t milliseconds;
};

// Short, light taps for feedback while dragging; longer, stronger ones for outcomes.
constexpr Rumble RUMBLES[HAPTIC_TYPE_COUNT] = {
    {0x0000, 0x3000, 20},   // light
    {0x3000, 0x6000, 30},   // medium
    {0x6000, 0x8000, 40},   // default
    {0x0000, 0x2000, 15},   // selection
    {0x4000, 0x9000, 90},   // success
    {0xa000, 0xc000, 140},  // failure
};
constexpr Rumble VIBRATION = {0xc000, 0xc000, 400};

// Rumbles the first connected game controller. SDL's controller support is started on the first request,
// so a run that never pulses never touches SDL; without a controller every request does nothing.
class SdlHapticBackend final : public HapticBackend {
public:
    void Pulse(HapticType type) override {
        const int index = static_cast<int>(type);
        if (index >= 0 && index < HAPTIC_TYPE_COUNT) Play(RUMBLES[index]);
    }
    void Vibrate() override { Play(VIBRATION); }
    void Release() override {
        if (m_controller) SDL_GameControllerClose(m_controller);
        m_controller = nullptr;
        if (m_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        m_started = false;
        m_unavailable = false;
        m_lastScan = 0;
        m_scanned = false;
    }

private:
    void Play(const Rumble& rumble) {
        SDL_GameController* controller = Controller();
        if (!controller) return;
        // A controller without motors reports an error; that is not worth a line per pulse.
        SDL_GameControllerRumble(controller, rumble.low, rumble.high, rumble.milliseconds);
    }

    SDL_GameController* Controller() {
        if (m_unavailable) return nullptr;
        if (!m_started) {
            if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
                Log::Info(TAG, std::string("no game controller support (") + SDL_GetError() +
                                   "); haptic pulses will not be felt");
                m_unavailable = true;
                return nullptr;
            }
            m_started = true;
        }
        if (m_controller && SDL_GameControllerGetAttached(m_controller)) return m_controller;
        if (m_controller) {
            SDL_GameControllerClose(m_controller);
            m_controller = nullptr;
        }
        const uint32_t now = SDL_GetTicks();
        if (m_scanned && now - m_lastScan < RESCAN_INTERVAL_MS) return nullptr;
        m_scanned = true;
        m_lastScan = now;
        SDL_GameControllerUpdate();  // picks up controllers plugged in since the last look
        const int joysticks = SDL_NumJoysticks();
        for (int i = 0; i < joysticks && !m_controller; ++i) {
            if (SDL_IsGameController(i)) m_controller = SDL_GameControllerOpen(i);
        }
        return m_controller;
    }

    SDL_GameController* m_controller = nullptr;
    bool m_started = false;      // SDL's controller subsystem is running
    bool m_unavailable = false;  // it could not be started; never tried again
    bool m_scanned = false;
    uint32_t m_lastScan = 0;  // SDL ticks of the last look for a controller
};

}  // namespace

HapticBackend& DesktopHapticBackend() {
    static SdlHapticBackend backend;  // holds nothing until the first pulse; released by Haptics::Shutdown
    return backend;
}

}  // namespace engine
