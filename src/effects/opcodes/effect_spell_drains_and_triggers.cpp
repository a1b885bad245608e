// Spells of 240-383: the trapping pool (259), the restored spell (261), the protection rows
// (318, 324), and spells cast once a protection row allows it, again and again, or once the
// creature walks.
#include <string>

#include "core/app/vastel_hollin.h"
#include "creature/casting/creature_spells.h"
#include "creature/casting/usable_ability.h"
#include "creature/game_sprite.h"
#include "effects/effect_block.h"
#include "effects/effect_services.h"
#include "effects/opcodes/effect_spell_drains_and_triggers.h"
#include "game/vel_game.h"
#include "messages/creature/message_add_effect.h"
#include "messages/display/message_display_text.h"
#include "rules/creature_stats.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "rules/spell_file.h"
#include "rules/stat_lists.h"

namespace {

constexpr int32_t kIconTrapping = 117;
// These two classes get a spell back through the creature's own restore calls and not by marking
// one memorised copy ready.
constexpr int32_t kClassSorcerer = 19, kClassShaman = 21;
// A protection row that tests this stat gets the first text below, or the unnamed one when the
// source has no name; rows on other stats get the third text.
constexpr int32_t kProtectedStat = 265;
constexpr int32_t kTextProtected = 0xF00074, kTextProtectedUnnamed = 0xF00073, kTextProtectedOther = 0xF00080;
constexpr uint32_t kProtectionLineColour = 0xBED7D7;

// The name a source resource shows: an item's identified name, else the spell's; -1 when none.
int32_t SourceDisplayName(const CEffectBody& b) {
    if (b.m_nSourceType == 2) {
        CItemInstance item;
        item.ConstructFromRecord(b.m_sourceResource, 0, 0, 0, 0, CItemInstance::kIdentified);
        const int32_t name = item.GetNameStrref();
        // An item name of zero becomes -1, so the caller has a single value to test for "no name".
        return name == 0 ? -1 : name;
    }
    return CSpellFileRef(b.m_sourceResource).GetNameStrref();
}

}  // namespace

// Acts once. The effect is marked done before the checks, so a refused row or a null target ends
// it just as a cast does, and the row is not tested again later.
int CEffectSpellIfProtectionRow::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    const CVelGame* game = Game();
    if (target == nullptr || game == nullptr) return 1;
    const CGameSprite* caster = FindCreatureById(m_nSourceId);
    if (game->GetRuleBook().CheckSpellProtection(m_body.m_nParam2, target, caster, m_body.m_nParam1))
        CastSpellFromEffect(m_body.m_resource, target, 0, m_body.m_nCasterLevel, m_nSourceId);
    return 1;
}

// Each instance casts once and ends; what remains is carried on by a copy whose first parameter is
// one lower. With a first parameter of 3 it casts now and sends a copy with 2, that one sends a
// copy with 1, and the last finds 0 left and sends nothing: three casts. A dead target breaks the
// chain, since the return comes before any copy is made.
int CEffectRepeatingSpell::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    CEffectBody& b = m_body;
    if (target == nullptr || b.m_nParam1 == 0 || target->IsDead()) return 1;
    // The second parameter picks between two forms: non-zero gives the caster level with no
    // damage, zero gives level 1 with damage rolled from the dice.
    const int32_t level = b.m_nParam2 != 0 ? b.m_nParam2 : 1;
    const int32_t damage =
        b.m_nParam2 != 0 ? 0
                         : EffectRollSum(b.m_nDiceCount, b.m_nDiceSides,
                                         -target->m_tempStats->GetStat(CCreatureStats::kStatLuck));
    if (!b.m_resource.IsSet()) {
        std::string name(b.m_sourceResource.View());
        // With no spell named, the spell is the first seven characters of the source's name plus
        // "B", so ABCD123 gives ABCD123B and the result stays within eight characters. It is
        // written into this effect's body before the copy is made.
        name = name.substr(0, 7) + "B";
        b.m_resource = CResourceName(name.c_str());
    }
    // A non-zero special makes the creature its own caster; otherwise the effect's source casts.
    CastSpellFromEffect(b.m_resource, target, damage, level, b.m_nSpecial != 0 ? target->m_id : m_nSourceId);
    CActiveEffect* again = Copy();
    if (again == nullptr) return 1;
    again->m_body.m_nParam1 = b.m_nParam1 - 1;
    again->m_nSourceId = m_nSourceId;
    again->m_nOriginTargetId = m_nOriginTargetId;
    // A copy with no casts left has not been handed to a message yet, so it must be deleted here.
    if (again->m_body.m_nParam1 == 0) {
        delete again;
        return 1;
    }
    // The next cast comes after special ticks.
    again->m_body.m_nTiming = 4;
    // A special of zero means a wait of 6. The same field therefore sets both the interval and who
    // casts.
    again->m_body.m_nDuration = b.m_nSpecial != 0 ? b.m_nSpecial : 6;
    EffectSendMessage(new CMessageAddEffect(again, m_nSourceId, m_nOriginTargetId));
    return 1;
}

// The effect is marked done only once a path is found, so until then it stays on the creature and
// looks again at each pass. Marking it done along with the cast keeps it to a single cast.
int CEffectSpellWhenWalking::ApplyEffect(CGameSprite* target) {
    if (target == nullptr) return 1;
    // The walk watch: the creature's next update recomputes its effects as soon as it walks, and
    // this pass finds the path then.
    target->m_bNewPath = 1;
    if (!target->HasPath()) return 1;
    m_bDone = 1;
    CastSpellFromEffect(m_body.m_resource, target, 0, m_body.m_nCasterLevel, m_nSourceId);
    return 1;
}

// Publishes the pool in the derived stats at each pass and stays on the creature while the first
// parameter is at least 1. Once that has run down, the next pass ends the effect.
int CEffectLevelPool259::ApplyEffect(CGameSprite* target) {
    const CEffectBody& b = m_body;
    if (b.m_nParam1 < 1) {
        m_bDone = 1;
        return 1;
    }
    // The unsigned cast turns a negative index into a huge one, so a single comparison keeps the
    // index within 0 to 9.
    if (target == nullptr || uint32_t(b.m_nParam2) >= 10) return 1;
    // Each index owns two neighbouring cells, a flag and then the amount: index 3 uses cells 6 and
    // 7. A later effect with the same index overwrites both.
    target->m_derivedStats->m_nRecord20c[size_t(b.m_nParam2) * 2] = 1;
    target->m_derivedStats->m_nRecord20c[size_t(b.m_nParam2) * 2 + 1] = b.m_nParam1;
    target->GetStateIconCell(kIconTrapping);
    return 1;
}

// The base class needs a finished record, so a lambda called on the spot fills one for opcode 261
// before the base is constructed. It has no point and no source or target ids.
CEffectRestoreSpell::CEffectRestoreSpell()
    : CEffectOpcode(
          [] {
              CEffectBlock record;
              InitEffectRecord(record, 261);
              return record;
          }(),
          CActiveEffect::kNoPoint, -1, -1, -1, false) {}

// Looks from the highest allowed level downwards for a memorised spell that is not ready and gives
// back at the first level that has one. A second parameter of 0 means wizard spells and 1 priest
// spells; other values end the effect with no change.
int CEffectRestoreSpell::ApplyEffect(CGameSprite* target) {
    m_bDone = 1;
    const bool wizard = m_body.m_nParam2 == 0;
    if (target == nullptr || (m_body.m_nParam2 != 0 && m_body.m_nParam2 != 1)) return 1;
    // Caps the level at the number of lists searched, 9 for wizards and 7 for priests, so a first
    // parameter of 12 starts at 9. A value below 1 skips the loop.
    const int top = std::min(m_body.m_nParam1, wizard ? 9 : 7);
    const int32_t cls = target->GetObjectSpecifier().GetClass();
    for (int level = top; level >= 1; --level) {
        CPointerList& list =
            wizard ? target->m_memorizedWizardSpells[level - 1] : target->m_memorizedPriestSpells[level - 1];
        CCreatureMemorizedSpell* used = nullptr;
        for (CPointerList::Position p = list.GetHeadPosition(); p && used == nullptr;) {
            auto* copy = static_cast<CCreatureMemorizedSpell*>(list.GetNext(p));
            if ((copy->m_flags & CCreatureMemorizedSpell::kReady) == 0) used = copy;
        }
        if (used == nullptr) continue;
        // For these classes the found copy only shows that the level has something to restore; the
        // call gets the level and an empty name, not that copy.
        if (wizard && cls == kClassSorcerer) {
            target->RestoreMemorizedWizardSpell(level, CResourceName(), true);
        } else if (!wizard && cls == kClassShaman) {
            target->RestoreMemorizedPriestSpell(level, CResourceName(), true);
        } else {
            const CCreatureStats& derived = *target->m_derivedStats;
            const CSpellLevelEntry& count = wizard ? derived.m_spellTable9[level - 1] : derived.m_spellTable7[level - 1];
            if (count.m_nValue > 0) used->m_flags |= CCreatureMemorizedSpell::kReady;
            CUsableAbilityRef ability;
            ability.m_kind = CUsableAbilityRef::kKindSpell;
            ability.m_spellResRef = used->m_resRef;
            target->AdjustQuickButtonCount(ability, 1, 0, 0);
            target->RefreshActionBar(255);
        }
        // One level is handled per effect, so lower levels stay untouched.
        return 1;
    }
    return 1;
}

// Tests the row at each pass: while it matches, the spell is listed in the derived stats again,
// and the first pass on which it fails ends the effect.
int CEffectSpellProtectionRow::ApplyEffect(CGameSprite* target) {
    const CVelGame* game = Game();
    if (target == nullptr || game == nullptr) return 1;
    const CRuleBook& rules = game->GetRuleBook();
    const CGameSprite* caster = FindCreatureById(m_nSourceId);
    if (!rules.CheckSpellProtection(m_body.m_nParam2, target, caster, m_body.m_nParam1)) {
        m_bDone = 1;
        return 1;
    }
    // The list receives the raw pointer and nothing here deletes it afterwards.
    auto* entry = new CResourceValueRecord;
    entry->m_resource = m_body.m_resource;
    entry->m_nValue = -1;
    entry->m_nFlag = 1;
    target->m_derivedStats->m_resourceLists[0].Add(entry);
    // The body's own opcode is checked because the message belongs to 324 alone, and only to its
    // first application; otherwise it would appear at each pass.
    if (m_body.m_nOpcode != 324 || m_body.m_nFirstApply == 0) return 1;
    m_body.m_nFirstApply = 0;
    int32_t text = rules.GetSplProtStat(m_body.m_nParam2) == kProtectedStat ? kTextProtected : kTextProtectedOther;
    if (m_body.m_sourceResource.IsSet()) {
        const int32_t name = SourceDisplayName(m_body);
        if (name == -1) {
            // Only the text for the protected stat has an unnamed form, so for other rows a source
            // without a name means no message. The first-apply mark is already spent by then.
            if (text == kTextProtectedOther) return 1;
            text = kTextProtectedUnnamed;
        } else if (CVelGame* tokens = Game()) {
            // The token has to be set before the text is fetched below, so that the line can take
            // up the name.
            tokens->SetToken("RESOURCE", FetchString(name));
        }
    }
    EffectSendMessage(new CMessageDisplayText(target->GetName(), FetchString(text), target->GetNameColour(),
                                              kProtectionLineColour, -1, target->m_id, target->m_id));
    return 1;
}
