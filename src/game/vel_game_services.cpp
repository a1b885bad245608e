// The game object's services to the other subsystems: the party, allies, familiars, cached stores,
// feedback references, the protagonist's tokens and small look-ups.
#include <cstdlib>

#include "animation/animation_holder.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/session/message_remove_familiar_choice.h"
#include "messages/session/multiplayer_messages.h"
#include "messages/message_router.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/objects/resource.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/shop.h"
#include "screens/panels/screen_map.h"
#include "screens/world/screen_world.h"
#include "ui/script_calls/ui_script_file.h"

namespace {

// Other subsystems ask the game object here about the party, allies, familiars, cached stores and
// texts. Most calls are look-ups that answer a miss with a neutral value such as -1, null, 0 or an
// empty name. Familiars carry shared state: ChooseFamiliar uses up a name from the lists and sends
// a message with the data RemoveFamiliarName needs to drop the same name. SetProtagonistTokens
// fills the text tokens from the creature, the gendered table and the rule tables.
constexpr int kFamiliarLevels = CVelGame::kFamiliarGroups;

// Feedback line kinds and their engine strings outside engine mode 3.
struct SFeedbackText {
    int kind;
    int32_t reference;
};
// Searched from the front by kind. The numbers have gaps, and a kind in a gap, such as 48 or 53,
// gives -1.
constexpr SFeedbackText kFeedbackTexts[] = {
    {22, 0xF0006D}, {23, 0xF0006F}, {27, 0xF00057}, {28, 0xF00058}, {29, 0xF00059}, {30, 0xF0005A},
    {31, 0xF0005B}, {32, 0xF0008D}, {33, 0xF0008C}, {34, 0xF000C0}, {35, 0xF000C1}, {36, 0xF000BE},
    {37, 0xF0007D}, {38, 0xF0007E}, {39, 0xF0008B}, {40, 0xF00071}, {41, 0xF00072}, {42, 0xF00099},
    {43, 0xF0009A}, {44, 0xF00098}, {45, 0xF0008A}, {46, 0xF00064}, {47, 0xF00063}, {49, 0xF000A0},
    {50, 0xF000A3}, {51, 0xF000A2}, {52, 0xF000A1}, {54, 0xF00084}, {55, 0xF00083}, {57, 0xF00088},
    {66, 0xF000A4},
};

// The protagonist's gendered tokens: the text for gender 2, then for any other gender.
struct SGenderedToken {
    const char* token;
    int32_t female, other;
};
// PRO_HISHER and PRO_HIMHER share one text for gender 2 but differ for the others, so they need
// separate rows.
constexpr SGenderedToken kGenderedTokens[] = {
    {"PRO_SIRMAAM", 0xF002AA, 0xF002FD},        {"PRO_GIRLBOY", 0xF00261, 0xF00214},
    {"PRO_BROTHERSISTER", 0xF002FE, 0xF00215},  {"PRO_LADYLORD", 0xF0029D, 0xF002A9},
    {"PRO_MALEFEMALE", 0xF00252, 0xF002AF},     {"PRO_HESHE", 0xF002FB, 0xF0026A},
    {"PRO_HISHER", 0xF0026B, 0xF0026D},         {"PRO_HIMHER", 0xF0026B, 0xF0026C},
    {"PRO_MANWOMAN", 0xF00321, 0xF002B0},       {"PRO_SONDAUGHTER", 0xF0022F, 0xF00302},
    {"PRO_MASTERMISTRESS", 0xF002B7, 0xF002B1},
};

}  // namespace

// Bit n stands for portrait place n: places 0 and 2 give 1 + 4 = 5. Outside a session each
// character found counts; in a session only those owned by this machine's player do. The mask has
// room for eight places.
uint8_t CVelGame::GetLocalPartyMask() const {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    const bool session = network != nullptr && network->IsSessionActive();
    uint8_t mask = 0;
    for (int place = 0; place < m_nCharacterCount && place < kPortraitPlaces; ++place) {
        CGameEntity* object = nullptr;
        // A character that cannot be found leaves its bit clear without moving the bits of those
        // after it.
        if (GetObjectIdTable().Lookup(m_aPortraitIds[place], object) != CObjectIdTable::kFound || object == nullptr)
            continue;
        if (session && object->m_ownerPlayerId != network->m_nOwnPlayerId) continue;
        mask |= uint8_t(1u << place);
    }
    return mask;
}

int CVelGame::GetCharacterSlotOfId(int32_t id) const {
    // Without this, -1 would match a slot that holds -1 and come back as a valid position.
    if (id == -1) return -1;
    for (int slot = 0; slot < kPortraitPlaces; ++slot)
        if (m_aPartyIds[slot] == id) return slot;
    return -1;
}

bool CVelGame::IsAlly(int32_t id) const {
    // The list keeps ids in its pointer entries, not addresses. The id is widened the same way for
    // the search, and the entries must not be dereferenced or deleted.
    return m_lstAllies.Find(reinterpret_cast<void*>(intptr_t(id))) != nullptr;
}

// Counts allies of gender 6 or 9 that are in an area. GetNext moves the position on before the
// checks, so a skipped ally cannot stall the loop.
int CVelGame::CountSummonedAllies() const {
    int count = 0;
    for (CPointerList::Position p = m_lstAllies.GetHeadPosition(); p != nullptr;) {
        const CGameEntity* ally = FindObjectById(EntryToId(m_lstAllies.GetNext(p)));
        if (ally == nullptr || ally->m_pArea == nullptr) continue;
        const uint8_t gender = ally->m_objectSpecifier.m_gender;
        count += gender == 6 || gender == 9;
    }
    return count;
}

// Counts gender 5 with one of two animation ids. Unlike the count above, it includes allies
// outside an area.
int CVelGame::CountAlliesOfAnimation() const {
    int count = 0;
    for (CPointerList::Position p = m_lstAllies.GetHeadPosition(); p != nullptr;) {
        const CGameSprite* ally = FindCreatureById(EntryToId(m_lstAllies.GetNext(p)));
        if (ally == nullptr || ally->m_objectSpecifier.m_gender != 5) continue;
        const uint16_t animation = ally->GetAnimationId();
        count += animation == 0x7F3B || animation == 0x7F3C;
    }
    return count;
}

// Each half of the byte runs from 1 to 3, and the pair maps to 0 to 8: 0x11 gives 3 + 1 - 4 = 0,
// 0x23 gives 6 + 3 - 4 = 5, 0x33 gives 8. A zero half can go below zero and wrap, as 0x10 does to
// 255, so callers must check the range.
uint8_t CVelGame::GetAlignmentIndex(uint8_t alignment) {
    return uint8_t((alignment >> 4) * 3 + (alignment & 0x0F) - 4);
}

// Levels outside 1 to kFamiliarLevels are pulled to the nearest end, so the result can index the
// lists unchecked.
int CVelGame::GetFamiliarLevelIndex(int level) {
    if (level < 1) level = 1;
    if (level > kFamiliarLevels) level = kFamiliarLevels;
    return level - 1;
}

// Draws a random name for the level and alignment and takes it out of its list, so it is not drawn
// again from that entry. The name stays empty when the alignment is unusable.
void CVelGame::ChooseFamiliar(int level, uint8_t alignment, CResourceName& name) {
    name = CResourceName();
    const int levelIndex = GetFamiliarLevelIndex(level);
    const uint8_t alignmentIndex = GetAlignmentIndex(alignment);
    if (alignment == 0 || alignmentIndex >= kFamiliarGroups) return;
    CPointerList& list = m_aFamiliarLists[alignmentIndex][levelIndex];
    // A used-up list falls back to the alignment's default, which can be given repeatedly and
    // sends no message.
    if (list.IsEmpty()) {
        name = m_aDefaultFamiliars[alignmentIndex];
        return;
    }
    // Scales a 15-bit random number to the list's length: 16384 with 5 names gives 81920 >> 15 =
    // 2. The highest, 32767, gives 4, so the index stays below the count.
    const int index = ((EngineRand() & 0x7FFF) * list.GetCount()) >> 15;
    const CPointerList::Position position = list.FindIndex(index);
    // Entries are held as CObjectBase pointers, so the cast goes through that base; a direct cast
    // could give a wrong address if the base is not at the start of the object.
    auto* element = static_cast<CFamiliarName*>(static_cast<CObjectBase*>(list.GetAt(position)));
    list.RemoveAt(position);
    // Copied out before the element is deleted, as both the caller and the message still need it.
    name = element->m_name;
    delete element;
    if (g_pVastelHollin != nullptr)
        g_pVastelHollin->GetMessageRouter().SendMessage(
            new CMessageRemoveFamiliarChoice(name, alignmentIndex, uint8_t(levelIndex)), 0);
}

// Removes the first match only; a duplicate stays for a later draw. Indexes out of range and names
// not in the list change nothing.
void CVelGame::RemoveFamiliarName(const CResourceName& name, int alignmentIndex, int levelIndex) {
    if (alignmentIndex < 0 || alignmentIndex >= kFamiliarGroups || levelIndex < 0 || levelIndex >= kFamiliarLevels)
        return;
    CPointerList& list = m_aFamiliarLists[alignmentIndex][levelIndex];
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
        // GetNext moves p on, so the entry's own position is kept for the removal.
        const CPointerList::Position at = p;
        auto* element = static_cast<CFamiliarName*>(static_cast<CObjectBase*>(list.GetNext(p)));
        if (!(element->m_name == name)) continue;
        list.RemoveAt(at);
        delete element;
        return;
    }
}

// The cache keeps ownership and, unlike DemandStore, this does not raise the use count, so the
// pointer must not be kept past a ReleaseStore that could free the store.
CShop* CVelGame::FindCachedStore(const CResourceName& name) const {
    for (const std::unique_ptr<CShop>& store : m_apStoreCache)
        if (store != nullptr && store->m_name == name) return store.get();
    return nullptr;
}

int32_t CVelGame::GetFeedbackStrref(const CTextString& name, int kind) const {
    if (g_nEngineMode == 3) return CDuskmantle::GetCompanionFeedbackStrref(name.c_str(), kind);
    for (const SFeedbackText& text : kFeedbackTexts)
        if (text.kind == kind) return text.reference;
    return -1;
}

bool CVelGame::GetJournalOpenable() const {
    const CVastelHollin* app = g_pVastelHollin;
    // The null check matters for the comparison below: with no active screen, a missing world or
    // map screen would otherwise compare equal to it.
    if (app == nullptr || app->GetActiveEngine() == nullptr) return false;
    const CWarp* active = app->GetActiveEngine();
    return active == app->GetEngineWorld() || active == app->GetEngineMap();
}

// Gives 0 both when there are no global variables and when "Appearance" was never set.
int32_t CVelGame::GetAppearanceVariable() const {
    return m_globalVariables != nullptr ? m_globalVariables->GetInt("Appearance", 0) : 0;
}

int CVelGame::ResetLeaderAnimation(int32_t variant, int32_t value) {
    CGameSprite* leader = FindCreatureById(GetCharacterListId(0));
    if (leader == nullptr || leader->m_animation.m_pAnimation == nullptr) return 0;
    leader->m_animation.m_pAnimation->SetAppearanceVariant(variant, value, 1);
    return 1;
}

// Tests only the top four bits of the id, so 0x3000 to 0x3FFF all match.
bool CVelGame::IsAnkhegAnimation(const CAnimationHolder& animation) {
    return animation.m_pAnimation != nullptr && (animation.m_pAnimation->m_nAnimationId & 0xF000) == 0x3000;
}

// Rebuilds the tokens for this creature, replacing values left by an earlier one. The creature
// must already have its derived stats, which the table rows are tested against.
void CVelGame::SetProtagonistTokens(CGameSprite& creature) {
    if (g_pVastelHollin == nullptr) return;
    CStringTable& strings = g_pVastelHollin->GetStringTable();
    CTextMap& tokens = strings.GetTokens();
    const uint8_t gender = creature.m_objectSpecifier.m_gender;
    // Selected before any text is fetched, so the fetches below run with this gender's table.
    // Other genders leave the selection as it was.
    if (gender == 1) strings.SetSelectedTable(0);
    if (gender == 2) strings.SetSelectedTable(1);

    tokens.GetOrAdd("CHARNAME") = creature.GetName();
    tokens.GetOrAdd("PRO_RACE") = FetchString(m_ruleTables->GetRaceTextStrref(creature.m_objectSpecifier.m_race));
    CTextString classTitle;
    m_ruleTables->GetClassTitleLower(creature.m_objectSpecifier.m_class, creature.GetKit(), 0, classTitle, &creature);
    tokens.GetOrAdd("PRO_CLASS") = classTitle;
    for (const SGenderedToken& t : kGenderedTokens) tokens.GetOrAdd(t.token) = FetchString(gender == 2 ? t.female : t.other);

    const CTextTable& table = m_ruleTables->m_tabTOKENTXT;
    const CCreatureStats& stats = *creature.m_derivedStats;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        // Column 1 switches a row on; text that is no number reads as 0 and switches it off.
        if (std::atoi(table.GetAtIndex(1, row).c_str()) == 0) continue;
        const int16_t statId = int16_t(std::atoi(table.GetAtIndex(2, row).c_str()));
        const int16_t value = int16_t(std::atoi(table.GetAtIndex(3, row).c_str()));
        const int16_t mode = int16_t(std::atoi(table.GetAtIndex(4, row).c_str()));
        const int32_t stat = stats.GetStat(statId);
        // Mode 0 asks for an exact match, any other mode for more than the value. A stat of 10
        // against 10 takes column 5 in mode 0 but column 6 in mode 1.
        const bool holds = mode == 0 ? stat == value : stat > value;
        tokens.GetOrAdd(table.GetAtIndex(0, row)) = table.GetAtIndex(holds ? 5 : 6, row);
    }
    // Protected: a UI without the function logs the error instead of ending the program.
    UIRunScriptText("buildQuestsTable()");
}

// Key '1' steps the code through '1', '2', '3', '4' and back to '1'; any other stored value also
// starts at '1'. The code advances even if the selected creature has no animation to show it.
void CVelGame::CycleDebugAppearance(char key) {
    CGameSprite* creature = FindCreatureById(GetFirstSelectedId());
    if (creature == nullptr || key != '1') return;
    m_nDebugArmorCode = m_nDebugArmorCode >= '1' && m_nDebugArmorCode < '4' ? char(m_nDebugArmorCode + 1) : '1';
    if (CCreatureAnimation* animation = creature->m_animation.m_pAnimation.get())
        animation->SetArmorCode(m_nDebugArmorCode, creature->m_colors);
}
