// Item instances: construction, random treasure, per-copy state, item-file accessors, effects and
// wearing.
#include "rules/item_instance.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "animation/creature_animation.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "media/sound/sound_sample.h"
#include "resources/objects/resource_types.h"
#include "rules/item_file.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "world/objects/game_entity.h"

namespace {

// The group that GetEquipKind treats as shields. Equip and Unequip use it to tell an off-hand
// weapon from a main one.
constexpr int kOffHandGroup = 8;

// Null without an active rule book, and possibly with one, so callers test the result.
const CRuleBookGame* ActiveGame() {
    const CRuleBook* rules = GetActiveRuleBook();
    return rules ? rules->GetGame() : nullptr;
}

// Without a rule book no slot belongs to a group, and a weapon then counts as main hand.
bool InGroup(int group, int slot) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (!rules) return false;
    for (int i = 0; i < rules->GetItemSlotCount(group); ++i)
        if (rules->GetItemSlot(group, i) == slot) return true;
    return false;
}

// A decimal number from at most the first nine characters, as the table texts give amounts.
int64_t LeadingNumber(const CTextString& text, int from) {
    // Nine characters at most leave a zero as terminator and keep values below 10^9, so the
    // product of two still fits 64 bits. Parsing stops at the first character that is no digit:
    // "50*200" read from 0 gives 50, and an empty text gives 0.
    char digits[10] = {};
    int n = 0;
    for (int i = from; i < text.GetLength() && n < 9; ++i) digits[n++] = text[i];
    return std::strtoll(digits, nullptr, 10);
}

// The usage fields are 16 bits wide: an amount keeps what they can hold.
uint16_t Amount(int64_t value) { return uint16_t(std::clamp<int64_t>(value, 0, 0xFFFF)); }

}  // namespace

// ---- construction ----

CItemInstance::CItemInstance() { MakeSounds(); }
CItemInstance::~CItemInstance() { Clear(); }

void CItemInstance::MakeSounds() {
    m_pDropSound = std::make_unique<CSoundSample>();
    m_pTakeSound = std::make_unique<CSoundSample>();
}

// The list holds plain pointers that this item owns. GetNext moves p on before the delete, and
// RemoveAll then drops the entries that point to freed effects.
void CItemInstance::DeleteUsabilityEffects() {
    for (CPointerList::Position p = m_usabilityEffects.GetHeadPosition(); p;)
        delete static_cast<CActiveEffect*>(m_usabilityEffects.GetNext(p));
    m_usabilityEffects.RemoveAll();
}

// Does not touch m_dwFlags, so the construct methods set the flags themselves after calling this.
void CItemInstance::Clear() {
    DeleteUsabilityEffects();
    MakeSounds();
    m_resource.Release();
    m_resource.SetName(CResourceName());
    m_nAbilityCount = 0;
    m_nUsage[0] = m_nUsage[1] = m_nUsage[2] = 1;
    m_nExpiry = 0;
}

void CItemInstance::SetResRef(const CResourceName& name) { m_resource.SetName(name); }

// True means that a resource object is bound, not that its data can be loaded. Item tries the
// loading.
bool CItemInstance::IsValid() const { return GetResRef().IsSet() && m_resource.GetResource() != nullptr; }

// The order matters. The counts are stored before the name is resolved, because a random or gold
// name replaces count 0, and the tests on the item file work only once the name is set.
void CItemInstance::ConstructFromRecord(const CResourceName& name, uint16_t usage0, uint16_t usage1, uint16_t usage2,
                                        uint16_t expiry, uint32_t flags) {
    Clear();
    m_dwFlags = 0;
    m_nUsage[0] = usage0;
    m_nUsage[1] = usage1;
    m_nUsage[2] = usage2;
    ResolveRandomTreasure(name);
    // A stored count of 0 would make an empty stack, so stackable items get at least 1 in all
    // three counts.
    if (IsValid() && IsStackable())
        for (uint16_t& u : m_nUsage) u = std::max<uint16_t>(u, 1);
    SetExpiry(expiry);
    m_dwFlags = flags;
    // Refreshes the cached count that GetUsageCount and SetUsageCount test.
    m_nAbilityCount = GetAbilityCount();
    RebuildUsabilityEffects();
    // An item that needs no lore counts as identified whatever flags were stored, and so does one
    // without a resource.
    if (!IsValid() || GetLoreToIdentify() == 0) m_dwFlags |= kIdentified;
}

bool CItemInstance::ConstructFromMessage(std::span<const uint8_t> bytes) {
    CByteReader reader(bytes, "item record");
    CStoredItemRecord record;
    // On a short or bad record the item is still rebuilt, from an empty name with counts of 1, so
    // no state from before the call remains.
    if (!record.Read(reader)) {
        ConstructFromRecord(CResourceName(), 1, 1, 1, 0, 0);
        return false;
    }
    ConstructFromRecord(record.m_name, record.m_nUsage[0], record.m_nUsage[1], record.m_nUsage[2], record.m_nExpiry,
                        record.m_dwFlags);
    return true;
}

// Clear runs before anything is read from other, so other must be a different object. The counts
// are taken as they are, without the minimum of 1 that ConstructFromRecord gives stacks.
void CItemInstance::ConstructCopy(const CItemInstance& other) {
    Clear();
    std::copy(std::begin(other.m_nUsage), std::end(other.m_nUsage), m_nUsage);
    // An expiry already converted lies above 255 and passes through SetExpiry unchanged.
    SetExpiry(other.m_nExpiry);
    m_dwFlags = other.m_dwFlags;
    ResolveRandomTreasure(other.GetResRef());
    m_nAbilityCount = GetAbilityCount();
    RebuildUsabilityEffects();
    if (!IsValid() || GetLoreToIdentify() == 0) m_dwFlags |= kIdentified;
}

// Turns a name into the item to bind, in stages: the rule book's substitution, a draw from the
// random tables, a gold amount, and last a count after a star. Stages that find an amount write it
// to m_nUsage[0], and SetResRef comes at the end with the final text.
void CItemInstance::ResolveRandomTreasure(const CResourceName& name) {
    const CRuleBook* rules = GetActiveRuleBook();
    CResourceName substituted = name;
    if (rules) rules->ResolveRandomTreasure(substituted);
    CTextString text = substituted.GetText();
    text.MakeUpper();
    if (rules) {
        const struct {
            const char* m_pszPrefix;
            const CTextTable* m_pTable;
            bool m_bTwoDraws;
        } tables[] = {{"RNDEQU", &rules->m_tabRNDEQUIP, true},
                      {"RNDTRE", &rules->m_tabRNDTREAS, true},
                      {"RNDMAG", &rules->m_tabRNDMAGIC, true},
                      {"RNDWEP", &rules->m_tabRNDWEP, false},
                      {"RNDSCR", &rules->m_tabRNDSCROL, false}};
        // There is no break after a hit, and the drawn text replaces the name. A cell from the
        // first table that reads "RNDMAG02" is therefore drawn again by the third entry, while one
        // that names an earlier entry is not, so the order of the entries counts.
        for (const auto& t : tables) {
            if (std::strncmp(text.c_str(), t.m_pszPrefix, 6) != 0) continue;
            m_nUsage[0] = 1;
            // Two draws below 10 reach column 18 at most, and more pairs add up to 9 than to any
            // other sum. One draw below 20 reaches column 19.
            const int column = t.m_bTwoDraws ? RandomBelow(10) + RandomBelow(10) : RandomBelow(20);
            // The eighth character picks the row, counted from '1': "RNDTRE03" gives row 2. A
            // shorter name gives a negative row and so the table's default text.
            const int row = (text.GetLength() >= 8 ? text[7] : 0) - '1';
            const CTextTable& table = *t.m_pTable;
            text = column < table.GetColumnCount() && row >= 0 && row < table.GetRowCount()
                       ? table.GetAtIndex(column, row)
                       : table.GetDefault();
            text.MakeUpper();
        }
    }
    // A lone star stands for no item: the emptied text passes the stages below and leaves the name
    // unset.
    if (text == "*") text.Empty();
    // A text that starts with a digit is an amount of gold, either fixed like "75" or a range with
    // a star.
    if (!text.IsEmpty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
        const int star = text.FindChar('*');
        int64_t amount = 0;
        if (star < 0) {
            amount = LeadingNumber(text, 0);
        } else {
            // The number before the star is a percentage of the one after it. For "50*200" low is
            // 100, and the random part adds 1 to 100, so the amount runs from 101 to 200.
            const int64_t a = LeadingNumber(text.Left(star), 0), b = LeadingNumber(text, star + 1);
            const int64_t low = a * b / 100;
            amount = low + 1 + ((int64_t(EngineRand() & 0x7FFF) * (b - low)) >> 15);
        }
        m_nUsage[0] = Amount(amount);
        text = g_goldItemName.GetText();
    }
    // For other items the star separates name and count: "ABC*20" becomes ABC with a count of 20.
    // A star with nothing after it gives 0.
    const int star = text.FindChar('*');
    if (star >= 0) {
        m_nUsage[0] = Amount(LeadingNumber(text, star + 1));
        text = text.Left(star);
    }
    SetResRef(CResourceName(text));
}

// ---- per-copy state ----

int CItemInstance::GetUsageCount(int n) const {
    // Tests the cached ability count, not the file. Counts exist for three abilities, so index 3
    // and above share count 0. An item with no abilities still reports its stack size for index 0.
    if (n >= 0 && n < m_nAbilityCount) return n == 1 ? m_nUsage[1] : n == 2 ? m_nUsage[2] : m_nUsage[0];
    return n == 0 && IsStackable() ? m_nUsage[0] : 0;
}

void CItemInstance::SetUsageCount(int n, int value) {
    // Bit 15 is taken as a minus sign: -1 and 40000 both store 0, while 32767 is kept.
    const uint16_t v = (value & 0x8000) ? 0 : uint16_t(value);
    if (n >= 0 && n < m_nAbilityCount) {
        m_nUsage[n == 1 ? 1 : n == 2 ? 2 : 0] = v;
        return;
    }
    if (n == 0 && IsStackable()) m_nUsage[0] = v;
}

void CItemInstance::SetExpiry(int value) {
    // Values from 1 to 255 are a span in units of 24 hours and become a point in time. With 10
    // hours on the clock, a value of 2 gives 10 + 48 + 255 = 313. The added 255 puts the sum above
    // this range, at 279 or more before the cut to 16 bits, so a stored result is not converted a
    // second time.
    if (value >= 1 && value <= 255) {
        const CRuleBookGame* game = ActiveGame();
        const uint32_t hour = game ? game->GetGameTime() / 15 / 60 / 5 : 0;
        m_nExpiry = uint16_t(hour + 24u * uint32_t(value) + 255u);
        return;
    }
    m_nExpiry = uint16_t(value);
}

CStoredItemRecord CItemInstance::ToStoredRecord() const {
    CStoredItemRecord record;
    record.m_name = GetResRef();
    record.m_nExpiry = m_nExpiry;
    std::copy(std::begin(m_nUsage), std::end(m_nUsage), record.m_nUsage);
    record.m_dwFlags = m_dwFlags;
    return record;
}

void CItemInstance::ToStoredRecord(uint8_t out[CStoredItemRecord::kSize]) const {
    CByteWriter writer;
    ToStoredRecord().Write(writer);
    // Copies a fixed kSize bytes, so the record's Write must have produced at least that many.
    std::memcpy(out, writer.Data().data(), CStoredItemRecord::kSize);
}

// ---- the item file ----

const CResourceItem* CItemInstance::Item() const {
    // The gate to the file data for the accessors below: null covers an unset name, a missing
    // resource and a failed load. The cast relies on the name being bound to an item resource.
    if (!GetResRef().IsSet() || !m_resource.GetResource()) return nullptr;
    CResource* resource = m_resource.GetResource();
    if (!resource->Demand()) return nullptr;
    return static_cast<const CResourceItem*>(resource);
}

// Parses the whole header anew on each call, so code that needs several fields should fetch one
// header and use it.
bool CItemInstance::Header(CItemFileHeader& header) const {
    const CResourceItem* item = Item();
    if (!item) return false;
    CByteReader reader(std::span<const uint8_t>(item->m_pData, size_t(item->m_nSize)));
    return header.Read(reader);
}

int32_t CItemInstance::GetNameStrref() const {
    CItemFileHeader h;
    if (!Header(h)) return 0;
    // A reference of -1 means no identified name, and the unidentified one then serves. Without a
    // header the answer is 0 here, but -1 for the description.
    return IsIdentified() && h.m_nIdentifiedName != -1 ? h.m_nIdentifiedName : h.m_nUnidentifiedName;
}

int32_t CItemInstance::GetDescriptionStrref() const {
    CItemFileHeader h;
    if (!Header(h)) return -1;
    return IsIdentified() && h.m_nIdentifiedDescription != -1 ? h.m_nIdentifiedDescription : h.m_nUnidentifiedDescription;
}

// Each use defines one accessor that parses its own header and returns the last argument when that
// fails.
#define ITEM_FIELD(type, name, expression, empty) \
    type CItemInstance::name() const {             \
        CItemFileHeader h;                         \
        if (!Header(h)) return empty;              \
        return expression;                         \
    }

// Where a field is wider than the accessor's type, as with the minimum level, strength and
// charisma, the low byte is returned. Packed values put the first byte highest: animation "2A"
// gives 0x3241, and kit bytes 1, 2, 3, 4 give 0x01020304. The uint8_t casts stop a negative char
// from spreading its sign over the upper bits.
ITEM_FIELD(CResourceName, GetReplacementResRef, h.m_replacement, CResourceName())
ITEM_FIELD(uint32_t, GetFlags, h.m_dwFlags, 0)
ITEM_FIELD(uint16_t, GetItemType, h.m_nItemType, 0)
ITEM_FIELD(uint32_t, GetUsabilityFlags, h.m_dwUsability, 0)
ITEM_FIELD(uint16_t, GetAnimationCode, uint16_t((uint8_t(h.m_animation[0]) << 8) | uint8_t(h.m_animation[1])), 0)
ITEM_FIELD(uint8_t, GetMinLevel, uint8_t(h.m_nMinLevel), 0)
ITEM_FIELD(uint8_t, GetMinStrength, uint8_t(h.m_nMinStrength), 0)
ITEM_FIELD(uint8_t, GetMinStrengthBonus, h.m_nMinStrengthBonus, 0)
ITEM_FIELD(uint8_t, GetMinIntelligence, h.m_nMinIntelligence, 0)
ITEM_FIELD(uint8_t, GetMinDexterity, h.m_nMinDexterity, 0)
ITEM_FIELD(uint8_t, GetMinWisdom, h.m_nMinWisdom, 0)
ITEM_FIELD(uint8_t, GetMinConstitution, h.m_nMinConstitution, 0)
ITEM_FIELD(uint8_t, GetMinCharisma, uint8_t(h.m_nMinCharisma), 0)
ITEM_FIELD(uint32_t, GetKitUsability,
           (uint32_t(h.m_nKitUsability1) << 24) | (uint32_t(h.m_nKitUsability2) << 16) |
               (uint32_t(h.m_nKitUsability3) << 8) | h.m_nKitUsability4,
           0)
ITEM_FIELD(uint8_t, GetProficiency, h.m_nProficiency, 0)
ITEM_FIELD(uint32_t, GetPrice, h.m_nPrice, 0)
ITEM_FIELD(uint16_t, GetMaxStack, h.m_nMaxStack, 0)
ITEM_FIELD(CResourceName, GetIconResRef, h.m_icon, CResourceName())
ITEM_FIELD(uint16_t, GetLoreToIdentify, h.m_nLoreToIdentify, 0)
ITEM_FIELD(CResourceName, GetDescriptionIcon, h.m_descriptionIcon, CResourceName())
#undef ITEM_FIELD

CResourceName CItemInstance::GetGroundIcon() const {
    CItemFileHeader h;
    // The stock icons replace an unset name in a readable header. An unreadable one gives an empty
    // name.
    if (!Header(h)) return CResourceName();
    if (h.m_groundIcon.IsSet()) return h.m_groundIcon;
    return CResourceName(g_nEngineMode == 3 ? "wmtrezr" : "gsack01");
}

uint32_t CItemInstance::GetWeight() const {
    CItemFileHeader h;
    if (!Header(h)) return 0;
    // The larger of the first two counts is taken as the stack size: weight 2 with counts 40 and 1
    // gives 80.
    if (h.m_nMaxStack > 1) return h.m_nWeight * std::max(m_nUsage[0], m_nUsage[1]);
    return h.m_nWeight;
}

void CItemInstance::GetTypeFlagsAndEnchantment(STypeFlagsAndEnchantment& out) const {
    // Reset first, so that out holds default values when the header cannot be read.
    out = STypeFlagsAndEnchantment();
    CItemFileHeader h;
    if (!Header(h)) return;
    out.m_nType = h.m_nItemType;
    out.m_nFlags = int32_t(h.m_dwFlags);
    out.m_nEnchantment = int32_t(h.m_nEnchantment);
}

int32_t CItemInstance::GetTargetItemSlot() const {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return -1;
    const int32_t group = rules->GetItemTypeSlot(GetItemType());
    // The group is checked against the range before its slots are counted. An unknown type or an
    // empty group gives -1.
    return group >= 0 && group < CRuleBook::kAllItemSlotGroups && rules->GetItemSlotCount(group) > 0 ? rules->GetItemSlot(group, 0) : -1;
}

int CItemInstance::GetAbilityCount() const {
    CItemFileHeader h;
    // Although const, this updates the cache used by the usage counts. An unreadable file sets it
    // to 0.
    m_nAbilityCount = Header(h) ? h.m_nAbilityCount : 0;
    return m_nAbilityCount;
}

const uint8_t* CItemInstance::GetAbility(int n) const {
    const CResourceItem* item = Item();
    if (!item) return nullptr;
    const uint8_t* ability = item->GetAbility(n);
    // The first byte of the record is its type, and type 0 means no ability. An index below the
    // ability count can therefore still give null.
    return ability && ability[0] != 0 ? ability : nullptr;
}

int CItemInstance::GetAbilityMaxCharges(int n) const {
    // Stackable items report 0, since their count 0 is a stack size and not charges.
    if (n < 0 || n >= GetAbilityCount() || IsStackable()) return 0;
    const uint8_t* ability = GetAbility(n);
    return ability ? CItemAbility::FromBytes(ability).m_nCharges : 0;
}

int CItemInstance::GetHeaderEffectCount() const {
    const CResourceItem* item = Item();
    return item ? item->GetHeaderEffectCount() : 0;
}

bool CItemInstance::GetHeaderEffectBlock(int i, CEffectBlock& out) const {
    const CResourceItem* item = Item();
    // The index is checked before the file is asked. On false, out keeps its former content.
    const uint8_t* bytes = item != nullptr && i >= 0 && i < item->GetHeaderEffectCount() ? item->GetHeaderEffect(i) : nullptr;
    if (bytes == nullptr) return false;
    out = CEffectBlock::FromBytes(bytes);
    return true;
}

// ---- effects and wearing ----

void CItemInstance::RebuildUsabilityEffects() {
    // Deleting first keeps repeated calls from piling up copies, and leaves the list empty when
    // the file cannot be read.
    DeleteUsabilityEffects();
    const CResourceItem* item = Item();
    if (!item) return;
    for (int i = 0; i < item->GetHeaderEffectCount(); ++i) {
        const uint8_t* bytes = item->GetHeaderEffect(i);
        if (!bytes) continue;
        CEffectBlock block = CEffectBlock::FromBytes(bytes);
        // Other header effects are skipped here and are created when the item is equipped.
        if (block.m_nOpcode != CEffectBlock::kUsabilityOpcode) continue;
        if (CActiveEffect* effect =
                CActiveEffect::Create(block, CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1))
            m_usabilityEffects.AddTail(effect);
    }
}

int CItemInstance::GetAbilityEffectCount(int a) const {
    const CResourceItem* item = Item();
    // An ability of type 0 counts as having no effects, whatever its record says.
    return item != nullptr && GetAbility(a) != nullptr ? item->GetAbilityEffectCount(a) : 0;
}

bool CItemInstance::GetAbilityEffectBlock(int a, int i, CEffectBlock& out) const {
    const CResourceItem* item = Item();
    if (item == nullptr || i < 0 || i >= GetAbilityEffectCount(a)) return false;
    const uint8_t* bytes = item->GetAbilityEffect(a, i);
    if (bytes == nullptr) return false;
    out = CEffectBlock::FromBytes(bytes);
    return true;
}

// Creates one effect of an ability, stamped with the ability's school, flags and item name. The
// caller owns the result. The index is tested against the resource's own count, so unlike
// GetAbilityEffectBlock this does not turn away abilities of type 0.
CActiveEffect* CItemInstance::CreateAbilityEffect(int a, int i, const CGameEntity* user) const {
    const CResourceItem* item = Item();
    if (!item || i < 0 || i >= item->GetAbilityEffectCount(a)) return nullptr;
    const uint8_t* bytes = item->GetAbilityEffect(a, i);
    if (!bytes) return nullptr;
    CActiveEffect* effect =
        CActiveEffect::Create(CEffectBlock::FromBytes(bytes), CActiveEffect::kNoPoint, -1, CActiveEffect::kNoPoint, -1);
    if (!effect) return nullptr;
    if (const uint8_t* record = item->GetAbility(a)) {
        const CItemAbility ability = CItemAbility::FromBytes(record);
        CEffectBody& b = effect->m_body;
        b.m_nSchool = ability.m_nSchool;
        b.m_nSecondaryType = ability.m_nSecondaryType;
        b.m_nSourceType = 2;
        b.m_sourceResource = GetResRef();
        b.m_nSourceFlags = int32_t(ability.m_dwFlags);
        b.m_nCasterLevel = 10;
        // The type test must come before the cast to a creature. A user whose kit school equals
        // the ability's school lowers the save bonus by 2.
        if (user && user->GetObjectType() == CGameEntity::kTypeCreature &&
            CRuleBook::GetKitSchool(static_cast<const CGameSprite*>(user)->GetKit()) == b.m_nSchool)
            b.m_nSaveBonus -= 2;
    }
    return effect;
}

// Tells which part of a creature's look the item changes: 0 none, 1 armour, 2 helmet, 3 shield, 4
// weapon. The code receives the letters for that part, at most two.
int CItemInstance::GetEquipKind(CTextString& code, const CGameSprite* creature) const {
    code.Empty();
    CItemFileHeader h;
    if (!Header(h)) return 0;
    const char c0 = h.m_animation[0], c1 = h.m_animation[1];
    auto armourRule = [&]() {
        // Armour whose second letter is W shows on creatures with 2 in the third hex digit from
        // the right of their animation id, and other armour on the rest. "4W" gives '4' for id
        // 0x6210 but '1' for 0x6110. A null creature counts as not robed.
        const bool robed = creature && ((creature->GetAnimationId() >> 8) & 0xF) == 2;
        const bool takesLetter = c1 == 'W' ? robed : !robed;
        code = CTextString(takesLetter ? c0 : '1', 1);
    };
    // The two letters have no terminator in the header, so the length is bounded to 2.
    auto letters = [&]() { code = CTextString(h.m_animation, int(strnlen(h.m_animation, 2))); };
    const int type = h.m_nItemType;
    int kind = 0;
    const bool ownAnimation = creature && (creature->GetAnimationId() & 0xF000) == 0xF000;
    // Types up to 38 are decided by number and higher ones by their slot group in the rule book. A
    // creature with an id of 0xF000 and up takes the numbered way for every type, so type 39 gives
    // it kind 0.
    if (ownAnimation || type <= 38) {
        switch (type) {
        case 2:
            kind = 1;
            if (ownAnimation && GetResRef() == CResourceName("VOZIZORO")) code = CTextString('d', 1);
            else if (ownAnimation && GetResRef() == CResourceName("CHASTITY")) code = CTextString('z', 1);
            else armourRule();
            break;
        case 7: kind = 2; letters(); break;
        case 12: kind = 3; letters(); break;
        // Weapons without letters. They must be named apart, because the range in the default
        // branch would include them.
        case 24: case 28: kind = 4; break;
        default:
            if (type >= 15 && type <= 30) {
                kind = 4;
                letters();
            }
        }
    } else if (const CRuleBook* rules = GetActiveRuleBook()) {
        switch (rules->GetItemSlotGroup(rules->GetItemTypeSlot(type))) {
        case 1: kind = 1; armourRule(); break;
        case 6: kind = 2; letters(); break;
        case 8: kind = 3; letters(); break;
        case 14: kind = 4; letters(); break;
        default: break;
        }
    }
    // Blank padding goes, so a code of two spaces becomes empty.
    code.TrimLeft();
    code.TrimRight();
    if (code.GetLength() > 2) code = code.Left(2);
    return kind;
}

// Puts the item's look and header effects on the creature. The result is 1 when an off-hand item
// is refused because of the main weapon, and 0 otherwise, also for an invalid item that changes
// nothing.
int CItemInstance::Equip(CGameSprite& creature, int slot, bool skipEffects) {
    if (!IsValid()) return 0;
    const bool offHand = InGroup(kOffHandGroup, slot);
    if (offHand && creature.HasTwoHandedOrRangedWeapon(GetItemType())) return 1;
    bool ownsGuard = false;
    // The outermost call owns the guard, and calls made while it is set leave it alone. Both early
    // returns come before this point, so they cannot leave it set.
    if (!creature.m_bEquipping) {
        creature.m_bEquipAgain = false;
        ownsGuard = true;
        creature.m_bEquipping = true;
    }
    if (creature.m_animation.m_pAnimation) {
        CTextString code;
        const int kind = GetEquipKind(code, &creature);
        CCreatureAnimation& animation = *creature.m_animation.m_pAnimation;
        switch (kind) {
        case 1: animation.SetArmorCode(code.IsEmpty() ? '1' : code[0], creature.m_colors); break;
        case 2: animation.SetHelmetCode(code.c_str(), creature.m_colors); break;
        case 3: animation.SetShieldCode(code.c_str(), creature.m_colors); break;
        case 4: {
            int index = creature.m_inventory.m_selectedAbility;
            // The selected ability may lie beyond what the off-hand item has: with index 2 and one
            // ability, 0 is used.
            if (offHand && index >= GetAbilityCount()) index = 0;
            if (const uint8_t* record = GetAbility(index)) {
                const CItemAbility ability = CItemAbility::FromBytes(record);
                // The six values from the record's melee weights on: the weights and the shooting styles.
                const uint16_t values[6] = {ability.m_nMeleeAnimation[0], ability.m_nMeleeAnimation[1],
                                            ability.m_nMeleeAnimation[2], ability.m_nAmmunition[0],
                                            ability.m_nAmmunition[1], ability.m_nAmmunition[2]};
                if (offHand) {
                    // Added after the code was cut to two letters, so an off-hand code can be
                    // three long. Flag 0x400 marks the off hand too, and Unequip passes it again.
                    code += "O";
                    animation.SetWeaponCode(code.c_str(), creature.m_colors, GetFlags() | 0x400, values);
                } else {
                    animation.SetWeaponCode(code.c_str(), creature.m_colors, GetFlags(), values);
                }
            }
            break;
        }
        default: break;
        }
    }
    if (!skipEffects)
        if (const CResourceItem* item = Item())
            for (int i = 0; i < item->GetHeaderEffectCount(); ++i) {
                const uint8_t* bytes = item->GetHeaderEffect(i);
                if (!bytes) continue;
                CActiveEffect* effect = CActiveEffect::Create(CEffectBlock::FromBytes(bytes), CActiveEffect::kNoPoint,
                                                              creature.m_id, CActiveEffect::kNoPoint, creature.m_id);
                if (!effect) continue;
                CEffectBody& b = effect->m_body;
                b.m_nResistanceFlags |= 2;
                b.m_nCasterLevel = 10;
                b.m_nSlot = slot;
                b.m_sourceResource = GetResRef();
                b.m_nSourceType = 2;
                // Timing 2 goes to the equipped list, which Unequip searches. Effects with other
                // timings go to the timed list and stay when the item is taken off.
                creature.AddEffect(effect, b.m_nTiming == 2 ? CGameSprite::kEquippedEffects : CGameSprite::kTimedEffects,
                                   0, 1);
            }
    if (ownsGuard) {
        // If a repeat was asked for meanwhile, the look is set once more. Effects are skipped, or
        // they would be added twice, and the guard is still set, so the inner call does not repeat
        // in turn.
        if (creature.m_bEquipAgain) Equip(creature, slot, true);
        creature.m_bEquipping = false;
    }
    return 0;
}

void CItemInstance::Unequip(CGameSprite& creature, int slot, bool refresh, bool skipEffects) {
    if (!IsValid()) return;
    if (!skipEffects)
        if (const CResourceItem* item = Item()) {
            for (int i = 0; i < item->GetHeaderEffectCount(); ++i) {
                const uint8_t* bytes = item->GetHeaderEffect(i);
                if (!bytes) continue;
                // Built just as a pattern for RemoveEquivalent to compare with, and freed at the
                // end of each pass.
                std::unique_ptr<CActiveEffect> effect(CActiveEffect::Create(
                    CEffectBlock::FromBytes(bytes), CActiveEffect::kNoPoint, creature.m_id, CActiveEffect::kNoPoint,
                    creature.m_id));
                if (!effect) continue;
                CEffectBody& b = effect->m_body;
                b.m_nSourceType = 2;
                if (!b.m_sourceResource.IsSet()) b.m_sourceResource = GetResRef();
                if (b.m_nTiming == 2) creature.m_equippedEffects.RemoveEquivalent(*effect, &creature, false);
            }
            if (item->GetHeaderEffectCount() > 0) {
                // Set whether or not an effect was removed. While game time runs, the flag is all
                // that is left here; otherwise the state is refreshed at once if the caller wants
                // it.
                creature.m_bEffectsChanged = true;
                const CRuleBookGame* game = ActiveGame();
                if (refresh && !(game && game->IsGameTimeRunning())) creature.RefreshState();
            }
        }
    // The look is taken off even when skipEffects is set.
    if (creature.m_animation.m_pAnimation) {
        static constexpr uint8_t kNoColors[8] = {};
        // Same order as the values in Equip: three melee weights, here adding up to 100, then the
        // three ammunition values.
        static constexpr uint16_t kBareHands[6] = {34, 33, 33, 0, 0, 0};
        CTextString code;
        CCreatureAnimation& animation = *creature.m_animation.m_pAnimation;
        switch (GetEquipKind(code, &creature)) {
        case 1: animation.SetArmorCode('1', creature.m_colors); break;
        case 2: animation.SetHelmetCode("", kNoColors); break;
        case 3: animation.SetShieldCode("", kNoColors); break;
        case 4: animation.SetWeaponCode("", kNoColors, InGroup(kOffHandGroup, slot) ? 0x400 : 0, kBareHands); break;
        default: break;
        }
    }
}

int32_t CItemInstance::GetInventoryScreenSlot() const {
    const int type = GetItemType();
    const CRuleBook* rules = GetActiveRuleBook();
    if (!rules) return 0;
    // Takes the fallback group when the rule book gives the first one no slots: type 2 goes to
    // group 1, or else to 21.
    auto firstOr = [rules](int group, int fallback) { return rules->GetItemSlotCount(group) > 0 ? group : fallback; };
    int group = -1;
    switch (type) {
    case 0: case 8: case 9: case 11: case 13: case 33: case 34: case 35: case 36: case 37: case 38: group = 11; break;
    case 1: group = 0; break;
    case 2: group = firstOr(1, 21); break;
    case 3: group = 2; break;
    case 4: group = 3; break;
    case 5: case 14: case 31: group = 10; break;
    case 6: group = firstOr(5, 19); break;
    case 7: group = firstOr(6, 20); break;
    case 10: group = 7; break;
    case 12: group = 8; break;
    case 32: group = 4; break;
    case 39: group = 18; break;
    case 40: group = 20; break;
    case 74: case 75: group = 16; break;
    case 76: group = 14; break;
    default:
        if (type >= 15 && type <= 30) group = 14;
    }
    // Types without a group above, such as 41, get the rule book's own answer. The others get the
    // first slot of their group: type 20 falls in the range of the default branch and uses group
    // 14.
    if (group < 0) return rules->GetItemTypeSlot(type);
    return rules->GetItemSlotAltIndex(group, 0);
}
