// The round's work of the modal states (bard song, search, stealth, turning undead), the secret
// doors party members notice every round, and turning one undead.
#include <algorithm>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/game_options.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_container.h"
#include "messages/world/message_door.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_helpers.h"
#include "rules/creature_stats.h"
#include "rules/duskmantle.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "world/objects/game_trigger.h"

// Shared with the hide action (game_sprite_stealth.cpp).
void SendHiddenEffect(CGameSprite& creature, uint32_t endTime);
// UpdateModalState takes a result of -1 to mean that no enemy is seen within the range.
int32_t NearestSeenEnemy(const CGameSprite& creature, int32_t range);
int32_t StealthChance(const CGameSprite& creature);

namespace {

// A single one of these bits is enough to skip the round: 0x80000000, 0x800, 0x20 or any of the
// lowest four.
constexpr uint32_t kStatesWithoutModalWork = 0x8000082Fu;
constexpr uint32_t kStateSilenced = 0x1000;
constexpr int kStatTrapFinding = 28;
constexpr int kStatTurning = 55;
constexpr int kStatLevel = 34;
constexpr int kStatIllusionDetection = 136;
constexpr int kStatTurnImmune = 187;
constexpr int kSpellResourceType = 1006;
constexpr uint8_t kGeneralUndead = 4;
constexpr uint8_t kClassTurnedByAlignment = 207;
// A trap with exactly this difficulty stays hidden from any skill; 101 is an ordinary difficulty
// again.
constexpr uint32_t kNeverFound = 100;
constexpr int16_t kTriggerTrapFound = 84;
constexpr int16_t kTriggerTurned = 8;
constexpr int16_t kActionFleeTurned = 354;
constexpr int32_t kHostileEventTrapFound = 1024;

// The fallback of 100 keeps the result above zero, because UpdateModalState uses it as a divisor.
uint32_t RoundLength() {
    const int32_t round = GetRoundLength();
    return round > 0 ? uint32_t(round) : 100;
}

// An alignment outside these two sets of three counts as neither side, so such a turner affects
// undead only.
bool IsGood(uint8_t alignment) { return alignment == 0x11 || alignment == 0x21 || alignment == 0x31; }
bool IsEvil(uint8_t alignment) { return alignment == 0x13 || alignment == 0x23 || alignment == 0x33; }

// An effect of the creature, its copy sent to the target.
void SendEffect(const CGameSprite& source, int32_t targetId, CEffectBlock& record) {
    // Create can return null, and then no message goes out. Each call makes its own effect, so
    // callers may send one record to several targets in turn.
    if (CActiveEffect* effect = CActiveEffect::Create(record, source.m_pos, source.m_id, CActiveEffect::kNoPoint, -1))
        SendToRouter(new CMessageAddEffect(effect, source.m_id, targetId));
}

// Duration, timing, resource and probabilities stay as InitEffectRecord leaves them unless the
// caller sets them afterwards.
CEffectBlock Record(uint16_t opcode, int32_t param1, int32_t param2) {
    CEffectBlock record;
    InitEffectRecord(record, opcode);
    record.m_nParam1 = param1;
    record.m_nParam2 = param2;
    return record;
}

void SendTrigger(CGameSprite& creature, int16_t id, int32_t targetId) {
    SendToRouter(new CMessageAddTrigger(CScriptTrigger(id, creature.GetObjectSpecifier()), creature.m_id, targetId));
}

// The ids of the objects within the radius, the main layer's and then the back layer's.
std::vector<int32_t> ObjectsAround(const CGameSprite& creature, int32_t radius, bool lineOfSight) {
    // Without an area the list comes back empty, so callers can loop over it without a test of
    // their own.
    std::vector<int32_t> ids;
    if (creature.m_pArea == nullptr) return ids;
    creature.m_pArea->GetObjectsInRange(creature.m_pos, CObjectSpecifier(), radius, creature.GetTerrainTable(), ids,
                                        lineOfSight, true);
    // The back layer is asked only together with line of sight. The secret door search passes
    // false and so gets the main layer alone; search and turning get both, appended to the same
    // list.
    if (lineOfSight)
        creature.m_pArea->GetBackObjectsInRange(creature.m_pos, CObjectSpecifier(), radius, creature.GetTerrainTable(),
                                                ids, lineOfSight, true);
    return ids;
}

}  // namespace

// Returns 1 when the target was destroyed, controlled or turned, and 0 when nothing happened. With
// turning 10 and r 1, a level 4 target is destroyed or controlled (10 >= 4 + 1 + 5), a level 5 one
// is turned, and a level 10 one resists (10 < 11).
int32_t CGameSprite::TryTurnUndead(CGameSprite& target) {
    // 1, 2
    const int32_t r = ((EngineRand() & 0x7FFF) * 4) >> 15;
    const CVelGame* game = Game();
    // Immunity belongs to the target, but the ally test is on the turner: a creature in the game's
    // list of allies turns nothing here. The random number is already drawn by now, so a refused
    // attempt still uses one up.
    if (target.m_derivedStats->GetStat(kStatTurnImmune) != 0 || (game != nullptr && game->IsAlly(m_id))) return 0;
    // 3
    const int32_t turning = GetActiveStats().GetStat(kStatTurning);
    const int32_t level = target.GetActiveStats().GetStat(kStatLevel);
    // 4: a clear margin destroys, or brings the undead under an evil turner's control.
    if (turning >= level + r + 5) {
        // The turner's alignment picks the outcome, not the target's. Control carries a duration
        // of 60 and no point; destruction carries a duration of 0 and the target's own position.
        const bool control = IsEvil(GetAlignment(m_objectSpecifier));
        CEffectBlock record = control ? Record(241, 0, 4) : Record(13, 0, 8);
        record.m_nDuration = control ? 60 : 0;
        const CPosition& point = control ? CActiveEffect::kNoPoint : target.m_pos;
        if (CActiveEffect* effect = CActiveEffect::Create(record, m_pos, m_id, point, -1))
            SendToRouter(new CMessageAddEffect(effect, m_id, target.m_id));
        return 1;
    }
    // What remains is a margin of 0 to 4 over level + r, which turns the undead without destroying
    // it.
    if (turning < level + r) return 0;
    // 5: turned, it flees the turner for a round per turning level.
    ShowFeedback(56, 0, 0, 0, -1, 0, CTextString());
    CEffectBlock flee = Record(141, 0, 0);
    SendEffect(*this, target.m_id, flee);
    SendTrigger(*this, kTriggerTurned, target.m_id);
    // The length is turning times the round: turning 7 with a round of 100 gives 700.
    CScriptAction run(kActionFleeTurned, int32_t(uint32_t(turning) * RoundLength()));
    // The action runs on the undead, so its target must be the turner, the one to flee from.
    run.m_targetSpecifier = GetObjectSpecifier();
    SendToRouter(new CMessageInsertAction(run, m_id, target.m_id));
    return 1;
}

void CGameSprite::UpdateModalState() {
    // The block after a failed hiding runs out tick by tick; the bar offers stealth again after it.
    if (m_nStealthCountdown > 0 && --m_nStealthCountdown == 0) RefreshActionBar(255);
    // 1: once a round, staggered by id.
    const uint32_t round = RoundLength();
    // With a round of 100, creature 250 works on the ticks that end in 50. This spreads the area
    // searches below over the round. The countdown above must stay before this line, or it would
    // drop once a round instead of on each call.
    if (m_scriptTick % round != uint32_t(m_id) % round) return;
    // Counted before the tests below, so rounds lost to a disabling state or a time stop still
    // move the stealth check's three-round cycle on.
    ++m_nModalRounds;
    // 2
    CVelGame* game = Game();
    const CCreatureStats& stats = GetActiveStats();
    if ((stats.m_dwStateFlags & kStatesWithoutModalWork) != 0) return;
    // During a time stop only the one who caused it and creatures immune to it go on.
    if (game != nullptr && game->m_nTimeStopTicks > 0 && game->m_nTimeStopActorId != m_id &&
        stats.GetStat(CCreatureStats::kStatTimeStopImmune) == 0)
        return;
    if (m_pArea == nullptr) return;
    // Stealth looks for enemies over this full range; the searches and turning use half of it.
    const int32_t sight = GetVisualRange();
    const uint8_t modal = m_savedFields.m_nModalState;

    // 3, 4: secret doors.
    if (game != nullptr && game->GetPortraitSlotOfId(m_id) != -1) {
        // This runs in every modal state and before the switch, so a party member finds doors even
        // while singing or hiding.
        const int32_t chance = GetSecretDoorSearchChance();
        // One roll serves all doors of the round, and a low one helps. With difficulty 50 and roll
        // 60 the chance must exceed 9; a door with difficulty 0 counts as 100, and the same roll
        // then asks for more than 59.
        const int32_t roll = RandomBiasedIndex(100, -stats.GetStat(CCreatureStats::kStatLuck));
        for (int32_t id : ObjectsAround(*this, sight / 2, false)) {
            CGameDoor* door = FindDoorById(id);
            if (door == nullptr || (door->m_dwFlags & CGameDoor::kFlagSecret) == 0) continue;
            // A door already found needs no new roll; its flash is only renewed while a party
            // member stays near.
            if ((door->m_dwFlags & CGameDoor::kFlagSecretDetected) != 0) {
                door->SetFlashTimer(int16_t(4 * round));
                continue;
            }
            const int32_t difficulty = door->m_nDetectionDifficulty == 0 ? 100 : int32_t(door->m_nDetectionDifficulty);
            if (chance > difficulty + roll - 101) {
                PlaySound(CResourceName("ACT_09"), 0);
                door->SetFlashTimer(int16_t(4 * round));
                // The flag is set before the message is built from the door, and it keeps the next
                // party member from finding the same door again.
                door->m_dwFlags |= CGameDoor::kFlagSecretDetected;
                SendToRouter(new CMessageDoorState(door, m_id, door->m_id));
            }
        }
    }

    switch (modal) {
    // Both states sing the same song, but silence stops only state 1.
    case 1:
    case 5: {
        // 5: the bard song.
        if (modal == 1 && (m_derivedStats->m_dwStateFlags & kStateSilenced) != 0) return;
        if (game != nullptr && game->m_nDeathCountdown != 0) return;
        ShowFeedback(57, 0, 0, 0, -1, 0, CTextString());
        // The song comes from the first source that exists: the spell in the statistics, then the
        // BARDSONG resource, then the fixed effects below for each party member.
        if (stats.m_bardSongSpell.IsSet()) {
            CastSpellAtObject(stats.m_bardSongSpell, this, false, -1, nullptr, true, false);
            return;
        }
        if (dimmResourceExists("BARDSONG", kSpellResourceType)) {
            CastSpellAtObject(CResourceName("BARDSONG"), this, false, -1, nullptr, true, false);
            return;
        }
        if (game == nullptr) return;
        // The length is a percentage of a round, added to the present game time: length 150 with a
        // round of 80 ends 120 ticks from now. Multiplying before dividing keeps the fraction of a
        // round.
        const int32_t end = int32_t(sprite_actions::GameTime() + uint32_t(int32_t(stats.m_nBardSongLength) * int32_t(round) / 100));
        CEffectBlock song[] = {Record(142, 0, 40), Record(23, 10, 0), Record(161, 1, 0), Record(101, 1, 24)};
        for (int slot = 0; slot < 6; ++slot) {
            const int32_t member = game->m_aPartyIds[slot];
            // Slots whose id finds no creature are passed over.
            if (FindCreatureById(member) == nullptr) continue;
            for (CEffectBlock& record : song) {
                record.m_nTiming = 4096;
                record.m_nDuration = end;
                SendEffect(*this, member, record);
            }
        }
        return;
    }
    case 2: {
        // 6: search.
        const uint16_t detection = uint16_t(stats.GetStat(kStatIllusionDetection));
        CEffectBlock reveal = Record(220, 9, 5);
        CEffectBlock dispel = Record(177, 7, 7);
        dispel.m_resource = CResourceName("destself");
        for (CEffectBlock* record : {&reveal, &dispel}) {
            // The cap comes before the narrowing to a byte; without it 300 would turn into 44
            // instead of 255.
            record->m_nProbability1 = uint8_t(std::min<uint16_t>(detection, 255));
            record->m_nProbability2 = 0;
        }
        const uint32_t skill = uint32_t(stats.GetStat(kStatTrapFinding));
        // No dice are involved: skill 60 finds difficulty 60 at once, and skill 59 fails every
        // round until it rises.
        const auto found = [&](uint32_t difficulty, bool detectable) {
            return skill >= difficulty && difficulty != kNeverFound && detectable;
        };
        // The callers run this only while the trap is still undetected and mark it right after, so
        // a trap is reported once.
        const auto report = [&](int32_t objectId) {
            SendTrigger(*this, kTriggerTrapFound, objectId);
            ShowFeedback(11, 0, 0, 0, -1, 0, CTextString());
            OnHostileEvent(kHostileEventTrapFound);
        };
        for (int32_t id : ObjectsAround(*this, sight / 2, true)) {
            CGameEntity* object = FindObjectById(id);
            if (object == nullptr) continue;
            switch (object->GetObjectType()) {
            case ObjectKind::kCreature:
                // Creatures of the searcher's own side get neither effect.
                if (!static_cast<CGameSprite*>(object)->GetObjectSpecifier().IsSameSide(GetObjectSpecifier())) {
                    SendEffect(*this, id, reveal);
                    SendEffect(*this, id, dispel);
                }
                break;
            case ObjectKind::kDoor: {
                auto* door = static_cast<CGameDoor*>(object);
                if (door->m_nTrapped == 0) break;
                if (door->m_nTrapDetected == 0 &&
                    found(uint32_t(int32_t(door->m_nTrapDetection)), (door->m_dwFlags & CGameDoor::kFlagTrapDetectable) != 0)) {
                    report(id);
                    door->m_nTrapDetected = 1;
                    SendToRouter(new CMessageDoorState(door, m_id, door->m_id));
                }
                // Tested apart from the search, so traps found just now and those found earlier
                // both flash.
                if (door->m_nTrapDetected != 0) door->SetFlashTimer(int16_t(4 * round));
                break;
            }
            case ObjectKind::kContainer: {
                auto* container = static_cast<CGameContainer*>(object);
                if (container->m_nTrapped == 0) break;
                // Containers have no detectable flag to ask, hence the plain true.
                if (container->m_nTrapDetected == 0 && found(uint32_t(int32_t(container->m_nTrapDetection)), true)) {
                    report(id);
                    // Must come before the message, which is given the value and not the
                    // container.
                    container->SetTrapDetected(1);
                    SendToRouter(new CMessageContainerTrapState(container->m_dwFlags, container->m_nTrapped,
                                                                container->m_nTrapDetected, m_id, container->m_id));
                }
                if (container->m_nTrapDetected != 0) container->SetFlashTimer(int16_t(4 * round));
                break;
            }
            case ObjectKind::kTrigger: {
                auto* region = static_cast<CGameTrigger*>(object);
                // An inactive region is neither searched nor flashed, even if its trap was found
                // before.
                if (!region->IsActive()) break;
                if (region->m_nTrapDetected == 0 &&
                    found(uint32_t(int32_t(region->m_nTrapDetection)),
                          (region->m_dwFlags & CGameTrigger::kFlagTrapDetectable) != 0)) {
                    report(id);
                    region->m_nTrapDetected = 1;
                    SendToRouter(new CMessageRegionState(region->m_dwFlags, region->m_nTrapped, region->m_nTrapDetected,
                                                         m_id, region->m_id));
                }
                if (region->m_nTrapDetected != 0) region->SetFlashTimer(int16_t(4 * round));
                break;
            }
            default: break;
            }
        }
        return;
    }
    case 3: {
        // 7: stealth, every third round.
        if (m_nModalRounds % 3 != 0) return;
        // The added 1 matters for the next test, where 100 is a sure failure. That test comes
        // before the darkness bonus, so the bonus cannot rescue such a roll.
        int32_t roll = RandomBiasedIndex(100, -stats.GetStat(CCreatureStats::kStatLuck)) + 1;
        bool hidden = false;
        if (roll != 100 && stats.m_nKeptValues[0] == 0) {
            // A seen enemy prevents a new hiding but does not end one already running.
            const int32_t enemy = NearestSeenEnemy(*this, sight);
            // A roll of 70 in darkness counts as 50 and so succeeds against a chance of 55.
            if (g_nEngineMode == 3 && g_QRM != nullptr && g_QRM->IsInDarkness(*this)) roll -= 20;
            hidden = roll <= StealthChance(*this) && (enemy == -1 || m_bHidden != 0);
        }
        if (hidden) {
            // The sound marks only the change from seen to hidden, so m_bHidden is read here
            // before it is set below.
            if (m_bHidden == 0) PlaySound(CResourceName("ACT_07"), 0);
            ShowFeedback(17, 0, 0, 0, -1, 0, CTextString());
            // Three rounds is the time to the next check, which renews the effect or lets it end.
            SendHiddenEffect(*this, sprite_actions::GameTime() + 3 * round);
            m_bHidden = 1;
        } else {
            m_bHidden = 0;
            ShowFeedback(13, 0, 0, 0, -1, 0, CTextString());
            SetModalState(0, 1);
            // Runs for 90 calls of this method. It is set before the bar is refreshed, so that the
            // bar can take the block into account.
            m_nStealthCountdown = 90;
            RefreshActionBar(255);
        }
        return;
    }
    case 4: {
        // 8: turning undead, and for good and evil turners the creatures of the other side.
        ShowFeedback(54, 0, 0, 0, -1, 0, CTextString());
        const uint8_t alignment = GetAlignment(m_objectSpecifier);
        const bool sided = IsGood(alignment) || IsEvil(alignment);
        bool affected = false;
        for (int32_t id : ObjectsAround(*this, sight / 2, true)) {
            CGameSprite* target = FindCreatureById(id);
            if (target == nullptr || target == this) continue;
            if (target->GetObjectSpecifier().m_general == kGeneralUndead) {
                // The call stands on the left of the || on purpose: with the operands swapped, the
                // first success would keep all later undead from being tried.
                affected = TryTurnUndead(*target) != 0 || affected;
                continue;
            }
            if (!sided || target->GetObjectSpecifier().GetClass() != kClassTurnedByAlignment) continue;
            const uint8_t other = target->GetAlignment(target->m_objectSpecifier);
            if (!(IsGood(alignment) ? IsEvil(other) : IsGood(other))) continue;
            const int32_t r = ((EngineRand() & 0x7FFF) * 4) >> 15;
            // Harder than turning undead by 3: turning 12 against level 8 works with r 1 (9 >= 9)
            // and fails with r 2.
            if (stats.GetStat(kStatTurning) - 3 < target->GetActiveStats().GetStat(kStatLevel) + r) continue;
            affected = true;
            ShowFeedback(74, 0, 0, 0, -1, 0, CTextString());
            // Higher levels recover sooner: level 12 gives 29, level 1 gives 40. Only the panic
            // and its icon take this duration.
            const int32_t duration = 41 - target->GetActiveStats().GetAverageLevel(target->GetObjectSpecifier().GetClass());
            CEffectBlock flee = Record(141, 0, 0);
            CEffectBlock panic = Record(24, 0, 1);
            panic.m_nDuration = duration;
            CEffectBlock icon = Record(142, 0, 36);
            icon.m_nDuration = duration;
            for (CEffectBlock* record : {&flee, &panic, &icon}) SendEffect(*this, id, *record);
            SendTrigger(*this, kTriggerTurned, id);
        }
        // One sound for the whole round, however many creatures were affected.
        if (affected) PlaySound(CResourceName("ACT_06"), 0);
        return;
    }
    default: return;
    }
}
