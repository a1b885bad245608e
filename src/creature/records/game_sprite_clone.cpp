/*
 * Copies a creature through its own saved forms: it writes the creature as file bytes, creates a
 * new one from them, then carries over further state with a saved character record or an area
 * actor record. The source's script slot, dialogue and name are cleared on the copy before that
 * record is applied. Last come the optional item passes, which leave the weapon slots alone.
 */
#include <memory>
#include <vector>

#include "creature/game_sprite.h"
#include "core/app/vastel_hollin.h"
#include "game/saves/game_file_layout.h"
#include "game/vel_game.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/area_file/area_file.h"

namespace {

constexpr uint32_t kAllHours = 0x7FFFFFFF;
constexpr uint32_t kStoredFlagClear = 0x800;
constexpr int16_t kDefaultScriptSlot = 7;
// The weapon slots keep whatever the copy carries there.
constexpr int kWeaponSlotGroup = 9;
// The instance flag that marks an item the copy may not hand on.
constexpr uint32_t kItemFlagMarked = 0x8;
constexpr uint32_t kItemFileDroppable = 0x4;

}  // namespace

CGameSprite* CGameSprite::Clone(bool markItems, bool keepItems, int imageFlag, int loadScripts) {
    std::vector<uint8_t> data;
    int16_t facing = 0;
    WriteCreatureFile(data, facing, imageFlag);
    CGameSprite* clone = Create(data, 0, uint32_t(-1), 0, 0, kAllHours, -1, -1, 0, loadScripts);
    if (clone == nullptr) return nullptr;
    clone->m_bIsClone = 1;
    // What the other players are told the copy was made from when it enters an area.
    clone->m_copiedCreatureId = m_id;
    clone->SetResRef(m_resRef);

    clone->SetStoredFlags(clone->GetStoredFlags() & ~kStoredFlagClear);
    clone->SetScript(kDefaultScriptSlot, nullptr);
    clone->m_dialog = CResourceName();
    // The record applied below can set a name again: a global creature without a name reference
    // carries its own name there.
    clone->m_name = CTextString();

    if (m_bGlobal) {
        gamefile::SCharacterRecord record;
        std::vector<uint8_t> image;
        // Only the record is used; the image filled beside it is discarded, since the copy already
        // came from file bytes. Applying with place false keeps the copy out of any area.
        FillSavedCharacterRecord(record, 0, image);
        clone->ApplySavedCharacterRecord(record, false, false);
    } else {
        CAreaActorRecord record;
        std::vector<uint8_t> image;
        BuildCreatureImage(record, image);
        clone->ApplyAreaActorRecord(record);
    }

    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    // Without a game there is no rule book to ask, so every slot counts as outside the weapons.
    const auto outsideWeapons = [&](int slot) {
        return game == nullptr || game->GetRuleBook().GetItemSlotGroup(slot) != kWeaponSlotGroup;
    };
    if (!keepItems) {
        clone->m_storedStats.m_nGold = 0;
        for (int slot = 0; slot < clone->m_inventory.GetSlotCount(); ++slot) {
            const CItemInstance* item = clone->GetItemInSlot(slot);
            if (item == nullptr || !outsideWeapons(slot)) continue;
            // An item stays only if it is unmarked and its file flags have 0x4.
            if ((item->m_dwFlags & kItemFlagMarked) != 0 || (item->GetFlags() & kItemFileDroppable) == 0)
                clone->DestroyItemInSlot(slot, false);
        }
    }
    // Must follow the removal above: marking first would make that pass destroy every item outside
    // the weapon slots.
    if (markItems)
        for (int slot = 0; slot < clone->m_inventory.GetSlotCount(); ++slot)
            if (CItemInstance* item = clone->GetItemInSlot(slot); item != nullptr && outsideWeapons(slot))
                item->m_dwFlags |= kItemFlagMarked;
    clone->m_bSelected = 0;
    return clone;
}
