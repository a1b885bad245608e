// Spells of 130-239: the spell cast through the effect or by the caster, the learnt spell, the
// effects that open the wizard book to fill a contingency or a sequencer, the contingency and
// sequencer entries its confirmation makes (the entry of 256 and the book of 257 with them, as they
// share their making), and the innate ability that releases a sequencer.
#include <cstdint>
#include <memory>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/contingency_list.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_lists_and_resources.h"
#include "effects/opcodes/effect_spell_drains_and_triggers.h"
#include "effects/opcodes/effect_spells_and_contingencies.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_cast_spell.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "screens/panels/screen_wiz_spell.h"
#include "script/script_action.h"

namespace {

constexpr int32_t kSourceSpell = 1;
constexpr int32_t kSequencerIcon = 92;
constexpr int16_t kActionCastSpell = 113;
constexpr int16_t kActionCastSpellSpecial = 466;

// A new entry of the three spells with a copy of the effect that makes it.
CContingency* MakeEntry(const CActiveEffect& effect) {
    auto* entry = new CContingency;
    entry->m_spells[0] = effect.m_body.m_resource;
    entry->m_spells[1] = effect.m_body.m_resource2;
    entry->m_spells[2] = effect.m_body.m_resource3;
    // The entry holds its own copy of the effect, so it does not depend on how long the effect
    // that made it lives.
    entry->m_pEffect.reset(effect.Copy());
    return entry;
}

// The book opened for the caster; the effect stays while the book is already up.
void OpenBook(CActiveEffect& effect, CGameSprite* target, int mode, const CResourceName& name) {
    // With no creature or no book screen there is nothing to wait for, so the effect ends instead
    // of trying again at each pass.
    CScreenWizSpell* book = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWizSpell() : nullptr;
    if (target == nullptr || book == nullptr) {
        effect.m_bDone = 1;
        return;
    }
    // The second parameter packs two numbers. 0x00020003 gives 3 from the low half and mode 2 from
    // the high half, but the high half counts only when the caller passes a negative mode. The
    // unsigned type keeps the shift from spreading a sign bit.
    const uint32_t counts = uint32_t(effect.m_body.m_nParam2);
    const int wanted = mode >= 0 ? mode : int(counts >> 16);
    if (book->OpenForCaster(*target, effect.m_body.m_nParam1 & 0xFF, int(counts & 0xFFFF), wanted, name))
        effect.m_bDone = 1;
}

}  // namespace

// The second parameter picks the route: 2 casts directly through the effect, 0 queues a cast
// action for the source creature, and other values send a message to cast at the target. The
// effect ends whichever is taken.
int CEffectCastSpell::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target == nullptr) return 1;
    CEffectBody& b = m_body;
    // An effect without a source takes the target as its caster, because both messages below need
    // a creature id to act for.
    if (m_nSourceId == -1) m_nSourceId = target->m_id;
    if (b.m_nParam2 == 2) {
        CastSpellFromEffect(b.m_resource, target, 0, b.m_nParam1, 0);
    } else if (b.m_nParam2 == 0) {
        int16_t id = kActionCastSpell;
        if (g_nEngineMode == 3) {
            CSpellFileRef spell(b.m_resource);
            if (const uint8_t* first = spell.IsValid() ? spell.GetAbility(0) : nullptr) {
                // Reads a little-endian 16-bit level from the spell's first ability and uses it as
                // a lower limit: with 12 in the file, a first parameter of 5 becomes 12 and 15
                // stays 15.
                const int32_t level = first[0x10] | first[0x11] << 8;
                if (level >= b.m_nParam1) b.m_nParam1 = level;
            }
            if (b.m_nSpecial != 0) id = kActionCastSpellSpecial;
        }
        CScriptAction action(id, b.m_nParam1);
        action.m_targetSpecifier = target->GetObjectSpecifier();
        action.m_text1 = CTextString(b.m_resource.GetText());
        EffectSendMessage(new CMessageQueueAction(action, target->m_id, m_nSourceId));
    } else {
        EffectSendMessage(new CMessageCastSpellAtObject(b.m_resource, target->m_id, m_nSourceId, m_nSourceId));
    }
    return 1;
}

int CEffectLearnSpell::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    const CSpellFileRef spell(m_body.m_resource);
    if (target == nullptr || !spell.IsValid()) return 1;
    // Spell files count levels from 1 and the known-spell lists from 0, so a level 3 spell goes to
    // index 2.
    const int level = int(spell.GetSpellLevel()) - 1;
    switch (spell.GetSpellType()) {
    case CGameSprite::kSpellTypeWizard: target->AddKnownWizardSpell(m_body.m_resource, level); break;
    case CGameSprite::kSpellTypePriest: target->AddKnownPriestSpell(m_body.m_resource, level); break;
    // Types other than wizard and priest go to the general known-spell call at level 0, the same
    // call that CEffectGiveInnate makes for a spell of whatever type.
    default: target->AddKnownSpell(m_body.m_resource, 0); break;
    }
    return 1;
}

int CEffectGiveInnate::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    if (target != nullptr && CSpellFileRef(m_body.m_resource).IsValid()) target->AddKnownSpell(m_body.m_resource, 0);
    return 1;
}

// The effect is not marked done here, because its entry lives in the derived stats and has to be
// added again at each pass.
int CEffectContingency::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CContingency* entry = MakeEntry(*this);
    // Bit 0 is forced on by a non-zero third parameter, over whatever the special holds: a special
    // of 4 then gives 5.
    entry->m_dwFlags = uint32_t(m_body.m_nSpecial) | (m_body.m_nParam3 != 0 ? 1u : 0u);
    if (const CVelGame* game = Game()) {
        uint32_t text = 0, description = 0;
        // Only the low 16 bits of the second parameter name the condition. Both lookups share the
        // two variables, so the first text must be saved before the second call overwrites it.
        game->GetRuleBook().GetContingencyCondition(m_body.m_nParam2 & 0xFFFF, text, description);
        entry->m_nConditionStrref = int32_t(text);
        game->GetRuleBook().GetContingencyTarget(m_body.m_nParam1, text, description);
        entry->m_nTargetStrref = int32_t(text);
    }
    target->m_derivedStats->m_contingencies.AddEntry(entry);
    return 1;
}

// Works like the contingency but fills the second list, looks up no texts, and shows an icon while
// the entry exists.
int CEffectContingencyEntry::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    CContingency* entry = MakeEntry(*this);
    if (m_body.m_nParam3 != 0) entry->m_dwFlags |= 1;
    target->m_derivedStats->m_contingencies2.AddEntry(entry);
    target->GetStateIconCell(kSequencerIcon);
    return 1;
}

// The mode of -1 leaves the choice to the high half of the second parameter. The source's name is
// passed on only when the source is a spell; otherwise the book gets an empty name.
int CEffectSpellSequencer::ApplyEffect(CGameSprite* target) {
    OpenBook(*this, target, -1, m_body.m_nSourceType == kSourceSpell ? m_body.m_sourceResource : CResourceName());
    return 1;
}

// The mode is fixed here, so the high half of the second parameter plays no part.
int CEffectOpenSpellSequencer::ApplyEffect(CGameSprite* target) {
    OpenBook(*this, target, CScreenWizSpell::kModeSequencer, m_body.m_sourceResource);
    return 1;
}
