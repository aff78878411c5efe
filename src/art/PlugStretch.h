#pragma once
// The tension of a long plug as the tweezers pull its free end away from its pore: the shaft thins as it
// stretches, down to half its width at the length where the plug comes out, so the player sees how close
// the pull is to the end.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>

namespace engine {
class SkinnedMeshRenderer;
class Transform;
}  // namespace engine

namespace Art {

inline constexpr const char* PLUG_THIN_SHAPE = "Thin";  // the plug mesh's blend shape that thins the shaft

class PlugStretch : public engine::Component {
public:
    engine::Ref<engine::SkinnedMeshRenderer> m_plug;  // the plug's mesh, with the shape PLUG_THIN_SHAPE
    engine::Transform* m_root = nullptr;              // the pore end
    engine::Transform* m_end = nullptr;               // the free end the tweezers hold
    float m_restLength = 0;                           // root to end when nobody pulls
    float m_outLength = 1;                            // root to end when the plug comes out

    float Tension() const { return m_tension; }  // 0 at rest to 1 at the pull-out length

protected:
    void LateUpdate() override;  // after physics and the tweezers have moved the end this frame

private:
    float m_tension = 0;
};

}  // namespace Art
