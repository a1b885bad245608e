// The inventory's Use button (drinking, reading, learning, talking items and bags), the
// learn-spell popup and identification.
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "resources/text/text_table.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/panels/screen_inventory.h"
#include "screens/world/screen_world.h"
#include "script/script_action.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"

namespace {

constexpr uint32_t kItemFlagUseOnSelf = 0x4000;
constexpr uint32_t kItemFlagConversable = 0x800;
// Compared with an ability's first effect opcode, which is what separates a learnable scroll from
// one that is read into the journal.
constexpr uint16_t kOpcodeLearnSpell = 147;
constexpr uint16_t kOpcodeReadIntoJournal = 319;
// Under this depletion mode a usage count of 0 means the ability is waiting to recharge, not that
// the item is spent.
constexpr uint16_t kChargesRecharge = 3;
constexpr int16_t kActionConverseWithItem = 293;
constexpr int16_t kActionUseItem = 34;
constexpr const char* kPopupGlobal = "TEXT_popup_info";
constexpr const char* kPopupMenu = "POPUP_INFO";

// The opcode of ability a's first effect, -1 when it has none.
int FirstEffectOpcode(const CItemInstance& item, int a) {
    CEffectBlock block;
    return item.GetAbilityEffectBlock(a, 0, block) ? block.m_nOpcode : -1;
}

// Gives a default-built name when ability a has no first effect.
CResourceName FirstEffectResource(const CItemInstance& item, int a) {
    CEffectBlock block;
    return item.GetAbilityEffectBlock(a, 0, block) ? block.m_resource : CResourceName();
}

// On false, out keeps whatever it held, so callers must test the result before they read it.
bool ReadAbility(const CItemInstance& item, int a, CItemAbility& out) {
    const uint8_t* bytes = item.GetAbility(a);
    if (bytes == nullptr) return false;
    out = CItemAbility::FromBytes(bytes);
    return true;
}

// Both types pass here, but kind 6 is later narrowed to type 11.
bool IsScrollType(int type) { return type == 11 || type == 0; }

bool CountsAsMage(const CGameSprite& member) {
    return member.m_objectSpecifier.HasClass(1) || member.m_objectSpecifier.HasClass(5);
}

// The spell's level from 1, 0 when it does not load.
int SpellLevelOf(const CResourceName& spell) {
    CSpellFileRef ref(spell);
    return ref.IsValid() ? ref.GetSpellLevel() : 0;
}

// The message keeps the effect, so a caller must not delete it after this call. The member is
// named as both ends of the message.
void SendEffectToMember(CActiveEffect* effect, int32_t memberId) {
    SendToRouter(new CMessageAddEffect(effect, memberId, memberId));
}

// The global is written before the push so that the menu finds its text reference when it opens.
void ShowPopup(int32_t reference) {
    UISetScriptInt(kPopupGlobal, reference);
    UIPushMenu(kPopupMenu);
}

void SpendMemorizedCopy(CGameSprite& member, const char* spell) {
    const CResourceName name(spell);
    const int level = SpellLevelOf(name);
    // Level 0 means the spell did not load, and then nothing is removed. Levels count from 1 but
    // the lists count from 0, so a level 1 spell is removed at index 0.
    if (level > 0) member.RemoveMemorizedCopy(false, level - 1, name);
}

void PlayIdentifySound() { PlayInterfaceSound(g_nEngineMode == 3 ? "IDENT03" : "CAS_P04"); }

}  // namespace

// ---- use kinds ----

int CScreenInventory::GetItemUseKind(int screenSlot) {
    // The kind numbers made here are what CanUseItemInSlot, GetUseButtonText and OnUseButtonClick
    // switch on, so a new kind has to be added to all of them, and to the 0 to 7 range checks.
    const CItemInstance* item = GetSlotItem(screenSlot);
    if (item == nullptr) return -1;
    const uint32_t flags = item->GetFlags();
    const int type = item->GetItemType();
    int kind = -1;
    // The first match wins, so order matters. Flags outrank the item type: an item with both flag
    // bits gets kind 7. The gberry test has to precede the plain type 9 test, or that item would
    // get kind 0.
    if (flags & kItemFlagUseOnSelf)
        kind = 7;
    else if (flags & kItemFlagConversable)
        kind = 5;
    else if (type == 9 && item->GetResRef().EqualsText("gberry"))
        kind = 2;
    else if (type == 9)
        kind = 0;
    else if (type == 36)
        kind = 3;
    else if (type == 38)
        kind = 4;
    else if (IsScrollType(type) &&
             (FirstEffectOpcode(*item, 0) == kOpcodeLearnSpell || FirstEffectOpcode(*item, 1) == kOpcodeLearnSpell))
        kind = 1;
    else if (g_nEngineMode != 3 && IsScrollType(type) && FirstEffectOpcode(*item, 0) == kOpcodeReadIntoJournal)
        kind = 6;
    // The result depends on the selected member as well as the item: a kind that member cannot use
    // comes back as -1, the same as no kind at all.
    return CanUseItemInSlot(screenSlot, kind) ? kind : -1;
}

// Returns 0 when nothing forbids learning, otherwise the text reference of the first refusal
// found. The same value serves as a yes/no test for the button and as the message of the failure
// popup.
int32_t CScreenInventory::CheckLearnSpell(CGameSprite& member, const CResourceName& spell) const {
    const CRuleBook* rules = GetActiveRuleBook();
    CSpellFileRef ref(spell);
    // Spell levels run from 1 to 9 and the known-spell lists from 0 to 8, hence the minus one; a
    // spell that does not load gives -1.
    const int levelIndex = ref.IsValid() ? ref.GetSpellLevel() - 1 : -1;
    if ((ref.GetExclusionFlags() & member.GetKitUsabilityMask()) != 0) return kTextKitForbids;
    if (levelIndex < 0 || levelIndex > 8 || rules == nullptr) return 0;
    // An index is compared with a count of levels. With a value of 5, a level 5 spell has index 4
    // and passes, while a level 6 spell has index 5 and is refused.
    if (levelIndex >= rules->GetIntModFirstValue(member.GetActiveStats())) return kTextLevelTooHigh;
    // Tested before the room left at this level, so a spell already in a full book is reported as
    // known rather than as lacking space.
    if (member.FindKnownWizardSpell(spell, levelIndex) >= 0) return kTextAlreadyKnown;
    if (member.m_knownWizardSpells[levelIndex].GetCount() >= rules->GetIntModSecondValue(member.GetActiveStats()))
        return kTextLevelFull;
    return 0;
}

bool CScreenInventory::CanUseItemInSlot(int screenSlot, int useKind) {
    // Items in the ground group have to be picked up first; no kind is usable from there.
    const int ground[] = {kGround};
    if (FindScreenSlotGroup(screenSlot, ground, 1) == kGround) return false;
    CItemInstance* item = GetSlotItem(screenSlot);
    CGameSprite* member = GetSelectedMember();
    CVelGame* game = Game();
    // An item whose own flag word has no bit set is refused too, whatever its kind.
    if (item == nullptr || member == nullptr || game == nullptr || item->m_dwFlags == 0) return false;
    if (useKind < -1 || useKind > 7) return false;
    // Screen slots and the member's item slots are numbered differently, and the rule checks want
    // the latter.
    const int itemSlot = GetSlotAltIndex(screenSlot, false);
    CTextString error;
    switch (useKind) {
    case -1: return false;
    case 1: {
        if (!IsScrollType(item->GetItemType())) return false;
        const int second = FirstEffectOpcode(*item, 1);
        // Ability 1 decides when it has an effect: it must be the learn opcode. When it has none,
        // ability 0 must have none either.
        if (second != -1 ? second != kOpcodeLearnSpell : FirstEffectOpcode(*item, 0) != -1) return false;
        if (!CountsAsMage(*member)) return false;
        // With this option on, the learning limits are not tested here, so the button stays
        // available and a click can show why learning failed. Mode 3 still applies the general use
        // check.
        if (game->m_options.m_bAllLearnSpellInfo != 0)
            return g_nEngineMode != 3 || game->CheckItemUse(*member, itemSlot, *item, error);
        return CheckLearnSpell(*member, FirstEffectResource(*item, 1)) == 0;
    }
    // Talking is judged by the selected character index and not by the item slot rules used for
    // the other kinds.
    case 5: {
        int32_t out = -1;
        return game->CanCharacterUseItem(m_nSelectedCharacter, item, out);
    }
    // Type 0 is refused here even though GetItemUseKind can propose kind 6 for it.
    case 6: return item->GetItemType() == 11 && FirstEffectOpcode(*item, 0) != kOpcodeLearnSpell;
    default: {
        if (!game->CheckItemUse(*member, itemSlot, *item, error)) return false;
        CItemAbility ability;
        // A recharging ability at usage count 0 is usable just when it has no charge limit. With
        // m_nCharges 1 and a count of 0 the button is refused; with m_nCharges 0 and a count of 0
        // it is allowed.
        if (ReadAbility(*item, 0, ability) && ability.m_nChargeDepletion == kChargesRecharge && item->GetUsageCount(0) == 0)
            return ability.m_nCharges == 0;
        return true;
    }
    }
}

// The labels must stay in step with the kinds from GetItemUseKind; a value outside 0 to 7 gives an
// empty label.
CTextString CScreenInventory::GetUseButtonText(int screenSlot, int useKind) const {
    switch (useKind) {
    case 0: return FetchString(0xF0023B);
    case 1: return FetchString(0xF00228);
    case 2: return FetchString(0xF00241);
    case 3: return FetchString(0xF002CF);
    case 4: return FetchString(0xF002E8);
    case 5: {
        const CItemInstance* item = GetSlotItem(screenSlot);
        const CRuleBook* rules = GetActiveRuleBook();
        if (item == nullptr || rules == nullptr) return CTextString();
        // The row is the item's resource name and the LABEL column holds a text reference written
        // in decimal. Text that does not start with a number becomes reference 0.
        const CTextString cell = rules->m_tabitemDial.GetAt(CTextString("LABEL"), item->GetResRef().GetText());
        return FetchString(int32_t(strtol(cell.c_str(), nullptr, 10)));
    }
    case 6: return FetchString(0xF00227);
    case 7: return FetchString(0xF00722);
    default: return CTextString();
    }
}

// ---- using ----

void CScreenInventory::OnUseButtonClick(int screenSlot, int useKind) {
    CItemInstance* item = GetSlotItem(screenSlot);
    CGameSprite* member = GetSelectedMember();
    if (item == nullptr || member == nullptr) return;
    // The kind comes from the caller, so it is checked again against the item and member as they
    // are now before anything is spent.
    if (useKind >= 0 && useKind <= 7 && CanUseItemInSlot(screenSlot, useKind)) {
        switch (useKind) {
        case 1: LearnSpellFromScroll(screenSlot); break;
        case 3:
            // The item's own resource name doubles as the name of the store to open, with the
            // member given for both creature arguments.
            if (CScreenWorld* world = EngineWorld())
                world->StartStore(member->GetObjectSpecifier(), member->GetObjectSpecifier(), item->GetResRef(), false,
                                  true, true);
            break;
        case 4:
            UseItem(screenSlot);
            PlayInterfaceSound("EFF_P86");
            break;
        case 5: {
            // The conversation is queued as an action first. Then left panel button 0 is passed to
            // the active screen and a paused world is set running; in multiplayer just the host
            // may do that.
            UseItem(screenSlot);
            auto* active = g_pVastelHollin != nullptr ? dynamic_cast<CVastelEngine*>(g_pVastelHollin->GetActiveEngine())
                                                      : nullptr;
            if (active != nullptr) active->OnLeftPanelButtonClick(0);
            CScreenWorld* world = EngineWorld();
            if (world != nullptr && world->CheckIfPaused() && (!g_pHollin->IsMultiplayer() || g_pHollin->IsHosting()))
                world->TogglePauseGame(1, true, 0, true, 0);
            break;
        }
        case 6:
            // The sound is played before the text popup goes up.
            PlayInterfaceSound("GAM_25B");
            ReadScrollIntoJournal(screenSlot);
            break;
        case 7: UseItem(screenSlot); break;
        default:
            UseItem(screenSlot);
            PlayInterfaceSound("GAM_07");
            break;
        }
    }
    // Also reached when the use was refused, so the table shows the current state either way.
    RefreshCharacterTable();
}

// Takes one of three roads: effects applied at once through UseItemOnSelf, a queued conversation,
// or a queued use action. Items that fit none of them are left alone.
void CScreenInventory::UseItem(int screenSlot) {
    CItemInstance* item = GetSlotItem(screenSlot);
    CGameSprite* member = GetSelectedMember();
    const CRuleBook* rules = GetActiveRuleBook();
    if (item == nullptr || member == nullptr || rules == nullptr) return;
    const int itemSlot = GetSlotAltIndex(screenSlot, false);
    const uint32_t flags = item->GetFlags();
    CItemAbility ability;
    // The flag alone is not enough: ability 0 must also exist and have target type 5 or 1.
    // Otherwise the item falls through to the branches below.
    if ((flags & kItemFlagUseOnSelf) && ReadAbility(*item, 0, ability) &&
        (ability.m_nTargetType == 5 || ability.m_nTargetType == 1)) {
        // The item may be removed by this call, so item must not be read after it.
        UseItemOnSelf(itemSlot, member->m_id, 0, *item);
        RefreshCharacterTable();
    } else if (flags & kItemFlagConversable) {
        CScriptAction action(kActionConverseWithItem, member->GetObjectSpecifier(), 0, 0, 0);
        // The action carries two texts: the FILE cell of the item's row, then the item's resource
        // name.
        action.m_text1 = rules->m_tabitemDial.GetAt(CTextString("FILE"), item->GetResRef().GetText());
        action.m_text2 = item->GetResRef().GetText();
        SendToRouter(new CMessageInsertAction(action, member->m_id, member->m_id));
    } else if (item->GetItemType() == 9 || item->GetItemType() == 38) {
        // Here the member's item slot travels in the action, not the screen slot, since the action
        // runs away from this screen.
        CScriptAction action(kActionUseItem, member->GetObjectSpecifier(), itemSlot, 0, 0);
        SendToRouter(new CMessageInsertAction(action, member->m_id, member->m_id));
    }
}

// Applies each effect of the ability with the member as source and target, then spends a charge
// and updates the quick buttons. Effects are built one at a time, and each is either handed to a
// message or deleted in its own pass.
void CScreenInventory::UseItemOnSelf(int itemSlot, int32_t memberId, int abilityIndex, CItemInstance& item) {
    CGameSprite* member = FindCreatureById(memberId);
    CItemAbility ability;
    if (member == nullptr || !ReadAbility(item, abilityIndex, ability)) return;
    // Abilities with no charge limit skip this refusal, because a count of 0 means nothing for
    // them. The return comes before any effect is created, so a refused use costs nothing.
    if (ability.m_nChargeDepletion == kChargesRecharge && ability.m_nCharges > 0 && item.GetUsageCount(0) == 0) {
        ShowInventoryError(kTextRecharging);
        return;
    }
    const CVelGame* game = Game();
    const bool inParty = game != nullptr && game->GetPortraitSlotOfId(memberId) >= 0;
    const int count = item.GetAbilityEffectCount(abilityIndex);
    for (int i = 0; i < count; ++i) {
        CActiveEffect* effect = item.CreateAbilityEffect(abilityIndex, i, member);
        // An effect that cannot be built is passed over and the rest still apply.
        if (effect == nullptr) continue;
        CEffectBody& body = effect->m_body;
        // Source and target share the member's position, since the item is used on the spot.
        body.m_nSourceX = body.m_nTargetX = member->m_pos.x;
        body.m_nSourceY = body.m_nTargetY = member->m_pos.y;
        effect->m_nSourceId = memberId;
        CGameArea* area = member->m_pArea;
        const uint8_t allegiance = member->GetObjectSpecifier().m_EA;
        // The party and area roads copy the effect; only the message keeps it.
        switch (body.m_nTargetType) {
        case 1: case 2: case 9:
            body.m_nResistanceFlags |= 0x2;
            SendEffectToMember(effect, memberId);
            // Must be continue, not break: a break would reach the delete below and free an effect
            // the message still holds.
            continue;
        case 3:
            body.m_nResistanceFlags |= 0x4;
            member->ApplyEffectToParty(*effect);
            break;
        case 4: case 5:
            body.m_nResistanceFlags |= 0x4;
            if (area != nullptr) area->ApplyEffectToCreatures(*effect, body.m_nTargetType == 5, 0, 0);
            break;
        // One target type, two reaches: the whole party when the member has a portrait slot,
        // otherwise creatures of the area picked by the member's allegiance.
        case 6:
            body.m_nResistanceFlags |= 0x4;
            if (inParty)
                member->ApplyEffectToParty(*effect);
            else if (area != nullptr)
                area->ApplyEffectToCreatures(*effect, 0, 1, allegiance);
            break;
        case 7:
            body.m_nResistanceFlags |= 0x4;
            if (area != nullptr) area->ApplyEffectToCreatures(*effect, 0, 1, allegiance);
            break;
        case 8:
            body.m_nResistanceFlags |= 0x4;
            if (area != nullptr) area->ApplyEffectToCreatures(*effect, 0, 0, 0, memberId);
            break;
        // A target type not listed applies nothing, and the effect is still freed below.
        default: break;
        }
        delete effect;
    }
    // Lowered before the charge is spent, while the item surely exists. A count of 1 becomes 0,
    // which makes the recharge test at the top refuse the next use.
    item.SetUsageCount(0, item.GetUsageCount(0) - 1);
    // May remove a depleted item: nothing reads it afterwards.
    member->UseItemCharge(itemSlot, abilityIndex);
    member->RefreshState();
    // Borrows the learn-spell countdown without its popup: when it runs out, UpdateLearnSpellPopup
    // skips the message but still rebuilds the character table.
    m_nPopupCountdown = 1;
    m_bPopupSuppressed = 1;
    // An ability without a charge limit has no number to lower on the quick buttons.
    if (ability.m_nCharges != 0) {
        CUsableAbilityRef ref;
        ref.m_kind = 2;
        ref.m_slot = int16_t(itemSlot);
        ref.m_abilityIndex = int16_t(abilityIndex);
        member->AdjustQuickButtonCount(ref, -1, 0, 0);
        member->RefreshActionBar(255);
    }
}

// Ability 1 of the scroll does the teaching. The outcome is just recorded here;
// UpdateLearnSpellPopup tells the player about it later.
void CScreenInventory::LearnSpellFromScroll(int screenSlot) {
    CItemInstance* item = GetSlotItem(screenSlot);
    CGameSprite* member = GetSelectedMember();
    if (item == nullptr || member == nullptr || !IsScrollType(item->GetItemType()) ||
        FirstEffectOpcode(*item, 1) != kOpcodeLearnSpell)
        return;
    const int itemSlot = GetSlotAltIndex(screenSlot, false);
    // Taken as a separate value now, because it is still needed after UseItemCharge, when the item
    // may be gone.
    const CResourceName spell = FirstEffectResource(*item, 1);
    // Taken off before the check and put back on failure, so a count of 1 goes to 0 and returns to
    // 1 when the spell is refused.
    item->SetUsageCount(0, item->GetUsageCount(0) - 1);
    const int32_t failure = CheckLearnSpell(*member, spell);
    if (failure != 0) {
        m_bLearnFailed = 1;
        m_nLearnFailText = failure;
        item->SetUsageCount(0, item->GetUsageCount(0) + 1);
    } else {
        m_bLearnFailed = 0;
        // No success text is chosen yet; the popup decides by looking in the spell book.
        m_nLearnFailText = -1;
        for (int i = 0; i < item->GetAbilityEffectCount(1); ++i)
            if (CActiveEffect* effect = item->CreateAbilityEffect(1, i, member)) SendEffectToMember(effect, member->m_id);
        member->UseItemCharge(itemSlot, 1);
        CUsableAbilityRef ref;
        ref.m_kind = 2;
        ref.m_slot = int16_t(itemSlot);
        ref.m_abilityIndex = 1;
        member->AdjustQuickButtonCount(ref, -1, 0, 0);
        member->RefreshActionBar(255);
    }
    // Set on both paths, since the popup needs the spell's level to show either result.
    m_cLearnSpellResRef = spell;
    m_nPopupCountdown = 1;
}

// Meant to be called repeatedly. A countdown of 1 drops to 0 on the first call, and the second
// call finds 0, acts, and leaves -1, which means idle.
void CScreenInventory::UpdateLearnSpellPopup() {
    if (m_nPopupCountdown < 0) return;
    const bool due = m_nPopupCountdown == 0;
    --m_nPopupCountdown;
    if (!due) return;
    CGameSprite* member = GetSelectedMember();
    const int level = SpellLevelOf(m_cLearnSpellResRef);
    // The level bounds keep level - 1 within the lists 0 to 8; a spell that does not load has
    // level 0 and shows no popup.
    if (!m_bPopupSuppressed && member != nullptr && level >= 1 && level <= 9) {
        int32_t reference = m_nLearnFailText;
        const char* sound = "EFF_M10";
        if (!m_bLearnFailed) {
            // Success is judged by whether the spell is in the book at this moment, not by the
            // effects having been sent.
            const bool known = member->FindKnownWizardSpell(m_cLearnSpellResRef, level - 1) >= 0;
            reference = known ? kTextLearned : kTextLearnFailedUnknown;
            if (known) sound = "GAM_44";
        }
        UISetScriptInt(kPopupGlobal, reference);
        PlayInterfaceSound(sound);
        UIPushMenu(kPopupMenu);
    }
    // Suppression covers a single countdown, so the next learned scroll shows its popup again.
    m_bPopupSuppressed = 0;
    if (member != nullptr) member->BuildCharacterTable();
}

void CScreenInventory::ReadScrollIntoJournal(int screenSlot) {
    const CItemInstance* item = GetSlotItem(screenSlot);
    CVelGame* game = Game();
    // The journal entry is the item's own description text.
    if (item != nullptr && game != nullptr && item->GetItemType() == 11)
        game->m_questLog.AddEntry(item->GetDescriptionStrref(), 0);
    ShowPopup(kTextJournalRead);
}

// ---- identification ----

void CScreenInventory::IdentifyItem(CGameSprite& member, int itemSlot, CItemInstance& item) {
    // Shared by the lore, scroll and spell roads, which do their own checks and payment first.
    item.m_dwFlags |= CItemInstance::kIdentified;
    CUsableAbilityRef ref;
    ref.m_kind = 2;
    ref.m_slot = int16_t(itemSlot);
    // A change of 0 leaves the count as it was.
    member.AdjustQuickButtonCount(ref, 0, 0, 0);
    if (CVelGame* game = Game()) game->GetButtonArray().RefreshState();
}

void CScreenInventory::CheckItemIdentify(int screenSlot) {
    CItemInstance* item = GetSlotItem(screenSlot);
    CGameSprite* member = GetSelectedMember();
    if (item == nullptr || member == nullptr || item->IsIdentified()) return;
    // Lore equal to the requirement is enough: 40 against 40 identifies the item, 39 does not.
    if (item->GetLoreToIdentify() > member->GetActiveStats().m_nLore) return;
    IdentifyItem(*member, GetSlotAltIndex(screenSlot, false), *item);
    RefreshCharacterTable();
}

bool CScreenInventory::GetScrollIdentifyEnabled(int screenSlot) {
    const CItemInstance* item = GetSlotItem(screenSlot);
    const CGameSprite* member = GetSelectedMember();
    return item != nullptr && member != nullptr && !item->IsIdentified() && member->FindIdentifyItemSlot() >= 0;
}

void CScreenInventory::OnScrollIdentify(int screenSlot) {
    CItemInstance* item = GetSlotItem(screenSlot);
    CGameSprite* member = GetSelectedMember();
    if (item == nullptr || member == nullptr) return;
    const int identifier = member->FindIdentifyItemSlot();
    if (identifier < 0) return;
    // The identifying item is read from before its charge handling may remove it.
    if (CItemInstance* scroll = member->GetItemInSlot(identifier)) scroll->SetUsageCount(0, scroll->GetUsageCount(0) - 1);
    // The identifying item may be the very one to be identified. This has to be found out before
    // the charge is spent, as that can free the item.
    const bool same = member->GetItemInSlot(identifier) == item;
    member->UseItemCharge(identifier, 0);
    // Fetches the slot again rather than trusting the old pointer; if the item was used up this
    // gives null and nothing is marked.
    if (same) item = GetSlotItem(screenSlot);
    if (item != nullptr) IdentifyItem(*member, GetSlotAltIndex(screenSlot, false), *item);
    PlayIdentifySound();
    RefreshCharacterTable();
}

bool CScreenInventory::GetSpellIdentifyEnabled(int screenSlot) {
    const CItemInstance* item = GetSlotItem(screenSlot);
    CGameSprite* member = GetSelectedMember();
    if (item == nullptr || member == nullptr || item->IsIdentified()) return false;
    // Which spell counts depends on the mode: SPWI110 outside mode 3, SPWI105 within it, where the
    // class must fit as well.
    if (g_nEngineMode != 3) return member->CanCastSpell(CResourceName("SPWI110")) != 0;
    const CObjectSpecifier& who = member->m_objectSpecifier;
    return (who.HasClass(1) || who.HasClass(19) || who.HasClass(5)) && member->CanCastSpell(CResourceName("SPWI105")) != 0;
}

// Does not test whether the spell can be cast; GetSpellIdentifyEnabled answers that beforehand.
void CScreenInventory::OnSpellIdentify(int screenSlot) {
    CItemInstance* item = GetSlotItem(screenSlot);
    CGameSprite* member = GetSelectedMember();
    if (item == nullptr || member == nullptr) return;
    if (g_nEngineMode == 3) SpendMemorizedCopy(*member, "SPWI105");
    SpendMemorizedCopy(*member, "SPWI110");
    IdentifyItem(*member, GetSlotAltIndex(screenSlot, false), *item);
    PlayIdentifySound();
    RefreshCharacterTable();
}
