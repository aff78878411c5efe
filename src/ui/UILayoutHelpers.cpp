/*
 * Adjusts size, scale, sprite or position of interface objects from values that other code sets on
 * the components. References are mostly looked up in Awake and kept if already assigned, and the
 * per-frame methods do nothing when one they need is absent. Fitting and scaling start from a
 * scale remembered in Awake, so repeated runs do not compound.
 */
#include "ui/UILayoutHelpers.h"

#include <engine/core/SceneObject.h>
#include <engine/core/Time.h>
#include <engine/deform/DeformableMesh.h>
#include <engine/ui/Image.h>
#include <engine/ui/RectTransform.h>

#include <algorithm>

namespace {

constexpr float NINE_SLICE_PIXELS_PER_UNIT = 100;

}  // namespace

void UIFixedSize::Awake() {
    if (engine::Image* image = GetComponent<engine::Image>()) m_image = image->RefAs<engine::Image>();
    if (engine::RectTransform* rect = GetComponent<engine::RectTransform>()) {
        m_transform = rect->RefAs<engine::RectTransform>();
    }
    m_vOrgScale = GetTransform().LocalScale();
    // The sprite found here counts as already fitted, so the authored scale stays until a
    // different one is shown.
    if (m_image) m_overrideSprite = m_image->ActiveSprite();
}

void UIFixedSize::OnEnable() { Fit(); }

void UIFixedSize::Fit() {
    if (!m_image) return;
    const engine::SpritePtr& shown = m_image->ActiveSprite();
    if (shown == m_overrideSprite) return;
    m_overrideSprite = shown;
    if (!shown) return;
    const engine::Vector2 bounds = shown->BoundsSize();
    const float w = bounds.x;
    const float h = bounds.y;
    if (w <= 0 || h <= 0) return;
    // The longer side keeps the remembered scale and the shorter one shrinks: a 200 by 100 sprite
    // gets factors 1 and 0.5, a 100 by 200 sprite 0.5 and 1.
    GetTransform().SetLocalScale(
        {m_vOrgScale.x * (w > h ? 1 : w / h), m_vOrgScale.y * (w > h ? h / w : 1), m_vOrgScale.z});
}

void UIListAutoResize::Awake() {
    if (!m_rect) {
        if (engine::RectTransform* rect = GetComponent<engine::RectTransform>()) {
            m_rect = rect->RefAs<engine::RectTransform>();
        }
    }
}

void UIListAutoResize::Update() {
    if (!m_rect || !m_holderList) return;
    const float content = m_holderList->GetRect().width;
    // With content 600, item size 100 and extra 20 the width is 520; content 300 would give 220,
    // so the minimum of 450 holds.
    m_rect->SetSizeWithCurrentAnchors(true, std::max(m_fXMinSize, content - m_fItemSize + m_fExtra));
}

void UIScalable::Update() {
    if (m_started) return;
    // Set before the checks, so an image or sprite missing in the first frame is not looked for
    // again.
    m_started = true;
    engine::Image* image = GetComponent<engine::Image>();
    if (!image || !image->ActiveSprite()) return;
    const engine::SpritePtr& old = image->ActiveSprite();
    engine::SpritePtr sliced = engine::Sprite::Create(old->Name(), old->GetTexture(), old->GetRect(),
                                                      {0.5f, 0.5f}, NINE_SLICE_PIXELS_PER_UNIT, m_border);
    if (image->OverrideSprite()) {
        image->SetOverrideSprite(sliced);
    } else {
        image->SetSprite(sliced);
    }
}

void UISnapItem::SetUp(bool editor) {
    PreSet::SetUp(editor);
    // An editor call looks the references up afresh; otherwise those already set are kept.
    if (editor || !m_rectTM) {
        engine::RectTransform* rect = GetComponent<engine::RectTransform>();
        m_rectTM = rect ? rect->RefAs<engine::RectTransform>() : engine::Ref<engine::RectTransform>();
    }
    if (editor || !m_TM) m_TM = &GetTransform();
}

void UISnapItem::Awake() {
    PreSet::Awake();
    m_orgScale = GetTransform().LocalScale();
}

void UISnapItem::Update() {
    if (m_scaleFactor != 1) GetTransform().SetLocalScale(m_orgScale * m_scaleFactor);
    m_timeSinceSelected = m_isCurrItem ? m_timeSinceSelected + engine::Time::DeltaTime() : 0;
}

void Scroll::Awake() {
    if (!bends) {
        if (engine::DeformableMesh* mesh = GetComponent<engine::DeformableMesh>()) {
            bends = mesh->RefAs<engine::DeformableMesh>();
        }
    }
}

void Scroll::Update() {
    if (bends && bends->BendCount() >= 2) {
        engine::BendDeformer first = bends->GetBend(0);
        engine::BendDeformer second = bends->GetBend(1);
        // The bends are local copies, so SetBend has to write them back. For pos 2 and gap 0.5 the
        // first goes to 2.5 and the second to 1.5.
        second.center.x = pos - gap;
        first.center.x = pos + gap;
        bends->SetBend(0, first);
        bends->SetBend(1, second);
    }
    engine::Vector3 p = GetTransform().Position();
    p.x = wpos.x + pos;
    GetTransform().SetPosition(p);
}
