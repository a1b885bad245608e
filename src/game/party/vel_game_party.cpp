// The party roster: joining and leaving, allies, familiars and the overflow list, the party's gold
// and experience, the reputation reaction and the look-ups by slot.
#include <cstdio>
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "core/app/engine_mode.h"
#include "creature/state/color_choices.h"
#include "media/sound/sound_sample.h"
#include "messages/display/message_display.h"
#include "messages/display/message_display_text.h"
#include "messages/world/message_door.h"
#include "messages/world/message_script_state.h"
#include "world/objects/overhead_text.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "platform/engine_log.h"
#include "messages/creature/message_add_effect.h"
#include "messages/world/message_add_party_gold.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/game_script_calls.h"
#include "ui/script_calls/ui_script_file.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"

namespace {

// The item slot group that FindEmptyInventorySlot searches, and whose slots TransferItemToSlot
// fills without equipping the item.
constexpr int kBackpackGroup = 12;
constexpr uint16_t kOpcodeExperience = 104;
constexpr uint16_t kOpcodeReputation = 108;
constexpr uint32_t kNoticeColour = 0xC8FFC8;
// A bit of m_nEffectTextLevel, not a level to compare with: while it is clear, ShowFeedbackFlash
// drops every kind of notice.
constexpr uint32_t kNoticeEnabled = 0x10;
// The kNotice kinds from here on choose the branch in ShowFeedbackFlash, and with it the meaning
// of the value passed along: an amount for gold, experience and reputation, a time span, a
// creature or object id, or a string reference for the journal. The fixed kinds ignore the value.
constexpr int16_t kNoticeGold = 1;
constexpr int16_t kNoticeExperience = 2;
constexpr int16_t kNoticeFixed = 3;
constexpr int16_t kNoticeFixedByMode = 4;
constexpr int16_t kNoticeReputation = 5;
constexpr int32_t kReputationLabel = 0xF00483;
constexpr int16_t kNoticeTime = 6;
constexpr int16_t kNoticeTravelTime = 7;
constexpr int16_t kNoticeCreature = 8;
constexpr int16_t kNoticeJournal = 9;
constexpr int16_t kNoticeFixedLast = 10;
constexpr int16_t kNoticeObject = 11;
constexpr int16_t kNoticeObjectOther = 12;
constexpr int16_t kNoticeJournalQuiet = 13;
// Time notices of shorter spans than this say nothing.
constexpr int32_t kNoticeShortestTime = 4500;
constexpr int kFeedbackCreatureLine = 0x36;
constexpr int kFeedbackJournalHeader = 0x39;
constexpr uint32_t kJournalReferenceColour = 0x64C8FF;
constexpr uint32_t kJournalTextColour = 0x96C8FF;
constexpr uint32_t kJournalOverheadColour = 0xBED7D7;
constexpr int32_t kJournalOverheadTicks = 52;

// A notice's sound: once unless it loops, on the channel in the area, at the creature when one
// speaks it.
void PlayNoticeSound(const CStringSoundRef& sound, int channel, CGameArea* area, const CGameSprite* at) {
    if (!sound.m_name.IsSet()) return;
    CSoundSample sample;
    sample.SetResource(sound.m_name);
    if (!sample.IsLooping()) sample.SetFireAndForget(true);
    sample.SetChannel(channel, area);
    if (at != nullptr) sample.PlayAt(at->m_pos.x, at->m_pos.y, 0, false);
    else sample.Play(false);
}

// Takes out one entry at most, so an id listed twice stays in the list once. The answer tells the
// caller whether there was anything to remove.
bool RemoveFirst(CPointerList& list, int32_t id) {
    CPointerList::Position p = list.Find(IdToEntry(id));
    if (p == nullptr) return false;
    list.RemoveAt(p);
    return true;
}

// Empty places hold -1, so asking for -1 succeeds whenever the party has a free place. Callers
// therefore rule out -1 before they ask.
bool InPortraitOrder(const int32_t (&ids)[CVelGame::kPortraitPlaces], int32_t id) {
    for (int32_t entry : ids)
        if (entry == id) return true;
    return false;
}

bool IsLivingMember(const CGameSprite& creature) {
    return (creature.GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) == 0;
}

}  // namespace

// Membership is held in two arrays. m_aPortraitIds is the display order, and removal closes its
// gaps; m_aPartyIds keeps a member in a fixed slot, and removal leaves a hole of -1 there.
// m_nCharacterCount belongs to the portrait order, so a change to one of the three has to be
// carried through to the others. The answer is 1 when the creature joined and 0 otherwise.
int CVelGame::AddCharacterToParty(int32_t id, int portraitSlot) {
    if ((id != -1 && InPortraitOrder(m_aPortraitIds, id)) || m_nCharacterCount >= kPortraitPlaces) return 0;
    // A creature holds one role at a time, so joining the party ends its place among the allies,
    // the familiars and the global creatures.
    if (IsAlly(id)) RemoveAlly(id);
    if (IsFamiliar(id)) RemoveFamiliar(id);
    RemoveFirst(m_lstGlobalCreatures, id);
    CGameSprite* creature = FindCreatureById(id);
    if (creature == nullptr) return 0;
    // A portrait slot outside the range means "append". With three members and a slot of -1 the
    // newcomer gets place 3, the fourth portrait.
    const int slot = portraitSlot >= 0 && portraitSlot < kPortraitPlaces ? portraitSlot : m_nCharacterCount;
    m_aPortraitIds[slot] = id;
    // The party slot is the first hole, whatever the portrait place. After the member in slot 1
    // has left, the next one to join gets slot 1 even if its portrait stands last.
    for (int32_t& partySlot : m_aPartyIds)
        if (partySlot == -1) {
            partySlot = id;
            break;
        }
    creature->m_bGlobal = 1;
    creature->SetSoundChannels();
    creature->m_interactionDialog = CResourceName(GetRuleBook().GetInteractionDialogFile(creature->m_scriptName));
    UpdatePortraitOnScreens(slot, true);
    ++m_nCharacterCount;
    return 1;
}

// Removes by party slot rather than by id, and goes further than RemoveCharacterFromParty: the
// creature also leaves the global list and its area, and the interface clears the slot. If the
// object no longer exists, the roster is still cleaned up but the answer is 0.
int CVelGame::RemoveCharacterFromSlot(int partySlot) {
    if (partySlot < 0 || partySlot >= kPortraitPlaces) return 0;
    const int32_t id = m_aPartyIds[partySlot];
    if (id == -1) return 0;
    m_aPartyIds[partySlot] = -1;
    // The call needs somewhere to write its overflow answer; nothing here reads it.
    int overflow = 0;
    RemoveCharacterFromParty(id, overflow);
    RemoveFirst(m_lstGlobalCreatures, id);
    CGameSprite* creature = FindCreatureById(id);
    if (creature == nullptr) return 0;
    if (CGameArea* area = creature->m_pArea) {
        // The viewer is taken out with the creature's position and visual range, so this has to
        // come before RemoveFromArea, while the creature still stands in the area.
        area->m_cSightMap.RemoveViewer(creature->m_pos, creature->m_id, creature->GetVisualRange(), true);
        // Zero is left alone so that the count cannot wrap, and kNotCounted is a marker rather
        // than a number, which a decrement would destroy.
        if (area->m_nCharactersPresent != 0 && area->m_nCharactersPresent != CGameArea::kNotCounted)
            --area->m_nCharactersPresent;
        creature->RemoveFromArea();
    }
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool hosting = network != nullptr && network->IsSessionActive() && network->IsHost();
    // The script numbers slots from 1, so party slot 0 is passed as 1.
    UICallScriptFunction("clearCharacterSlot", {partySlot + 1, hosting});
    return 1;
}

// Looks through the portrait order first and the overflow list second. The overflow argument
// becomes 1 only when the id was found and removed in the second, so a caller can tell a departing
// member from one that was still waiting.
int CVelGame::RemoveCharacterFromParty(int32_t id, int& overflow) {
    for (int i = 0; i < kPortraitPlaces; ++i) {
        // Without the test for -1, a call with no id would match the first empty place and lower
        // the count for nobody.
        if (id == -1 || m_aPortraitIds[i] != id) continue;
        overflow = 0;
        // The party slots are cleared but not shifted, so the remaining members keep their slot
        // numbers.
        for (int32_t& partySlot : m_aPartyIds)
            if (partySlot == id) partySlot = -1;
        CGameSprite* creature = FindCreatureById(id);
        if (creature != nullptr) m_selectedGroup.RemoveMember(*creature);
        // A member whose object is gone leaves the portrait order too, or the party would go on
        // counting it; the answer stays 0.
        for (int j = i; j + 1 < kPortraitPlaces; ++j) m_aPortraitIds[j] = m_aPortraitIds[j + 1];
        // The shift copies the last place down, so the original must be emptied or a full party
        // would list its last member twice. For example A, B, C with B removed becomes A, C and
        // four empty places, and the count drops from 3 to 2.
        m_aPortraitIds[kPortraitPlaces - 1] = -1;
        if (m_nCharacterCount > 0) --m_nCharacterCount;
        m_aPortraitIds[m_nCharacterCount] = -1;
        if (creature == nullptr) return 0;
        m_lstRemovedMembers.AddHead(IdToEntry(id));
        // The count has already dropped, so it now names the portrait place that has just become
        // empty: 2 when a party of three loses a member.
        RefreshPortraitOnScreens(m_nCharacterCount);
        return 1;
    }
    overflow = 0;
    // The count and the array size are both checked, so a count larger than the array cannot lead
    // to a read past its end.
    for (int i = 0; i < m_nOverflowCount && i < m_aOverflowIds.GetSize(); ++i) {
        if (id == -1 || int32_t(reinterpret_cast<intptr_t>(m_aOverflowIds[i])) != id) continue;
        if (FindObjectById(id) == nullptr) return 0;
        overflow = 1;
        m_aOverflowIds.RemoveAt(i);
        --m_nOverflowCount;
        return 1;
    }
    return 0;
}

namespace {

// Shared by AddAlly and AddFamiliar. It refuses an id that is already a member, an ally or a
// familiar, which keeps the three roles apart and prevents duplicates. To change a creature's
// role, take it out of its present one first, as AddCharacterToParty does.
int AddToCompanionList(CVelGame& game, CPointerList& list, int32_t id) {
    if ((id != -1 && InPortraitOrder(game.m_aPortraitIds, id)) || game.IsAlly(id) || game.IsFamiliar(id)) return 0;
    list.AddTail(IdToEntry(id));
    CGameSprite* creature = FindCreatureById(id);
    if (creature == nullptr) return 0;
    creature->SortKnownSpells();
    return 1;
}

}  // namespace

int CVelGame::AddAlly(int32_t id) { return AddToCompanionList(*this, m_lstAllies, id); }

int CVelGame::AddFamiliar(int32_t id) { return AddToCompanionList(*this, m_lstFamiliars, id); }

int CVelGame::RemoveAlly(int32_t id) { return RemoveFirst(m_lstAllies, id) ? 1 : 0; }

int CVelGame::RemoveFamiliar(int32_t id) { return RemoveFirst(m_lstFamiliars, id) ? 1 : 0; }

bool CVelGame::IsFamiliar(int32_t id) const { return m_lstFamiliars.Find(IdToEntry(id)) != nullptr; }

// Writes at the count rather than at the array's own end, so m_nOverflowCount decides where the
// list stops and must move with each insertion and removal.
int CVelGame::AddToOverflow(int32_t id) {
    m_aOverflowIds.SetAtGrow(m_nOverflowCount, IdToEntry(id));
    ++m_nOverflowCount;
    return 1;
}

// Together with AddToOverflow this makes a queue: the creature that has waited longest comes out
// first. When the list is empty, id is left untouched, so check the answer before using it.
bool CVelGame::TakeFirstFromPickPartyList(int32_t& id) {
    if (m_nOverflowCount <= 0 || m_aOverflowIds.GetSize() <= 0) return false;
    id = int32_t(reinterpret_cast<intptr_t>(m_aOverflowIds[0]));
    m_aOverflowIds.RemoveAt(0);
    --m_nOverflowCount;
    return true;
}

void CVelGame::AddPartyGold(int32_t amount) {
    if (amount == 0) return;
    // In a session the gold is not changed here; the request goes out as a message, and the caller
    // must not expect m_nPartyGold to have moved on return.
    if (IsApplicationSessionActive()) {
        SendToRouter(new CMessageAddPartyGold(amount, 1, 0));
        return;
    }
    // Spending more than the party has empties the purse instead of going negative: 50 gold and an
    // amount of -80 leave 0. The comparison is made in 64 bits because the most negative 32-bit
    // amount has no positive counterpart in 32 bits.
    if (amount < 0 && int64_t(m_nPartyGold) < -int64_t(amount))
        m_nPartyGold = 0;
    else
        m_nPartyGold = int32_t(uint32_t(m_nPartyGold) + uint32_t(amount));
}

int32_t CVelGame::GetDifficultyMultiplier() const {
    return IsApplicationSessionActive() ? m_options.m_nMPDifficultyMultiplier : m_options.m_nDifficultyMultiplier;
}

// Adjusts the amount for difficulty, splits it among the living members and sends each a share as
// an effect. The dead and the missing get nothing and do not reduce the others' shares. The return
// value is the size of the whole party, not the number of members who were paid.
int CVelGame::AddExperienceToParty(int32_t amount) {
    int32_t total = amount;
    if (!m_options.m_bNoDifficultyXPBonus) {
        const int32_t m = GetDifficultyMultiplier();
        // A negative multiplier counts double and as a bonus. With -25 the factor is 50, so 1000
        // points become 1500; with +25 the factor stays 25 and they become 1250.
        const int32_t f = m < 0 ? int32_t(uint32_t(m) * uint32_t(-2)) : m;
        total = int32_t(uint32_t(amount) + uint32_t(int32_t(uint32_t(amount) * uint32_t(f)) / 100));
    }
    auto living = [this](int place) -> CGameSprite* {
        CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        return member != nullptr && IsLivingMember(*member) ? member : nullptr;
    };
    // The limit guards the portrait array in both loops below, which must visit the same places or
    // the shares would not add up to the total.
    const int count = m_nCharacterCount < kPortraitPlaces ? m_nCharacterCount : kPortraitPlaces;
    uint32_t n = 0;
    for (int place = 0; place < count; ++place) n += living(place) != nullptr;
    // Avoids a division by zero when nobody is alive. The notice still appears, but the second
    // loop then finds no one to pay.
    if (n == 0) n = 1;
    const uint32_t share = uint32_t(total) / n;
    uint32_t rest = uint32_t(total) % n;
    ShowFeedbackFlash(kNoticeExperience, total);
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeExperience);
    record.m_nTiming = 1;
    for (int place = 0; place < count; ++place) {
        CGameSprite* member = living(place);
        if (member == nullptr) continue;
        // The remainder goes out one point at a time from the front of the portrait order, so
        // nothing is lost to rounding: 1000 points among three make 334, 333 and 333.
        record.m_nParam1 = int32_t(share + (rest > 0 ? 1 : 0));
        if (rest > 0) --rest;
        CActiveEffect* effect = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
        SendToRouter(new CMessageAddEffect(effect, member->m_id, member->m_id));
    }
    return m_nCharacterCount;
}

// The column is the kind of event and the row the present reputation. Reputation is stored in
// tenths, so 120 is 12 points and selects row 11.
void CVelGame::ApplyReputationReaction(int column) {
    const CTextTable& table = GetRuleBook().m_tabReputati;
    const int row = m_nReputation / 10 - 1;
    // The last test covers a reputation below 10, which has no row. Outside the table the default
    // cell is used instead.
    const bool outside = column < 0 || column >= table.GetColumnCount() || row >= table.GetRowCount() ||
                         m_nReputation / 10 <= 0;
    const CTextString cell = outside ? table.GetDefault() : table.GetAtIndex(column, row);
    int value = 0;
    // A cell that is not a number, or that holds zero, leaves the reputation as it is.
    if (std::sscanf(cell.c_str(), "%d", &value) == 1 && value != 0) ChangeReputation(value, false);
}

// Uses the same reputation rows as ApplyReputationReaction. The low four bits of the alignment
// give the column: 0x12 has 2 there and so reads column 1, neutral. The answer is 0 if the cell
// holds no number.
int16_t CVelGame::GetHappinessAt(uint8_t alignment) const {
    const CTextTable& table = GetRuleBook().m_tabHAPPY;
    const int row = m_nReputation / 10 - 1;
    // Good, neutral and evil by the moral half of the alignment.
    const int column = int(alignment & 0x0F) - 1;
    const bool outside = column < 0 || column > 2 || column >= table.GetColumnCount() || row < 0 || row >= table.GetRowCount();
    int value = 0;
    std::sscanf((outside ? table.GetDefault() : table.GetAtIndex(column, row)).c_str(), "%d", &value);
    return int16_t(value);
}

// Brings the members in line with m_nReputation: each gets the happiness for its own alignment,
// then the reputation effect, then a check of its fallen status. Call it after the reputation has
// changed, since the value is read here and not passed in.
void CVelGame::ApplyReputationToParty() {
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeReputation);
    record.m_nParam1 = m_nReputation;
    record.m_nParam2 = 1;
    record.m_nTiming = 1;
    const bool session = IsApplicationSessionActive();
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        CGameSprite* member = FindCreatureById(m_aPortraitIds[place]);
        // In a session each machine handles the members it owns; without this test a member would
        // receive the same messages from several machines.
        if (member == nullptr || (session && !member->IsOwnedLocally())) continue;
        SendToRouter(new CMessageSetHappiness(GetHappinessAt(member->GetAlignment(member->m_objectSpecifier)), member->m_id, member->m_id));
        if (CActiveEffect* effect = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1))
            SendToRouter(new CMessageAddEffect(effect, member->m_id, member->m_id));
        member->CheckFallenStatus(m_nReputation);
    }
}

// Expects a party slot, not a portrait place; the two differ as soon as somebody has left. An
// empty slot and one out of range both give -1.
int32_t CVelGame::GetPartyMemberId(int slot) const {
    return slot >= 0 && slot < kPortraitPlaces ? m_aPartyIds[slot] : -1;
}

// Empty slots hold -1, so searching for -1 returns the first free slot.
int CVelGame::FindCharacterSlot(int32_t id) const {
    for (int slot = 0; slot < kPortraitPlaces; ++slot)
        if (m_aPartyIds[slot] == id) return slot;
    return -1;
}

// Takes a portrait place and returns the inventory slot number itself, not its position within the
// backpack group. The answer is -1 both for a full backpack and for a place without a creature.
int CVelGame::FindEmptyInventorySlot(int portraitSlot) const {
    const int32_t id = portraitSlot >= 0 && portraitSlot < m_nCharacterCount && portraitSlot < kPortraitPlaces
                           ? m_aPortraitIds[portraitSlot]
                           : -1;
    const CGameSprite* creature = id != -1 ? FindCreatureById(id) : nullptr;
    if (creature == nullptr) return -1;
    const CRuleBook& rules = GetRuleBook();
    const int32_t count = rules.GetItemSlotCount(kBackpackGroup);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t slot = rules.GetItemSlot(kBackpackGroup, i);
        if (slot >= 0 && creature->GetItemInSlot(slot) == nullptr) return slot;
    }
    return -1;
}

// All the conditions are checked before anything changes, so a false answer leaves both
// inventories as they were. An occupied target slot is refused, not swapped.
bool CVelGame::TransferItemToSlot(CGameSprite& source, int sourceSlot, CGameSprite& target, int targetSlot) {
    CItemInstance* item = source.GetItemInSlot(sourceSlot);
    if (item == nullptr || !target.m_inventory.IsSlot(targetSlot) || target.m_inventory[targetSlot] != nullptr)
        return false;
    // The item is unequipped while it still lies in its source slot, and equipped below only once
    // it lies in the target slot. Both calls work on the slot they are given, so the move has to
    // stay between them.
    item->Unequip(source, sourceSlot, true, false);
    target.m_inventory[targetSlot] = std::move(source.m_inventory[sourceSlot]);
    // Backpack items are carried, not worn.
    if (GetRuleBook().FindItemSlotPosition(kBackpackGroup, targetSlot) < 0) item->Equip(target, targetSlot, false);
    return true;
}

// An empty party counts as level 1. The fraction is dropped: levels 10, 12 and 15 add up to 37 and
// give 12.
uint8_t CVelGame::GetPartyAverageLevel() const {
    if (m_nCharacterCount <= 0) return 1;
    // Summed wide: six members of level 50 overflow a byte.
    uint32_t sum = 0;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place)
        if (const CGameSprite* member = FindCreatureById(m_aPortraitIds[place]))
            sum += uint8_t(member->GetActiveStats().GetAverageLevel(member->m_objectSpecifier.GetClass()));
    return uint8_t(sum / uint32_t(m_nCharacterCount));
}

uint32_t CVelGame::GetPartyGameKills() const {
    uint32_t sum = 0;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place)
        if (const CGameSprite* member = FindCreatureById(m_aPortraitIds[place]))
            sum += member->m_partyStatistics.m_nGameKills;
    return sum;
}

uint8_t CVelGame::ToggleAI() {
    m_bPartyAI = m_bPartyAI ? 0 : 1;
    UISetScriptInt("aiButtonToggle", m_bPartyAI);
    return m_bPartyAI;
}

void CVelGame::ToggleHealthbar(int32_t slot) {
    // Each slot has one bit, so slot 2 flips the value 4. The mask keeps the shift within the 32
    // bits C++ allows, and the cast drops bits above the eighth, so slots 8 to 31 change nothing.
    m_options.m_nHealthBarSettings ^= uint8_t(1u << (uint32_t(slot) & 31u));
}

int CVelGame::GetPaletteSize(int gradient) const { return GetColorPaletteSize(gradient); }

void CVelGame::CompactContainerById(int32_t id) {
    CGameEntity* object = FindObjectById(id);
    // The cast below is unchecked, so the object's kind must be tested first; ids of other objects
    // are ignored.
    if (object != nullptr && object->GetObjectType() == ObjectKind::kContainer)
        static_cast<CGameContainer*>(object)->CompactItems();
}

// Turns a kind and a value into a message, sent through the router. The two journal kinds are
// handed on to ShowJournalNotice, and unknown kinds do nothing.
void CVelGame::ShowFeedbackFlash(int16_t kind, int32_t value) {
    if ((m_options.m_nEffectTextLevel & kNoticeEnabled) == 0) return;
    CStringTable* strings = g_pVastelHollin != nullptr ? &g_pVastelHollin->GetStringTable() : nullptr;
    // Without a string table the result is empty, and the amounts below are then shown as a bare
    // number.
    const auto fetch = [strings](int32_t reference) {
        CStringFetchResult fetched;
        if (strings != nullptr) strings->Fetch(reference, fetched);
        return fetched;
    };
    // This helper returns the message unsent so that a branch can still set flags on it, while
    // plainReference sends its own at once.
    const auto plainText = [](const CTextString& text) {
        auto* message = new CMessageDisplayText(CTextString(), text, 0, kNoticeColour, -1, -1, -1);
        message->m_bShowInPrivate = 1;
        return message;
    };
    const auto plainReference = [](int32_t reference, int32_t source, int32_t target) {
        auto* message = new CMessageDisplayStringRef(-1, reference, 0, kNoticeColour, -1, source, target);
        message->m_nFlag = 1;
        SendToRouter(message);
    };
    switch (kind) {
    case kNoticeGold:
    case kNoticeExperience: {
        if (value == 0) return;
        const bool gold = kind == kNoticeGold;
        const int32_t reference = gold ? (value > 0 ? 0xF00077 : 0xF00093) : (value > 0 ? 0xF00076 : 0xF00092);
        // The sign is expressed by the choice of string, so only the size is printed: -50 shows as
        // 50. Negating as unsigned also copes with the most negative value, which a signed
        // negation would overflow.
        const uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
        const CStringFetchResult fetched = fetch(reference);
        PlayNoticeSound(fetched.m_sound, 15, GetVisibleArea(), nullptr);
        CTextString number;
        number.Format("%d", int(magnitude));
        auto* message = plainText(fetched.m_text.IsEmpty() ? number : fetched.m_text + ": " + number);
        if (!gold) message->m_bOverObject = 1;
        SendToRouter(message);
        return;
    }
    case kNoticeReputation: {
        // The change in whole points, signed, behind the record sheet's reputation label, spoken
        // by the leader: so it also reaches the combat log and stands over the leader in engine
        // mode 3, where a notice of nobody shows nowhere.
        if (value == 0) return;
        const CStringFetchResult fetched = fetch(kReputationLabel);
        CTextString number;
        // The plus sign in the format makes gains explicit: 1 shows as +1 and -2 as -2.
        number.Format("%+d", int(value));
        const int32_t leader = GetLeaderId();
        SendToRouter(new CMessageDisplayText(CTextString(), fetched.m_text.IsEmpty() ? number : fetched.m_text + ": " + number,
                                             0, kNoticeColour, -1, leader, leader));
        return;
    }
    case kNoticeFixed:
        plainReference(0x4B38, -1, -1);
        return;
    case kNoticeFixedByMode:
        plainReference(g_nEngineMode == 3 ? 0x4B3A : 0xF00094, -1, -1);
        return;
    case kNoticeTime:
    case kNoticeTravelTime: {
        if (value < kNoticeShortestTime) return;
        auto* message = plainText(m_worldTimer.FormatTimeString(uint32_t(value), kind == kNoticeTime ? 0xF00089 : 0xF000A6));
        if (kind == kNoticeTravelTime && g_nEngineMode == 3) message->m_bOverObject = 1;
        SendToRouter(message);
        return;
    }
    case kNoticeCreature: {
        const CGameSprite* creature = FindCreatureById(value);
        if (creature == nullptr) return;
        plainReference(GetFeedbackStrref(creature->m_scriptName, kFeedbackCreatureLine), 0, value);
        return;
    }
    case kNoticeJournal:
    // Both kinds show the entry and highlight the journal button; the quiet one merely omits the
    // popup.
    case kNoticeJournalQuiet: ShowJournalNotice(kind == kNoticeJournal, value); return;
    case kNoticeFixedLast: plainReference(0xF000CD, -1, -1); return;
    case kNoticeObject:
    case kNoticeObjectOther:
        SendToRouter(new CMessageDisplayStringRefSound(-1, kind == kNoticeObject ? 0xF000CC : 0xF000A5, 0, kNoticeColour,
                                                       value, value));
        return;
    default: return;
    }
}

// Needs a living object for the leader, because the header line is chosen by the leader's script
// name. In engine mode 3 the header appears over the leader and the function ends there; otherwise
// a message is sent and the interface scripts run.
void CVelGame::ShowJournalNotice(bool flash, int32_t text) {
    const int32_t leaderId = GetLeaderId();
    CGameSprite* leader = leaderId != -1 ? FindCreatureById(leaderId) : nullptr;
    if (leader == nullptr) return;
    const int32_t header = GetFeedbackStrref(leader->m_scriptName, kFeedbackJournalHeader);
    CStringFetchResult headerText, entryText;
    if (g_pVastelHollin != nullptr) {
        g_pVastelHollin->GetStringTable().Fetch(header, headerText);
        g_pVastelHollin->GetStringTable().Fetch(text, entryText);
    }
    if (g_nEngineMode == 3) {
        if (CGameArea* area = GetVisibleArea()) {
            auto* line = new COverheadText(headerText.m_text, -1, -1, leaderId, kJournalOverheadColour, 7, 0);
            line->SetExpiry(kJournalOverheadTicks);
            area->AddOverheadText(line, false, false);
        }
        PlayNoticeSound(headerText.m_sound, leader->GetSoundChannel(), leader->m_pArea, leader);
        return;
    }
    // The first line, without the blanks in front of it.
    std::string first = entryText.m_text.c_str();
    // An entry without a line break is kept whole, since find then gives npos. If the line holds
    // nothing but blanks, the next step erases all of it, and the fixed references are shown
    // instead. "  Find the ring" followed by more lines becomes "Find the ring".
    first = first.substr(0, first.find('\n'));
    first.erase(0, first.find_first_not_of(" \t\r\v\f"));
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // In a session the host alone sends the message, so the notice is not repeated by each
    // machine. Clients skip this block but still run the scripts below.
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) {
        if (first.empty()) {
            auto* message = new CMessageDisplayStringRef(0xF00088, 0xF00087, kNoticeColour, kJournalReferenceColour, -1,
                                                         0, leaderId);
            message->m_bShowInPrivate = 1;
            SendToRouter(message);
        } else {
            auto* message = new CMessageDisplayText(headerText.m_text, CTextString(first.c_str()), kNoticeColour,
                                                    kJournalTextColour, -1, -1, leaderId);
            message->m_bShowInPrivate = 1;
            SendToRouter(message);
        }
    }
    CTextString call;
    if (flash && m_options.m_bJournalPopups == 1) {
        call.Format("showTextFlash(%d, %d, %d)", int(0xF00088), int(text), 4000);
        UIRunScriptText(call.c_str(), true);
    }
    call.Format("highlightJournalButton(%d)", int(text));
    UIRunScriptText(call.c_str(), true);
}

void CVelGame::CenterOnGroupLeader() {
    CGameEntity* leader = FindObjectById(m_selectedGroup.GetFirstId());
    if (leader == nullptr || leader->m_pArea == nullptr) return;
    CVelmora& view = leader->m_pArea->m_cViewport;
    const int32_t w = view.m_rScreen.right - view.m_rScreen.left;
    const int32_t h = view.m_rScreen.bottom - view.m_rScreen.top;
    // The view is placed by its top left corner, so half its size is subtracted: a leader at x
    // 1000 in a view 800 wide puts the left edge at 600.
    view.SetViewPosition(leader->m_pos.x - w / 2, leader->m_pos.y - h / 2, true);
}
