// The creature's attached travelling projectiles: holding, updating and drawing them, and the
// state each kind of them lasts for.
#include "creature/game_sprite.h"
#include "projectiles/missile_travel.h"

bool CGameSprite::AttachProjectile(CMissileTravel* projectile) {
    std::unique_ptr<CMissileTravel> owned(projectile);
    if (!owned) return false;
    owned->m_bDrawImage = 0;
    owned->m_bCountedOnCreature = 0;
    int slot = -1;
    // One of a kind: a new visual of a kind already shown takes its place.
    if (owned->m_nKind != 0xFF)
        for (int i = 0; i < m_nAttachedProjectiles && slot < 0; ++i)
            if (m_attachedProjectiles[i]->m_nKind == owned->m_nKind) slot = i;
    if (slot < 0 && m_nAttachedProjectiles < kAttachedProjectiles) slot = m_nAttachedProjectiles++;
    // All slots taken: the first that has finished gives way.
    for (int i = 0; i < m_nAttachedProjectiles && slot < 0; ++i)
        if (m_attachedProjectiles[i]->m_bAttachedDone) slot = i;
    if (slot < 0) {
        // Every slot holds a running visual: the new one ends undelivered rather than overrun them.
        owned->EndAttached();
        return false;
    }
    if (CMissileTravel* old = m_attachedProjectiles[slot].get(); old != nullptr) {
        if (old->m_bCountedOnCreature && m_nShownAttachedVisuals > 0) --m_nShownAttachedVisuals;
        old->EndAttached();
    }
    m_attachedProjectiles[slot] = std::move(owned);
    return true;
}

void CGameSprite::UpdateAttachedProjectiles() {
    for (int i = 0; i < m_nAttachedProjectiles;) {
        CMissileTravel& projectile = *m_attachedProjectiles[i];
        projectile.UpdateAttached(*this);
        if (!projectile.m_bAttachedDone) {
            ++i;
            continue;
        }
        if (projectile.m_bCountedOnCreature && m_nShownAttachedVisuals > 0) --m_nShownAttachedVisuals;
        m_attachedProjectiles[i] = std::move(m_attachedProjectiles[--m_nAttachedProjectiles]);
    }
}

void CGameSprite::RenderAttachedProjectiles(CGameArea* area, CDisplayMode* surface, const CRectangle& bounds,
                                            bool behind) {
    for (int i = 0; i < m_nAttachedProjectiles; ++i) {
        CMissileTravel& projectile = *m_attachedProjectiles[i];
        projectile.FollowCreature(*this, bounds);
        if (!projectile.m_bDrawImage || (behind && !projectile.m_bCellOption)) continue;
        projectile.RenderAttached(area, surface, behind ? 1 : 0);
    }
}

void CGameSprite::ClearAttachedProjectiles() {
    for (std::unique_ptr<CMissileTravel>& projectile : m_attachedProjectiles) projectile.reset();
    m_nAttachedProjectiles = 0;
    m_nShownAttachedVisuals = 0;
}

bool CGameSprite::IsAttachedKindActive(uint8_t kind) const {
    switch (kind) {
    case 0:
    case 14: return m_nAuraCounterC > 0;
    case 1:
    case 15: return (m_storedStats.m_nAuraFlags & 0x1) != 0;
    case 2: return (m_storedStats.m_nAuraFlags & 0x2) != 0;
    case 3:
    case 16: return m_nAuraFlagA != 0;
    case 4: return m_nAuraFlagB != 0;
    case 7: return m_nAuraCounterD > 0;
    default: return true;
    }
}
