// The leader's appearance: its animation ids follow its weapon and armour, and in three areas it
// can take two alternative appearances, kept in the game variable "Appearance".
#include <strings.h>

#include "animation/animation_monster_duskmantle.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_stop.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_inventory.h"
#include "screens/world/screen_world.h"
#include "world/area/game_area.h"

namespace {

constexpr const char* kAppearanceVariable = "Appearance";
constexpr int kFistGroup = 9;
constexpr int kRobeGroup = 21;
constexpr const char* kRobe = "VEILCOAT";
constexpr int kAppearanceFeedback = 84;
// The sequence the second appearance cannot show, and the one it shows instead.
constexpr int16_t kSequenceMisc1 = 36;
constexpr int16_t kSequenceReady = 7;

// The inventory screen shows, or the world screen is switching to another: no report then.
bool FeedbackHeld() {
    const CVastelHollin* app = g_pVastelHollin;
    if (app == nullptr) return false;
    if (app->GetEngineInventory() != nullptr &&
        app->GetActiveEngine() == static_cast<const CWarp*>(app->GetEngineInventory()))
        return true;
    const CScreenWorld* world = app->GetEngineWorld();
    return world != nullptr && world->m_bScreenSwitch != 0;
}

}  // namespace

// The top four bits must be 0xF and the low twelve one of the eight listed values: 0xF051 passes,
// while 0xE051 and 0xF034 do not.
bool CAnimationMonsterDuskmantle::IsAppearanceId(uint16_t animationId) {
    if ((animationId & 0xF000) != 0xF000) return false;
    switch (animationId & 0xFFF) {
    case 0x2F: case 0x30: case 0x31: case 0x32: case 0x33: case 0x51: case 0x52: case 0x5D: return true;
    default: return false;
    }
}

int32_t CAnimationMonsterDuskmantle::GetGameAppearanceVariable() {
    const CVelGame* game = Game();
    return game != nullptr ? game->GetAppearanceVariable() : 0;
}

// Code z asks for the first alternative, d for the second and anything else for the ordinary
// appearance. An ordinary code changes nothing while the variable is 0, because variant 0 then
// returns early. The robe is not moved from here.
void CAnimationMonsterDuskmantle::SetArmorCode(char code, const uint8_t*) {
    if (!IsAppearanceId(m_nAnimationId)) return;
    SetAppearanceVariant(code == 'z' ? 1 : code == 'd' ? 2 : 0, 1, 0);
}

// Picks the animation id from the weapon code, ignoring case, and reloads only when the id
// differs. A null code counts as empty text.
void CAnimationMonsterDuskmantle::SetWeaponCode(const char* code, const uint8_t*, uint32_t,
                                                std::span<const uint16_t, 6>) {
    uint16_t id = m_nAnimationId;
    if (IsAppearanceId(id)) {
        const char* text = code != nullptr ? code : "";
        // Any code other than these four gives the ordinary id, except that an id ending in 0x51
        // is kept.
        if (strcasecmp(text, "AX") == 0) id = kAppearanceAxe;
        else if (strcasecmp(text, "CL") == 0) id = kAppearanceClub;
        else if (strcasecmp(text, "DD") == 0) id = kAppearanceDagger;
        else if (strcasecmp(text, "WH") == 0) id = kAppearanceHammer;
        else if ((id & 0xFF) != 0x51) id = kAppearanceOrdinary;
    }
    // Only the low twelve bits are compared, so a code that leads back to the current id neither
    // reloads nor resets the appearance.
    if ((id & 0xFFF) != (m_nAnimationId & 0xFFF)) {
        // An alternative appearance ends first, with the robe moved as well. Variant 0 itself
        // initializes the id held at that moment, so the new id has to come after it.
        if (GetGameAppearanceVariable() != 0) SetAppearanceVariant(0, 1, 1);
        Initialize(id);
    }
    if (m_nWeaponRange != -1) SetWeaponRangeRow(m_nWeaponRange, kWeaponRestRow);
}

// Switches the leader, the first entry of the character list, to the ordinary appearance (0) or an
// alternative (1 or 2). The variable is written before Initialize in each case. Nothing happens
// for other animation ids, without a game or its variables, or when the leader is not found.
void CAnimationMonsterDuskmantle::SetAppearanceVariant(int32_t variant, int32_t sendMessage, int32_t moveRobe) {
    if (!IsAppearanceId(m_nAnimationId)) return;
    CVelGame* game = Game();
    if (game == nullptr || game->m_globalVariables == nullptr) return;
    CGameSprite* leader = FindCreatureById(game->GetCharacterListId(0));
    if (leader == nullptr) return;
    // Only the alternatives depend on the area, so the ordinary appearance can come back anywhere.
    if (variant != 0 &&
        (leader->m_pArea == nullptr || !CDuskmantle::IsLeaderAppearanceArea(leader->m_pArea->m_resName)))
        return;
    CVariableHash& globals = *game->m_globalVariables;
    // Created at 0 when absent.
    const int32_t current = globals.GetInt(kAppearanceVariable, 0);
    const auto setAppearance = [&globals](int32_t value) { globals.SetInt(kAppearanceVariable, value); };
    CRuleBook& rules = game->GetRuleBook();
    CCreatureInventory& inventory = leader->m_inventory;
    bool changed = false;
    switch (variant) {
    case 1: {
        // The weapon comes off and the fist goes on while the variable is 0, so that their
        // appearance codes do not bring the ordinary appearance back.
        setAppearance(0);
        const int weaponSlot = inventory.m_selectedWeaponSlot;
        if (CItemInstance* weapon = leader->GetItemInSlot(weaponSlot)) weapon->Unequip(*leader, weaponSlot, true, false);
        const int fistSlot = rules.GetItemSlot(kFistGroup, 0);
        if (CItemInstance* fist = leader->GetItemInSlot(fistSlot)) fist->Equip(*leader, fistSlot, false);
        if (fistSlot >= 0) {
            inventory.m_selectedWeaponSlot = int16_t(fistSlot);
            inventory.m_selectedAbility = 0;
        }
        setAppearance(1);
        Initialize(kAppearanceFirst);
        leader->m_animation.SetSequence(uint16_t(leader->m_sequence));
        changed = true;
        break;
    }
    // Does not touch the weapon and leaves changed false, so the robe stays even when moveRobe is
    // set. A leader in sequence 36 goes to 7 before the reload.
    case 2:
        setAppearance(2);
        if (leader->m_sequence == kSequenceMisc1) {
            leader->m_sequence = kSequenceReady;
            leader->m_animation.SetSequence(uint16_t(kSequenceReady));
        }
        Initialize(kAppearanceSecond);
        leader->m_animation.SetSequence(uint16_t(leader->m_sequence));
        break;
    case 0: {
        // Stops a repeated request before any message or report. It also ends a nested call made
        // while the weapon below is put on, since the variable is already 0 by then.
        if (current == 0) return;
        setAppearance(0);
        // Put on again for its appearance code alone: its effects never came off.
        const int weaponSlot = inventory.m_selectedWeaponSlot;
        if (CItemInstance* weapon = leader->GetItemInSlot(weaponSlot)) weapon->Equip(*leader, weaponSlot, true);
        Initialize(m_nAnimationId);
        leader->m_animation.SetSequence(uint16_t(leader->m_sequence));
        if (!FeedbackHeld()) leader->ShowFeedback(kAppearanceFeedback, 0, 0, 0, -1, 0, CTextString());
        changed = true;
        break;
    }
    default: return;
    }

    if (sendMessage) SendToRouter(new CMessageClearActions(leader->m_id, leader->m_id, leader));
    if (!changed || !moveRobe) return;

    const int32_t robeSlots = rules.GetItemSlotCount(kRobeGroup);
    for (int32_t i = 0; i < robeSlots; ++i) {
        const int slot = rules.GetItemSlot(kRobeGroup, i);
        const CItemInstance* item = leader->GetItemInSlot(slot);
        if (item == nullptr || !item->GetResRef().EqualsText(kRobe)) continue;
        // Taking the robe off must not change the appearance again: the variable is 0 meanwhile,
        // for the drop as well.
        setAppearance(0);
        // The id is the leader's again, so the robe goes to the leader's own backpack.
        CGameSprite* member = FindCreatureById(game->GetCharacterListId(0));
        const int backpackSlot = game->FindEmptyInventorySlot(0);
        // Tested left to right, so a transfer is tried only with a member and a free slot. A
        // failed transfer also ends in the drop.
        const bool moved =
            member != nullptr && backpackSlot >= 0 && game->TransferItemToSlot(*leader, slot, *member, backpackSlot);
        if (!moved) {
            leader->DropSlotToGround(slot);
            leader->ShowFeedback(kAppearanceFeedback, 1, 0, 0, -1, 0, CTextString());
        }
        // Restores the value set in the switch: 1 after the first alternative, 0 after the
        // ordinary appearance.
        setAppearance(variant);
        break;
    }
}
