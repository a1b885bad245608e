// The status triggers that compare a value of a creature with the trigger's parameters:
// statistics, proficiencies, levels, the reaction toward it, happiness and the modal state.
#include "core/types/text_string.h"
#include "creature/game_sprite.h"
#include "rules/creature_stats.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/scripting/status_trigger_terms.h"

namespace status_triggers {
namespace {

// The reaction rows make C report its reaction, whatever the comparison answers.
constexpr int kFeedbackReaction = 29;

// The first statistic block: what the creature is without the block that stands in while its
// state is being rebuilt.
const CCreatureStats& BaseStatsOfCreature(const CGameSprite& c) { return *c.m_derivedStats; }

// Stat P2 of C against P1.
bool CompareStatOfCreature(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    const CScriptTrigger& t = terms.Trigger();
    return c != nullptr && Compare(c->GetActiveStats().GetStat(t.m_parameter2), how, t.m_parameter1);
}

// Proficiency P1 of C against P2: the parameters stand the other way round from the stat rows.
bool CompareProficiencyOfCreature(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    const CScriptTrigger& t = terms.Trigger();
    return c != nullptr && Compare(c->GetProficiency(t.m_parameter1), how, t.m_parameter2);
}

bool CompareAverageLevelOfCreature(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && Compare(c->GetActiveStats().GetAverageLevel(c->m_objectSpecifier.m_class), how,
                                   terms.Trigger().m_parameter1);
}

// The level of kind P1 (1 wizard, 3 priest, 4 rogue, else fighter) in the base block against P2.
bool CompareLevelOfKindOfCreature(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    const CScriptTrigger& t = terms.Trigger();
    if (c == nullptr) return false;
    const uint8_t level = BaseStatsOfCreature(*c).GetLevelByKind(c->m_objectSpecifier.m_class, t.m_parameter1);
    return Compare(level, how, t.m_parameter2);
}

bool CompareReactionToCreature(const CStatusTriggerTerms& terms, ECompare how) {
    CGameSprite* c = terms.TriggerCreature();
    if (c == nullptr) return false;
    const uint8_t reaction = terms.Object().GetReactionValue(*c);
    c->ShowFeedback(kFeedbackReaction, reaction, 0, 0, -1, 0, CTextString());
    return Compare(reaction, how, terms.Trigger().m_parameter1);
}

bool CompareHappinessOfCreature(const CStatusTriggerTerms& terms, ECompare how) {
    const CGameSprite* c = terms.TriggerCreature();
    return c != nullptr && Compare(c->m_savedFields.m_nHappiness, how, terms.Trigger().m_parameter1);
}

bool ModalStateOfTargetIs(const CStatusTriggerTerms& terms) {
    const CGameSprite* target = CGameScriptedObject::AsCreature(terms.TargetCreature());
    return target != nullptr &&
           Compare(target->m_savedFields.m_nModalState, ECompare::kEqual, terms.Trigger().m_parameter1);
}

}  // namespace

bool EvaluateCreatureValueTrigger(const CStatusTriggerTerms& terms, int16_t id) {
    switch (id) {
        case 0x4044: return CompareStatOfCreature(terms, ECompare::kEqual);
        case 0x4045: return CompareStatOfCreature(terms, ECompare::kGreater);
        case 0x4046: return CompareStatOfCreature(terms, ECompare::kLess);
        case 0x410A: return CompareProficiencyOfCreature(terms, ECompare::kEqual);
        case 0x410C: return CompareProficiencyOfCreature(terms, ECompare::kLess);
        case 0x410B: return CompareProficiencyOfCreature(terms, ECompare::kGreater);
        case 0x4094: return CompareAverageLevelOfCreature(terms, ECompare::kEqual);
        case 0x4095: return CompareAverageLevelOfCreature(terms, ECompare::kGreater);
        case 0x4096: return CompareAverageLevelOfCreature(terms, ECompare::kLess);
        case 0x40FD: return CompareLevelOfKindOfCreature(terms, ECompare::kEqual);
        case 0x40FE: return CompareLevelOfKindOfCreature(terms, ECompare::kGreater);
        case 0x40FF: return CompareLevelOfKindOfCreature(terms, ECompare::kLess);
        case 0x403C: return CompareReactionToCreature(terms, ECompare::kEqual);
        case 0x403D: return CompareReactionToCreature(terms, ECompare::kGreater);
        case 0x403E: return CompareReactionToCreature(terms, ECompare::kLess);
        case 0x4065: return CompareHappinessOfCreature(terms, ECompare::kEqual);
        case 0x4066: return CompareHappinessOfCreature(terms, ECompare::kGreater);
        case 0x4067: return CompareHappinessOfCreature(terms, ECompare::kLess);
        case 0x40F1: return ModalStateOfTargetIs(terms);
        default: return false;
    }
}

}  // namespace status_triggers
