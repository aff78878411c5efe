#pragma once
// The forward renderer: at the engine's render stage it draws every enabled camera (by depth) into the
// current GL framebuffer — meshes and CPU-skinned meshes with their materials, ambient plus one key light,
// distance fog, blended objects back to front, particles as soft camera-facing quads — then the interface
// over all of it, batch by batch in drawing order. Needs the window's GL context to be current; GL stays in
// the source file.

#include <engine/math/Math.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

class Engine;

// What the last frame drew.
struct RenderFrameStats {
    int cameras = 0;    // cameras that drew
    int drawCalls = 0;  // meshes and particle batches
    int triangles = 0;
    int interfaceBatches = 0;    // draw calls of the interface pass
    int interfaceTriangles = 0;  // triangles the interface drew
    int meshUploads = 0;         // meshes whose vertices went to the GPU: new, changed or streamed
    int64_t meshUploadBytes = 0;  // vertex and index bytes of those uploads
    int64_t meshBufferBytes = 0;  // vertex and index storage held for meshes at the end of the frame
    int textureUploads = 0;
    double textureUploadSeconds = 0;  // spent handing texture pixels to GL, waits for the rasteriser included
    double paceWaitSeconds = 0;       // spent waiting for the rasteriser to catch up before this frame
    uint32_t glError = 0;  // the first GL error seen at the end of the frame (debug builds), 0 when none
};

class GLRenderer {
public:
    // Hooks into the render stage. Each shader is built when it is first needed (frames that only clear
    // the screen build none), by WarmUp or by IsValid.
    explicit GLRenderer(Engine& engine);
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;
    ~GLRenderer();  // removes the hook and frees GL objects (the context must still be current)

    bool IsValid() const;  // the scene and interface shaders compile and link (built now if not yet)
    void Render();         // one frame of every camera at the screen's size; the hook calls this
    // Off: the render stage draws nothing and hands the rasteriser nothing, for frames whose picture is
    // already on screen (a window still showing its opening colour); the program then leaves its buffers
    // unswapped. On by default.
    void SetDrawing(bool drawing) { m_drawing = drawing; }
    bool Drawing() const { return m_drawing; }
    const RenderFrameStats& LastFrame() const { return m_stats; }
    void SetKeyLight(Vector3 direction, Color color);  // the direction the light travels, world space
    // Lays color over the whole picture, in front of everything, fading out over seconds of real time
    // from the next frame on (a camera's flash); a new flash replaces one still fading.
    void Flash(Color color, float seconds);
    // Builds ahead, up to `variants` at a call, the shader variants the GL driver otherwise builds at the
    // first draw of each kind of surface (opaque and blended meshes, particles, the interface over a
    // camera and on top, each with the kinds of texture sampling the game uses), so that no frame of play
    // waits for them. It draws one pixel of each into the back buffer, which the next frame's clear paints
    // over: call it between frames. True once every variant is built; the call that builds the last one
    // also lets the shader compiler's own memory go (glReleaseShaderCompiler).
    bool WarmUp(int variants);

    // The way frames were drawn before meshes were kept on the GPU, for benchmarks that measure both ways in
    // one run: every mesh uploaded again at every draw, opaque meshes drawn from both sides in no order of
    // distance, and no bound on the frames queued ahead of the rasteriser. SNUBBLE_CLASSIC_RENDERER=1 in the
    // environment sets it at construction (a benchmark runs the game that way).
    void SetClassicPath(bool classic);
    bool ClassicPath() const;
    // Frames queued ahead of the rasteriser, the one being drawn included: a frame waits until the rasteriser
    // has finished the frame this many back.
    static constexpr int MAX_FRAMES_IN_FLIGHT = 2;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    Engine& m_engine;
    int m_hookId = 0;
    RenderFrameStats m_stats;
    size_t m_warmedUp = 0;  // variants WarmUp has built
    bool m_drawing = true;
};

}  // namespace engine
