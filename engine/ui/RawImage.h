#pragma once
// An interface element that draws a whole texture (or a part of it) stretched over its rectangle, with
// no sprite in between: for pictures made at run time, a playing video's frames among them.

#include <engine/render/Texture.h>
#include <engine/ui/Graphic.h>
#include <engine/ui/Image.h>

#include <vector>

namespace engine {

class RawImage : public Graphic {
public:
    const TexturePtr& GetTexture() const { return m_texture; }  // null: drawn as a flat colour
    void SetTexture(TexturePtr texture) { m_texture = std::move(texture); }
    Rect UvRect() const { return m_uvRect; }  // the part of the texture shown, in [0, 1] coordinates
    void SetUvRect(Rect uv) { m_uvRect = uv; }

    void SetNativeSize();  // the rectangle takes the texture's size in pixels (of the shown part)
    std::vector<UIVertex> BuildGeometry() const;  // two triangles over the rectangle; none when it is empty
    void BuildGeometry(std::vector<UIVertex>& out) const;  // the same appended to out (reused every frame)

private:
    TexturePtr m_texture;
    Rect m_uvRect{0, 0, 1, 1};
};

}  // namespace engine
