// The creature's class abilities by level, the spells it learns from them, the priest spells its
// class allows, the class-bound innate powers and the emptying of its spell books.
#include <array>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/game_options.h"
#include "game/vel_game.h"
#include "messages/creature/message_cast_spell.h"
#include "messages/message_router.h"
#include "platform/engine_log.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"

namespace {

constexpr int kFeedbackLearnt = 36;
constexpr int32_t kLearntSpellText = 0xF0007B;
constexpr int32_t kLearntInnateText = 0xF0007A;

// A class-ability table's level kinds: which table and which level function each class walks.
enum LevelKind { kWizard, kFighter, kPriest, kRogue };
// The table number doubles as the class number handed to AbilityTable, while the kind says whose
// levels decide how many columns count.
struct TableWalk {
    int table;
    LevelKind kind;
};

// A class made of several walks one table for each part: class 10 walks tables 1, 4 and 2. An
// unlisted class falls back to table 2.
std::vector<TableWalk> ClassTables(int classId) {
    switch (classId) {
    case 1: return {{1, kWizard}};
    case 2: return {{2, kFighter}};
    case 3: return {{3, kPriest}};
    case 4: return {{4, kRogue}};
    case 5: return {{5, kRogue}};
    case 6: return {{6, kFighter}};
    case 7: return {{1, kWizard}, {2, kFighter}};
    case 8: return {{3, kPriest}, {2, kFighter}};
    case 9: return {{4, kRogue}, {2, kFighter}};
    case 10: return {{1, kWizard}, {4, kRogue}, {2, kFighter}};
    case 11: return {{11, kPriest}};
    case 12: return {{12, kFighter}};
    case 13: return {{1, kWizard}, {4, kRogue}};
    case 14: return {{3, kPriest}, {1, kWizard}};
    case 15: return {{3, kPriest}, {4, kRogue}};
    case 16: return {{11, kPriest}, {2, kFighter}};
    case 17: return {{3, kPriest}, {2, kFighter}, {1, kWizard}};
    case 18: return {{3, kPriest}, {12, kFighter}};
    case 19: return {{19, kWizard}};
    case 20: return {{20, kRogue}};
    case 21: return {{21, kPriest}};
    default: return {{2, kFighter}};
    }
}

int LevelOf(const CCreatureStats& stats, int classId, LevelKind kind) {
    switch (kind) {
    case kWizard: return stats.GetWizardLevel(classId);
    case kPriest: return stats.GetPriestLevel(classId);
    case kRogue: return stats.GetRogueLevel(classId);
    default: return stats.GetFighterLevel(classId);
    }
}

// The class's table for its kit, or the fallen tables the fallen-status flags choose.
const CTextTable* AbilityTable(const CRuleBook& rules, int classId, uint32_t kit, uint32_t flags) {
    // These flags win over the kit, which is not looked at in either case.
    if (classId == 12 && (flags & 0x400) != 0) return &rules.m_tabCLABRN05;
    if (classId == 6 && (flags & 0x200) != 0) return &rules.m_tabCLABPA05;
    return rules.GetClassAbilityTable(classId, kit);
}

// Calls visit(prefix, name) for every cell of the columns [first, last) the table has.
template <class Visit>
void WalkColumns(const CTextTable& table, int first, int last, Visit visit) {
    // A cell equal to the table's default text counts as empty.
    const CTextString& none = table.GetDefault();
    // Column 0 belongs to level 1, so the range 3 to 5 visits columns 3 and 4, the abilities of
    // levels 4 and 5. Lower levels come first, and a negative start is raised to 0.
    for (int c = std::max(first, 0); c < last && c < table.GetColumnCount(); ++c)
        for (int r = 0; r < table.GetRowCount(); ++r) {
            const CTextString cell = table.GetAtIndex(c, r);
            // A shorter cell cannot hold the three-character prefix. "GA_SPIN101" splits into
            // "GA_" and "SPIN101".
            if (cell == none || cell.GetLength() < 3) continue;
            const std::string text = cell.c_str();
            visit(text.substr(0, 3), CResourceName(text.substr(3).c_str()));
        }
}

// The memorised copies of one book level go first (each lowering the record's count); a count
// that outlives its list is set to 0.
void DropMemorized(CPointerList& list, CCreatureSpellSlots* record) {
    // Without a record nothing is removed here; ForgetSpellBook clears what is left.
    while (record != nullptr && record->m_memorizedCount > 0) {
        if (list.IsEmpty()) {
            record->m_memorizedCount = 0;
            break;
        }
        // The list holds plain pointers, so taking a copy out does not free it.
        delete static_cast<CCreatureMemorizedSpell*>(list.RemoveHead());
        --record->m_memorizedCount;
    }
}

}  // namespace

// Priest and wizard spells only become known, while an innate ability also gets a slot and a ready
// copy at once. Returns false for an invalid spell or a level outside its book, and then no
// feedback is shown.
bool CGameSprite::AddKnownSpell(const CResourceName& name, int showFeedback) {
    const CSpellFileRef spell(name);
    if (!spell.IsValid()) return false;
    const uint16_t type = spell.GetSpellType();
    const int level = spell.GetSpellLevel();
    int32_t text = kLearntSpellText;
    if (type == kSpellTypePriest || type == kSpellTypeWizard) {
        // A header level without a book level is refused rather than indexing past the lists.
        const int levels = type == kSpellTypePriest ? kPriestLevels : kWizardLevels;
        if (level < 1 || level > levels) {
            EngineLog("%s: spell %s has level %d, outside its book", m_resRef.GetText().c_str(),
                    std::string(name.View()).c_str(), level);
            return false;
        }
        if (type == kSpellTypePriest)
            AddKnownPriestSpell(name, level - 1);
        else
            AddKnownWizardSpell(name, level - 1);
    } else {
        // An innate ability known already still gets one more slot and one more ready copy.
        const CCreatureSpellSlots* record = m_memorizationInfo[kMemorizationRecords - 1].get();
        // A missing record starts with one slot; otherwise the maximum rises by one, so 2 becomes
        // 3. The returned record is the one counted up below.
        CCreatureSpellSlots* slots = SetInnateSpellSlots(uint16_t(record != nullptr ? record->m_maxSlots + 1 : 1));
        AddSpellToList(name, 0, m_knownInnateSpells[0], CCreatureSpellSlots::kInnate);
        auto* copy = new CCreatureMemorizedSpell();
        copy->m_resRef = name;
        copy->m_flags = CCreatureMemorizedSpell::kReady;
        m_memorizedInnateSpells[0].AddTail(copy);
        // The count has to follow the list, because DropMemorized uses it to decide how many
        // copies to remove.
        ++slots->m_memorizedCount;
        text = kLearntInnateText;
    }
    if (showFeedback) ShowFeedback(kFeedbackLearnt, text, spell.GetNameStrref(), 0, 0, 0, CTextString());
    return true;
}

// Goes through the table columns of the levels just gained. "AP_" cells are cast by the creature
// on itself through the message router, and "GA_" cells are learnt. A creature without a table
// gets nothing.
void CGameSprite::GrantClassAbilities(int kind, uint16_t levelsGained, int showFeedback) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CTextTable* table = AbilityTable(game->GetRuleBook(), kind, GetKit(), GetStoredFlags());
    if (table == nullptr) return;
    const int level = GetActiveStats().GetClassLevel(m_objectSpecifier.m_class, kind);
    // In 16 bits: a loss of more than one level starts past the last column.
    const int first = levelsGained == 0xFFFF ? 0 : uint16_t(level - int(levelsGained));
    WalkColumns(*table, first, level, [&](const std::string& prefix, const CResourceName& spell) {
        if (prefix == "AP_") SendToRouter(new CMessageCastSpellAtObject(spell, m_id, m_id, m_id));
        else if (prefix == "GA_") AddKnownSpell(spell, showFeedback);
    });
    if (m_objectSpecifier.m_class == 20) SetMonkFists();
}

// The active statistics must already hold the new levels, since the gain is their difference from
// previous, taken separately for each table.
void CGameSprite::AddClassAbilities(const CCreatureStats& previous, int showFeedback) {
    const int classId = m_objectSpecifier.m_class;
    for (const TableWalk& walk : ClassTables(classId)) {
        // A 16-bit difference: one level lost reads as 0xFFFF and walks every column.
        const uint16_t gained = uint16_t(LevelOf(GetActiveStats(), classId, walk.kind) - LevelOf(previous, classId, walk.kind));
        GrantClassAbilities(walk.table, gained, showFeedback);
    }
}

// The counterpart of GrantClassAbilities: it walks the same columns and takes back what they gave.
// It counts down from the active level, so it has to run while that level still includes the ones
// being removed.
void CGameSprite::RemoveClassLevelAbilities(int classId, int levels) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CTextTable* table = AbilityTable(game->GetRuleBook(), classId, GetKit(), GetStoredFlags());
    if (table == nullptr) return;
    const int level = GetActiveStats().GetClassLevel(m_objectSpecifier.m_class, classId);
    // Level 7 with 2 levels to remove visits columns 5 and 6. A negative count visits every column
    // up to the level.
    WalkColumns(*table, levels < 0 ? 0 : level - levels, level, [&](const std::string& prefix, const CResourceName& spell) {
        if (prefix == "AP_") {
            // The cast itself cannot be undone, so the effects that name this spell as their
            // source are removed.
            RemoveEffectsBySource(spell);
        } else if (prefix == "GA_") {
            RemoveSpell(spell);
        }
    });
    if (m_objectSpecifier.m_class == 20) SetMonkFists();
}

// Uses the class of the stored specifier, where AddClassAbilities uses the current one. Only
// tables whose active level is above the previous one lose anything; an equal or lower level is
// skipped.
void CGameSprite::RemoveClassAbilities(const CCreatureStats& previous) {
    const int classId = m_storedSpecifier.m_class;
    for (const TableWalk& walk : ClassTables(classId)) {
        const int gained = LevelOf(GetActiveStats(), classId, walk.kind) - LevelOf(previous, classId, walk.kind);
        if (gained > 0) RemoveClassLevelAbilities(walk.table, gained);
    }
}

void CGameSprite::UpdateClassAbilityFlags() {
    for (CPointerList::Position p = m_memorizedInnateSpells[0].GetHeadPosition(); p;) {
        auto* copy = static_cast<CCreatureMemorizedSpell*>(m_memorizedInnateSpells[0].GetNext(p));
        // Copies with other names stay enabled, which also clears a disabled flag they may have
        // carried.
        bool enabled = true;
        if (copy->m_resRef == CResourceName("SPIN107") || copy->m_resRef == CResourceName("SPIN110") ||
            copy->m_resRef == CResourceName("SPIN111"))
            enabled = m_objectSpecifier.HasClass(11);
        else if (copy->m_resRef == CResourceName("SPIN108"))
            enabled = m_objectSpecifier.HasClass(12);
        else if (copy->m_resRef == CResourceName("SPIN109"))
            enabled = m_objectSpecifier.HasClass(6);
        // Only this one bit changes, so a spent copy stays spent when it is enabled again.
        if (enabled) copy->m_flags &= ~CCreatureMemorizedSpell::kDisabled;
        else copy->m_flags |= CCreatureMemorizedSpell::kDisabled;
    }
}

// Adds every priest spell the class and alignment allow at the levels where the creature has
// slots. It adds to the known lists only and memorises nothing.
void CGameSprite::AddAllowedPriestSpells() {
    CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    // Class 6 counts here only while bit 0x10 of the kit mask is clear.
    const bool clericLike = m_objectSpecifier.HasClass(3) || (m_objectSpecifier.HasClass(6) && (GetKitUsabilityMask() & 0x10) == 0);
    const bool druidLike = m_objectSpecifier.HasClass(11) || m_objectSpecifier.HasClass(12);
    const CCreatureStats& stats = GetActiveStats();
    for (int level = 1; level <= kPriestLevels; ++level) {
        int32_t scratch = 0;
        // The level's record must exist already, so the slots have to be set before this method
        // runs.
        if (!m_memorizationInfo[level - 1] || rules.GetMaxPriestSpells(m_objectSpecifier, stats, level, scratch) <= 0)
            continue;
        const int32_t rangerSlots = rules.GetMaxRangerSpells(m_objectSpecifier, stats, level);
        for (int i = 0; i < rules.GetPriestSpellsValue(level); ++i) {
            const CResourceName name = CRuleBook::MakePriestSpellResRef(level, i);
            if (rules.IsSpellHidden(name)) continue;
            const CSpellFileRef spell(name);
            if (!spell.IsValid()) continue;
            const uint32_t mask = spell.GetExclusionFlags();
            if (!CRuleBook::IsAlignmentUsable(mask, GetAlignment(m_objectSpecifier))) continue;
            // Bit 0x40000000 shuts out the first group and 0x80000000 the second. A creature in
            // both groups needs only one of them open: with mask 0x40000000 it still gets the
            // spell through the second.
            if (!((clericLike && (mask & 0x40000000) == 0) || (druidLike && (mask & 0x80000000u) == 0))) continue;
            // With the option on, class 18 waits for these spells until it has ranger slots of the
            // same level.
            if (game->GetOptions().m_bClericRangerSpells && rangerSlots == 0 && (mask & 0x40000000) != 0 &&
                m_objectSpecifier.m_class == 18)
                continue;
            // Skipping known spells means a second call adds no duplicates.
            if (FindKnownPriestSpell(name, level - 1) >= 0) continue;
            AddSpellToList(name, level - 1, m_knownPriestSpells[level - 1], CCreatureSpellSlots::kPriest);
        }
    }
}

// Empties the memorised lists from first onwards, and the known lists too when asked. The records
// stay in place with their slot numbers, so only the contents are lost.
void CGameSprite::ForgetSpellBook(int first, int count, bool known) {
    for (int index = first; index < first + count; ++index) {
        CPointerList& memorized = GetMemorizedList(index);
        DropMemorized(memorized, m_memorizationInfo[size_t(index)].get());
        if (known) {
            CPointerList& list = GetKnownList(index);
            while (!list.IsEmpty()) delete static_cast<CCreatureSpell*>(list.RemoveHead());
        }
        // What the count did not account for goes without lowering any count.
        while (!memorized.IsEmpty()) delete static_cast<CCreatureMemorizedSpell*>(memorized.RemoveHead());
    }
}

// These five differ only in the stretch of lists they cover: priest from 0, wizard from
// kPriestLevels, innate the single one after both. The two Clear methods pass false and so keep
// the known spells.
void CGameSprite::ForgetWizardSpells() { ForgetSpellBook(kPriestLevels, kWizardLevels, true); }
void CGameSprite::ForgetPriestSpells() { ForgetSpellBook(0, kPriestLevels, true); }
void CGameSprite::ForgetInnateSpells() { ForgetSpellBook(kPriestLevels + kWizardLevels, 1, true); }
void CGameSprite::ClearWizardSpellLists() { ForgetSpellBook(kPriestLevels, kWizardLevels, false); }
void CGameSprite::ClearPriestSpellLists() { ForgetSpellBook(0, kPriestLevels, false); }

// Sets the slots of each level from the rules for the current class and statistics, without
// touching the spell lists.
void CGameSprite::SetSpellBookSlots(bool priest) {
    const CVelGame* game = Game();
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const int levels = priest ? kPriestLevels : kWizardLevels;
    for (int level = 1; level <= levels; ++level) {
        int32_t scratch = 0;
        const int32_t slots = priest ? rules.GetMaxPriestSpells(m_objectSpecifier, GetActiveStats(), level, scratch)
                                     : rules.GetMaxArcaneSpells(m_objectSpecifier, GetActiveStats(), GetKit(), level);
        std::unique_ptr<CCreatureSpellSlots>& record = m_memorizationInfo[size_t(priest ? level - 1 : kPriestLevels + level - 1)];
        if (!record) {
            // A level with no slots gets no record, but a record that already exists is kept and
            // set to 0 below.
            if (slots <= 0) continue;
            record = std::make_unique<CCreatureSpellSlots>();
            // Records count levels from 0, the rules from 1.
            record->m_level = uint16_t(level - 1);
            record->m_kind = priest ? CCreatureSpellSlots::kPriest : CCreatureSpellSlots::kWizard;
        }
        // A negative result becomes 0 before the cast, which would otherwise turn it into a huge
        // count.
        record->m_maxSlots = record->m_slots = uint16_t(std::max(slots, 0));
    }
}

// The known spells go as well, so the caller has to teach them again if they are to remain.
void CGameSprite::RebuildWizardSpellLists() {
    ForgetWizardSpells();
    SetSpellBookSlots(false);
}

void CGameSprite::RebuildPriestSpellLists() {
    ForgetPriestSpells();
    SetSpellBookSlots(true);
}

// No slots are set from the rules here; AddKnownSpell raises them one by one as innate abilities
// are learnt.
void CGameSprite::RebuildInnateSpellList() { ForgetInnateSpells(); }

// Notes the innate powers to keep, empties the list, learns the kept ones again, then fills each
// of the three groups up to two powers by chance. Other innate abilities are lost on the way.
void CGameSprite::UpdateInnatePowers(int upgraded) {
    // Each row is a group. The first pair is the ordinary choice and the second pair the upgraded
    // one, which the third group does not have.
    static constexpr std::array<std::array<const char*, 4>, 3> kGroups = {{
        {"SPIN101", "SPIN104", "SPIN200", "SPIN202"},
        {"SPIN102", "SPIN105", "SPIN201", "SPIN203"},
        {"SPIN103", "SPIN106", nullptr, nullptr},
    }};
    int counts[3] = {};
    std::vector<CResourceName> kept;
    for (CPointerList::Position p = m_memorizedInnateSpells[0].GetHeadPosition(); p;) {
        // The name is copied out because the rebuild below deletes the entries it comes from.
        const CResourceName name = static_cast<const CCreatureMemorizedSpell*>(m_memorizedInnateSpells[0].GetNext(p))->m_resRef;
        int group = -1;
        for (int g = 0; g < 3; ++g)
            for (const char* member : kGroups[size_t(g)])
                if (member != nullptr && name == CResourceName(member)) group = g;
        if (group >= 0) {
            // The limit is for the whole group: two copies of SPIN101 and one of SPIN104 keep only
            // the first two met in the list.
            if (counts[group] < 2) {
                ++counts[group];
                kept.push_back(name);
            }
            continue;
        }
        const std::string text(name.View());
        // Names with "CL" as their third and fourth letters stay, along with two priest spells,
        // and they are not limited in number.
        if ((text.size() >= 4 && text.compare(2, 2, "CL") == 0) || name == CResourceName("SPPR731") ||
            name == CResourceName("SPPR732"))
            kept.push_back(name);
    }
    RebuildInnateSpellList();
    for (const CResourceName& name : kept) AddKnownSpell(name, 0);
    // The chance in percent of drawing the second name of a pair; alignments not listed below keep
    // 50.
    int share = 50;
    switch (GetAlignment(m_objectSpecifier)) {
    case 0x11: share = 0; break;
    case 0x21: share = 10; break;
    case 0x31: share = 20; break;
    case 0x13: share = 80; break;
    case 0x23: share = 90; break;
    case 0x33: share = 100; break;
    default: break;
    }
    for (int g = 0; g < 3; ++g)
        for (int missing = 2 - counts[g]; missing > 0; --missing) {
            // The random number from 0 to 32767 is scaled to 0 to 99: 16384 gives 50, which is not
            // below a share of 50 and so takes the first name. A share of 0 never takes the second
            // and 100 always does.
            const bool second = ((EngineRand() & 0x7FFF) * 100 >> 15) < share;
            const char* const* group = kGroups[size_t(g)].data();
            // The third group stays with its first pair even when upgraded, since its other
            // entries are null.
            const int base = upgraded && g < 2 ? 2 : 0;
            AddKnownSpell(CResourceName(group[base + (second ? 1 : 0)]), 0);
        }
}

// Removes only the first copy with this name, ready or not, and returns whether there was one. The
// level counts from 0, and one outside the book is refused before it can become an index.
bool CGameSprite::RemoveMemorizedCopy(bool priest, int level, const CResourceName& spell) {
    if (level < 0 || level >= (priest ? kPriestLevels : kWizardLevels)) return false;
    const int index = priest ? level : kPriestLevels + level;
    CPointerList& list = GetMemorizedList(index);
    for (CPointerList::Position p = list.GetHeadPosition(); p;) {
        // GetNext moves p on, so the position of the current copy is kept for RemoveAt.
        const CPointerList::Position at = p;
        auto* copy = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
        if (copy->m_resRef != spell) continue;
        list.RemoveAt(at);
        delete copy;
        // The count follows the removal but stops at 0, in case it was already lower than the list
        // was long.
        if (CCreatureSpellSlots* record = m_memorizationInfo[size_t(index)].get(); record && record->m_memorizedCount > 0)
            --record->m_memorizedCount;
        return true;
    }
    return false;
}

// Rebuilds the books that belong to the second class component. When both components are the same
// there is nothing to bring back.
void CGameSprite::ReactivateDualClass() {
    int first = 0, second = 0;
    m_objectSpecifier.GetClassComponents(first, second);
    if (first == second) return;
    // The former class's books were set aside when the new class began.
    if (second == 1 || second == 5 || second == 19) RebuildWizardSpellLists();
    // The rebuild erases the known priest spells and sets the slots, and the next call depends on
    // those slots to add the allowed spells again.
    if (second == 3 || second == 6 || second == 11 || second == 12 || second == 21) {
        RebuildPriestSpellLists();
        AddAllowedPriestSpells();
    }
    // Set before the refresh, so the flag is already up while RefreshState runs.
    m_bEffectsChanged = 1;
    RefreshState();
}
