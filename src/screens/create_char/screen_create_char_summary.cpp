// The running summary of the character under generation: the `chargen` fields `portrait` and
// `information`.
#include <strings.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "game/vel_game.h"
#include "resources/catalog/resource_catalog.h"
#include "media/image/resource_bitmap.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/create_char/screen_create_char.h"
#include "ui/script_calls/chargen_script_calls.h"

namespace {

// Copies the characters into a std::string, so callers can join pieces with + without depending on
// how long FetchString's own result lives.
std::string Text(int32_t reference) { return FetchString(reference).c_str(); }

std::string Line(int32_t label, const std::string& value) { return Text(label) + ": " + value + "\n"; }

std::string NumberLine(int32_t label, int value) { return Text(label) + ": " + std::to_string(value) + "\n"; }

bool IsOneOf(int value, std::initializer_list<int> values) {
    for (int v : values)
        if (v == value) return true;
    return false;
}

// A class part of the class line: "Class" for the class itself or both components alike, else
// the second class's label, then the class title.
std::string ClassPart(const CRuleBook& rules, const CGameSprite& creature, int classId, int first, int second) {
    // With components 1 and 4, the call for 1 takes the first label and the call for 4 the second.
    // Equal components settle the test at once, whatever classId is, so a single class gets the
    // first label.
    const int32_t label = (first == second || classId == first) ? 0xF0038C : 0xF00404;
    CTextString title;
    rules.GetClassTitleMixed(classId, creature.GetKit(), creature.m_storedStats.m_nFlags, title, &creature);
    return Text(label) + ": " + title.c_str();
}

// The known spells of one kind under their header, each by its name.
std::string SpellLines(const CPointerList* levels, int levelCount, int32_t header) {
    // The first level decides for the whole block: when its list is empty, neither the header nor
    // the later levels are written. The caller must pass at least one list.
    if (levels[0].GetHeadPosition() == nullptr) return {};
    std::string text = "\n" + Text(header) + "\n";
    for (int level = 0; level < levelCount; ++level) {
        // GetNext hands back the entry and moves p on, so the loop has no step of its own.
        for (CPointerList::Position p = levels[level].GetHeadPosition(); p;) {
            const auto* known = static_cast<const CCreatureSpell*>(levels[level].GetNext(p));
            CSpellFileRef spell(known->m_resRef);
            if (spell.IsValid()) text += Text(spell.GetNameStrref()) + "\n";
            spell.Release();
        }
    }
    return text;
}

}  // namespace

// Rebuilds both fields from scratch on each call. A section is written once its step has been
// passed, by comparing the current step with the step constants, so the numeric order of those
// constants decides what appears. The text grows in one string and is sent at the end.
void CScreenCreateChar::UpdateInformation(CGameSprite& creature) {
    std::string portrait;
    // At the gender step the portrait stays empty, which clears the field.
    if (m_nCurrentStep != kStepGender) {
        CTextString large = creature.m_storedStats.m_resLargePortrait.GetText();
        const int length = large.GetLength();
        // A name ending in M, in either case, gives way to its twin ending in L if that bitmap
        // exists: "ABCM" becomes "ABCL", otherwise it stays. The length test keeps the index off
        // an empty name.
        if (length > 0 && (large[length - 1] == 'M' || large[length - 1] == 'm')) {
            CTextString twin = large.Left(length - 1);
            twin += 'L';
            if (dimmResourceExists(twin.c_str(), CResourceBitmap::kType)) large = twin;
        }
        portrait = large.c_str();
    }
    UISetChargenText("portrait", portrait.c_str());
    // Cleared before the early return for a missing game, which then leaves an empty text and not
    // an earlier summary.
    UISetChargenText("information", "");
    if (m_nCurrentStep == kStepGender) {
        UISetChargenText("information", Text(0xF00128).c_str());
        return;
    }
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const CObjectSpecifier& specifier = creature.m_objectSpecifier;
    const CCreatureBaseStats& s = creature.m_storedStats;
    const int step = m_nCurrentStep;
    std::string text;
    if (step > kStepName) text += Line(0xF0045C, creature.m_name.c_str());
    if (step > kStepGender) {
        const int gender = specifier.m_gender;
        text += Line(0xF003EE, Text(gender == 1 ? 0xF00455 : gender == 2 ? 0xF003E3 : -1));
    }
    if (step > kStepRace) {
        CTextString race;
        rules.GetRaceText(specifier.m_race, race);
        text += Line(0xF0047D, race.c_str());
    }
    int first = 0, second = 0;
    // Equal components give one class part on the line, different ones give two.
    specifier.GetClassComponents(first, second);
    if (step > kStepClass) {
        if (first != second)
            text += ClassPart(rules, creature, first, first, second) + " " + ClassPart(rules, creature, second, first, second) + "\n";
        else
            text += ClassPart(rules, creature, specifier.m_class, first, second) + "\n";
    }
    if (step > kStepAlignment) text += Line(0xF00332, Text(GetAlignmentListName(specifier.m_alignment)));
    if (step > kStepAbilities) {
        text += "\n";
        // The exceptional part is shown only beside a strength of 18, in two digits: 76 gives
        // "18/76", 5 gives "18/05" and 100 gives "18/00" through the remainder.
        if (s.m_nSTR == 18 && s.m_nSTRExtra != 0) {
            char strength[16];
            std::snprintf(strength, sizeof strength, "%d/%02d", 18, s.m_nSTRExtra % 100);
            text += Line(0xF004BA, strength);
        } else {
            text += NumberLine(0xF004BA, s.m_nSTR);
        }
        text += NumberLine(0xF003B3, s.m_nDEX);
        text += NumberLine(0xF003A1, s.m_nCON);
        text += NumberLine(0xF00407, s.m_nINT);
        text += NumberLine(0xF004DC, s.m_nWIS);
        text += NumberLine(0xF0038B, s.m_nCHR);
    }
    if (step > kStepSkills) {
        // The rule book's order of the seven skills, then the order they are shown in.
        static const char* const kSkillNames[CRuleBook::kThiefSkillCount] = {
            "PICK_POCKETS", "OPEN_LOCKS", "FIND_TRAPS", "MOVE_SILENTLY", "HIDE_IN_SHADOWS", "DETECT_ILLUSION", "SET_TRAPS"};
        int16_t skills[CRuleBook::kThiefSkillCount] = {s.m_nPickPockets,   s.m_nLockPicking,    s.m_nFindTraps,
                                                       s.m_nMoveSilently,  s.m_nHideInShadows,  s.m_nDetectIllusion,
                                                       s.m_nSetTraps};
        // The bonuses go into this local array, so the stored skills keep their values. Its order
        // has to match kSkillNames, because one index serves both.
        rules.AddRaceThiefSkillBonuses(specifier, creature.GetActiveStats(), skills);
        bool shown[CRuleBook::kThiefSkillCount] = {};
        bool any = false;
        for (int i = 0; i < CRuleBook::kThiefSkillCount; ++i) {
            // A skill appears only if its class bonus is nonzero; its points alone don't bring it
            // in. With none shown, the header is dropped as well.
            shown[i] = rules.GetThiefSkillClassBonus(creature, CTextString(kSkillNames[i]), 0) != 0;
            any = any || shown[i];
        }
        if (any) {
            text += "\n" + Text(0xF00478) + "\n";
            // Each pair holds an index into skills and shown, then the label. The first pair,
            // index 3, puts MOVE_SILENTLY at the top.
            static constexpr std::pair<int, int32_t> kShownOrder[] = {{3, 0xF0045A}, {2, 0xF003EB}, {0, 0xF0046E},
                                                                     {1, 0xF0046C}, {4, 0xF003FB}, {5, 0xF003B2},
                                                                     {6, 0xF004A3}};
            for (const auto& [index, label] : kShownOrder)
                if (shown[index]) text += Text(label) + ": " + std::to_string(skills[index]) + "%\n";
        }
        const int classId = specifier.m_class;
        if (classId == 12 || classId == 18) text += Line(0xF003F9, Text(rules.GetHatedRaceEntry(s.m_nHatedRace)));
        // Ids 14 and 17 stand in both class lists, so those characters get the wizard block
        // followed by the priest block.
        if (IsOneOf(classId, {1, 5, 7, 10, 13, 14, 17, 19}))
            text += SpellLines(creature.m_knownWizardSpells, CGameSprite::kWizardLevels, 0xF00435);
        if (IsOneOf(classId, {3, 6, 8, 11, 12, 14, 15, 16, 17, 18, 21}))
            text += SpellLines(creature.m_knownPriestSpells, CGameSprite::kPriestLevels, 0xF00436);
        text += "\n" + Text(0xF004DA) + "\n";
        for (int row = 0; row < 32 && row < rules.m_tabWeapProf.GetRowCount(); ++row) {
            const int32_t id = rules.GetProficiencyId(row);
            // The proficiency's own points: the first rows' ids name other statistics.
            const int32_t points = creature.GetProficiency(id);
            // One plus sign per point, so 3 gives "+++". The lower bound also keeps a negative
            // number from turning into a huge length in the size_t cast.
            if (points >= 1 && points <= 19)
                text += Text(rules.GetProficiencyNameStrref(id)) + " " + std::string(size_t(points), '+') + "\n";
        }
    }
    UISetChargenText("information", text.c_str());
}

namespace {

// An icon ending in 'A' or 'C' shows on the ground as its 'B' picture.
std::string GroundIcon(std::string icon) {
    if (!icon.empty() && (icon.back() == 'A' || icon.back() == 'C')) icon.back() = 'B';
    return icon;
}

// The spell's name in the level's column of the automatic picks.
bool IsAutoPick(const CRuleBook& rules, const CTextString& spell, int level) {
    const CTextTable& table = rules.m_tabSplAutoP;
    // Clamps to columns 0 to 8: level 1 reads column 0, level 9 reads column 8, and so does level
    // 12.
    const int column = level - 1 < 0 ? 0 : level - 1 > 8 ? 8 : level - 1;
    for (int row = 0; row < table.GetRowCount(); ++row)
        if (strcasecmp(table.GetAtIndex(column, row).c_str(), spell.c_str()) == 0) return true;
    return false;
}

}  // namespace

// Collects the wizard book, then the priest book, by trying generated spell names level by level,
// and passes each finished book to the UI in one call. Hidden spells stay in the book with a mark;
// UpdateChooseSpellsTable passes over marked entries. Without a game neither book is sent.
void CScreenCreateChar::BuildSpellTables(CGameSprite& creature) {
    const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr) return;
    const CRuleBook& rules = game->GetRuleBook();
    const uint32_t kitMask = creature.GetKitUsabilityMask();
    for (const bool priest : {false, true}) {
        const int levels = priest ? CGameSprite::kPriestLevels : CGameSprite::kWizardLevels;
        std::vector<std::vector<UISpellBookOffer>> book(static_cast<size_t>(levels));
        for (int level = 1; level <= levels; ++level) {
            // Has no upper limit: it ends only when the name maker returns an empty name. A number
            // without a usable spell must therefore continue and not break, or the later numbers
            // of the level would be lost.
            for (int n = 0;; ++n) {
                const CResourceName name =
                    priest ? CRuleBook::MakePriestSpellResRef(level, n) : CRuleBook::MakeWizardSpellResRef(level, n);
                if (name.View().empty()) break;
                CSpellFileRef spell(name);
                if (!spell.IsValid() || spell.GetSpellLevel() != level) {
                    spell.Release();
                    continue;
                }
                const CTextString text = name.GetText();
                UISpellBookOffer offer;
                offer.m_resRef = text.c_str();
                offer.m_nName = spell.GetNameStrref();
                offer.m_nDescription = spell.GetDescriptionStrref();
                const uint32_t exclusion = spell.GetExclusionFlags();
                offer.m_bHidden = rules.IsSpellHidden(name) || (!priest && (exclusion & m_dwDualClassSpellMask) != 0);
                CResourceName icon;
                if (spell.GetIconResRef(icon)) offer.m_icon = std::string(icon.View());
                offer.m_groundIcon = GroundIcon(offer.m_icon);
                offer.m_bAutoPick = !priest && !offer.m_bHidden && IsAutoPick(rules, text, level);
                // A school specialist's own spells wait for the creature's school rule; the
                // bit-31 kits take the spells of the 0x4000 school.
                offer.m_bSpecialist = !priest && (kitMask & 0x80000000u) != 0 && (exclusion & 0x4000) != 0;
                // Everything needed from the spell is in the offer by now, so the reference can go
                // before the offer is moved into its level.
                spell.Release();
                book[size_t(level - 1)].push_back(std::move(offer));
            }
        }
        UISetSpellBook(priest ? "priestSpells" : "mageSpells", book);
    }
}
