#pragma once
// The screen-wide black fade, drawn in front of every other interface drawing. It also switches scenes
// behind a dark screen: darken, load the scene with activation held, let it activate once dark.

#include "framework/Singleton.h"

#include <engine/core/Ref.h>
#include <engine/render/Texture.h>

#include <memory>
#include <string>

namespace engine {
class AsyncOperation;
class Image;
}  // namespace engine

class FadeOutScreen : public Tav::Singleton<FadeOutScreen> {
public:
    static constexpr const char* TEXTURE_PATH = "Textures/black_bg";  // the overlay's texture

    float LoadScene(const std::string& sScene, float speed);      // loads now, darkens before it switches
    void LoadSceneAsync(const std::string& sScene, float speed);  // darkens first, then loads and switches
    float BeginFade(int direction, float fSpeedFactor);  // +1 darkens, -1 clears; returns its duration
    bool IsDir(int n) const { return m_nFadeDir == n; }
    bool IsFinished(int n) const;  // -1: clear (alpha ≤ 0.001); otherwise dark (alpha ≥ 0.999)
    void Reset(float alpha) { m_fAlpha = alpha; }
    void DrawPass(float deltaTime);  // one drawing pass: moves the alpha and updates the overlay
    bool IsDrawing() const { return m_fAlpha > 0.00001f; }  // the overlay covers the screen this pass

    engine::TexturePtr m_fadeOutTexture;              // drawn over the whole screen
    float m_fFadeSpeed = 2;                           // alpha per second at speed factor 1
    float m_fSpeedFactor = 1;                         // of the current fade
    int m_fDrawDept = -1000;                          // in front of every other interface drawing
    float m_fAlpha = 1;                               // 0 to 1; 0 once created
    int m_nFadeDir = -1;                              // -1 clears the screen, +1 darkens it
    std::shared_ptr<engine::AsyncOperation> m_async;  // the scene being loaded
    std::string m_sceneToLoad;                        // loaded once the screen is dark
    engine::Ref<engine::Image> m_overlay;             // the full-screen image that shows the fade (optional)

protected:
    void Awake() override;      // loads the texture, clear, direction -1
    void OnEnable() override;   // hooks the drawing pass
    void OnDisable() override;  // unhooks it
    void Update() override;     // activates or starts the held scene load at the right moment
    void OnDestroy() override;

private:
    bool m_textureChecked = false;
    int m_drawHook = 0;
};
