// The item table for the UI scripts and the usability text of item descriptions.
#include <cstdint>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/app/engine_mode.h"
#include "effects/active_effect.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "rules/table_values.h"

namespace {

// Usability bits of the item file (set: not usable).
enum : uint32_t {
    // A set bit forbids. The first six are alignment axes, two of which make an alignment; the
    // rest are single classes. Combined classes have bits of their own in kMultis.
    kChaotic = 0x01, kEvil = 0x02, kGood = 0x04, kNeutralGE = 0x08, kLawful = 0x10, kNeutralLC = 0x20,
    kBard = 0x40, kCleric = 0x80, kFighter = 0x800, kMage = 0x40000, kPaladin = 0x100000, kRanger = 0x200000,
    kThief = 0x400000, kMonk = 0x20000000, kDruid = 0x40000000,
};
constexpr uint32_t kAlignmentBits = 0x3F;

// The order indexes kAlignmentText and kAlignmentAxes, so the three must change together.
enum Alignment { kCG, kCE, kCN, kNE, kTN, kLE, kNG, kLG, kLN, kAlignmentCount };
constexpr int32_t kAlignmentText[kAlignmentCount] = {0xF00387, 0xF00386, 0xF00388, 0xF0045E, 0xF004C7,
                                                     0xF00439, 0xF0045F, 0xF0043A, 0xF0043B};
// The two axis bits of each alignment. Either one being set bars it: lawful good needs both
// kLawful and kGood clear.
constexpr uint32_t kAlignmentAxes[kAlignmentCount][2] = {
    {kChaotic, kGood},    {kChaotic, kEvil},    {kChaotic, kNeutralGE}, {kNeutralLC, kEvil}, {kNeutralLC, kNeutralGE},
    {kLawful, kEvil},     {kNeutralLC, kGood},  {kLawful, kGood},       {kLawful, kNeutralGE}};

constexpr int32_t kNotUsableHeader = 0xF004CA;
constexpr int32_t kUsableHeader = 0xF004CC;
constexpr int32_t kNobody = 0xF0050A;
constexpr int32_t kSecondDruidText = 0xF0052E;

struct SClass {
    uint32_t m_bit;
    int32_t m_nText;
};
constexpr SClass kBardC{kBard, 0xF00343}, kClericC{kCleric, 0xF0038D}, kDruidC{kDruid, 0xF003C7},
    kFighterC{kFighter, 0xF00461}, kMageC{kMage, 0xF0050B}, kMonkC{kMonk, 0xF00459}, kPaladinC{kPaladin, 0xF0046D},
    kRangerC{kRanger, 0xF0047E}, kThiefC{kThief, 0xF004BF};

// A class combination with its own usability bit. The order of m_classes is the order printed, and
// m_nCount says how many of the three places are filled.
struct SMulti {
    uint32_t m_bit;
    SClass m_classes[3];
    int m_nCount;
};
constexpr SMulti kMultis[] = {
    {0x100, {kClericC, kMageC}, 2},          {0x200, {kClericC, kThiefC}, 2},
    {0x400, {kClericC, kRangerC}, 2},        {0x1000, {kFighterC, kDruidC}, 2},
    {0x2000, {kFighterC, kMageC}, 2},        {0x4000, {kFighterC, kClericC}, 2},
    {0x8000, {kFighterC, kMageC, kClericC}, 3}, {0x10000, {kFighterC, kMageC, kThiefC}, 3},
    {0x20000, {kFighterC, kThiefC}, 2},      {0x80000, {kMageC, kThiefC}, 2},
};

struct SRace {
    uint32_t m_bit;
    int32_t m_nText;
};
constexpr SRace kRaces[] = {{0x1000000, 0xF003C9},  {0x800000, 0xF003CA},  {0x10000000, 0xF003F2},
                            {0x80000000, 0xF003F7}, {0x2000000, 0xF003F8}, {0x4000000, 0xF003F6},
                            {0x8000000, 0xF00400}};
// The union of the bits in kRaces. It decides whether races are listed as allowed, so a race added
// above must be added here too.
constexpr uint32_t kRaceBits = 0x1000000 | 0x800000 | 0x10000000 | 0x80000000 | 0x2000000 | 0x4000000 | 0x8000000;

struct SUsabilityKit {
    uint32_t m_bit;
    int32_t m_nText;
    // The class bit that must be clear for the kit to be mentioned; 0 means the kit is listed
    // whatever the classes are.
    uint32_t m_gate;  // 0: none
};
// In list order: 0x4000 first, then upward.
constexpr SUsabilityKit kUsabilityKits[] = {
    {0x4000, 0xF00428, kMage},     {0x1, 0xF00419, kFighter},      {0x2, 0xF00434, kFighter},
    {0x4, 0xF00423, kFighter},     {0x8, 0xF0041C, kPaladin},      {0x10, 0xF00421, kPaladin},
    {0x20, 0xF00432, kPaladin},    {0x40, 0xF00424, kMage},        {0x80, 0xF00425, kMage},
    {0x100, 0xF00426, kMage},      {0x200, 0xF00427, kMage},       {0x400, 0xF00429, kMage},
    {0x800, 0xF0042A, kMage},      {0x1000, 0xF0042B, kMage},      {0x2000, 0xF0042C, kMage},
    {0x8000, 0xF0041D, kRanger},   {0x10000, 0xF0042F, kRanger},   {0x20000, 0xF00418, kRanger},
    {0x40000, 0xF00416, kThief},   {0x80000, 0xF0041B, kThief},    {0x100000, 0xF00430, kThief},
    {0x200000, 0xF0041A, kBard},   {0x400000, 0xF00422, kBard},    {0x800000, 0xF0042E, kBard},
    {0x1000000, 0xF00420, kCleric}, {0x2000000, 0xF0041E, kCleric}, {0x4000000, 0xF0041F, kCleric},
    {0x8000000, 0xF00431, kDruid}, {0x10000000, 0xF0042D, kDruid}, {0x20000000, 0xF00417, kDruid},
    {0x40000000, 0xF00342, 0},     {0x80000000, 0xF00433, kMage},
};
// The kits whose text stands for the mage in combinations when the 0x4000 kit bit is set.
constexpr uint32_t kMageKitOrder[] = {0x40, 0x80, 0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x80000000};

// Makes text fetches short to write and gives empty text when there is no rule book.
class CTexts {
public:
    explicit CTexts(const CRuleBook* rules) : m_pRules(rules) {}
    CTextString operator()(int32_t reference) const { return m_pRules ? m_pRules->FetchText(reference) : CTextString(); }

private:
    const CRuleBook* m_pRules;
};

// The line break comes before the text, so a filled list starts with one and can be joined
// directly to its header.
void AddLine(CTextString& list, const CTextString& text) {
    list += '\n';
    list += text;
}

// The item's "ITEM_USE" row: flag and user text (the table defaults without one).
void ItemUse(const CRuleBook* rules, const CResourceName& name, int32_t& flag, CTextString& user) {
    // Both outputs are reset first, so without a rule book the caller gets 0 and an empty text.
    flag = 0;
    user.Empty();
    if (!rules) return;
    const CTextTable& table = rules->m_tabITEM_USE;
    const CTextString label = name.GetText();
    for (int row = 0; row < table.GetRowCount(); ++row)
        if (table.GetRowLabel(row) == label) {
            // The first row whose label matches the item's name wins.
            flag = rules->GetItemUseFlag(row);
            user = rules->GetItemUseUser(row);
            return;
        }
    // An item without a row takes the table's single default both as a number and as the user
    // text.
    flag = TextToInt(table.GetDefault());
    user = table.GetDefault();
}

}  // namespace

// Collects three lists, for those barred, those allowed and those named exclusively by effects,
// then returns one of them under its header. Usability flags fill the first two, kit flags add to
// them, and restriction effects come last. An invalid item gives an empty text.
CTextString CItemInstance::BuildDescription() const {
    if (!IsValid()) return CTextString();
    const CRuleBook* rules = GetActiveRuleBook();
    const CTexts text(rules);
    const uint32_t u = GetUsabilityFlags();
    const uint32_t k = GetKitUsability();
    int32_t useFlag = 0;
    CTextString user;
    ItemUse(rules, GetResRef(), useFlag, user);
    auto userForm = [&]() { return text(kUsableHeader) + "\n" + user; };

    CTextString no, yes, only;
    const bool all = u == 0xFFFFFFFFu;
    bool classesAndKits = true;
    // Flag 2 means that the table names the user. With any class or kit bit set that text replaces
    // the lists at once; otherwise the lists are skipped, but restriction effects still get their
    // say before the user text is used at the end.
    if (useFlag & 2) {
        if (u || k) return userForm();
        classesAndKits = false;
    } else if (all) {
        return text(kNotUsableHeader) + "\n" + text(kNobody);
    }
    auto usable = [u](const SClass& c) { return (u & c.m_bit) == 0; };
    // Joins class names with " / ". When a mage text is passed it replaces the plain mage name,
    // which is how a specialist gets into a combination.
    auto joined = [&](const SClass* classes, int count, const CTextString* mage) {
        CTextString line;
        for (int i = 0; i < count; ++i) {
            if (i) line += " / ";
            line += (mage && classes[i].m_bit == kMage) ? *mage : text(classes[i].m_nText);
        }
        return line;
    };
    // Without a single usability bit there is nothing to tell apart, so an unrestricted item
    // doesn't list every class and race as allowed.
    if (classesAndKits && u != 0) {
        // a. alignments nobody of which may use it
        bool listed[kAlignmentCount] = {};
        // Each alignment is barred by two axes but must appear once; listed remembers the ones
        // already written. With kChaotic and kGood set the list is CG, CE, CN, NG, LG.
        auto notAlignment = [&](Alignment a) {
            if (!listed[a]) AddLine(no, text(kAlignmentText[a]));
            listed[a] = true;
        };
        if (u & kChaotic) {
            notAlignment(kCG);
            notAlignment(kCE);
            notAlignment(kCN);
        }
        if (u & kEvil) {
            if (!(u & kChaotic)) notAlignment(kCE);
            notAlignment(kNE);
            notAlignment(kLE);
        }
        if (u & kGood) {
            if (!(u & kChaotic)) notAlignment(kCG);
            notAlignment(kNG);
            notAlignment(kLG);
        }
        if (u & kNeutralGE) {
            if (!(u & kChaotic)) notAlignment(kCN);
            notAlignment(kTN);
            notAlignment(kLN);
        }
        // The lawful and neutral axes come last and add what the good, evil and neutral ones have
        // not written.
        if (u & kLawful) {
            if (!(u & kGood)) notAlignment(kLG);
            if (!(u & kEvil)) notAlignment(kLE);
            if (!(u & kNeutralGE)) notAlignment(kLN);
        }
        if (u & kNeutralLC) {
            if (!(u & kGood)) notAlignment(kNG);
            if (!(u & kEvil)) notAlignment(kNE);
            if (!(u & kNeutralGE)) notAlignment(kTN);
        }
        // b. single classes
        const SClass notOrder[] = {kBardC, kClericC, kDruidC, kFighterC, kMageC, kMonkC, kPaladinC, kRangerC};
        for (const SClass& c : notOrder)
            if (!usable(c)) AddLine(no, text(c.m_nText));
        // The druid has two lines in both lists, the second one placed between the ranger and the
        // thief.
        if (!usable(kDruidC)) AddLine(no, text(kSecondDruidText));
        if (!usable(kThiefC)) AddLine(no, text(kThiefC.m_nText));
        // c. combinations one of whose classes may use it
        for (const SMulti& m : kMultis) {
            if (!(u & m.m_bit)) continue;
            // A combination is named as barred only if one of its classes may use the item alone.
            // When all of them are barred, their own lines have already said so.
            bool anyUsable = false;
            for (int i = 0; i < m.m_nCount; ++i) anyUsable = anyUsable || usable(m.m_classes[i]);
            if (anyUsable) AddLine(no, joined(m.m_classes, m.m_nCount, nullptr));
        }
        // d. races
        for (const SRace& r : kRaces)
            if (u & r.m_bit) AddLine(no, text(r.m_nText));
        // e. alignments that may use it
        if (u & kAlignmentBits)
            for (int a = 0; a < kAlignmentCount; ++a)
                if (!(u & kAlignmentAxes[a][0]) && !(u & kAlignmentAxes[a][1])) AddLine(yes, text(kAlignmentText[a]));
        // f. single classes but the mage
        const SClass yesOrder[] = {kBardC, kClericC, kDruidC, kFighterC, kMonkC, kPaladinC, kRangerC};
        for (const SClass& c : yesOrder)
            if (usable(c)) AddLine(yes, text(c.m_nText));
        if (usable(kDruidC)) AddLine(yes, text(kSecondDruidText));
        if (usable(kThiefC)) AddLine(yes, text(kThiefC.m_nText));
        // g. combinations and the mage; M is the mage or its first allowed specialist
        CTextString mage = text(kMageC.m_nText);
        if (k & 0x4000)
            for (uint32_t bit : kMageKitOrder)
                if (!(k & bit)) {
                    // With kit bits 0x4000 and 0x40 set, 0x40 is passed over and 0x80 is the first
                    // allowed kit, so its text is taken. The break keeps later kits from replacing
                    // it.
                    for (const SUsabilityKit& kit : kUsabilityKits)
                        if (kit.m_bit == bit) mage = text(kit.m_nText);
                    break;
                }
        auto multi = [](uint32_t bit) -> const SMulti& {
            for (const SMulti& m : kMultis)
                if (m.m_bit == bit) return m;
            // Every call below passes a bit found in kMultis; this return is there because the
            // lambda has to return a reference.
            return kMultis[0];
        };
        auto anyUnusable = [&](const SMulti& m) {
            for (int i = 0; i < m.m_nCount; ++i)
                if (!usable(m.m_classes[i])) return true;
            return false;
        };
        // Names an allowed combination when it tells the reader something new, that is when one of
        // its classes is barred alone. With only the thief barred, 0x200 (cleric and thief) is
        // listed and 0x400 (cleric and ranger) isn't. The flag always skips this test, and withM
        // puts the chosen mage text in.
        auto yesMulti = [&](uint32_t bit, bool always, bool withM) {
            const SMulti& m = multi(bit);
            if (u & bit) return;
            if (!always && !anyUnusable(m)) return;
            AddLine(yes, joined(m.m_classes, m.m_nCount, withM ? &mage : nullptr));
        };
        // The three pairs that join a mage with one other class, 0x100, 0x2000 and 0x80000, are
        // listed whenever their bit is clear, and with the mage or specialist text. The threefold
        // combinations keep the plain mage name.
        yesMulti(0x100, true, true);
        yesMulti(0x200, false, false);
        yesMulti(0x400, false, false);
        yesMulti(0x1000, false, false);
        yesMulti(0x2000, true, true);
        for (uint32_t bit : {0x4000u, 0x8000u, 0x10000u, 0x20000u}) yesMulti(bit, false, false);
        // The mage's own line stands here, among the combinations, and is left out when the 0x4000
        // kit bit is set.
        if (usable(kMageC) && !(k & 0x4000)) AddLine(yes, text(kMageC.m_nText));
        yesMulti(0x80000, true, true);
        // h. races that may use it
        if (u & kRaceBits)
            for (const SRace& r : kRaces)
                if (!(u & r.m_bit)) AddLine(yes, text(r.m_nText));
    }
    // Kits, gated by their class being usable.
    if (classesAndKits && k != 0) {
        // A kit whose class is barred is in neither list, since the line of the class already
        // covers it.
        auto gateOpen = [u](const SUsabilityKit& kit) { return kit.m_gate == 0 || (u & kit.m_gate) == 0; };
        for (const SUsabilityKit& kit : kUsabilityKits)
            if ((k & kit.m_bit) && gateOpen(kit)) AddLine(no, text(kit.m_nText));
        // Kit 0x4000 can appear among the barred but is kept out of the allowed list.
        for (const SUsabilityKit& kit : kUsabilityKits)
            if (kit.m_bit != 0x4000 && !(k & kit.m_bit) && gateOpen(kit)) AddLine(yes, text(kit.m_nText));
    }
    // Restriction effects.
    for (CPointerList::Position p = m_usabilityEffects.GetHeadPosition(); p;) {
        // GetNext also moves p on, so the continue below can't loop on the same effect.
        const auto* effect = static_cast<const CActiveEffect*>(m_usabilityEffects.GetNext(p));
        // m_nSpecial is the string to show; 0 means the effect has no text to add.
        if (effect->m_body.m_nSpecial == 0) continue;
        // Power 1 makes the text an exclusive user; any other power makes it one more barred
        // entry.
        AddLine(effect->m_body.m_nPower == 1 ? only : no, text(effect->m_body.m_nSpecial));
    }
    // An exclusive user outranks both other lists, whatever the flags have put there.
    if (!only.IsEmpty()) return text(kUsableHeader) + only;
    // Prefers the shorter wording. The lengths are counted in characters, not entries: 40
    // characters of barred users win over 300 of allowed ones, and a tie goes on to the tests
    // below.
    if (!no.IsEmpty() && no.GetLength() < yes.GetLength()) return text(kNotUsableHeader) + no;
    // With restriction effects the barred list is shown even when it is the longer one, because
    // their texts stand only there.
    if (!m_usabilityEffects.IsEmpty()) return text(kNotUsableHeader) + no;
    if (!yes.IsEmpty()) return text(kUsableHeader) + yes;
    // Reached with flag 2 when no class or kit bit is set and nothing above gave a text.
    if (useFlag & 2) return userForm();
    return CTextString();
}

// Leaves one new table on top of the Lua stack, for the caller to return or store.
void CItemInstance::PushItemTable(lua_State* L) const {
    // Everything is read before the first push: a script error leaves no half-built state behind.
    const CRuleBook* rules = GetActiveRuleBook();
    const CTexts text(rules);
    const CTextString name = text(GetNameStrref());
    const CTextString icon = GetIconResRef().GetText();
    const bool stacks = GetMaxStack() >= 2;
    // The first usage counter has two meanings: the number of pieces for an item that stacks, the
    // charges left for one that doesn't. So at most one of count and usages is taken from it and
    // the other is 0.
    const lua_Number count = stacks ? m_nUsage[0] : 0;
    const CTextString res = GetResRef().GetText();
    bool noCharges = false;
    if (g_nEngineMode == 3 && rules) {
        int column = 0, row = 0;
        // Only whether the name is found matters; the cell's position is not used.
        noCharges = rules->m_tabNOCHARGE.FindCell(GetResRef().GetText(), column, row, true);
    }
    // Charges are given only for an identified item whose first ability has a maximum; any other
    // reads 0.
    const lua_Number usages = IsIdentified() && !stacks && GetAbilityMaxCharges(0) != 0 ? m_nUsage[0] : 0;
    CTextString description = text(GetDescriptionStrref());
    // Outside engine mode 3 the usability text follows the item's own description after a blank
    // line.
    if (g_nEngineMode != 3) {
        CTextString combined;
        combined.Format("%s\n\n%s", description.c_str(), BuildDescription().c_str());
        description = combined;
    }
    const CTextString picture = GetDescriptionIcon().GetText();
    const lua_Number identified = IsIdentified() ? 1 : 0;
    const CTextString tint = rules && rules->GetGame() ? rules->GetGame()->GetStoreItemTint(*this) : CTextString();
    const lua_Number bag = GetItemType() == 36 ? 1 : 0;

    lua_newtable(L);
    auto text_field = [L](const char* key, const CTextString& value) {
        // Lua copies the bytes, so the value need not live beyond the call.
        lua_pushlstring(L, value.c_str(), size_t(value.GetLength()));
        // The pushed value is on top and the table right below it, hence -2. Setting the field
        // pops the value and leaves the table on top for the next one.
        lua_setfield(L, -2, key);
    };
    auto number_field = [L](const char* key, lua_Number value) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, key);
    };
    text_field("name", name);
    text_field("icon", icon);
    number_field("count", count);
    text_field("res", res);
    // When the key is left out a script reads nil, which it can tell from an item with 0 charges.
    if (!noCharges) number_field("usages", usages);
    text_field("description", description);
    text_field("descPicture", picture);
    // Here and in isBag the flag is the number 1 or 0, not a boolean. Lua treats 0 as true, so
    // scripts have to compare the value.
    number_field("identified", identified);
    text_field("tint", tint);
    number_field("isBag", bag);
}
