// What the character record, the inventory and the portraits show of a creature: its classes and
// levels, class texts, statistic lines, thief skills, the comparison of a held item with the worn
// one, the alignment and the secret-door search chance. Script tables are written as values into
// the one script state, on the table on top of its stack.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include <lua.hpp>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/settings/script_state.h"
#include "creature/drawing/character_table_entries.h"
#include "creature/game_sprite.h"
#include "creature/state/creature_inventory.h"
#include "creature/state/record_sheet.h"
#include "creature/state/stat_weighting.h"
#include "effects/active_effect.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "screens/panels/screen_inventory.h"

namespace record_sheet_local {

// The class components a multi-class id lists, in order; a single class lists itself.
int GetRecordClasses(int classId, int classes[3]) {
    // Ten ids are split by the rule book; every other id, 11 and 12 included, comes back as its
    // own single component with a count of 1. In that case cells 1 and 2 of the array are not
    // written, so callers must go by the count.
    switch (classId) {
    case 7: case 8: case 9: case 10: case 13: case 14: case 15: case 16: case 17: case 18:
        return CRuleBook::GetClassList(classId, classes);
    default: classes[0] = classId; return 1;
    }
}

// Either of these two bits is enough, since the test is for non-zero. kProtagonist below is tested
// for equality and needs all three of its bits set.
constexpr uint32_t kFlagsOwnClassText = 0x600;
constexpr uint32_t kProtagonist = 0x58;
constexpr int32_t kOpcodeLevelDrain = 216;

// The table to fill must be on top of the stack. With key and value pushed it sits at -3, and
// lua_rawset pops both again, so the stack is as high afterwards as before.
void SetNumber(lua_State* L, const char* key, double value) {
    lua_pushstring(L, key);
    lua_pushnumber(L, value);
    lua_rawset(L, -3);
}
// Lua makes its own copy of the characters, so a temporary string may be passed.
void SetText(lua_State* L, const char* key, const CTextString& value) {
    lua_pushstring(L, key);
    lua_pushstring(L, value.c_str());
    lua_rawset(L, -3);
}
// Goes in as a real boolean because the number 0 counts as true in Lua.
void SetBool(lua_State* L, const char* key, bool value) {
    lua_pushstring(L, key);
    lua_pushboolean(L, value ? 1 : 0);
    lua_rawset(L, -3);
}
// References go to the scripts as unsigned numbers, as in the characters table.
double RefNumber(int32_t reference) { return double(uint32_t(reference)); }

// Tokens live in the application's shared string table, so a value replaces what an earlier class
// or creature left under the same name. Without the application object nothing is stored.
void SetToken(const char* name, const CTextString& value) {
    if (g_pVastelHollin != nullptr) g_pVastelHollin->GetStringTable().GetTokens().GetOrAdd(CTextString(name)) = value;
}
CTextString Number(int value) {
    CTextString text;
    text.Format("%d", value);
    return text;
}

// The class code with its components: the new class first, the former second; equal unless
// dual-classed.
struct SClassCode {
    // The code and both components are copied at construction, so the object does not follow later
    // changes of the specifier.
    int classId = 0, current = 0, former = 0;
    explicit SClassCode(const CObjectSpecifier& specifier) : classId(specifier.GetClass()) {
        specifier.GetClassComponents(current, former);
    }
    bool IsDual() const { return former != current; }
};

// One class of the creature as the class-level table describes it.
struct SClassLine {
    int classId = 0;
    int level = 0;
    uint32_t xp = 0;
    int32_t next = 0;
};

}  // namespace record_sheet_local

using namespace record_sheet_local;

// The difference from the base is shown only when there is one: base 15 and value 18 give "18
// (+3)", value 12 gives "12 (-3)", value 15 gives plain "15".
CTextString FormatStatLine(int32_t nameRef, int32_t base, int32_t value) {
    CTextString text;
    if (value == base) text.Format("%s: %d", FetchString(nameRef).c_str(), value);
    else text.Format("%s: %d (%+d)", FetchString(nameRef).c_str(), value, value - base);
    return text;
}

// Zero has its own format because "%+d" would print it as "+0". The value comes before the name
// here, the reverse of FormatStatLine, and the compiler will not notice swapped integers.
CTextString FormatSignedStatLine(int32_t value, int32_t nameRef) {
    CTextString text;
    text.Format(value != 0 ? "%s: %+d" : "%s: %d", FetchString(nameRef).c_str(), value);
    return text;
}

// An unknown key gives -1, the same value GetPortraitTooltip treats as no text reference.
int32_t ThiefSkillNameStrRef(std::string_view key) {
    for (const record_sheet::SThiefSkillText& skill : record_sheet::kThiefSkillTexts)
        if (skill.key == key) return skill.name;
    return -1;
}

// The help text depends on the engine mode, while the name from ThiefSkillNameStrRef is the same
// in all modes.
int32_t ThiefSkillHelpStrRef(std::string_view key) {
    for (const record_sheet::SThiefSkillText& skill : record_sheet::kThiefSkillTexts)
        if (skill.key == key) return g_nEngineMode == 3 ? skill.helpMode3 : skill.help;
    return -1;
}

int32_t CGameSprite::GetStatDescriptionRef(int32_t id) {
    for (const record_sheet::SStatDescription& row : record_sheet::kStatDescriptions)
        if (row.id == id) return row.reference;
    return -1;
}

// Gives two results: the text in out, and a "classlevel" table put into the table on top of the
// script stack. The text is finished first, so a missing script state or table costs only the
// script half. GetClassDetailsText also overwrites the shared tokens on the way.
CTextString& CGameSprite::BuildClassLevelTable(CTextString& out) {
    out = CTextString();
    const CRuleBook* rules = GetActiveRuleBook();
    lua_State* L = g_pScriptState;
    if (rules == nullptr) return out;
    const CCreatureStats& stats = GetActiveStats();
    const SClassCode code(m_objectSpecifier);
    const int classId = code.classId, current = code.current, former = code.former;
    // Gathers the figures of one component; next is the experience for the level after the present
    // one, so level 9 asks for that of level 10.
    const auto lineOf = [&](int c) {
        SClassLine line;
        line.classId = c;
        line.level = stats.GetClassLevel(classId, c);
        line.xp = stats.GetClassExperience(classId, c, current, c);
        line.next = rules->GetExperienceForLevel(c, uint8_t(line.level + 1));
        return line;
    };
    SClassLine lines[3];
    int count = 0;
    SClassLine level;
    CTextString details[3];
    // The former class comes first here, both in the text and under the key "first", and the
    // summary in level takes its three figures from it.
    if (code.IsDual()) {
        lines[0] = lineOf(former);
        lines[1] = lineOf(current);
        count = 2;
        details[0] = GetClassDetailsText(former);
        details[1] = GetClassDetailsText(current);
        out = FetchString(record_sheet::kDualClassHeading) + "\n \n" + details[0] + "\n \n" + details[1] + "\n \n";
        level = lines[0];
    } else {
        // Zeroed because GetRecordClasses fills only as many cells as it counts.
        int classes[3] = {};
        count = GetRecordClasses(classId, classes);
        if (count > 1) out = FetchString(record_sheet::kMultiClassHeading) + "\n \n";
        // Starts below zero so that a component of level 0 still replaces it.
        int highest = -1;
        // The distance to the next level is worked out in 64 bits, as xp is unsigned and next is
        // signed: next 20000 with xp 25000 must give -5000 and not wrap to a huge number.
        int64_t nearest = 0;
        for (int i = 0; i < count; ++i) {
            lines[i] = lineOf(classes[i]);
            details[i] = GetClassDetailsText(classes[i]);
            if (i > 0) out += "\n";
            out += details[i] + "\n ";
            if (lines[i].level > highest) highest = lines[i].level;
            // The later class wins a tie.
            const int64_t needed = int64_t(lines[i].next) - int64_t(lines[i].xp);
            // The first component always seeds the choice, so nearest needs no special start
            // value. With 1500 points missing in both the first and second class, the second
            // supplies the summary.
            if (i == 0 || needed <= nearest) {
                nearest = needed;
                level.xp = lines[i].xp;
                level.next = lines[i].next;
            }
        }
        // The summary can mix components: the level is the highest of them, while xp and next
        // belong to the class nearest to its next level.
        level.level = highest;
    }
    if (L == nullptr || !lua_istable(L, -1)) return out;
    static constexpr const char* kKeys[3] = {"first", "second", "third"};
    // The key is pushed before its table is built, so that the closing lua_rawset finds key and
    // value in the right order above the receiving table. The same pattern repeats for each nested
    // table below.
    lua_pushstring(L, "classlevel");
    lua_newtable(L);
    for (int i = 0; i < count; ++i) {
        lua_pushstring(L, kKeys[i]);
        lua_newtable(L);
        SetText(L, "details", details[i]);
        SetNumber(L, "xp", double(lines[i].xp));
        SetNumber(L, "nextLvlXp", lines[i].next);
        // The first entry gets no "active" key, so a script reads nil there rather than a boolean.
        if (i > 0) SetBool(L, "active", !code.IsDual());
        lua_rawset(L, -3);
    }
    lua_pushstring(L, "level");
    lua_newtable(L);
    SetNumber(L, "current", level.level);
    SetNumber(L, "xp", double(level.xp));
    SetNumber(L, "nextLvlXp", level.next);
    // This call closes "level" into "classlevel", and the next closes "classlevel" into the
    // caller's table, which is then on top of the stack again.
    lua_rawset(L, -3);
    lua_rawset(L, -3);
    return out;
}

// Works by storing CLASS, LEVEL and EXPERIENCE as tokens and then fetching the text that suits the
// state of the class. BuildClassLevelTable calls it once per class and the tokens are shared, so
// the text must be fetched within the same call that set them.
CTextString CGameSprite::GetClassDetailsText(int wantedClass) {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return CTextString();
    const CCreatureStats& stats = GetActiveStats();
    const SClassCode code(m_objectSpecifier);
    const int classId = code.classId, current = code.current;
    const bool dual = code.IsDual();
    const uint32_t flags = GetStoredFlags();
    const uint32_t kit = GetKit();
    CTextString title;
    // With either own-text bit set, a creature that is not dual-classed gets the title of its
    // whole class code, whichever component was asked for. Otherwise the title is that of the
    // wanted class, and the kit is passed only if it belongs to that class or the class is the
    // whole code, so one component does not carry the other's kit name.
    if (!dual && (flags & kFlagsOwnClassText) != 0)
        rules->GetClassTitleMixed(classId, kit, flags, title, this);
    else
        rules->GetClassTitleMixed(wantedClass,
                                  wantedClass == classId || rules->GetKitClass(kit) == wantedClass ? kit
                                                                                                   : CRuleBook::kNoKit,
                                  0, title, this);
    const int level = stats.GetClassLevel(classId, wantedClass);
    SetToken("CLASS", title);
    SetToken("LEVEL", Number(level));
    SetToken("EXPERIENCE", Number(int(stats.GetClassExperience(classId, wantedClass, current, wantedClass))));
    // All components of a multi-class count as active; of a dual-class only the current one does.
    const bool active = !dual || wantedClass == current;
    const bool regained = m_objectSpecifier.HasClass(wantedClass);
    // A level drain may come from a timed effect or from an equipped item, so both lists must be
    // free of it for the ordinary texts.
    if (m_timedEffects.FindByOpcode(kOpcodeLevelDrain) == nullptr &&
        m_equippedEffects.FindByOpcode(kOpcodeLevelDrain) == nullptr) {
        if (!active)
            return FetchString(regained ? record_sheet::kRegainedClassDetails : record_sheet::kHeldBackClassDetails);
        // Only this path writes NEXTLEVEL. On the others the token keeps whatever an earlier call
        // stored.
        SetToken("NEXTLEVEL", Number(rules->GetExperienceForLevel(wantedClass, uint8_t(level + 1))));
        return FetchString(record_sheet::kActiveClassDetails);
    }
    // Under a drain a regained former class keeps its own text. A former class still held back
    // falls through to the drained text and notice, as active classes do.
    if (!active && regained) return FetchString(record_sheet::kRegainedClassDetails) + "\n";
    return FetchString(record_sheet::kDrainedClassDetails) + "\n" + FetchString(record_sheet::kDrainedClassNotice);
}

// A single or multi-class gets one text for its whole code. A dual-class gets the former class's
// text, a blank line, possibly a note in brackets, and the current class's text.
CTextString CGameSprite::GetClassDescriptionText() {
    const CRuleBook* rules = GetActiveRuleBook();
    if (rules == nullptr) return CTextString();
    const CCreatureStats& stats = GetActiveStats();
    const SClassCode code(m_objectSpecifier);
    const int classId = code.classId, current = code.current, former = code.former;
    const uint32_t kit = GetKit();
    if (!code.IsDual()) return FetchString(rules->GetClassTextCell7(classId, kit, 0));
    // The kit goes with the former class if it belongs to it; the current class below is always
    // looked up without one.
    CTextString text =
        FetchString(rules->GetClassTextCell7(former, rules->GetKitClass(kit) == former ? kit : CRuleBook::kNoKit, 0));
    text += "\n\n";
    if (stats.GetClassLevel(classId, current) >= stats.GetClassLevel(classId, former))
        text += "(" + FetchString(record_sheet::kDualClassDescription) + ")\n";
    text += FetchString(rules->GetClassTextCell7(current, CRuleBook::kNoKit, 0));
    return text;
}

CTextString CGameSprite::GetPortraitTooltip() {
    // The cast makes a reference held as 0xFFFFFFFF compare equal to -1, which stands for no long
    // name and falls back to GetName.
    const int32_t longName = int32_t(m_storedStats.m_nNameStrRef);
    const CTextString name = longName == -1 ? GetName() : FetchString(longName);
    const CCreatureStats& stats = GetActiveStats();
    CTextString text;
    // Either the stored flag or the derived state bit is enough to hide the hit points. When
    // shown, the current figure is the stored one and the maximum comes from the active
    // statistics, so effects on the maximum are seen.
    if ((GetStoredFlags() & record_sheet::kFlagsHitPointsUnknown) == 0 && !m_derivedStats->TestStateBit(record_sheet::kStateBitHitPointsHidden))
        text.Format("%s\n%d/%d", name.c_str(), int(GetStoredHitPoints()),
                    int(stats.GetStat(CCreatureStats::kStatMaxHitPoints)));
    else
        text.Format("%s", name.c_str());
    return text;
}

// Turns a count of 1 to 19 into plus signs: 3 gives the name followed by "+++". Outside that range
// out is left empty and nothing is pushed. Unlike BuildClassLevelTable it writes straight into the
// table on top of the stack, without a table of its own.
CTextString& CGameSprite::PushStatEntry(CTextString& out, int marks, int32_t nameRef, bool push) {
    out = CTextString();
    if (marks < 1 || marks > 19) return out;
    const std::string plus(size_t(marks), '+');
    out.Format("%s %s", FetchString(nameRef).c_str(), plus.c_str());
    lua_State* L = g_pScriptState;
    if (!push || L == nullptr || !lua_istable(L, -1)) return out;
    SetText(L, "current", CTextString(plus.c_str()));
    SetNumber(L, "strRef", RefNumber(nameRef));
    // The help references are read at marks - 1, cells 0 to 4; from six marks on the script gets 0
    // instead.
    SetNumber(L, "helpStrRef", marks <= 5 ? RefNumber(record_sheet::kStatEntryHelp[marks - 1]) : 0);
    return out;
}

// The index means different skills by engine mode: index 0 is pick pockets normally but move
// silently in mode 3. Values are the stored points plus, unless withoutRace is set, the rule
// book's bonuses; an unknown index gives 0.
int32_t CGameSprite::GetThiefSkillWithBonuses(int index, bool withoutRace) {
    const CCreatureBaseStats& s = m_storedStats;
    // The rule book's skill order: pick pockets, open locks, find traps, move silently, hide,
    // detect illusion, set traps.
    int32_t skills[CRuleBook::kThiefSkillCount] = {s.m_nPickPockets, s.m_nLockPicking, s.m_nFindTraps,
                                                   s.m_nMoveSilently, s.m_nHideInShadows, s.m_nDetectIllusion,
                                                   s.m_nSetTraps};
    const CRuleBook* rules = GetActiveRuleBook();
    if (!withoutRace && rules != nullptr) {
        // Zeroed so that a skill the rule book does not touch gets no bonus.
        int32_t bonuses[CRuleBook::kThiefSkillCount] = {};
        rules->GetRaceThiefSkills(m_objectSpecifier, GetActiveStats(), bonuses);
        for (int i = 0; i < CRuleBook::kThiefSkillCount; ++i) skills[i] += bonuses[i];
    }
    // Averaged after the bonuses are in, with the fraction dropped: 45 and 30 give 37.
    const int32_t stealth = (skills[3] + skills[4]) / 2;
    if (g_nEngineMode == 3) {
        switch (index) {
        case 0: return skills[3];
        case 1: return skills[2];
        case 2: return skills[0];
        case 3: return skills[1];
        case 4: return stealth;
        default: return 0;
        }
    }
    if (index >= 0 && index < CRuleBook::kThiefSkillCount) return skills[index];
    // Index 7 lies just past the plain skills and asks for the stealth average, which mode 3 has
    // at index 4.
    return index == 7 ? stealth : 0;
}

// Adds up how far each skill is below 100. A skill above 100 counts as 0 instead of eating the
// room of others: 120 and 90 leave 10, not -10. The counts 4 and 7 stop before the stealth
// average, whose two parts are not separate room.
int32_t CGameSprite::GetThiefSkillRoom() {
    const int count = g_nEngineMode == 3 ? 4 : 7;
    int32_t room = 0;
    for (int i = 0; i < count; ++i) room += std::max(0, 100 - GetThiefSkillWithBonuses(i, false));
    return room;
}

// The points are a global variable of the game and not a field of the creature, so every creature
// gives the same answer; without a game or its variables it is 0.
int32_t CGameSprite::GetCharacterPoints() const {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || game->m_globalVariables == nullptr) return 0;
    return game->m_globalVariables->GetInt("CharacterPoints", 0);
}

// Given as 1 or 0 so that it can be weighted and compared like the other numbers.
int32_t CGameSprite::GetAvertCriticalValue() { return IsImmuneToCriticalHits() ? 1 : 0; }

// BuildItemComparisonTable pairs the entries of two creatures by position, so the order of the Add
// calls must not depend on the creature. The derived block's own entries come first and the four
// extra ones continue the same total.
float CGameSprite::GetComparisonStats(CStatWeighting& entries) {
    double total = m_derivedStats->GetWeightedValue(entries);
    // The gain or loss against the animation's standard speed, computed with signs so that slowing
    // comes out negative: 4 against a standard of 9 gives -5. Without an animation it stays 0.
    int32_t moveScale = 0;
    if (const CCreatureAnimation* animation = m_animation.m_pAnimation.get())
        moveScale = int32_t(animation->m_nCurrentMoveScale) - int32_t(animation->m_nMoveScale);
    entries.Add(total, CTextString("DAMAGE_MIN"), GetMinWeaponDamage(false));
    entries.Add(total, CTextString("DAMAGE_MAX"), GetMaxWeaponDamage(false));
    entries.Add(total, CTextString("AVERT_CRIT"), GetAvertCriticalValue());
    entries.Add(total, CTextString("MOVEMENT_SCALE"), moveScale);
    return float(total);
}

// Tries the held item on a clone of the creature, refreshes the clone and compares the weighted
// statistics of both. The text is appended to, while change is overwritten. For some item types
// change is only a 1 or 0 answer and no statistics are compared. False means no comparison could
// be made or, for type 11, that the item is not usable.
bool CGameSprite::BuildItemComparisonTable(float& change, CTextString& text, int slot) {
    change = 0;
    if (slot == -1) return false;
    CVelGame* game = Game();
    const CRuleBook* rules = GetActiveRuleBook();
    CScreenInventory* screen = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineInventory() : nullptr;
    if (game == nullptr || rules == nullptr || screen == nullptr || screen->m_pTempItem == nullptr) return false;
    // Step 9 on every way out: the copy out of the id table and deleted with its slot emptied,
    // each item copy freed once, the cursor's own item back.
    CItemInstance& held = *screen->m_pTempItem;
    // Two copies are needed because one stands on the cursor while the other goes into the clone's
    // inventory, and each has its own owner.
    auto cursorCopy = std::make_unique<CItemInstance>();
    cursorCopy->ConstructCopy(held);
    auto slotCopy = std::make_unique<CItemInstance>();
    slotCopy->ConstructCopy(held);
    // The cursor's copy stands in before the clone: loading the clone of the selected member puts
    // a cursor item of its own in the screen's place, which must not free the held one.
    std::unique_ptr<CItemInstance> original = std::move(screen->m_pTempItem);
    // The reference held stays valid: the move handed the pointer to original but left the item
    // itself where it was.
    screen->m_pTempItem = std::move(cursorCopy);
    CGameSprite* copy = Clone(false, true, 0, 0);
    // No clone means nothing to take out of the id table, so only the cursor's item has to go
    // back.
    if (copy == nullptr) {
        screen->m_pTempItem = std::move(original);
        return false;
    }
    // Tells who owns the second copy: at -1 it is still slotCopy, otherwise the clone's inventory
    // in that slot.
    int placedSlot = -1;
    const auto cleanUp = [&] {
        // The placed item is taken back out of the inventory first, so that deleting the clone
        // cannot free it as well. The id is then removed before the delete, which keeps the table
        // from pointing at a dead object.
        if (placedSlot != -1) slotCopy.reset(copy->m_inventory[placedSlot].release());
        const int32_t copyId = copy->m_id;
        GetObjectIdTable().Remove(copyId);
        delete copy;
        screen->m_pTempItem = std::move(original);
    };

    const uint16_t type = held.GetItemType();
    // For these types the first weapon slot of the clone holding the same type replaces the slot
    // asked for, so like is compared with like. If there is none, the caller's slot stands.
    if (type == 15 || type == 18 || type == 27)
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupWeapons); ++i) {
            const int s = rules->GetItemSlot(CCreatureInventory::kGroupWeapons, i);
            if (const CItemInstance* item = copy->GetItemInSlot(s); item != nullptr && item->GetItemType() == type) {
                slot = s;
                break;
            }
        }
    // The shortcuts by type apply only to items without the two-handed flag; two-handed ones
    // always go on to the full comparison.
    if ((held.GetFlags() & record_sheet::kItemTwoHanded) == 0) {
        // These types are answered by whether the creature has the matching launcher among its
        // quick weapons: type 5 looks for 15, type 31 for 27, type 14 for 18. The text is left
        // alone.
        if (type == 5 || type == 31 || type == 14) {
            const int launcher = type == 5 ? 15 : type == 31 ? 27 : 18;
            change = HasQuickWeaponOfType(launcher) ? 1.0f : 0.0f;
            cleanUp();
            return true;
        }
        // The answer is 1 when the item's first ability effect matches this creature and 0
        // otherwise. The effect is made just for the question and freed at the end of the block.
        if (type == 11) {
            int32_t error = -1;
            const bool usable = game->CanCharacterUseItem(game->GetCharacterSlotOfId(m_id), &held, error);
            if (usable) {
                std::unique_ptr<CActiveEffect> effect(held.CreateAbilityEffect(0, 0, this));
                change = effect != nullptr && effect->TargetMatchesIdsValue(*this) ? 1.0f : 0.0f;
            }
            cleanUp();
            return usable;
        }
    } else {
        // The other hand is emptied on the clone, so that whatever the item there gave is missing
        // from its statistics and the comparison shows the loss.
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupOtherHand); ++i)
            copy->DestroyItemInSlot(rules->GetItemSlot(CCreatureInventory::kGroupOtherHand, i), false);
    }

    // The game object only places into an empty slot: the copy's own item there makes room.
    const auto tryPlace = [&](int s) {
        // Turns away numbers that are no slot before the inventory is indexed with them.
        if (!copy->m_inventory.IsSlot(s)) return false;
        copy->DestroyItemInSlot(s, false);
        CItemInstance* item = slotCopy.get();
        CTextString error;
        // After success the item sits in the clone's inventory, so slotCopy must let go of it, and
        // placedSlot records where cleanUp has to fetch it. After a refusal slotCopy still owns it
        // and another slot can be tried.
        if (!game->CheckItemForSlot(*copy, s, item, error)) return false;
        (void)slotCopy.release();
        placedSlot = s;
        return true;
    };
    bool placed = tryPlace(slot);
    // Without quick item slots the value is -2, which is no slot and also differs from the -1
    // turned away at the top.
    const int firstQuick = rules->GetItemSlotCount(CCreatureInventory::kGroupQuickItems) > 0
                               ? rules->GetItemSlot(CCreatureInventory::kGroupQuickItems, 0)
                               : -2;
    // A request for the first quick slot stands for the whole group: if that slot refuses, the
    // group's slots are tried in order until one accepts.
    if (!placed && slot == firstQuick)
        for (int i = 0; i < rules->GetItemSlotCount(CCreatureInventory::kGroupQuickItems) && !placed; ++i)
            placed = tryPlace(rules->GetItemSlot(CCreatureInventory::kGroupQuickItems, i));
    if (!placed) {
        cleanUp();
        return false;
    }
    // A weapon must also be the selected one for the damage figures to be its own, so this comes
    // before the refresh.
    if (rules->FindItemSlotPosition(CCreatureInventory::kGroupWeapons, placedSlot) >= 0)
        copy->SelectWeaponSlot(placedSlot, 0, 0, 1);
    // Without this mark RefreshPass could return early because it is not the clone's turn, and the
    // comparison would read statistics from before the item was placed.
    copy->m_bEffectsChanged = 1;
    copy->RefreshState();

    CStatWeighting own, theirs;
    const float ownTotal = GetComparisonStats(own);
    const float copyTotal = copy->GetComparisonStats(theirs);
    // The entries are paired by position, so the loop stops at the shorter list.
    const size_t n = std::min(own.m_entries.size(), theirs.m_entries.size());
    for (size_t i = 0; i < n; ++i) {
        // Equality is judged on the weighted values but the line prints the raw difference: 4 here
        // and 7 on the clone give "+3". Entries whose weighted values agree are left out even if
        // the raw ones differ.
        if (own.m_entries[i].m_weighted == theirs.m_entries[i].m_weighted) continue;
        char line[160];
        std::snprintf(line, sizeof line, "%+.0f %s\n", theirs.m_entries[i].m_value - own.m_entries[i].m_value,
                      own.m_entries[i].m_name.c_str());
        text += line;
    }
    change = copyTotal - ownTotal;

    // The row goes into "tempStats" under this creature's id, while its figures come from the
    // clone, so it has to be written before cleanUp deletes the clone. lua_settop restores the
    // stack height however many values were left on it.
    if (lua_State* L = g_pScriptState) {
        const int top = lua_gettop(L);
        PushGlobalTable(L, "tempStats");
        lua_pushinteger(L, m_id);
        lua_newtable(L);
        SetNumber(L, "dmgMax", copy->GetMaxWeaponDamage(false));
        SetNumber(L, "dmgMin", copy->GetMinWeaponDamage(false));
        SetNumber(L, "AC", copy->GetActiveStats().GetStat(2));
        SetNumber(L, "THAC0", copy->GetDisplayThac0());
        SetNumber(L, "currentHP", copy->GetStoredHitPoints());
        SetNumber(L, "maxHP", copy->GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints));
        // The worn item is looked up on the creature itself, since the clone's slot may already
        // hold the copy of the held item.
        const int screenSlot = screen->GetTargetSlotForItem();
        const CItemInstance* worn = screenSlot != 0 ? GetItemInSlot(screen->GetSlotAltIndex(screenSlot, false)) : nullptr;
        SetText(L, "equippedItem", worn != nullptr ? FetchString(worn->GetNameStrref()) : CTextString("No Item"));
        SetText(L, "tempItem", FetchString(held.GetNameStrref()));
        lua_rawset(L, -3);
        lua_settop(L, top);
    }
    cleanUp();
    return true;
}

// Outside mode 3, or without all the protagonist bits, this is simply the specifier's alignment.
// For the protagonist of mode 3 it is built from the global variables "Good" and "Law".
uint8_t CGameSprite::GetAlignment(const CObjectSpecifier& specifier) const {
    if (g_nEngineMode != 3 || (GetStoredFlags() & kProtagonist) != kProtagonist) return specifier.m_alignment;
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || game->m_globalVariables == nullptr) return specifier.m_alignment;
    // Three bands: 15 and above give 1, -20 to 14 give 2, anything lower gives 3.
    const auto nibble = [](int32_t value) { return value >= 15 ? 1 : value >= -20 ? 2 : 3; };
    const int32_t good = game->m_globalVariables->GetInt("Good", 0);
    const int32_t law = game->m_globalVariables->GetInt("Law", 0);
    // Law fills the upper four bits and good the lower: Law 20 with Good -30 gives 1 and 3, so
    // 0x13.
    return uint8_t(nibble(law) << 4 | nibble(good));
}

int32_t CGameSprite::GetSecretDoorSearchChance() const {
    // This modal state makes the search certain, and the class and race figures below no longer
    // matter.
    if (m_savedFields.m_nModalState == 2) return 100;
    const int classId = m_objectSpecifier.GetClass();
    int chance = 10;
    switch (classId) {
    case 0: case 1: case 19: chance = 5; break;
    case 4: case 5: case 9: case 10: case 13: case 15: case 20: chance = 15; break;
    // Ids 0 and 1 have their own case above, so the 5 here is for negative ids and those over 21;
    // the remaining classes get 10.
    default: chance = classId < 2 || classId > 21 ? 5 : 10; break;
    }
    // The race bonus is added to the class figure: class 4 with race 2 gives 15 + 20 = 35.
    switch (m_objectSpecifier.m_race) {
    case 2: chance += 20; break;
    case 4: chance += 10; break;
    case 5: chance += 5; break;
    default: break;
    }
    return chance;
}
