#pragma once
// The interface as triangles: every drawn graphic of every canvas, in drawing order, in screen pixels
// (origin bottom left), so that a renderer only uploads textures and draws. Camera canvases are projected
// through their camera; their batches name the camera and carry each vertex's depth, so a renderer draws
// them in that camera's pass, in front of or behind the scene's geometry as their plane lies.

#include <engine/render/Texture.h>
#include <engine/ui/Image.h>

#include <cstddef>
#include <vector>

namespace engine {

class Camera;
class Canvas;

// Consecutive triangles with one texture, of one sorting canvas.
struct UiDrawBatch {
    TexturePtr texture;              // null: untextured, the vertex colour alone (a white texture)
    std::vector<UIVertex> vertices;  // three per triangle; positions in screen pixels
    const Canvas* canvas = nullptr;  // the canvas that sorts these graphics
    const Camera* camera = nullptr;  // a camera canvas' camera, whose pass draws it; null for an overlay
    std::vector<float> depths;       // camera batches: each vertex's depth, −1 at near to 1 at far clip
};

// What BuildUiDrawList fills, kept between frames: a frame that draws what the last one drew allocates
// nothing.
struct UiDrawList {
    std::vector<UiDrawBatch> batches;  // in drawing order: later batches draw on top

    void Clear();                // no batches; their storage is kept for the next build
    UiDrawBatch& AddBatch();     // a new empty batch at the end, on storage an earlier build left
    size_t VertexCount() const;  // over every batch

    // Vertices whose texture coordinates were taken against a texture of a given height: a glyph atlas
    // that grows later in the same build gets them rescaled.
    struct UvSpan {
        size_t batch = 0, begin = 0, end = 0;
        int height = 0;
    };
    // What a build works in, kept from one build to the next.
    struct Scratch {
        std::vector<UiDrawBatch> spare;  // cleared batches
        std::vector<Canvas*> canvases;   // the canvases in drawing order
        std::vector<UIVertex> local;     // one graphic's triangles in its own space
        std::vector<UIVertex> screen;    // the same in screen pixels
        std::vector<float> depths;       // and their depths, for a camera canvas
        std::vector<UvSpan> spans;
    } scratch;
};

// Lays the canvases out and fills list with the graphics they draw, skipping inactive, disabled and fully
// transparent ones.
void BuildUiDrawList(UiDrawList& list);

}  // namespace engine
