/*
 * Hangs named visual effects on a creature and shows the extra visuals of its longer casts. The
 * attached effects share one container object, which the first attach creates and which later
 * attaches and removals find again through m_overlayObjectId. A new attachment is also reported to
 * the message router when the creature is owned locally. The cast visuals work separately: each is
 * its own missile object, placed in the area at the creature's position and not remembered here.
 */
#include <algorithm>
#include <string>

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "media/image/cell_image.h"
#include "projectiles/missile_travel.h"
#include "messages/creature/message_visual_effect_overlay.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "world/objects/visuals/vef_object.h"

namespace {

constexpr int32_t kOverlayHeight = 32;
constexpr int kCastVisualChannel = 2;
constexpr uint8_t kCastVisualLayer = 2;

// The id -1 stands for no container. An id that no longer leads to a CVEFObject gives null as
// well, so a vanished container is handled like one never made.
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
        // The id is kept only after the placement worked; otherwise the next attach starts over
        // with a new container.
        m_overlayObjectId = container->m_id;
    }
    // An overlay already held keeps its cell and is only renewed.
    if (container->AttachComponent(name) != 0) return;
    if (IsOwnedLocally()) SendToRouter(new CMessageAttachVisualEffect(name, m_id, m_id));
}

void CGameSprite::RemoveAttachedVisualEffect(const CResourceName& name, uint8_t kind) {
    if (CVEFObject* container = OverlayContainer(m_overlayObjectId)) container->RemoveComponent(name, kind);
}

void CGameSprite::PlayCastVisual(int32_t frame) {
    if (m_pArea == nullptr) return;
    // Casting times above 7 get the looping visual on frame 0, times of 4 to 7 a play-once visual
    // on frame 11, and shorter ones nothing.
    if (m_nCastingTime > 7 && frame == 0) {
        auto* spin = new CMissileTravel(CResourceName("A010SPIN"), 0, CMissile::kDrawFlagLuminance, 0, 0,
                                        CMissileTravel::kPlayPhases);
        // The loop phase fills what the cast lasts beyond the visual's start and end phases.
        CCellImage& image = *spin->m_pImage;
        const int32_t perPhase = std::max<int32_t>(1, spin->m_nSequencesPerPhase);
        // With casting time 10 the cast lasts 10 * 100 / 8 = 125 frames. If start and end take 20
        // and 15, 90 remain, and a loop of 30 frames repeats 3 times.
        const int32_t frames = int32_t(m_nCastingTime) * 100 / 8 - image.GetSequenceFrameCount(2 * perPhase) -
                               image.GetSequenceFrameCount(0);
        spin->m_nRepeatLeft = std::max<int32_t>(1, frames / std::max(1, image.GetSequenceFrameCount(perPhase)));
        spin->AddToArea(m_pArea, m_pos, m_posZ, kCastVisualLayer, CResourceName("AURA_11A"), false,
                        kCastVisualChannel);
    } else if (m_nCastingTime >= 4 && m_nCastingTime <= 7 && frame == 11) {
        auto* pause = new CMissileTravel(CResourceName("E001PAUS"), 0, CMissile::kDrawFlagLuminance, 0, 0,
                                         CMissileTravel::kPlayOnce);
        pause->AddToArea(m_pArea, m_pos, m_posZ, kCastVisualLayer, CResourceName(), false, kCastVisualChannel);
    }
}
