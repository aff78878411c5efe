#include "engine/render/gl/GLRenderer.h"

#include <engine/core/Engine.h>
#include <engine/core/Log.h>
#include <engine/core/StableSort.h>
#include <engine/core/Time.h>
#include <engine/core/Transform.h>
#include <engine/fx/ParticleSystem.h>
#include <engine/render/Camera.h>
#include <engine/render/Material.h>
#include <engine/render/RenderSettings.h>
#include <engine/render/Renderer.h>
#include <engine/render/SkinnedMeshRenderer.h>
#include <engine/render/Texture.h>
#include <engine/render/gl/Screenshot.h>
#include <engine/ui/UiDrawList.h>

#include <GLES3/gl3.h>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

namespace {

constexpr const char* TAG = "GLRenderer";

constexpr const char* VERTEX_SHADER = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
uniform vec4 uTextureScaleOffset;
out vec3 vNormal;
out vec2 vUv;
out vec2 vCorner;
out vec4 vColor;
out float vDistance;
out vec3 vWorld;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vec4 view = uView * world;
    vDistance = view.z;
    vNormal = uNormalMatrix * aNormal;
    vCorner = aUv;
    vUv = aUv * uTextureScaleOffset.xy + uTextureScaleOffset.zw;
    vColor = aColor;
    gl_Position = uProjection * view;
}
)";

constexpr const char* FRAGMENT_SHADER = R"(#version 300 es
precision highp float;  // the normal map differentiates small world positions
in vec3 vNormal;
in vec2 vUv;
in vec2 vCorner;
in vec4 vColor;
in float vDistance;
in vec3 vWorld;
uniform sampler2D uMainTex;
uniform sampler2D uBumpMap;
uniform int uBumped;
uniform vec4 uColor;
uniform vec3 uAmbient;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform int uLit;
uniform int uSoft;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
out vec4 fragColor;
// A variant of this program fixes what it draws when it is built; without one the uniforms decide.
#ifndef LIT
#define LIT (uLit != 0)
#define BUMPED (uBumped != 0)
#define SOFT (uSoft != 0)
#define FOG_MODE uFogMode
#endif
// The normal map's tangent frame from how position and uv change across the pixel, so meshes need no
// tangents of their own.
vec3 BumpedNormal(vec3 n) {
    vec3 dp1 = dFdx(vWorld), dp2 = dFdy(vWorld);
    vec2 duv1 = dFdx(vUv), duv2 = dFdy(vUv);
    vec3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
    vec3 t = dp2perp * duv1.x + dp1perp * duv2.x;
    vec3 b = dp2perp * duv1.y + dp1perp * duv2.y;
    float scale = inversesqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
    vec3 m = texture(uBumpMap, vUv).xyz * 2.0 - 1.0;
    return normalize(mat3(t * scale, b * scale, n) * m);
}
void main() {
    vec4 base = uColor * texture(uMainTex, vUv) * vColor;
    vec3 rgb = base.rgb;
    if (LIT) {
        vec3 n = normalize(vNormal);
        if (BUMPED) n = BumpedNormal(n);
        float diffuse = max(dot(n, -uLightDirection), 0.0);
        rgb = base.rgb * (uAmbient + uLightColor * diffuse);
    }
    float alpha = base.a;
    if (SOFT) {
        float r = length(vCorner * 2.0 - 1.0);
        alpha *= 1.0 - smoothstep(0.0, 1.0, r);
    }
    if (FOG_MODE != 0) {
        float d = max(vDistance, 0.0);
        float f = 1.0;
        if (FOG_MODE == 1) f = (uFogParams.y - d) / max(uFogParams.y - uFogParams.x, 1e-5);
        else if (FOG_MODE == 2) f = exp(-uFogParams.z * d);
        else f = exp(-(uFogParams.z * d) * (uFogParams.z * d));
        rgb = mix(uFogColor, rgb, clamp(f, 0.0, 1.0));
    }
    fragColor = vec4(rgb, alpha);
}
)";

// The interface: vertices in screen pixels, tinted texels, no lighting or fog.
constexpr const char* INTERFACE_VERTEX_SHADER = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aDepth;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4((uProjection * vec4(aPosition, 0.0, 1.0)).xy, aDepth, 1.0);
}
)";

constexpr const char* INTERFACE_FRAGMENT_SHADER = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uMainTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uMainTex, vUv) * vColor;
}
)";

// The interface's vertices go to the GPU as they are laid out in the draw list.
static_assert(sizeof(UIVertex) == 8 * sizeof(float), "UIVertex is uploaded without repacking");

// One vertex as the shader reads it.
struct GpuVertex {
    float position[3];
    float normal[3];
    float uv[2];
    float color[4];
};

struct DrawItem {
    const Renderer* renderer = nullptr;
    const Mesh* mesh = nullptr;
    const void* buffersKey = nullptr;  // whose GPU buffers hold the mesh: the mesh, or a skinned renderer
    uint64_t indexVersion = 0;         // the version of the mesh the triangles come from
    const Material* material = nullptr;
    Matrix4 model{1};
    Vector3 centre{0};
    int layer = 0;
    bool blended = false;
    bool unlit = false;  // the material's shader is an unlit one: colour and texture only, fog still applies
    float distance = 0;  // along the camera's forward, filled per camera
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Fills out with the shader's vertices for mesh; absent normals, uv or colours take their defaults.
void PackVertices(const Mesh& mesh, std::vector<GpuVertex>& out) {
    const size_t count = mesh.vertices.size();
    const bool hasNormals = mesh.normals.size() == count;
    const bool hasUv = mesh.uv.size() == count;
    const bool hasColors = mesh.colors.size() == count;
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        GpuVertex& v = out[i];
        const Vector3& p = mesh.vertices[i];
        v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
        const Vector3 n = hasNormals ? mesh.normals[i] : Vector3{0, 0, -1};
        v.normal[0] = n.x, v.normal[1] = n.y, v.normal[2] = n.z;
        const Vector2 uv = hasUv ? mesh.uv[i] : Vector2{0};
        v.uv[0] = uv.x, v.uv[1] = uv.y;
        const Color c = hasColors ? mesh.colors[i] : Color::White();
        v.color[0] = c.r, v.color[1] = c.g, v.color[2] = c.b, v.color[3] = c.a;
    }
}

// Points the bound vertex array's attributes at the bound array buffer of GpuVertex.
void SetVertexLayout() {
    const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
    const auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, color)));
}

GLuint CompileShader(GLenum type, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLint WrapFor(TextureWrapMode mode) {
    switch (mode) {
    case TextureWrapMode::Clamp: return GL_CLAMP_TO_EDGE;
    case TextureWrapMode::Mirror: return GL_MIRRORED_REPEAT;
    default: return GL_REPEAT;
    }
}

// Links a program from two shader sources; 0 with error filled when either fails.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, std::string& error) {
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        error = log;
        glDeleteProgram(program);
        program = 0;
    }
    return program;
}

}  // namespace

struct GLRenderer::Impl {
    struct TextureEntry {
        std::weak_ptr<Texture> owner;
        GLuint id = 0;
        uint64_t version = 0;
        bool hasAlpha = false;  // some pixel is not fully opaque: the surface is blended
        int width = 0, height = 0;  // of the storage on the GPU
        int64_t usedIn = -1;        // the last frame that asked for it
        // A texture that changes while queued frames still read it (paint, glyphs, video) takes turns
        // between two storages, so that its upload never waits for the rasteriser: the new pixels go into
        // the one it is done with, which becomes id. The classic path has one storage.
        GLuint spareId = 0;
        int spareWidth = 0, spareHeight = 0;
        int64_t spareUsedIn = -1;

        void DeleteStorage() const {  // GL keeps it until the frames still queued have read it
            glDeleteTextures(1, &id);
            if (spareId) glDeleteTextures(1, &spareId);
        }
    };

    // One mesh's vertices and triangles kept on the GPU between frames. A mesh that changes (skinned, bent)
    // is written into a slot the rasteriser has finished with, so its upload neither waits for the
    // rasteriser nor makes new storage once both slots have grown.
    struct MeshBuffers {
        static constexpr int SLOTS = 2;
        std::array<GLuint, SLOTS> vao{}, vertexBuffer{};
        std::array<GLsizeiptr, SLOTS> vertexBytes{};  // the storage each slot's buffer holds
        std::array<int64_t, SLOTS> drawnIn{-1, -1};   // the frame that last drew from each slot
        int slot = 0;                                 // the slot that holds the mesh as it is now
        GLuint indexBuffer = 0;
        GLsizeiptr indexBytes = 0;
        int64_t indexDrawnIn = -1;
        uint64_t vertexVersion = 0, indexVersion = 0;  // of the mesh data uploaded
        size_t vertexCount = 0, indexCount = 0;
        int64_t lastUsed = 0;  // the frame that last drew the mesh
        // The mesh uploaded, where the buffers are keyed by it: once it is gone the buffers go with it
        // instead of lingering until they count as unused.
        std::weak_ptr<const Mesh> owner;
        bool owned = false;  // owner was set: a skinned renderer's stream has none

        void DeleteStorage() const {  // GL keeps it until the frames still queued have read it
            glDeleteVertexArrays(SLOTS, vao.data());
            glDeleteBuffers(SLOTS, vertexBuffer.data());
            glDeleteBuffers(1, &indexBuffer);
        }
    };
    // A frame's place in the command stream: once it has signalled, the rasteriser is done with the frame.
    struct FrameFence {
        GLsync sync = nullptr;
        int64_t frame = -1;
    };
    static constexpr int64_t UNUSED_MESH_FRAMES = 120;  // buffers of a mesh not drawn for so long are let go
    static constexpr int64_t FORGOTTEN_MESH_FRAMES = 3600;  // and its entry after a minute at 60 frames a second

    struct SceneLocations {
        GLint model, view, projection, normalMatrix, textureScaleOffset, mainTex, color, ambient,
            lightDirection, lightColor, lit, soft, fogMode, fogColor, fogParams, bumpMap, bumped;
    };
    // The scene program for one combination of what a surface needs: lit or not, a normal map, a soft
    // particle, the fog's mode. The software rasteriser pays for every branch of a shader that decides at
    // run time, so each combination in use gets a program of its own with the rest left out, built when
    // it is first drawn. The classic path draws everything with the program that decides at run time.
    struct SceneVariant {
        GLuint program = 0;
        SceneLocations loc{};
        int64_t pass = -1;  // the camera pass whose uniforms it holds
        bool failed = false;
    };
    static constexpr int FOG_MODES = 4;
    static constexpr size_t VARIANT_COUNT = 8 * FOG_MODES;
    // The uniforms of the camera pass being drawn; a program takes them when it first draws in the pass.
    struct PassUniforms {
        Matrix4 view{1}, projection{1};
        Color ambient;
        int fogMode = 0;
        Color fogColor;
        Vector3 fogParams{0};
    };

    // The general scene program: the classic path draws with it, and a surface whose variant did not build.
    GLuint program = 0;
    GLuint vao = 0, vertexBuffer = 0, indexBuffer = 0;
    GLuint whiteTexture = 0;
    SceneLocations loc{};
    int64_t programPass = -1;  // as SceneVariant::pass, for the program above
    std::array<SceneVariant, VARIANT_COUNT> variants{};
    PassUniforms passUniforms;
    int64_t pass = 0;         // camera passes begun
    GLuint boundProgram = 0;  // the scene program in use, 0 when another (or none) may be
    Vector3 lightDirection = glm::normalize(Vector3{0.35f, -0.6f, 0.72f});
    Color lightColor{0.8f, 0.8f, 0.78f, 1};
    bool errorLogged = false;

    std::unordered_map<const Texture*, TextureEntry> textures;
    std::unordered_map<const void*, MeshBuffers> meshBuffers;  // by DrawItem::buffersKey
    std::array<FrameFence, MAX_FRAMES_IN_FLIGHT> fences{};
    int64_t frame = 0;           // frames begun
    int64_t finishedFrame = -1;  // the rasteriser is done with this frame and every one before
    bool classic = false;        // see SetClassicPath
    int textureUploads = 0;      // this frame's, for the stats
    double textureUploadSeconds = 0;
    std::vector<Renderer*> visible;
    std::vector<DrawItem> items;
    std::vector<const DrawItem*> opaque, blended;
    std::vector<std::unique_ptr<Mesh>> bakedMeshes;  // reused between frames
    std::vector<GpuVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Camera*> cameras;
    std::vector<ParticleSystem*> particleSystems;

    GLuint interfaceProgram = 0;
    GLuint interfaceVao = 0, interfaceBuffer = 0, interfaceDepthBuffer = 0;
    GLsizeiptr interfaceCapacity = 0;  // vertices the interface buffers hold
    GLint interfaceProjection = -1, interfaceMainTex = -1;
    UiDrawList interfaceList;            // kept between frames: its batch list keeps its capacity
    std::vector<float> interfaceDepths;  // one per interface vertex: 0 for overlays
    std::vector<GLint> interfaceFirst;   // each batch's first vertex in the interface buffers
    Color flashColor = Color::Clear();   // the flash laid over the picture
    float flashSeconds = 0;              // how long it fades
    float flashLeft = 0;                 // of that, still to go

    // The programs are built where they are first needed, not with the renderer: the frames before the
    // first thing is drawn (the opening colour) only clear the screen, and a start need not wait for them.
    // A program that does not build is reported once and nothing is drawn from then on.
    bool broken = false;
    bool sceneProgramTried = false, interfaceProgramTried = false;

    void MakeObjects();            // the buffers, vertex arrays and stand-in texture the passes use
    bool BuildSceneProgram();      // the general scene program, at its first need; false: it did not build
    bool BuildInterfaceProgram();  // the interface's, likewise
    static SceneLocations Locate(GLuint program);
    // Makes the scene program for such a surface current, with this pass's uniforms; its locations, null
    // when no program for it builds.
    const SceneLocations* UseScene(bool lit, bool bumped, bool soft);
    void SetPassUniforms(const SceneLocations& at);
    void PrepareInterface(int width, int height);  // lays the interface out and uploads every batch
    void AddFlash(int width, int height);          // the flash's quad over everything, while it fades
    // Draws the batches of one camera's canvases (with the scene's depth) or, with null, the overlays.
    void DrawInterface(const Camera* camera, int width, int height, RenderFrameStats& stats);
    void Free();
    TextureEntry* TextureFor(const TexturePtr& texture);  // uploaded when new or changed; null: none
    void WaitForRasteriser(RenderFrameStats& stats);      // until at most one frame more is queued
    void EndFrame();                                      // the frame's fence, then the next frame
    // Lets the storage of textures and meshes that are gone (their scene unloaded) go before anything
    // new is uploaded, so that a new scene's uploads take the memory the old one's held.
    void ReleaseGone();
    void ReleaseUnusedMeshes(RenderFrameStats& stats);  // and counts the storage the others hold
    // The mesh's buffers, uploaded first where the mesh is new to them or changed since; binds its vertex
    // array.
    const MeshBuffers& BuffersFor(const DrawItem& item, RenderFrameStats& stats);
    void DrawMesh(const DrawItem& item, RenderFrameStats& stats);
    void DrawParticles(const Camera& camera, RenderFrameStats& stats);
    void Upload();
};

GLRenderer::Impl::SceneLocations GLRenderer::Impl::Locate(GLuint program) {
    auto at = [&](const char* name) { return glGetUniformLocation(program, name); };
    return {at("uModel"),   at("uView"),  at("uProjection"), at("uNormalMatrix"),   at("uTextureScaleOffset"),
            at("uMainTex"), at("uColor"), at("uAmbient"),    at("uLightDirection"), at("uLightColor"),
            at("uLit"),     at("uSoft"),  at("uFogMode"),    at("uFogColor"),       at("uFogParams"),
            at("uBumpMap"), at("uBumped")};
}

const GLRenderer::Impl::SceneLocations* GLRenderer::Impl::UseScene(bool lit, bool bumped, bool soft) {
    GLuint id = 0;  // the general program, unless a variant draws
    const SceneLocations* at = &loc;
    int64_t* heldPass = &programPass;
    const int fogMode = std::clamp(passUniforms.fogMode, 0, FOG_MODES - 1);
    if (!classic) {
        SceneVariant& variant =
            variants[static_cast<size_t>((lit ? 1 : 0) | (bumped ? 2 : 0) | (soft ? 4 : 0)) +
                     8 * static_cast<size_t>(fogMode)];
        if (!variant.program && !variant.failed && !broken) {
            std::string source = FRAGMENT_SHADER;
            const auto b = [](bool on) { return on ? "true\n" : "false\n"; };
            source.insert(source.find('\n') + 1, std::string("#define LIT ") + b(lit) + "#define BUMPED " +
                                                     b(bumped) + "#define SOFT " + b(soft) +
                                                     "#define FOG_MODE " + std::to_string(fogMode) + "\n");
            std::string error;
            variant.program = LinkProgram(VERTEX_SHADER, source.c_str(), error);
            variant.failed = !variant.program;
            if (variant.failed)
                Log::Error(TAG, "a scene shader variant did not build; the general one draws: " + error);
            else
                variant.loc = Locate(variant.program);
        }
        if (variant.program) {
            id = variant.program;
            at = &variant.loc;
            heldPass = &variant.pass;
        }
    }
    if (!id) {
        if (!BuildSceneProgram()) return nullptr;
        id = program;
    }
    if (boundProgram != id) {
        glUseProgram(id);
        boundProgram = id;
    }
    if (*heldPass != pass) {
        *heldPass = pass;
        SetPassUniforms(*at);
    }
    return at;
}

void GLRenderer::Impl::SetPassUniforms(const SceneLocations& at) {
    const PassUniforms& u = passUniforms;
    glUniformMatrix4fv(at.view, 1, GL_FALSE, &u.view[0][0]);
    glUniformMatrix4fv(at.projection, 1, GL_FALSE, &u.projection[0][0]);
    glUniform1i(at.mainTex, 0);
    glUniform1i(at.bumpMap, 1);
    glUniform3f(at.ambient, u.ambient.r, u.ambient.g, u.ambient.b);
    glUniform3f(at.lightDirection, lightDirection.x, lightDirection.y, lightDirection.z);
    glUniform3f(at.lightColor, lightColor.r, lightColor.g, lightColor.b);
    glUniform1i(at.fogMode, u.fogMode);
    glUniform3f(at.fogColor, u.fogColor.r, u.fogColor.g, u.fogColor.b);
    glUniform3f(at.fogParams, u.fogParams.x, u.fogParams.y, u.fogParams.z);
}

bool GLRenderer::Impl::BuildSceneProgram() {
    if (!sceneProgramTried && !broken) {
        sceneProgramTried = true;
        std::string error;
        program = LinkProgram(VERTEX_SHADER, FRAGMENT_SHADER, error);
        if (program) {
            loc = Locate(program);
        } else {
            broken = true;
            Log::Error(TAG, "the scene shader did not build; nothing will be drawn: " + error);
        }
    }
    return program != 0;
}

bool GLRenderer::Impl::BuildInterfaceProgram() {
    if (!interfaceProgramTried && !broken) {
        interfaceProgramTried = true;
        std::string error;
        interfaceProgram = LinkProgram(INTERFACE_VERTEX_SHADER, INTERFACE_FRAGMENT_SHADER, error);
        if (interfaceProgram) {
            interfaceProjection = glGetUniformLocation(interfaceProgram, "uProjection");
            interfaceMainTex = glGetUniformLocation(interfaceProgram, "uMainTex");
        } else {
            broken = true;
            Log::Error(TAG, "the interface shader did not build; nothing will be drawn: " + error);
        }
    }
    return interfaceProgram != 0;
}

void GLRenderer::Impl::MakeObjects() {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vertexBuffer);
    glGenBuffers(1, &indexBuffer);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    SetVertexLayout();
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    glGenVertexArrays(1, &interfaceVao);
    glGenBuffers(1, &interfaceBuffer);
    glBindVertexArray(interfaceVao);
    glBindBuffer(GL_ARRAY_BUFFER, interfaceBuffer);
    const auto stride = static_cast<GLsizei>(sizeof(UIVertex));
    const auto offset = [](size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, offset(2));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, offset(4));
    glGenBuffers(1, &interfaceDepthBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, interfaceDepthBuffer);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(float), offset(0));
    glBindVertexArray(0);
}

void GLRenderer::Impl::AddFlash(int width, int height) {
    if (flashLeft <= 0 || flashSeconds <= 0) return;
    const float left = flashLeft / flashSeconds;
    flashLeft = std::max(flashLeft - Time::UnscaledDeltaTime(), 0.0f);
    Color color = flashColor;
    color.a *= left * left;  // full at its first frame, then quickly gone
    UiDrawBatch& batch = interfaceList.AddBatch();
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    for (const Vector2 corner :
         {Vector2{0, 0}, Vector2{w, 0}, Vector2{w, h}, Vector2{0, 0}, Vector2{w, h}, Vector2{0, h}})
        batch.vertices.push_back(UIVertex{corner, {0, 0}, color});
}

void GLRenderer::Impl::PrepareInterface(int width, int height) {
    BuildUiDrawList(interfaceList);
    AddFlash(width, height);
    const size_t count = interfaceList.VertexCount();
    interfaceFirst.clear();
    interfaceDepths.clear();
    if (count == 0) return;
    interfaceDepths.reserve(count);
    GLint first = 0;
    for (const UiDrawBatch& batch : interfaceList.batches) {
        interfaceFirst.push_back(first);
        first += static_cast<GLint>(batch.vertices.size());
        if (batch.camera && batch.depths.size() == batch.vertices.size())
            interfaceDepths.insert(interfaceDepths.end(), batch.depths.begin(), batch.depths.end());
        else
            interfaceDepths.resize(interfaceDepths.size() + batch.vertices.size(), 0.0f);
    }

    // The buffers only grow; each frame they are orphaned and refilled batch by batch.
    const auto vertices = static_cast<GLsizeiptr>(count);
    if (vertices > interfaceCapacity) interfaceCapacity = std::max(vertices, interfaceCapacity * 2);
    glBindBuffer(GL_ARRAY_BUFFER, interfaceBuffer);
    glBufferData(GL_ARRAY_BUFFER, interfaceCapacity * static_cast<GLsizeiptr>(sizeof(UIVertex)), nullptr,
                 GL_STREAM_DRAW);
    GLintptr at = 0;
    for (const UiDrawBatch& batch : interfaceList.batches) {
        const auto size = static_cast<GLsizeiptr>(batch.vertices.size() * sizeof(UIVertex));
        if (size > 0) glBufferSubData(GL_ARRAY_BUFFER, at, size, batch.vertices.data());
        at += size;
    }
    glBindBuffer(GL_ARRAY_BUFFER, interfaceDepthBuffer);
    glBufferData(GL_ARRAY_BUFFER, interfaceCapacity * static_cast<GLsizeiptr>(sizeof(float)), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(interfaceDepths.size() * sizeof(float)),
                    interfaceDepths.data());
}

void GLRenderer::Impl::DrawInterface(const Camera* camera, int width, int height, RenderFrameStats& stats) {
    if (interfaceFirst.empty() || width <= 0 || height <= 0) return;
    const bool any = std::any_of(interfaceList.batches.begin(), interfaceList.batches.end(),
                                 [&](const UiDrawBatch& batch) { return batch.camera == camera; });
    if (!any || !BuildInterfaceProgram()) return;

    glBindVertexArray(interfaceVao);
    glUseProgram(interfaceProgram);
    const Matrix4 projection = glm::ortho(0.0f, static_cast<float>(width), 0.0f, static_cast<float>(height));
    glUniformMatrix4fv(interfaceProjection, 1, GL_FALSE, &projection[0][0]);
    glUniform1i(interfaceMainTex, 0);
    // Vertices are in screen pixels whatever the camera's rectangle; a camera's canvases stay inside it.
    glViewport(0, 0, width, height);
    if (camera) {
        const Rect pixels = camera->PixelRect();
        glScissor(static_cast<GLint>(pixels.x), static_cast<GLint>(pixels.y),
                  static_cast<GLsizei>(pixels.width), static_cast<GLsizei>(pixels.height));
        glEnable(GL_SCISSOR_TEST);
        // A camera canvas lies in the scene: geometry in front of its plane covers it, it covers the rest.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
    }
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Straight alpha for colour; the framebuffer's alpha only accumulates coverage.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);

    for (size_t i = 0; i < interfaceList.batches.size(); ++i) {
        const UiDrawBatch& batch = interfaceList.batches[i];
        const auto vertices = static_cast<GLsizei>(batch.vertices.size());
        if (vertices == 0 || batch.camera != camera) continue;
        const TextureEntry* texture = TextureFor(batch.texture);
        glBindTexture(GL_TEXTURE_2D, texture ? texture->id : whiteTexture);
        glDrawArrays(GL_TRIANGLES, interfaceFirst[i], vertices);
        ++stats.interfaceBatches;
        stats.interfaceTriangles += vertices / 3;
    }
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
}

void GLRenderer::Impl::Free() {
    for (auto& [key, entry] : textures) entry.DeleteStorage();
    textures.clear();
    for (FrameFence& fence : fences) {
        if (fence.sync) glDeleteSync(fence.sync);
        fence = {};
    }
    for (auto& [key, buffers] : meshBuffers) buffers.DeleteStorage();
    meshBuffers.clear();
    interfaceList.Clear();
    if (interfaceBuffer) glDeleteBuffers(1, &interfaceBuffer);
    if (interfaceDepthBuffer) glDeleteBuffers(1, &interfaceDepthBuffer);
    if (interfaceVao) glDeleteVertexArrays(1, &interfaceVao);
    if (interfaceProgram) glDeleteProgram(interfaceProgram);
    interfaceProgram = interfaceVao = interfaceBuffer = interfaceDepthBuffer = 0;
    interfaceCapacity = 0;
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
    if (vertexBuffer) glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer) glDeleteBuffers(1, &indexBuffer);
    if (vao) glDeleteVertexArrays(1, &vao);
    if (program) glDeleteProgram(program);
    for (SceneVariant& variant : variants) {
        if (variant.program) glDeleteProgram(variant.program);
        variant = {};
    }
    boundProgram = 0;
    program = vao = vertexBuffer = indexBuffer = whiteTexture = 0;
}

GLRenderer::Impl::TextureEntry* GLRenderer::Impl::TextureFor(const TexturePtr& texture) {
    if (!texture) return nullptr;
    TextureEntry& entry = textures[texture.get()];
    // A texture freed and another made at the same address must not inherit the old upload.
    const bool sameOwner = !entry.owner.expired() && entry.owner.lock() == texture;
    const int64_t lastUse = entry.usedIn;
    entry.usedIn = frame;
    if (entry.id && sameOwner && entry.version == texture->Version()) return &entry;
    const auto start = std::chrono::steady_clock::now();
    if (entry.id && !classic && lastUse > finishedFrame) {
        if (!entry.spareId) glGenTextures(1, &entry.spareId);
        std::swap(entry.id, entry.spareId);
        std::swap(entry.width, entry.spareWidth);
        std::swap(entry.height, entry.spareHeight);
        entry.spareUsedIn = lastUse;  // the storage given up: queued frames read it
        entry.usedIn = frame;
    }
    if (!entry.id) glGenTextures(1, &entry.id);
    entry.owner = texture;
    entry.version = texture->Version();
    entry.hasAlpha =
        std::any_of(texture->Pixels().begin(), texture->Pixels().end(), [](Color32 c) { return c.a < 255; });
    glBindTexture(GL_TEXTURE_2D, entry.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (!classic && entry.width == texture->Width() && entry.height == texture->Height()) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture->Width(), texture->Height(), GL_RGBA,
                        GL_UNSIGNED_BYTE, texture->Pixels().data());
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width(), texture->Height(), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, texture->Pixels().data());
        entry.width = texture->Width();
        entry.height = texture->Height();
    }
    const GLint wrap = WrapFor(texture->WrapMode());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    if (texture->Filter() == FilterMode::Point) {
        minFilter = magFilter = GL_NEAREST;
    } else if (texture->Filter() == FilterMode::Trilinear) {
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
        glGenerateMipmap(GL_TEXTURE_2D);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    ++textureUploads;
    textureUploadSeconds += SecondsSince(start);
    return &entry;
}

void GLRenderer::Impl::Upload() {
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STREAM_DRAW);
}

void GLRenderer::Impl::WaitForRasteriser(RenderFrameStats& stats) {
    constexpr GLuint64 PATIENCE_NS = 2'000'000'000;  // a fence that takes longer is given up on
#ifdef __EMSCRIPTEN__
    // The browser paces the page's frames itself, and WebGL allows no wait on a fence at all (its longest
    // wait is 0): the fences are only looked at there, to know which frames are done.
    constexpr bool CAN_WAIT = false;
#else
    constexpr bool CAN_WAIT = true;
#endif
    const auto start = std::chrono::steady_clock::now();
    for (FrameFence& fence : fences) {
        if (!fence.sync) continue;
        // The frame that many back must be done before this one is queued; a later one is only looked at.
        const bool mustFinish = CAN_WAIT && fence.frame <= frame - MAX_FRAMES_IN_FLIGHT;
        const GLenum result =
            glClientWaitSync(fence.sync, GL_SYNC_FLUSH_COMMANDS_BIT, mustFinish ? PATIENCE_NS : 0);
        const bool done = result == GL_ALREADY_SIGNALED || result == GL_CONDITION_SATISFIED;
        if (!done && !mustFinish) continue;
        if (done) {
            finishedFrame = std::max(finishedFrame, fence.frame);
        } else if (!errorLogged) {
            errorLogged = true;
            Log::Error(TAG, "the rasteriser did not finish a frame in time; frames are no longer held back");
        }
        glDeleteSync(fence.sync);
        fence = {};
    }
    stats.paceWaitSeconds = SecondsSince(start);
}

void GLRenderer::Impl::EndFrame() {
    if (!classic) {
        FrameFence& fence = fences[static_cast<size_t>(frame % MAX_FRAMES_IN_FLIGHT)];
        if (fence.sync) glDeleteSync(fence.sync);
        fence = {glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), frame};
    }
    ++frame;
}

void GLRenderer::Impl::ReleaseGone() {
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired()) {
            it->second.DeleteStorage();
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = meshBuffers.begin(); it != meshBuffers.end();) {
        MeshBuffers& buffers = it->second;
        if (buffers.owned && buffers.owner.expired()) {
            buffers.DeleteStorage();
            it = meshBuffers.erase(it);
        } else {
            ++it;
        }
    }
}

void GLRenderer::Impl::ReleaseUnusedMeshes(RenderFrameStats& stats) {
    for (auto it = meshBuffers.begin(); it != meshBuffers.end();) {
        MeshBuffers& buffers = it->second;
        if (buffers.lastUsed >= frame - UNUSED_MESH_FRAMES) {
            stats.meshBufferBytes += buffers.vertexBytes[0] + buffers.vertexBytes[1] + buffers.indexBytes;
            ++it;
            continue;
        }
        if (buffers.indexBuffer || buffers.vertexBuffer[0] || buffers.vertexBuffer[1]) {
            buffers.DeleteStorage();
            const int64_t lastUsed = buffers.lastUsed;
            buffers = MeshBuffers{};
            buffers.lastUsed = lastUsed;
        }
        // The entry itself goes much later: a mesh shown now and then (an eyelid that blinks) keeps its
        // place, so showing it again costs no allocation in a steady frame.
        if (buffers.lastUsed < frame - FORGOTTEN_MESH_FRAMES) {
            it = meshBuffers.erase(it);
        } else {
            ++it;
        }
    }
}

const GLRenderer::Impl::MeshBuffers& GLRenderer::Impl::BuffersFor(const DrawItem& item,
                                                                  RenderFrameStats& stats) {
    const Mesh& mesh = *item.mesh;
    MeshBuffers& b = meshBuffers[item.buffersKey];
    b.lastUsed = frame;
    bool uploaded = false;
    // The counts are compared too: a mesh changed without being marked must never be drawn with indices
    // past its uploaded vertices.
    if (!b.vertexBuffer[static_cast<size_t>(b.slot)] || b.vertexVersion != mesh.Version() ||
        b.vertexCount != mesh.vertices.size()) {
        // The slot the rasteriser may still read from is left alone: the other one takes the new vertices.
        auto slot = static_cast<size_t>(b.slot);
        if (b.vertexBuffer[slot] && b.drawnIn[slot] > finishedFrame) slot = (slot + 1) % MeshBuffers::SLOTS;
        if (!b.vertexBuffer[slot]) {
            glGenVertexArrays(1, &b.vao[slot]);
            glGenBuffers(1, &b.vertexBuffer[slot]);
            glBindVertexArray(b.vao[slot]);
            glBindBuffer(GL_ARRAY_BUFFER, b.vertexBuffer[slot]);
            SetVertexLayout();
            if (b.indexBuffer) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indexBuffer);
        }
        PackVertices(mesh, vertices);
        const auto bytes = static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex));
        glBindBuffer(GL_ARRAY_BUFFER, b.vertexBuffer[slot]);
        if (bytes <= b.vertexBytes[slot] && b.drawnIn[slot] <= finishedFrame) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices.data());
        } else {
            glBufferData(GL_ARRAY_BUFFER, bytes, vertices.data(),
                         b.vertexVersion ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
            b.vertexBytes[slot] = bytes;
        }
        b.slot = static_cast<int>(slot);
        b.vertexVersion = mesh.Version();
        b.vertexCount = mesh.vertices.size();
        stats.meshUploadBytes += bytes;
        uploaded = true;
    }
    const auto slot = static_cast<size_t>(b.slot);
    glBindVertexArray(b.vao[slot]);
    if (!b.indexBuffer || b.indexVersion != item.indexVersion || b.indexCount != mesh.triangles.size()) {
        if (!b.indexBuffer) {
            glGenBuffers(1, &b.indexBuffer);
            // Every slot's vertex array reads the same triangles.
            for (size_t other = 0; other < MeshBuffers::SLOTS; ++other) {
                if (!b.vao[other]) continue;
                glBindVertexArray(b.vao[other]);
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indexBuffer);
            }
            glBindVertexArray(b.vao[slot]);
        }
        const auto bytes = static_cast<GLsizeiptr>(mesh.triangles.size() * sizeof(uint32_t));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.indexBuffer);
        if (bytes <= b.indexBytes && b.indexDrawnIn <= finishedFrame) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, mesh.triangles.data());
        } else {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, mesh.triangles.data(), GL_STATIC_DRAW);
            b.indexBytes = bytes;
        }
        b.indexVersion = item.indexVersion;
        b.indexCount = mesh.triangles.size();
        stats.meshUploadBytes += bytes;
        uploaded = true;
    }
    if (uploaded) {
        ++stats.meshUploads;
        if (item.buffersKey == item.mesh && (!b.owned || b.owner.expired())) {
            b.owner = static_cast<const MeshRenderer*>(item.renderer)->GetSharedMesh();
            b.owned = true;
        }
    }
    b.drawnIn[slot] = frame;
    b.indexDrawnIn = frame;
    return b;
}

void GLRenderer::Impl::DrawMesh(const DrawItem& item, RenderFrameStats& stats) {
    const Mesh& mesh = *item.mesh;
    const size_t count = mesh.vertices.size();
    const bool hasNormals = mesh.normals.size() == count;
    const bool hasUv = mesh.uv.size() == count;
    if (classic) {
        PackVertices(mesh, vertices);
        indices.assign(mesh.triangles.begin(), mesh.triangles.end());
        glBindVertexArray(vao);
        Upload();
        ++stats.meshUploads;
        stats.meshUploadBytes +=
            static_cast<int64_t>(vertices.size() * sizeof(GpuVertex) + indices.size() * sizeof(uint32_t));
    } else {
        BuffersFor(item, stats);
    }

    const Material* material = item.material;
    const Color color = material ? material->GetColor() : Color::White();
    const Vector2 scale = material ? material->GetTextureScale(Material::MAIN_TEXTURE) : Vector2{1};
    const Vector2 offset = material ? material->GetTextureOffset(Material::MAIN_TEXTURE) : Vector2{0};
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    const TextureEntry* bump = material ? TextureFor(material->GetTexture(Material::BUMP_MAP)) : nullptr;
    const bool lit = hasNormals && !item.unlit;
    const bool bumped = bump && hasUv && lit;
    const SceneLocations* program = UseScene(lit, bumped, false);
    if (!program) return;
    const SceneLocations& loc = *program;
    glUniformMatrix4fv(loc.model, 1, GL_FALSE, &item.model[0][0]);
    glUniformMatrix3fv(loc.normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
    glUniform4f(loc.textureScaleOffset, scale.x, scale.y, offset.x, offset.y);
    glUniform4f(loc.color, color.r, color.g, color.b, color.a);
    glUniform1i(loc.lit, lit ? 1 : 0);
    glUniform1i(loc.soft, 0);
    glUniform1i(loc.bumped, bumped ? 1 : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, bump ? bump->id : whiteTexture);
    glActiveTexture(GL_TEXTURE0);
    const TextureEntry* texture = TextureFor(material ? material->MainTexture() : nullptr);
    glBindTexture(GL_TEXTURE_2D, texture ? texture->id : whiteTexture);
    // Only the side facing the camera is drawn: blended surfaces would otherwise darken themselves a second
    // time, and the rasteriser is spared the hidden half of every closed mesh. A mirroring transform turns
    // the winding round. (The classic path drew opaque meshes from both sides.)
    // A blended decal laid on a surface is pulled slightly towards the camera so that it does not flicker.
    if (!classic) glFrontFace(glm::determinant(glm::mat3(item.model)) < 0 ? GL_CCW : GL_CW);
    if (item.blended) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glEnable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        if (classic)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    const size_t indexCount = mesh.triangles.size();
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(indexCount / 3);
}

void GLRenderer::Impl::DrawParticles(const Camera& camera, RenderFrameStats& stats) {
    vertices.clear();
    indices.clear();
    const Matrix4 cameraToWorld = camera.CameraToWorldMatrix();
    const Vector3 right = glm::normalize(Vector3(cameraToWorld[0]));
    const Vector3 up = glm::normalize(Vector3(cameraToWorld[1]));
    const Vector3 back = -glm::normalize(Vector3(cameraToWorld[2]));
    Engine::Get().FindObjectsOfType(particleSystems);
    for (ParticleSystem* system : particleSystems) {
        if (!system->IsActiveAndEnabled() || !camera.SeesLayer(system->Object().Layer())) continue;
        for (const Particle& particle : system->Particles()) {
            const Vector3 centre = system->WorldPosition(particle);
            const float half = particle.size * 0.5f;
            const Color c = particle.color;
            const auto base = static_cast<uint32_t>(vertices.size());
            const Vector2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (const Vector2& corner : corners) {
                const Vector3 p =
                    centre + right * ((corner.x * 2 - 1) * half) + up * ((corner.y * 2 - 1) * half);
                vertices.push_back(
                    {{p.x, p.y, p.z}, {back.x, back.y, back.z}, {corner.x, corner.y}, {c.r, c.g, c.b, c.a}});
            }
            indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    if (indices.empty()) return;
    glBindVertexArray(vao);  // the particles' buffers, not the last mesh's
    Upload();
    const Matrix4 identity{1};
    const glm::mat3 normalIdentity{1};
    const SceneLocations* program = UseScene(false, false, true);
    if (!program) return;
    const SceneLocations& loc = *program;
    glUniformMatrix4fv(loc.model, 1, GL_FALSE, &identity[0][0]);
    glUniformMatrix3fv(loc.normalMatrix, 1, GL_FALSE, &normalIdentity[0][0]);
    glUniform4f(loc.textureScaleOffset, 1, 1, 0, 0);
    glUniform4f(loc.color, 1, 1, 1, 1);
    glUniform1i(loc.lit, 0);
    glUniform1i(loc.soft, 1);
    glUniform1i(loc.bumped, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(indices.size() / 3);
}

GLRenderer::GLRenderer(Engine& engine) : m_impl(std::make_unique<Impl>()), m_engine(engine) {
    m_impl->MakeObjects();
    const char* classic = std::getenv("SNUBBLE_CLASSIC_RENDERER");
    m_impl->classic = classic && std::string(classic) == "1";
    m_hookId = m_engine.AddStageHook(FrameStage::Render, [this](float) {
        if (m_drawing)
            Render();
        else
            m_stats = {};
    });
    Texture::SetScreenReader(ReadScreenBlock);  // what is read of "the screen" is what this draws
}

GLRenderer::~GLRenderer() {
    Texture::SetScreenReader({});
    m_engine.RemoveStageHook(m_hookId);
    m_impl->Free();
}

bool GLRenderer::IsValid() const { return m_impl->BuildSceneProgram() && m_impl->BuildInterfaceProgram(); }

void GLRenderer::SetClassicPath(bool classic) { m_impl->classic = classic; }

bool GLRenderer::ClassicPath() const { return m_impl->classic; }

void GLRenderer::SetKeyLight(Vector3 direction, Color color) {
    if (glm::length(direction) > 1e-6f) m_impl->lightDirection = glm::normalize(direction);
    m_impl->lightColor = color;
}

void GLRenderer::Flash(Color color, float seconds) {
    m_impl->flashColor = color;
    m_impl->flashSeconds = std::max(seconds, 0.0f);
    m_impl->flashLeft = m_impl->flashSeconds;
}

void GLRenderer::Render() {
    m_stats = {};
    Impl& impl = *m_impl;
    if (impl.broken) return;
    impl.textureUploads = 0;
    impl.textureUploadSeconds = 0;
    if (!impl.classic) impl.WaitForRasteriser(m_stats);

    impl.ReleaseGone();
    // Meshes are gathered (and skinned meshes baked) once, then each camera sorts its own list.
    Renderer::CollectVisible(impl.visible);
    impl.items.clear();
    size_t baked = 0;
    for (Renderer* renderer : impl.visible) {
        DrawItem item;
        item.renderer = renderer;
        item.material = renderer->SharedMaterial().get();
        item.layer = renderer->Object().Layer();
        item.model = renderer->GetTransform().LocalToWorldMatrix();
        if (auto* skinned = dynamic_cast<SkinnedMeshRenderer*>(renderer)) {
            if (!skinned->SharedMesh()) continue;
            if (baked == impl.bakedMeshes.size()) impl.bakedMeshes.push_back(std::make_unique<Mesh>());
            Mesh& out = *impl.bakedMeshes[baked++];
            skinned->BakeMesh(out, true);
            item.mesh = &out;
            item.buffersKey = skinned;  // its own stream of vertices, the shared mesh's triangles
            item.indexVersion = skinned->SharedMesh()->Version();
        } else if (auto* meshRenderer = dynamic_cast<MeshRenderer*>(renderer)) {
            item.mesh = meshRenderer->GetSharedMesh().get();
            item.buffersKey = item.mesh;
            item.indexVersion = item.mesh ? item.mesh->Version() : 0;
        }
        if (!item.mesh || item.mesh->triangles.empty() || !item.mesh->IsValid()) continue;
        if (item.material) {
            const Impl::TextureEntry* texture = impl.TextureFor(item.material->MainTexture());
            item.blended = item.material->IsTransparent() || item.material->GetColor().a < 1 ||
                           (texture && texture->hasAlpha);
            item.unlit = item.material->ShaderName().rfind("Unlit", 0) == 0;
        }
        item.centre = renderer->WorldBounds().center;
        impl.items.push_back(item);
    }

    m_engine.FindObjectsOfType(impl.cameras);
    std::erase_if(impl.cameras, [](const Camera* camera) { return !camera->IsActiveAndEnabled(); });
    StableSortSmall(impl.cameras.begin(), impl.cameras.end(),
                    [](const Camera* a, const Camera* b) { return a->Depth() < b->Depth(); });
    const int screenW = Screen::Width(), screenH = Screen::Height();
    impl.PrepareInterface(screenW, screenH);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (impl.cameras.empty()) {
        glViewport(0, 0, screenW, screenH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    const Color ambientLight = RenderSettings::AmbientLight() * RenderSettings::AmbientIntensity();
    int fogMode = 0;
    if (RenderSettings::Fog()) {
        switch (RenderSettings::GetFogMode()) {
        case FogMode::Linear: fogMode = 1; break;
        case FogMode::Exponential: fogMode = 2; break;
        case FogMode::ExponentialSquared: fogMode = 3; break;
        }
    }
    Impl::PassUniforms& pass = impl.passUniforms;
    pass.ambient = ambientLight;
    pass.fogMode = fogMode;
    pass.fogColor = RenderSettings::FogColor();
    pass.fogParams = {RenderSettings::FogStartDistance(), RenderSettings::FogEndDistance(),
                      RenderSettings::FogDensity()};
    impl.boundProgram = 0;  // whatever ran between frames may have changed it
    glBindVertexArray(impl.vao);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glFrontFace(GL_CW);  // triangles are clockwise seen from outside
    glCullFace(GL_BACK);
    glPolygonOffset(-1, -1);

    for (Camera* camera : impl.cameras) {
        const Rect pixels = camera->PixelRect();
        const GLint x = static_cast<GLint>(pixels.x), y = static_cast<GLint>(pixels.y);
        const GLsizei w = static_cast<GLsizei>(pixels.width), h = static_cast<GLsizei>(pixels.height);
        if (w <= 0 || h <= 0) continue;
        glViewport(x, y, w, h);
        glScissor(x, y, w, h);
        glEnable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        const Color bg = camera->BackgroundColor();
        switch (camera->ClearFlags()) {
        case CameraClearFlags::Skybox:
        case CameraClearFlags::SolidColor:
            glClearColor(bg.r, bg.g, bg.b, 1);  // the screen is opaque whatever the colour's alpha
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
        case CameraClearFlags::Nothing: break;
        }
        glDisable(GL_SCISSOR_TEST);
        ++m_stats.cameras;

        const Matrix4 view = camera->WorldToCameraMatrix();
        pass.view = view;
        pass.projection = camera->ProjectionMatrix();
        ++impl.pass;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);

        impl.opaque.clear();
        impl.blended.clear();
        for (DrawItem& item : impl.items) {
            if (!camera->SeesLayer(item.layer)) continue;
            item.distance = (view * Vector4(item.centre, 1)).z;
            (item.blended ? impl.blended : impl.opaque).push_back(&item);
        }
        auto queue = [](const DrawItem* item) {
            return item->material ? item->material->RenderQueue() : Material::QUEUE_GEOMETRY;
        };
        // Opaque meshes near ones first, so that the depth test spares the rasteriser what they cover. Sorted
        // in place: std::stable_sort would take a buffer from the heap every frame.
        StableSortSmall(impl.opaque.begin(), impl.opaque.end(), [&](const DrawItem* a, const DrawItem* b) {
            if (queue(a) != queue(b) || impl.classic) return queue(a) < queue(b);
            return a->distance < b->distance;
        });
        StableSortSmall(impl.blended.begin(), impl.blended.end(), [&](const DrawItem* a, const DrawItem* b) {
            if (queue(a) != queue(b)) return queue(a) < queue(b);
            if (a->renderer->SortingLayer() != b->renderer->SortingLayer())
                return a->renderer->SortingLayer() < b->renderer->SortingLayer();
            if (a->renderer->SortingOrder() != b->renderer->SortingOrder())
                return a->renderer->SortingOrder() < b->renderer->SortingOrder();
            return a->distance > b->distance;  // far ones first
        });
        for (const DrawItem* item : impl.opaque) impl.DrawMesh(*item, m_stats);
        for (const DrawItem* item : impl.blended) impl.DrawMesh(*item, m_stats);
        impl.DrawParticles(*camera, m_stats);
        impl.DrawInterface(camera, screenW, screenH, m_stats);
        impl.boundProgram = 0;  // the interface's program is in use now
        glBindVertexArray(impl.vao);
    }

    impl.DrawInterface(nullptr, screenW, screenH, m_stats);

    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glFrontFace(GL_CW);
    impl.ReleaseUnusedMeshes(m_stats);
    impl.EndFrame();
    m_stats.textureUploads = impl.textureUploads;
    m_stats.textureUploadSeconds = impl.textureUploadSeconds;
#ifndef NDEBUG
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        if (!m_stats.glError) m_stats.glError = error;
    if (m_stats.glError && !impl.errorLogged) {
        impl.errorLogged = true;
        Log::Error(TAG, "GL error " + std::to_string(m_stats.glError) + " during a frame; logged once");
    }
#endif
}


// ---- Warm-up: the driver's shader variants built before play needs them

namespace {

// How a surface samples its texture, as the driver tells samplers apart: the 1-pixel white stand-in, or a
// filtered texture that repeats (the default) or is clamped (interface art, text), with sides that are
// powers of two or not.
enum class WarmSampler { White, RepeatPow2, RepeatOther, ClampPow2, ClampOther };

struct WarmVariant {
    bool interfacePass = false;  // the interface's program, else the meshes'
    bool blended = false;        // blended and not writing depth (transparent meshes, particles)
    bool decal = false;          // blended meshes: one-sided and pulled toward the camera; particles not
    bool depthTest = true;       // the interface tests depth over a camera, not on top
    WarmSampler main = WarmSampler::White;
    WarmSampler bump = WarmSampler::White;  // meshes only: the normal map's unit
    // Meshes only: which scene program draws it (each combination is a program of its own).
    bool lit = true;   // lit by the scene's light, else flat (particles, unlit art)
    bool soft = false;  // a soft particle
    int fogMode = 1;    // the levels' linear fog; 0 for scenes without fog (the pages' turning models)
};

std::vector<WarmVariant> WarmVariants() {
    const WarmSampler samplers[] = {WarmSampler::White, WarmSampler::RepeatPow2, WarmSampler::RepeatOther,
                                    WarmSampler::ClampPow2, WarmSampler::ClampOther};
    // The most common first: the interface on top and plain meshes.
    const WarmSampler white = WarmSampler::White;
    std::vector<WarmVariant> list;
    for (const WarmSampler main : samplers) list.push_back({true, true, false, false, main, white});
    for (const WarmSampler main : samplers) list.push_back({false, false, false, true, main, white});
    list.push_back({false, false, false, true, WarmSampler::RepeatPow2, WarmSampler::RepeatPow2});  // the nose
    for (const WarmSampler main : samplers) list.push_back({false, true, true, true, main, white});
    list.push_back({false, true, false, true, white, white, false, true});  // particles
    for (const WarmSampler main : samplers) list.push_back({true, true, false, true, main, white});
    // Blended flat art laid on the level (the strips' sheets, the glow): unlit, one-sided, pulled forward.
    for (const WarmSampler main : samplers) list.push_back({false, true, true, true, main, white, false});
    list.push_back({false, false, false, true, white, white, false});                   // unlit meshes
    list.push_back({false, false, false, true, WarmSampler::RepeatPow2, white, false});  // unlit art
    list.push_back({false, false, false, true, white, white, true, false, 0});          // fogless models
    return list;
}

GLuint MakeWarmTexture(WarmSampler sampler) {
    const bool pow2 = sampler == WarmSampler::RepeatPow2 || sampler == WarmSampler::ClampPow2;
    const bool clamp = sampler == WarmSampler::ClampPow2 || sampler == WarmSampler::ClampOther;
    const int side = pow2 ? 4 : 3;
    const std::vector<uint8_t> pixels(static_cast<size_t>(side * side * 4), 200);
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    const GLint wrap = clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return id;
}

}  // namespace

bool GLRenderer::WarmUp(int variants) {
    Impl& impl = *m_impl;
    const std::vector<WarmVariant> list = WarmVariants();
    if (m_warmedUp >= list.size() || !impl.BuildInterfaceProgram()) return true;
    const int width = std::max(Screen::Width(), 1), height = std::max(Screen::Height(), 1);

    // Its own buffers and textures, in the layouts the two passes draw from (meshes: one interleaved
    // buffer drawn by index; the interface: its vertices and, apart, their depths), gone again at the end.
    // What is drawn is a square of a few pixels in the bottom left corner, as a quad of two triangles like
    // the interface's; the matrices are identities, so the corners are in clip space.
    const float x1 = -1 + 8.0f / static_cast<float>(width), y1 = -1 + 8.0f / static_cast<float>(height);
    GLuint arrays[2] = {0, 0}, buffers[4] = {0, 0, 0, 0};
    glGenVertexArrays(2, arrays);
    glGenBuffers(4, buffers);
    const auto offset = [](size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
    const float meshVertices[4][12] = {{-1, -1, 0.5f, 0, 0, -1, 0, 0, 1, 1, 1, 1},
                                       {x1, -1, 0.5f, 0, 0, -1, 1, 0, 1, 1, 1, 1},
                                       {x1, y1, 0.5f, 0, 0, -1, 1, 1, 1, 1, 1, 1},
                                       {-1, y1, 0.5f, 0, 0, -1, 0, 1, 1, 1, 1, 1}};
    const uint32_t meshIndices[6] = {0, 1, 2, 0, 2, 3};
    glBindVertexArray(arrays[0]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, sizeof meshVertices, meshVertices, GL_STREAM_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof meshIndices, meshIndices, GL_STREAM_DRAW);
    const GLsizei meshStride = 12 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, meshStride, offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, meshStride, offset(3));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, meshStride, offset(6));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, meshStride, offset(8));
    const float interfaceVertices[6][8] = {{-1, -1, 0, 0, 1, 1, 1, 1}, {x1, -1, 1, 0, 1, 1, 1, 1},
                                           {x1, y1, 1, 1, 1, 1, 1, 1},  {-1, -1, 0, 0, 1, 1, 1, 1},
                                           {x1, y1, 1, 1, 1, 1, 1, 1},  {-1, y1, 0, 1, 1, 1, 1, 1}};
    const float interfaceDepths[6] = {0, 0, 0, 0, 0, 0};
    glBindVertexArray(arrays[1]);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[2]);
    glBufferData(GL_ARRAY_BUFFER, sizeof interfaceVertices, interfaceVertices, GL_STREAM_DRAW);
    const GLsizei interfaceStride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, interfaceStride, offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, interfaceStride, offset(2));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, interfaceStride, offset(4));
    glBindBuffer(GL_ARRAY_BUFFER, buffers[3]);
    glBufferData(GL_ARRAY_BUFFER, sizeof interfaceDepths, interfaceDepths, GL_STREAM_DRAW);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(float), offset(0));

    GLuint textures[5] = {impl.whiteTexture, 0, 0, 0, 0};
    for (int i = 1; i < 5; ++i) textures[i] = MakeWarmTexture(static_cast<WarmSampler>(i));
    const auto textureOf = [&](WarmSampler sampler) { return textures[static_cast<int>(sampler)]; };

    const Matrix4 identity{1};
    const glm::mat3 normalIdentity{1};
    const Impl::PassUniforms savedPass = impl.passUniforms;  // the frame's own, given back at the end
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glFrontFace(GL_CCW);  // the square's winding, as it faces the screen
    glCullFace(GL_BACK);
    glPolygonOffset(-1, -1);
    for (int built = 0; built < variants && m_warmedUp < list.size(); ++built, ++m_warmedUp) {
        const WarmVariant& variant = list[m_warmedUp];
        if (variant.depthTest) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        if (variant.decal) {
            glEnable(GL_CULL_FACE);
            glEnable(GL_POLYGON_OFFSET_FILL);
        } else {
            glDisable(GL_CULL_FACE);
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, textureOf(variant.bump));
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textureOf(variant.main));
        if (variant.interfacePass) {
            glUseProgram(impl.interfaceProgram);
            glBindVertexArray(arrays[1]);
            glUniformMatrix4fv(impl.interfaceProjection, 1, GL_FALSE, &identity[0][0]);
            glUniform1i(impl.interfaceMainTex, 0);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            continue;
        }
        // The program the frame will pick for such a surface, built now; its pass uniforms are identities.
        const bool bumped = variant.bump != WarmSampler::White;
        impl.passUniforms = Impl::PassUniforms{};
        impl.passUniforms.fogMode = variant.fogMode;
        ++impl.pass;
        const Impl::SceneLocations* program = impl.UseScene(variant.lit, bumped, variant.soft);
        if (!program) continue;
        const Impl::SceneLocations& loc = *program;
        glBindVertexArray(arrays[0]);
        glUniformMatrix4fv(loc.model, 1, GL_FALSE, &identity[0][0]);
        glUniformMatrix4fv(loc.view, 1, GL_FALSE, &identity[0][0]);
        glUniformMatrix4fv(loc.projection, 1, GL_FALSE, &identity[0][0]);
        glUniformMatrix3fv(loc.normalMatrix, 1, GL_FALSE, &normalIdentity[0][0]);
        glUniform4f(loc.textureScaleOffset, 1, 1, 0, 0);
        glUniform4f(loc.color, 1, 1, 1, 1);
        glUniform1i(loc.mainTex, 0);
        glUniform1i(loc.bumpMap, 1);
        glUniform1i(loc.lit, variant.lit ? 1 : 0);
        glUniform1i(loc.soft, variant.soft ? 1 : 0);
        glUniform1i(loc.bumped, bumped ? 1 : 0);
        if (variant.blended) {
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            glDisable(GL_BLEND);
        }
        glDepthMask(variant.blended ? GL_FALSE : GL_TRUE);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, nullptr);
    }

    // Back to the state a frame leaves behind.
    glFrontFace(GL_CW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glUseProgram(0);
    impl.boundProgram = 0;
    impl.passUniforms = savedPass;
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(4, textures + 1);
    glDeleteBuffers(4, buffers);
    glDeleteVertexArrays(2, arrays);
    if (m_warmedUp < list.size()) return false;
    // Every program the game draws with is built: the GLSL compiler's tables (its library of built-in
    // functions, some 6 MiB) are let go. A shader built later brings them back, at the cost of that build.
    glReleaseShaderCompiler();
    return true;
}
}  // namespace engine
