// The creature's side of the action bar's quick buttons: targeting for the current button, the
// quick weapons and the use of a spell or item record.
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "world/area/game_area.h"

namespace {

// Turns a press on a quick button into an order or into picking targets. The spell and item paths
// copy the pressed record into m_currentButton first, because BeginButtonTargeting reads the
// target type and count from there. Its answer 1 ends the press, either because clicks in the
// world will finish the order or because nothing can be started; 0 lets the caller act on the
// creature itself at once. Weapons go another way: a press selects the weapon, and only a press on
// the pair already selected brings up the attack cursor.
constexpr uint8_t kCursorTargeting = 20;
constexpr uint8_t kCursorAttack = 12;
constexpr uint32_t kAreaNoMagicFlag = 0x4;
constexpr int kFeedbackRefusedHere = 73;
constexpr int16_t kActionCastAtSelf = 31;
constexpr int16_t kActionUseItemAtSelf = 34;
constexpr int32_t kNoTargetValue = 100;

void SetTargetCursor(CVelGame& game, uint8_t cursor, int32_t parameter) {
    game.m_nIconIndex = cursor;
    game.m_iconResRef = CResourceName();
    game.m_nStateItem = parameter;
}

// A party member in an area whose flags forbid it is refused with its feedback.
bool RefusedHere(CGameSprite& creature) {
    // A negative portrait slot means the creature is not in the party, so it passes without
    // feedback even in a flagged area.
    CVelGame* game = Game();
    if (game == nullptr || creature.m_pArea == nullptr || (creature.m_pArea->m_nAreaFlags & kAreaNoMagicFlag) == 0)
        return false;
    if (game->GetPortraitSlotOfId(creature.m_id) < 0) return false;
    creature.ShowFeedback(kFeedbackRefusedHere, 0, 0, 0, 0, 0, CTextString());
    return true;
}

CObjectSpecifier Self(const CGameSprite& creature) {
    CObjectSpecifier self;
    self.m_instanceID = creature.m_id;
    return self;
}

}  // namespace

int CGameSprite::BeginButtonTargeting() {
    CVelGame* game = Game();
    if (game == nullptr) return 1;
    const int32_t count = m_currentButton.m_targetCount;
    switch (m_currentButton.m_targetType) {
    case 1:
    case 3:
    case 4:
        // Type 4 sets state 1; types 1 and 3 share state 2 and differ in the second argument,
        // which is 1 for type 3.
        game->SetState(m_currentButton.m_targetType == 4 ? 1 : 2, m_currentButton.m_targetType == 3 ? 1 : 0);
        // A count of 3 gives the cursor 3 and leaves three targets pending; a count of 0 or 1
        // gives the cursor -1 and leaves one pending.
        SetTargetCursor(*game, kCursorTargeting, count >= 2 ? count : -1);
        // The clicks in the world give the targets; the last one issues the order.
        game->m_bPendingOrder = 1;
        game->m_nPendingTargetsLeft = int16_t(count >= 2 ? count : 1);
        game->m_nPendingTargetKind = kCursorTargeting;
        return 1;
    case 5:
    case 6:
    case 7:
        // These types need no click, so the state returns to 0 and the caller goes on. Of the
        // three, UseButton acts on 5 and 7 and UseItemButton on 5.
        game->SetState(0, 0);
        game->m_nStateValue = kNoTargetValue;
        game->GetButtonArray().RefreshState();
        return 0;
    default: return 1;
    }
}

void CGameSprite::UseQuickWeapon(int n) {
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    // An item in an override weapon slot rules out choosing another weapon, so the whole selection
    // step is skipped and the press goes straight to targeting.
    bool overridden = false;
    if (rules != nullptr)
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOverrideWeapons); ++i)
            if (GetItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOverrideWeapons, i)) != nullptr)
                overridden = true;
    if (!overridden) {
        if (game != nullptr) game->ForgetLastOrderPoint();
        CUsableAbility record;
        GetWeaponSlotAbility(n, record);
        if (record.m_ref.m_slot < 0 || record.m_ref.m_abilityIndex < 0) return;
        // Both values are read before SelectWeaponSlot, so the comparison below is with the
        // selection as it stood before this press.
        const int16_t previous = m_inventory.m_selectedWeaponSlot;
        const int16_t previousAbility = m_inventory.m_selectedAbility;
        SelectWeaponSlot(record.m_ref.m_slot, record.m_ref.m_abilityIndex, 1, 1);
        m_nDirectOrderState = 1;
        // With slot 36 selected, a press for slot 35 ends here after selecting it, while a press
        // for slot 36 with the same ability goes on to the attack cursor.
        if (record.m_ref.m_slot != previous || record.m_ref.m_abilityIndex != previousAbility) return;
    }
    if (game == nullptr) return;
    game->SetState(2, 0);
    SetTargetCursor(*game, kCursorAttack, -1);
}

void CGameSprite::UseButton(const CUsableAbility& record, uint8_t noAction) {
    if (RefusedHere(*this)) return;
    m_currentButton = record.m_ref;
    m_nOverrideProjectileState = 0;
    // Read before the targeting: casting at once empties the button's name.
    const CResourceName spell = m_currentButton.m_spellResRef;
    m_nUsedSpellId = GetSpellIdFromResRef(spell);
    // Targeting starts even when noAction is set; the flag only holds back the order that would
    // follow at once.
    if (BeginButtonTargeting() != 0 || noAction != 0) return;
    if (m_currentButton.m_targetType == 5) {
        CScriptAction cast(kActionCastAtSelf, Self(*this), 0, 0, 0);
        cast.m_text1 = spell.GetText();
        // The queue is cleared before the insert; in the other order the new action could be
        // cleared with the old ones.
        SendToRouter(new CMessageClearActionQueue(m_id, m_id));
        SendToRouter(new CMessageInsertAction(cast, m_id, m_id));
        SetDirectOrderState();
    } else if (m_currentButton.m_targetType == 7) {
        // Type 7 bypasses the action queue, so the memorized copy is spent right here.
        CastSpellAtObject(spell, this, false, -1, nullptr, false, false);
        SpendOrRestoreMemorizedSpell(CSpellFileRef(spell), false);
    }
}

void CGameSprite::UseQuickSpell(int n, uint8_t noAction) {
    if (n >= 0 && n < CQuickButtons::kSpells) UseButton(m_quickButtons.m_spells[n], noAction);
}

void CGameSprite::UseQuickItem(int n, uint8_t noAction) {
    if (n >= 0 && n < CQuickButtons::kItems) UseItemButton(m_quickButtons.m_items[n], noAction);
}

void CGameSprite::UseItemButton(const CUsableAbility& record, uint8_t noAction) {
    if (RefusedHere(*this)) return;
    m_currentButton = record.m_ref;
    // BeginButtonTargeting stands first in the condition so that it runs whatever noAction and the
    // target type are.
    if (BeginButtonTargeting() != 0 || noAction != 0 || m_currentButton.m_targetType != 5) return;
    SendToRouter(new CMessageClearActionQueue(m_id, m_id));
    SendToRouter(new CMessageInsertAction(
        CScriptAction(kActionUseItemAtSelf, Self(*this), m_currentButton.m_slot, m_currentButton.m_abilityIndex, 0),
        m_id, m_id));
    SetDirectOrderState();
}
