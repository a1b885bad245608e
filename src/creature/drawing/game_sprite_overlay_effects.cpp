#include <string>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "messages/creature/message_visual_effect_overlay.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "world/objects/vef_object.h"

namespace {

constexpr int32_t kOverlayHeight = 32;

CVEFObject* OverlayContainer(int32_t id) {
    return id == -1 ? nullptr : dynamic_cast<CVEFObject*>(FindObjectById(id));
}

}  // namespace

void CGameSprite::AttachVisualEffect(const CResourceName& name) {
    if (m_pArea == nullptr || !name.IsSet()) return;
    CVEFObject* container = OverlayContainer(m_overlayObjectId);
    if (container == nullptr) {
        container = new CVEFObject();
        container->m_nTargetId = m_id;
        container->m_ptTarget = m_pos;
        container->m_nSpeed = -1;
        container->m_bFollow = 1;
        container->m_dwFlags |= CVEFObject::kPersistent | CVEFObject::kEndsWithTarget;
        if (!container->Place(m_pArea, m_pos, kOverlayHeight, 0)) return;
        m_overlayObjectId = container->m_id;
    }
    // An overlay already held keeps its cell and is only renewed.
    if (container->AttachComponent(name) != 0) return;
    if (IsOwnedLocally()) SendToRouter(new CMessageAttachVisualEffect(name, m_id, m_id));
}

void CGameSprite::RemoveAttachedVisualEffect(const CResourceName& name, uint8_t kind) {
    if (CVEFObject* container = OverlayContainer(m_overlayObjectId)) container->RemoveComponent(name, kind);
}
