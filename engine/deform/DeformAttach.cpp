/*
 * Glues an object to one triangle of a deforming mesh and replays that glue as the mesh bends.
 * AttachAt finds the nearest triangle of the bent mesh and stores the point as corner weights, a
 * height along the normal and a rotation offset. SurfaceFrame rebuilds a pose from those values
 * and the triangle's current corners, and Apply writes it to the transform on each LateUpdate. A
 * change of target drops the glue, so AttachAt has to run again after it.
 */
#include "DeformAttach.h"

#include "DeformableMesh.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Transform.h>

#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace engine {

namespace {

constexpr float MIN_AREA = 1e-12f;  // twice the squared area below which a triangle has no normal

float SquaredLength(Vector3 v) { return glm::dot(v, v); }

// The point of triangle abc nearest to p.
Vector3 ClosestOnTriangle(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    // Dot products against the two edges tell whether p is nearest to a corner, an edge or the
    // inside. Each test relies on the earlier ones having failed, so their order matters.
    const Vector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const Vector3 bp = p - b;
    const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    const float vc = d1 * d4 - d3 * d2;
    // Nearest to edge ab. With a = (0,0,0), b = (4,0,0), c = (0,4,0) and p = (1,-2,0), d1 = 4, d3
    // = -12 and vc = -128, so the result is a + ab * 4/16 = (1,0,0).
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    const Vector3 cp = p - c;
    const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    const float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// Corners of one triangle of the mesh, in the mesh's frame; false for a bad or degenerate triangle.
bool Corners(const Mesh& mesh, int triangle, Vector3 (&out)[3]) {
    if (triangle < 0 || triangle >= mesh.TriangleCount()) return false;
    for (int k = 0; k < 3; ++k) {
        const uint32_t index = mesh.triangles[static_cast<size_t>(triangle) * 3 + static_cast<size_t>(k)];
        if (index >= mesh.vertices.size()) return false;
        out[k] = mesh.vertices[index];
    }
    return SquaredLength(glm::cross(out[1] - out[0], out[2] - out[0])) > MIN_AREA;
}

}  // namespace

void DeformAttach::SetTarget(DeformableMesh* target) {
    if (target == m_target.Get()) return;
    Detach();
    m_target = target ? target->RefAs<DeformableMesh>() : Ref<DeformableMesh>();
}

bool DeformAttach::AttachAt(Vector3 point, bool applyNow) {
    // Dropped first, so a failed attach leaves the object detached, not on its old triangle.
    Detach();
    DeformableMesh* target = m_target.Get();
    const Mesh* mesh = target ? target->DeformedMesh() : nullptr;
    if (!mesh) return false;
    // The glue lives in the mesh's frame, so the object rides along as rigidly as a child would.
    const Transform& targetTransform = target->GetTransform();
    const Vector3 local = m_worldSpace ? targetTransform.InverseTransformPoint(point) : point;
    int best = -1;
    float bestDistance = math::INFINITY_F;
    Vector3 v[3];
    for (int t = 0; t < mesh->TriangleCount(); ++t) {
        if (!Corners(*mesh, t, v)) continue;
        const float distance = SquaredLength(local - ClosestOnTriangle(local, v[0], v[1], v[2]));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = t;
        }
    }
    if (best < 0) return false;

    // Barycentric weights of the point's projection onto the triangle's plane and its height above it:
    // together they give back the point exactly, so attaching never moves the object by itself.
    Corners(*mesh, best, v);
    const Vector3 e0 = v[1] - v[0], e1 = v[2] - v[0], ep = local - v[0];
    const Vector3 normal = glm::normalize(glm::cross(e0, e1));
    const float d00 = glm::dot(e0, e0), d01 = glm::dot(e0, e1), d11 = glm::dot(e1, e1);
    const float dp0 = glm::dot(ep, e0), dp1 = glm::dot(ep, e1);
    // Mathematically the squared length of the cross product that Corners required to exceed
    // MIN_AREA, so degenerate triangles never reach the divisions below.
    const float denom = d00 * d11 - d01 * d01;
    // For corners (0,0,0), (2,0,0), (0,2,0) and local (0.5,1,3), wb = 4/16 = 0.25, wc = 8/16 =
    // 0.5, the first weight is 0.25 and the height is 3. Weights turn negative when the point
    // projects outside the triangle.
    const float wb = (d11 * dp0 - d01 * dp1) / denom;
    const float wc = (d00 * dp1 - d01 * dp0) / denom;
    m_triangle = best;
    m_barycentric = {1 - wb - wc, wb, wc};
    m_normalOffset = glm::dot(ep, normal);
    m_attached = true;

    Frame frame;
    SurfaceFrame(frame);
    const Transform& self = GetTransform();
    if (m_worldSpace) {
        // The conjugate undoes the surface rotation, so multiplying by this offset in Apply gives
        // back the object's present rotation.
        m_rotationOffset = glm::conjugate(targetTransform.Rotation() * frame.rotation) * self.Rotation();
    } else {
        m_rotationOffset = glm::conjugate(frame.rotation) * self.LocalRotation();
    }
    if (applyNow) Apply();
    return true;
}

void DeformAttach::Detach() {
    m_attached = false;
    m_triangle = -1;
}

bool DeformAttach::IsAttached() const { return m_attached && m_target; }

bool DeformAttach::SurfaceFrame(Frame& out) {
    DeformableMesh* target = m_target.Get();
    // DeformedMesh applies pending bends first, so the frame is current whichever component's
    // LateUpdate runs first.
    const Mesh* mesh = target ? target->DeformedMesh() : nullptr;
    Vector3 v[3];
    if (!mesh || !Corners(*mesh, m_triangle, v)) return false;
    const Vector3 normal = glm::normalize(glm::cross(v[1] - v[0], v[2] - v[0]));
    const Vector3 tangent = glm::normalize(v[1] - v[0]);
    out.position =
        v[0] * m_barycentric.x + v[1] * m_barycentric.y + v[2] * m_barycentric.z + normal * m_normalOffset;
    out.rotation = glm::quat_cast(glm::mat3(tangent, normal, glm::cross(tangent, normal)));
    return true;
}

void DeformAttach::Apply() {
    if (!IsAttached()) return;
    Frame frame;
    // A triangle that has collapsed leaves the object where it is, still attached; following
    // resumes once the triangle is usable again.
    if (!SurfaceFrame(frame)) return;
    Transform& self = GetTransform();
    if (m_worldSpace) {
        const Transform& targetTransform = m_target->GetTransform();
        const Vector3 position = targetTransform.TransformPoint(frame.position);
        if (m_followRotation) {
            self.SetPositionAndRotation(position,
                                        targetTransform.Rotation() * frame.rotation * m_rotationOffset);
        } else {
            self.SetPosition(position);
        }
    } else {
        // The mesh-frame position is written directly as a local one, which fits only while the
        // object is a direct child of the target.
        self.SetLocalPosition(frame.position);
        if (m_followRotation) self.SetLocalRotation(frame.rotation * m_rotationOffset);
    }
}

void DeformAttach::LateUpdate() { Apply(); }

}  // namespace engine
