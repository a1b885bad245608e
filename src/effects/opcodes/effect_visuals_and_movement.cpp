// Visuals, sounds, movement, time and variables of 130-239: the projectile launched at a creature
// (the casting glows among them) and the area map opened for a reveal.
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_visuals_and_movement.h"
#include "messages/world/message_launch_projectile.h"
#include "projectiles/missile.h"
#include "rules/creature_stats.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

int CEffectLaunchProjectile::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || target->m_pArea == nullptr) return 1;
    // Kinds 9-16 name the eight glows, projectiles 110-117; any other the first parameter's.
    const uint32_t kind = uint32_t(m_body.m_nParam2);
    const uint16_t id = kind >= 9 && kind <= 16 ? uint16_t(110 + (kind - 9)) : uint16_t(m_body.m_nParam1 & 0xFFFF);
    CMissile* missile = CMissile::Create(uint16_t(id + 1), target, 1);
    missile->m_nTicksLeft = int16_t(uint16_t(uint32_t(m_body.m_nDuration) - EffectGameTime()));
    const uint32_t state = target->m_derivedStats->m_dwStateFlags;
    if ((state & 0x10000) != 0) missile->m_updateMask = 3;
    if ((state & 0x8000) != 0) missile->m_updateMask = 0;
    const int32_t radius = CMissile::GetTargetRadius(target);
    EffectSendMessage(new CMessageLaunchProjectile(missile->m_nProjectileId, target->m_id, target->m_pos.x,
                                                   target->m_pos.y, radius, target->m_id, target->m_id));
    // An instant projectile is gone once launched: nothing touches it after.
    missile->Launch(target->m_pArea, target->m_id, target->m_id, target->m_pos.x, target->m_pos.y, radius, 0);
    m_bDone = 1;
    return 1;
}

// The reveal: the area map opens on the creature's area in pick mode for the effect's remaining
// time, so a click there reveals a circle; an area without a map picture only brings the map up
// from a screen other than the world's.
int CEffectShowAreaMap::ApplyEffect(CGameSprite* target) {
    if (target == nullptr || target->m_pArea == nullptr || g_pVastelHollin == nullptr) return 1;
    CScreenMap* map = g_pVastelHollin->GetEngineMap();
    if (map == nullptr) return 1;
    map->SetArea(target->m_pArea);
    if (map->m_bHasPicture) {
        const int32_t remaining = int32_t(uint32_t(m_body.m_nDuration) - EffectGameTime());
        CGameArea::OpenAreaMapForReveal(*target, remaining, (m_body.m_nParam2 & 0xFF) != 0);
        map->m_bPickIgnoreVisibility = uint8_t(m_body.m_nParam2 & 0xFF);
    } else if (g_pVastelHollin->GetActiveEngine() != g_pVastelHollin->GetEngineWorld()) {
        g_pVastelHollin->SelectEngine(map);
    }
    m_bDone = 1;
    return 1;
}
