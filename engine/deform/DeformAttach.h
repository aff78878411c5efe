#pragma once
// Keeps an object glued to a point of a deformable mesh: a triangle, a barycentric position on it and an
// offset along its normal, kept in the mesh's frame, so the object rides on the surface as it bends and as
// the mesh's object moves, turns or scales, as rigidly as a child of that object would.

#include <engine/core/Component.h>
#include <engine/core/Ref.h>
#include <engine/math/Math.h>

namespace engine {

class DeformableMesh;

class DeformAttach : public Component {
public:
    void SetTarget(DeformableMesh* target);  // the mesh to ride on; detaches from the previous one
    DeformableMesh* Target() const { return m_target.Get(); }           // null once it is destroyed
    void SetWorldSpace(bool worldSpace) { m_worldSpace = worldSpace; }  // off: it is the target's child
    bool WorldSpace() const { return m_worldSpace; }
    void SetFollowRotation(bool follow) { m_followRotation = follow; }  // turn with the surface (default on)
    bool FollowsRotation() const { return m_followRotation; }

    // Glues to the surface point nearest to point (world space, or the target's frame when not in world
    // space). With applyNow the object moves there at once; false when the target has no triangles.
    bool AttachAt(Vector3 point, bool applyNow = true);
    void Detach();                                    // the object stays where it is and no longer follows
    bool IsAttached() const;                          // glued to a target that still exists
    void Apply();                                     // puts the object on its glued point now
    int TriangleIndex() const { return m_triangle; }  // the triangle glued to, or -1
    Vector3 Barycentric() const { return m_barycentric; }  // weights of its three corners
    float NormalOffset() const { return m_normalOffset; }  // signed distance along its normal

protected:
    void LateUpdate() override;  // follows the surface after gameplay bent or moved it

private:
    struct Frame {
        Vector3 position;
        Quaternion rotation;
    };
    bool SurfaceFrame(Frame& out);  // the glued point and the triangle's orientation, in the mesh's frame

    Ref<DeformableMesh> m_target;
    bool m_worldSpace = true;
    bool m_followRotation = true;
    bool m_attached = false;
    int m_triangle = -1;
    Vector3 m_barycentric{0};
    float m_normalOffset = 0;
    Quaternion m_rotationOffset{1, 0, 0, 0};  // the object's rotation in the triangle's frame
};

}  // namespace engine
