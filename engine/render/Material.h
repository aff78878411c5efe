#pragma once
// Materials as data: a shader name, named textures with their offset and scale, float and colour
// properties, and the render queue. Shared between renderers through shared_ptr.

#include <engine/math/Math.h>
#include <engine/render/Texture.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Material {
public:
    static constexpr const char* MAIN_TEXTURE = "_MainTex";  // the texture a renderer shows
    static constexpr const char* BUMP_MAP = "_BumpMap";      // the normal map
    static constexpr const char* MAIN_COLOR = "_Color";      // the tint
    static constexpr int QUEUE_GEOMETRY = 2000;              // opaque objects, drawn first
    static constexpr int QUEUE_TRANSPARENT = 3000;           // blended objects, drawn back to front

    explicit Material(std::string shaderName = "Standard");
    Material(const Material&) = default;
    Material& operator=(const Material&) = default;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& ShaderName() const { return m_shaderName; }
    void SetShaderName(std::string shaderName) { m_shaderName = std::move(shaderName); }

    Color GetColor() const { return GetColor(MAIN_COLOR); }  // white until set
    void SetColor(Color c) { SetColor(MAIN_COLOR, c); }
    Color GetColor(std::string_view property) const;  // white when absent
    void SetColor(std::string_view property, Color c);
    float GetFloat(std::string_view property) const;  // 0 when absent
    void SetFloat(std::string_view property, float value);
    bool HasProperty(std::string_view property) const;  // any texture, float or colour of that name

    TexturePtr GetTexture(std::string_view property) const;  // null when absent
    void SetTexture(std::string_view property, TexturePtr texture);
    Vector2 GetTextureOffset(std::string_view property) const;  // (0, 0) when absent
    void SetTextureOffset(std::string_view property, Vector2 offset);
    Vector2 GetTextureScale(std::string_view property) const;  // (1, 1) when absent
    void SetTextureScale(std::string_view property, Vector2 scale);
    TexturePtr MainTexture() const { return GetTexture(MAIN_TEXTURE); }
    void SetMainTexture(TexturePtr texture) { SetTexture(MAIN_TEXTURE, std::move(texture)); }
    Vector2 TextureCoordinate(std::string_view property, Vector2 uv) const;  // uv × scale + offset
    Color SampleTexture(std::string_view property, Vector2 uv) const;  // bilinear at the mapped uv; white
                                                                       // without a texture
    std::vector<std::string> TexturePropertyNames() const;             // in the order they were first set

    int RenderQueue() const { return m_renderQueue; }
    void SetRenderQueue(int queue) { m_renderQueue = queue; }
    bool IsTransparent() const { return m_renderQueue >= QUEUE_TRANSPARENT; }
    void SetTransparent(bool transparent);  // moves between the geometry and transparent queues

    void CopyPropertiesFrom(const Material& other);  // every property and the queue; shader and name stay

private:
    struct TextureSlot {
        std::string name;
        TexturePtr texture;
        Vector2 offset{0};
        Vector2 scale{1};
    };
    struct FloatSlot {
        std::string name;
        float value = 0;
    };
    struct ColorSlot {
        std::string name;
        Color value;
    };
    TextureSlot* FindTexture(std::string_view property);
    const TextureSlot* FindTexture(std::string_view property) const;
    TextureSlot& TextureSlotFor(std::string_view property);

    std::string m_name;
    std::string m_shaderName;
    std::vector<TextureSlot> m_textures;
    std::vector<FloatSlot> m_floats;
    std::vector<ColorSlot> m_colors;
    int m_renderQueue = QUEUE_GEOMETRY;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
