/*
 * Carries out messages that change creatures, sounds, spawn points and animations, or the flags of
 * the area an object stands in. Each finds its target by id when it runs and does nothing if the
 * id is unknown or the object is of an unsuitable kind. The type byte is what makes the static
 * downcasts valid, so a kind and its class must be changed together.
 */
#include "messages/world/message_area_objects.h"

#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "world/area/game_area.h"
#include "world/objects/scenery/game_ambient_sound.h"
#include "world/objects/scenery/game_spawn_point.h"
#include "world/objects/scenery/game_static_animation.h"

namespace {

// The caller must pair T with the kind its objects report, since the cast itself checks nothing.
// Null stands for a missing object and for one of another kind alike.
template <typename T>
T* FindObjectOfKind(int32_t id, uint8_t kind) {
    CGameEntity* object = FindObjectById(id);
    return object != nullptr && object->GetObjectType() == kind ? static_cast<T*>(object) : nullptr;
}

}  // namespace

void CMessageSetObjectActive::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    if (object == nullptr) return;
    switch (object->GetObjectType()) {
    case ObjectKind::kCreature: {
        auto* creature = static_cast<CGameSprite*>(object);
        creature->UpdateScheduleFlag();
        creature->SetPresentInArea(m_nValue != 0 ? 1 : 0);
        break;
    }
    // Only the low half counts for an animation.
    case ObjectKind::kStaticAnimation: static_cast<CGameStaticAnimation*>(object)->SetHiddenFlag((m_nValue & 0xFFFF) != 0); break;
    // Here the whole value counts: 0x10000 switches a sound on, while for an animation the same
    // value clears the hidden flag.
    case ObjectKind::kAmbientSound: static_cast<CGameAmbientSound*>(object)->SetActive(m_nValue != 0); break;
    default: break;
    }
}

void CMessageSetSearchVisible::Run() {
    auto* creature = FindObjectOfKind<CGameSprite>(m_targetId, ObjectKind::kCreature);
    if (creature == nullptr) return;
    creature->UpdateScheduleFlag();
    // The value is stored as it came, not reduced to 0 or 1 as the presence value is.
    creature->m_bActive3 = m_nValue;
}

void CMessageSetSpawnPointEnabled::Run() {
    if (auto* point = FindObjectOfKind<CGameSpawnPoint>(m_targetId, ObjectKind::kSpawnPoint))
        point->SetEnabled(m_bEnabled != 0);
}

void CMessageSpawnPointSpawn::Run() {
    if (auto* point = FindObjectOfKind<CGameSpawnPoint>(m_targetId, ObjectKind::kSpawnPoint))
        point->ChooseCreatures(CPosition{m_nX, m_nY}, 0);
}

void CMessageSetStaticAnimationPlaying::Run() {
    auto* animation = FindObjectOfKind<CGameStaticAnimation>(m_targetId, ObjectKind::kStaticAnimation);
    if (animation == nullptr) return;
    const uint32_t flags = animation->GetFlags();
    // The flag has the opposite sense to the message: playing clears it, stopping sets it, and the
    // other flags are kept.
    animation->SetFlags(m_bPlaying != 0 ? flags & ~CGameStaticAnimation::kFlagFrozen
                                        : flags | CGameStaticAnimation::kFlagFrozen);
}

void CMessageSetStaticAnimationSequence::Run() {
    if (auto* animation = FindObjectOfKind<CGameStaticAnimation>(m_targetId, ObjectKind::kStaticAnimation))
        animation->SetSequence(m_nSequence);
}

void CMessageSetStaticAnimationPalette::Run() {
    if (auto* animation = FindObjectOfKind<CGameStaticAnimation>(m_targetId, ObjectKind::kStaticAnimation))
        animation->SetPalette(m_palette.View());
}

void CMessageSetAreaFlags::Run() {
    CGameEntity* object = FindObjectById(m_targetId);
    // Any scripted object (type bit 0) in an area names that area.
    if (object == nullptr || (object->GetObjectType() & 1) == 0 || object->m_pArea == nullptr) return;
    uint32_t& flags = object->m_pArea->m_nAreaFlags;
    // Only exactly 1 sets the mask; other values clear it. With flags 0x05 and mask 0x06, 1 gives
    // 0x07 and 0 gives 0x01.
    flags = m_bSet == 1 ? flags | m_dwMask : flags & ~m_dwMask;
}
