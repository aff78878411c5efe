#pragma once
// What draws a scene object: the renderer base with its materials and sorting, the registry the window
// walks every frame, the mesh filter that holds an object's mesh, and the mesh renderer that shows it.

#include <engine/core/Component.h>
#include <engine/render/Material.h>
#include <engine/render/Mesh.h>

#include <vector>

namespace engine {

class Renderer : public Component {
public:
    Renderer();
    ~Renderer() override;

    MaterialPtr SharedMaterial() const;            // the first slot, or null
    void SetSharedMaterial(MaterialPtr material);  // into the first slot
    const std::vector<MaterialPtr>& SharedMaterials() const { return m_materials; }  // one per sub-mesh
    void SetSharedMaterials(std::vector<MaterialPtr> materials);
    MaterialPtr GetMaterial();  // this renderer's own copy of the first slot, made on first use
    int MaterialCount() const { return static_cast<int>(m_materials.size()); }

    int SortingLayer() const { return m_sortingLayer; }
    void SetSortingLayer(int layer) { m_sortingLayer = layer; }
    int SortingOrder() const { return m_sortingOrder; }  // higher draws later within its layer
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    bool IsVisible() const { return IsActiveAndEnabled(); }  // enabled on an active object
    virtual Bounds WorldBounds() const;  // axis-aligned, world space; the origin when empty

    static const std::vector<Renderer*>& All();               // every live renderer, in creation order
    static void CollectVisible(std::vector<Renderer*>& out);  // the visible ones, in creation order; out
                                                              // is cleared first and keeps its capacity

protected:
    static Bounds TransformBounds(const Bounds& local, const Matrix4& localToWorld);  // box around the box

private:
    std::vector<MaterialPtr> m_materials;
    const Material* m_ownCopy = nullptr;  // the first slot's material when this renderer made it
    int m_sortingLayer = 0;
    int m_sortingOrder = 0;
};

// Holds the mesh of its object for a mesh renderer or a mesh collider.
class MeshFilter : public Component {
public:
    const MeshPtr& SharedMesh() const { return m_mesh; }
    void SetSharedMesh(MeshPtr mesh);
    MeshPtr GetMesh();  // this filter's own copy of the shared mesh, made on first use; empty when none

private:
    MeshPtr m_mesh;
    const Mesh* m_ownCopy = nullptr;
};

// Draws the mesh of the mesh filter on the same object.
class MeshRenderer : public Renderer {
public:
    MeshPtr GetSharedMesh() const;  // the filter's mesh, or null
    Bounds WorldBounds() const override;
};

}  // namespace engine
