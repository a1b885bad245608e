// The one way projectiles are made from their numbers.
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "projectiles/missile.h"
#include "projectiles/missile_bam.h"
#include "projectiles/missile_instant.h"
#include "projectiles/projectile_file.h"
#include "rules/rule_book.h"
#include "script/id_table.h"

CMissile* CMissile::Create(uint16_t id, CGameEntity*, uint16_t) {
    uint16_t n = id == 14 ? 4 : id;
    CMissile* missile = nullptr;
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Number 1 is the instant projectile whatever the table lists.
    if (game != nullptr && n > 1) {
        if (const CIdTableEntry* entry = game->GetRuleBook().m_idsProjectl.FindById(int32_t(n) - 1)) {
            CProjectileFile record;
            if (ReadProjectileResource(CResourceName(static_cast<const char*>(entry->m_name)), record)) {
                if (record.m_nType == CProjectileFile::kTypePlain) missile = new CMissile(record);
                else if (record.m_nType == CProjectileFile::kTypeBam) missile = new CMissileBam(record);
            }
        }
    }
    if (missile == nullptr) missile = new CMissileInstant();
    missile->m_nProjectileId = uint16_t(n - 1);
    return missile;
}
