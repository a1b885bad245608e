// The creature's sequence requests with the sounds of a change, its modal state, what a death
// releases, a storm's lightning and the General of its specifiers.
#include <algorithm>

#include "animation/animation_monster.h"
#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/action_bar/vel_button_array.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/message_router.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/item_file.h"
#include "rules/item_instance.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"

namespace {

// Turns a requested sequence into the one the creature plays, with the sounds of the change.
// SetSequence leads: it plays the sounds while m_sequence still holds the old id, since they
// compare against it, then rolls an attack into a concrete swing, hands the id to the animation
// and stores its answer. Beside it stand the modal state with its feedback, the counts given back
// on death, a lightning strike queued as an action, and the ready sequence fitted to the weapon.
constexpr uint16_t kSequenceTwoShotAnimation = 0x7F3D;
constexpr int16_t kSequenceLightningAction = 181;
constexpr const char* kSequenceLightningSpell = "SpWi938";
constexpr int kLightningArmorGroup = 1;
constexpr int kLightningArmorGroupFallback = 21;
// A dead ally or familiar no longer sides with the party.
constexpr uint8_t kEADeadCompanion = 128;

bool SequenceStopsLoopingSound(uint16_t sequence) {
    switch (sequence) {
    case CCreatureAnimation::SEQ_AWAKE:
    case CCreatureAnimation::SEQ_DIE:
    case CCreatureAnimation::SEQ_TWITCH:
    case CCreatureAnimation::SEQ_WALK:
    case CCreatureAnimation::SEQ_SLEEP: return true;
    default: return false;
    }
}

// The animation type that owns the two shot cycles takes the choice before the sequence.
void ApplyTwoShotChoice(CCreatureAnimation& animation, uint16_t group, char suffix) {
    if (auto* monster = dynamic_cast<CAnimationMonster*>(&animation)) {
        monster->SetShootCycleGroup(group);
        monster->SetShootSplitSuffix(suffix);
    }
}

// Scales a 15-bit random number to 0 to 99: 16384 gives 50 and 32767 gives 99, so 100 is never
// reached.
int32_t RollSequencePercent() { return int32_t((int64_t(EngineRand() & 0x7FFF) * 100) >> 15); }

}  // namespace

// Adds up the six values until the sum passes the roll. With 40, 30, 30 and a roll of 55 the sums
// are 40 and 70, so the second entry wins and gives SEQ_ATTACK_SLASH + 1. The last three entries
// give plain SEQ_ATTACK. If no sum passes the roll, as with six zeros, the answer is SEQ_READY.
uint16_t CGameSprite::PickAttackSequence(int32_t roll, std::span<const uint16_t, 6> values) {
    int32_t sum = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        sum += values[i];
        if (sum > roll) return i < 3 ? uint16_t(CCreatureAnimation::SEQ_ATTACK_SLASH + i) : CCreatureAnimation::SEQ_ATTACK;
    }
    return CCreatureAnimation::SEQ_READY;
}

// Rolls 0 to 74 split evenly over three swings; 75 to 87 shoot with group 3 and 88 to 99 with
// group 4. The out values are written only for SEQ_SHOOT.
uint16_t CGameSprite::PickTwoShotAttack(int32_t roll, uint16_t& shootGroup, char& shootSuffix) {
    if (roll < 25) return CCreatureAnimation::SEQ_ATTACK_SLASH;
    if (roll < 50) return CCreatureAnimation::SEQ_ATTACK_BACKSLASH;
    if (roll < 75) return CCreatureAnimation::SEQ_ATTACK_JAB;
    const bool first = roll < 88;
    shootGroup = first ? 3 : 4;
    shootSuffix = first ? '3' : '4';
    return CCreatureAnimation::SEQ_SHOOT;
}

void CGameSprite::GetAttackValues(uint16_t values[6]) {
    // Zeroed first, so that both early returns below leave the caller with six defined values.
    std::fill(values, values + 6, uint16_t(0));
    const CItemInstance* weapon = GetItemInSlot(m_inventory.m_selectedWeaponSlot);
    if (weapon == nullptr) {
        // Bare hands: the fists take the weapon slot, their built-in ability has no percentages.
        if (const CRuleBook* rules = sprite_actions::GameRuleBook();
            rules != nullptr && rules->GetItemSlotCount(CCreatureInventory::kGroupFists) > 0)
            SelectWeaponSlot(rules->GetItemSlot(CCreatureInventory::kGroupFists, 0), 0, 1, 0);
        return;
    }
    const uint8_t* record = weapon->GetAbility(m_inventory.m_selectedAbility);
    if (record == nullptr) return;
    const CItemAbility ability = CItemAbility::FromBytes(record);
    const uint16_t read[6] = {ability.m_nMeleeAnimation[0], ability.m_nMeleeAnimation[1], ability.m_nMeleeAnimation[2],
                              ability.m_nAmmunition[0],     ability.m_nAmmunition[1],     ability.m_nAmmunition[2]};
    std::copy(std::begin(read), std::end(read), values);
}

// Silence bars the sounds whatever the options say. The combat option bars them for everyone while
// the area's battle timer runs; the general footstep option mutes only party members.
bool CGameSprite::ArePartySoundsAllowed() const {
    if ((GetActiveStats().m_dwStateFlags & kStateSilenced) != 0) return false;
    const CVelGame* game = Game();
    if (game == nullptr) return true;
    if (m_pArea != nullptr && game->m_options.m_bDisableFootStepsDuringCombat && m_pArea->m_nBattleTimer > 0)
        return false;
    return game->m_options.FootstepsEnabled() || !sprite_actions::IsPartyMember(m_id);
}

void CGameSprite::PlaySequenceChangeSounds(uint16_t sequence, bool allowed) {
    const CVelGame* game = Game();
    const bool changes = m_sequence != int16_t(sequence);
    const bool visible = m_pArea != nullptr && game != nullptr && game->GetVisibleArea() == m_pArea;
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    const auto play = [this](CSoundSample& sample, const char* name, bool looping) {
        sample.SetResource(CResourceName(name));
        sample.SetChannel(m_nSoundChannelGroup, m_pArea);
        sample.SetLooping(looping ? 1 : 0);
        sample.SetPriority(GetListenerVolume());
        sample.PlayAt(m_pos.x, m_pos.y, m_posZ, false);
    };

    if (allowed && changes && visible) {
        m_nArmorSound = 0;
        CSoundSample& armor = m_armorSounds[m_nArmorSound];
        if (armor.GetResourceName().IsSet()) armor.Stop();
        const char* name = animation != nullptr ? animation->GetArmorSound() : nullptr;
        if (name != nullptr && *name != 0) play(armor, name, false);
    }

    const bool dying = sequence == CCreatureAnimation::SEQ_DIE || sequence == CCreatureAnimation::SEQ_SLEEP;
    // The death sound does not look at allowed: with footsteps switched off it still plays, unless
    // the creature is silenced or its area is not the visible one.
    if ((GetActiveStats().m_dwStateFlags & kStateSilenced) == 0 && changes && dying && visible &&
        animation != nullptr) {
        CRandomSoundList& falling = animation->m_sequenceSounds[19];
        if (!falling.m_entries.empty()) {
            falling.Pick();
            falling.PlayChosen(-1, this);
        } else if (!m_deathSound.IsPlaying(false)) {
            const char* name = animation->GetDeathSound();
            if (name != nullptr && *name != 0) play(m_deathSound, name, false);
        }
    }

    // Tested before changes, so the loop also stops when the sequence stays the same.
    if (!allowed) {
        m_loopingSound.Stop();
    } else if (changes && m_pArea != nullptr) {
        const char* name = animation != nullptr ? animation->GetWalkSoundPrefix() : nullptr;
        const bool named = name != nullptr && *name != 0;
        if (SequenceStopsLoopingSound(sequence)) {
            m_loopingSound.Stop();
        } else if (named && !m_loopingSound.IsPlaying(false)) {
            play(m_loopingSound, name, true);
        } else if (!named && m_loopingSound.IsPlaying(false)) {
            m_loopingSound.Stop();
        }
    }
}

int16_t CGameSprite::SetSequence(int16_t sequence) {
    // Fall back to the applied sequence first, since the comparison below and the sound code both
    // read m_sequence.
    if (m_bSequenceUnapplied) {
        m_bSequenceUnapplied = 0;
        m_sequence = m_nAppliedSequence;
    }
    // SEQ_READY goes through even when it is already current, so it reaches the animation again; a
    // repeat of another id ends here.
    if (m_sequence == sequence && sequence != int16_t(CCreatureAnimation::SEQ_READY)) return m_sequence;
    // A frozen creature keeps its sequence, with no sound and no call to the animation; only an
    // unset -1 becomes kSequenceDie.
    if ((GetActiveStats().m_dwStateFlags & kStateFrozen) != 0) {
        if (m_sequence == -1) m_sequence = kSequenceDie;
        return m_sequence;
    }
    uint16_t id = uint16_t(sequence);
    PlaySequenceChangeSounds(id, ArePartySoundsAllowed());

    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    switch (id) {
    case CCreatureAnimation::SEQ_ATTACK: {
        uint16_t values[6];
        // Called even for the two shot animation, which ignores the values: with an empty weapon
        // slot the call also selects the fists.
        GetAttackValues(values);
        const int32_t roll = RollSequencePercent();
        if (animation != nullptr && animation->m_nAnimationId == kSequenceTwoShotAnimation) {
            uint16_t group = 0;
            char suffix = 0;
            id = PickTwoShotAttack(roll, group, suffix);
            if (id == CCreatureAnimation::SEQ_SHOOT) ApplyTwoShotChoice(*animation, group, suffix);
        } else {
            id = PickAttackSequence(roll, values);
        }
        break;
    }
    case CCreatureAnimation::SEQ_DAMAGE:
        m_bDamagePulse = 1;
        m_nDamagePulse = 0x00800080;
        break;
    case CCreatureAnimation::SEQ_TWITCH: m_twitchCount = 0; break;
    default: break;
    }

    // The animation answers what it plays: the game-specific type's transitions and fidgets answer
    // ids of their own, which the per-tick update then steps.
    m_sequence = int16_t(uint16_t(m_animation.SetSequence(id)));
    if (animation != nullptr) {
        animation->PickSequenceSound(m_sequence);
        if (m_sequence == 0) animation->PickSequenceSound(id);
    }
    // While a turn is unfinished, a creature that does not walk drops to the even facing: 5
    // becomes 4 and 15 becomes 14.
    if (m_nFacing != m_nWantedFacing && id != CCreatureAnimation::SEQ_WALK) m_nFacing = int16_t(m_nFacing & 0xFE);
    return m_sequence;
}

// Reports the end of the old state before the start of the new one; entering 2 or 3 reports
// nothing here. Asking for the current state returns at once, so even the buttons are not updated.
void CGameSprite::SetModalState(uint8_t state, int32_t refresh) {
    const uint8_t old = m_savedFields.m_nModalState;
    if (old == state) return;
    const auto report = [this](int id) { ShowFeedback(id, 0, 0, 0, -1, 0, CTextString()); };
    switch (old) {
    case 1:
    case 5: report(58); break;
    case 2: report(53); break;
    case 3: report(23); break;
    case 4: report(55); break;
    default: break;
    }
    switch (state) {
    case 1:
    case 5: report(57); break;
    case 4: report(54); break;
    default: break;
    }
    m_savedFields.m_nModalState = state;
    if (CVelGame* game = Game(); refresh != 0 && game != nullptr && game->GetFirstSelectedId() == m_id)
        game->m_actionBar.UpdateButtons();
}

void CGameSprite::RestoreGeneral() {
    m_objectSpecifier.m_general = m_secondSpecifier.m_general;
    m_storedSpecifier.m_general = m_secondSpecifier.m_general;
}

// Cancels a pending relocation and takes the creature out of the area's counts, none of which goes
// below zero. The two sighting flags are cleared with their counts, so a second call takes nothing
// twice. With keep set, ally or familiar status and the special ability charges stay.
void CGameSprite::ReleaseOnDeath(bool keep) {
    if (m_relocateCountdown != 0) {
        m_relocateCountdown = 0;
        m_relocateCell[0] = m_relocateCell[1] = -1;
    }
    CGameArea* area = m_pArea;
    // As the removal counts: a corpse struck again counts no second time.
    const CVelGame* party = Game();
    const bool member = party != nullptr && party->GetPortraitSlotOfId(m_id) != -1;
    // A global party member is left out of this count, and IsNotDead must still hold at this point
    // for the creature to be taken off.
    if (area != nullptr && !(m_bGlobal && member) && m_nAreaCountFlag == 1 && IsNotDead() &&
        area->m_nLivingCreatures > 0)
        --area->m_nLivingCreatures;
    if (m_bHostileSeen) {
        m_bHostileSeen = 0;
        if (area != nullptr && area->m_nHostilesSeen > 0) --area->m_nHostilesSeen;
    }
    if (m_bCountedDarkSight) {
        m_bCountedDarkSight = 0;
        if (area != nullptr && area->m_nDarkSightCount > 0) --area->m_nDarkSightCount;
    }
    if (keep) return;
    if (CVelGame* game = Game(); game != nullptr) {
        const auto leaveParty = [this]() {
            m_objectSpecifier.m_EA = m_secondSpecifier.m_EA = m_storedSpecifier.m_EA = kEADeadCompanion;
        };
        // Familiars are tried only when RemoveAlly returns 0, and they alone are also entered in
        // the area by name.
        if (game->RemoveAlly(m_id) != 0) {
            leaveParty();
        } else if (game->RemoveFamiliar(m_id) != 0) {
            leaveParty();
            RegisterNameInArea();
        }
    }
    m_nSpecialAbilityCharges = 0;
}

// Moves a global creature from the game's global list to its area's name table, under its script
// name. Without an area, or once m_bGlobal is 0, it changes nothing.
void CGameSprite::RegisterNameInArea() {
    CVelGame* game = Game();
    if (m_bGlobal == 0 || m_pArea == nullptr) return;
    m_bGlobal = 0;
    if (game != nullptr)
        if (CPointerList::Position p = game->m_lstGlobalCreatures.Find(IdToEntry(m_id))) game->m_lstGlobalCreatures.RemoveAt(p);
    m_pArea->m_cObjectNames.SetInt(std::string_view(m_scriptName.c_str(), size_t(m_scriptName.GetLength())), m_id);
}

void CGameSprite::OnWeatherStrike() {
    if (m_pArea == nullptr) return;
    const CVelmora& view = m_pArea->m_cViewport;
    const CPosition origin = view.m_ptViewPosition;
    // The far edges are exclusive: with origin 100 and width 800, x from 100 to 899 is in view.
    if (m_pos.x < origin.x || m_pos.y < origin.y || m_pos.x >= origin.x + view.GetViewWidth() ||
        m_pos.y >= origin.y + view.GetViewHeight())
        return;

    int32_t chance = 30;
    if (const CRuleBook* rules = sprite_actions::GameRuleBook(); rules != nullptr) {
        const int group = rules->GetItemSlotCount(kLightningArmorGroup) > 0 ? kLightningArmorGroup : kLightningArmorGroupFallback;
        for (int i = 0; i < rules->GetItemSlotCount(group); ++i) {
            const CItemInstance* item = GetItemInSlot(rules->GetItemSlot(group, i));
            if (item == nullptr) continue;
            const uint16_t code = item->GetAnimationCode();
            // The code packs two characters, the first in the high byte: '4' then 'A' raises the
            // chance to 100, while 'W' in second place keeps it at 30. The first filled slot
            // decides and ends the search.
            const char first = char(code >> 8), second = char(code & 0xFF);
            if (second != 'W') {
                if (first == '3') chance = 65;
                else if (first == '4') chance = 100;
            }
            break;
        }
    }
    // Rolls run from 0 to 99, so a chance of 100 always strikes and 30 strikes on 0 to 29.
    if (RollSequencePercent() >= chance) return;
    CScriptAction strike(kSequenceLightningAction, CPosition{-1, -1}, 0, -1);
    strike.m_targetSpecifier = m_objectSpecifier;
    strike.m_text1 = CTextString(kSequenceLightningSpell);
    SendToRouter(new CMessageInsertAction(strike, m_id, m_pArea->m_iAreaScript));
}

// Changes only the ready sequences 0 and 8. An empty or out-of-range slot and a missing ability
// count as type 0, which gives 7. Otherwise type 2 gives 8 and the rest 0, but in engine mode 3
// type 2 also gives 0.
void CGameSprite::AdjustReadySequence(uint8_t& sequence) const {
    constexpr uint8_t kReady = 0, kReadyRanged = 8, kReadyUnarmed = 7;
    constexpr uint8_t kRangedAbility = 2;
    if (sequence != kReady && sequence != kReadyRanged) return;
    const int slot = m_inventory.m_selectedWeaponSlot;
    const CItemInstance* weapon =
        slot >= 0 && slot < m_inventory.GetSlotCount() ? m_inventory[slot].get() : nullptr;
    const uint8_t* record = weapon != nullptr ? weapon->GetAbility(m_inventory.m_selectedAbility) : nullptr;
    const uint8_t type = record != nullptr ? CItemAbility::FromBytes(record).m_nType : 0;
    if (g_nEngineMode == 3) {
        sequence = type != 0 ? kReady : kReadyUnarmed;
        return;
    }
    if (type == 0) sequence = kReadyUnarmed;
    else sequence = type == kRangedAbility ? kReadyRanged : kReady;
}
