#pragma once
// The interface as triangles: every drawn graphic of every canvas, in drawing order, in screen pixels
// (origin bottom left), so that a renderer only uploads textures and draws. Camera canvases are projected
// through their camera; their batches name the canvas so a renderer can draw them with that camera's pass.

#include <engine/render/Texture.h>
#include <engine/ui/Image.h>

#include <cstddef>
#include <vector>

namespace engine {

class Canvas;

// Consecutive triangles with one texture, of one sorting canvas.
struct UiDrawBatch {
    TexturePtr texture;              // null: untextured, the vertex colour alone (a white texture)
    std::vector<UIVertex> vertices;  // three per triangle; positions in screen pixels
    const Canvas* canvas = nullptr;  // the canvas that sorts these graphics
    bool cameraCanvas = false;       // drawn with that canvas' camera rather than over everything
};

// What BuildUiDrawList fills, kept between frames.
struct UiDrawList {
    std::vector<UiDrawBatch> batches;  // in drawing order: later batches draw on top

    void Clear() { batches.clear(); }
    size_t VertexCount() const;  // over every batch
};

// Lays the canvases out and fills list with the graphics they draw, skipping inactive, disabled and fully
// transparent ones.
void BuildUiDrawList(UiDrawList& list);

}  // namespace engine
