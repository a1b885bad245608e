// The adjustments at the start of a creature's tick that keep its allegiance, abilities and
// presence in line with the party and the game's modes, and the option that thins crowds' fights.
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/hollin.h"
#include "core/types/random.h"
#include "creature/actions/sprite_action_services.h"
#include "creature/casting/creature_spells.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_action_queue.h"
#include "messages/creature/message_creature_state.h"
#include "messages/creature/message_sprite_state.h"
#include "messages/message_router.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "resources/names/variable_hash.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "rules/rule_book_game.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "core/app/vastel_hollin.h"
#include "world/area/game_area.h"

namespace {

using sprite_actions::SendToSelf;
using sprite_actions::SessionActive;

constexpr int16_t kActionTravel = 110;
constexpr int16_t kActionLeaveParty = 21;
// The travel order goes out only while the world screen's frame count for the gathering is below
// this.
constexpr int32_t kHubGatheringFrames = 15;
constexpr CPosition kHubPoint{1300, 1840};
const CResourceName kHubArea("ZE4000");
const CResourceName kHideawayArea("AR6200");
const CResourceName kFirstMemberDream("PLAYER1D");
// A one-shot mark: UpdateDreamScript clears it as soon as it has read it.
constexpr uint32_t kRecordStateLeaveMap = 0x80000;
constexpr uint32_t kKitGrantsWizardSpells = 0x80000000u;
// Put on a friendly creature owned by another machine while the sides play apart;
// UpdateSeparateSides also takes it off again once the creature is ours.
constexpr uint8_t kEASeparated = 253;
constexpr uint8_t kEAHostile = 255;
constexpr int kStatLinkedCreature = 138;
constexpr int kStatLinkKind = 139;
constexpr int kStatLinkedValue = 140;
constexpr int kStatLinkedBy = 141;
constexpr int kStatSightViewer = 148;
constexpr int kStatSpeedFightImmune = 198;
constexpr int kStatLinkHeld = 58;
constexpr uint32_t kStateLinkedStill = 0x20;
constexpr uint32_t kStateLinkShown = 0x400000;
constexpr int32_t kLinkIcon = 77;
constexpr uint16_t kOpcodeSpeedFightA = 213;
constexpr uint16_t kOpcodeSpeedFightB = 312;
constexpr uint8_t kFastMoveScale = 9;
constexpr uint8_t kMoveScaleUnsaved = 6;

// The innate abilities a party member's one-time setup exchanges, in the order they come back.
struct SExchange {
    const char* m_from;
    const char* m_to;
};
// SPIN103 and SPIN106 map to themselves because the setup removes them with the rest and has to
// hand them back.
constexpr SExchange kExchanges[] = {{"SPIN101", "SPIN200"}, {"SPIN102", "SPIN201"}, {"SPIN103", "SPIN103"},
                                    {"SPIN104", "SPIN202"}, {"SPIN105", "SPIN203"}, {"SPIN106", "SPIN106"}};
// Holds every exchanged name plus SPIN649 and SPIN822, so that what the setup grants afterwards
// doesn't add to copies already there.
constexpr const char* kRemovedInnates[] = {"SPIN101", "SPIN102", "SPIN103", "SPIN104",
                                           "SPIN105", "SPIN106", "SPIN649", "SPIN822"};

bool ExpansionCampaign(const CVelGame* game) { return game != nullptr && game->m_bExpansionActive != 0; }

// With no network or no active session this machine counts as the host, so single play takes the
// host's branches.
bool Hosting() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network == nullptr || !network->IsSessionActive() || network->IsHost();
}

// The three specifiers have to agree, or a later restore or comparison could bring the old
// allegiance back.
void SetAllEA(CGameSprite& c, uint8_t ea) {
    c.m_objectSpecifier.m_EA = c.m_secondSpecifier.m_EA = c.m_storedSpecifier.m_EA = ea;
}

}  // namespace

// 1-4: party allegiance, the hub gathering and the one-time setup.
void CGameSprite::UpdateAllegianceAndGrants() {
    CVelGame* game = Game();
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    // Values above the good cutoff are left alone, so a member who has turned against the party
    // isn't made friendly here.
    if (member)
        for (CObjectSpecifier* s : {&m_objectSpecifier, &m_secondSpecifier, &m_storedSpecifier})
            if (s->m_EA <= CObjectSpecifier::kEAGoodCutoff) s->m_EA = CObjectSpecifier::kEAPlayerCharacter;

    // Members other than the leader are sent to the hub point while the leader's arrival there is
    // recent. A creature with no area counts as being elsewhere.
    const CScreenWorld* world = sprite_actions::World();
    if (member && world != nullptr && world->m_bLeaderInZE4000 != 0 &&
        world->m_nLeaderInZE4000Frames < kHubGatheringFrames && game->GetLeaderId() != m_id &&
        (m_pArea == nullptr || !(m_pArea->m_resName == kHubArea))) {
        // The last argument is a random number from 0 to 15: a draw of 16384 gives 16384 * 16 >>
        // 15 = 8, and the largest draw, 32767, gives 15.
        CScriptAction travel(kActionTravel, CTextString("ZE4000"), kHubPoint.x, kHubPoint.y,
                             int32_t((int64_t(EngineRand() & 0x7FFF) * 16) >> 15));
        travel.m_internalFlags |= 1;
        SendToSelf(*this, new CMessageInsertAction(travel, m_id, m_id));
    }

    // The owning machine alone runs the setup; the others leave the mark unset. The mark is set
    // before the membership test, so a creature outside the party uses up its one pass without any
    // grant.
    if (m_bOneTimeSetupDone != 0 || !IsOwnedLocally()) return;
    m_bOneTimeSetupDone = 1;
    if (!member) return;
    m_bUpdatePending = 1;
    m_bRefreshPending = 1;
    // The second argument counts spell levels from zero, one less than the first digit in the
    // name: 6 for SPWI723, 0 for SPWI124.
    if ((GetKitUsabilityMask() & kKitGrantsWizardSpells) != 0) {
        AddKnownWizardSpell(CResourceName("SPWI723"), 6);
        AddKnownWizardSpell(CResourceName("SPWI222"), 1);
        AddKnownWizardSpell(CResourceName("SPWI124"), 0);
    }
    // Outside the expansion campaign the setup ends here, with the loss of SPIN649 as its sole
    // change to the innate abilities.
    if (!ExpansionCampaign(game)) {
        RemoveSpell(CResourceName("SPIN649"));
        return;
    }
    // The leader gets no exchange: the listed innates go, SPIN822 is granted afresh, and SPIN649
    // returns under the condition below.
    if (game->GetLeaderId() == m_id) {
        for (const char* name : kRemovedInnates) RemoveSpell(CResourceName(name));
        AddKnownSpell(CResourceName("SPIN822"), 0);
        // It is the variable's presence that counts, not its value.
        const bool hideaway = game->m_globalVariables != nullptr && game->m_globalVariables->Find("GaveHideaway") != nullptr;
        if (hideaway && (m_pArea == nullptr || !(m_pArea->m_resName == kHideawayArea)))
            AddKnownSpell(CResourceName("SPIN649"), 0);
        return;
    }
    // A known ability is listed once; each time it was learnt again left one more copy.
    std::map<std::string, int> counts;
    // The copies must be counted before the removal below, which takes away the very entries being
    // counted.
    for (CPointerList::Position p = m_memorizedInnateSpells[0].GetHeadPosition(); p;)
        ++counts[std::string(static_cast<CCreatureMemorizedSpell*>(m_memorizedInnateSpells[0].GetNext(p))->m_resRef.View())];
    for (const char* name : kRemovedInnates) RemoveSpell(CResourceName(name));
    // One grant is made for each copy counted, so two copies of SPIN101 come back as two of
    // SPIN200. A name that was never counted reads as 0 from the map and grants nothing.
    for (const SExchange& exchange : kExchanges)
        for (int i = counts[exchange.m_from]; i > 0; --i) AddKnownSpell(CResourceName(exchange.m_to), 0);
}

// 5: the leave-the-map mark, and the first member's dream script.
void CGameSprite::UpdateDreamScript() {
    const CVelGame* game = Game();
    const bool member = game != nullptr && game->GetPortraitSlotOfId(m_id) != -1;
    // A party member loses the mark too but stays active; just a present creature outside the
    // party is taken off the schedule.
    if ((m_storedStats.m_nStateFlags & kRecordStateLeaveMap) != 0) {
        m_storedStats.m_nStateFlags &= ~kRecordStateLeaveMap;
        // The other machines learn of it with the creature's next update.
        if (m_bPresent != 0 && !member) m_bActiveBySchedule = 0;
    }
    // The null test keeps the script from being loaded again on later ticks. Portrait slot 0 is
    // the first member.
    if (m_dreamScript == nullptr && game != nullptr && game->GetPortraitSlotOfId(m_id) == 0)
        m_dreamScript = CCompiledScript::CCompiledScriptFromResource(kFirstMemberDream);
}

// 6: while the game is over, the creatures of the listed genders leave play.
void CGameSprite::CheckModeRemoval() {
    const CVelGame* game = Game();
    if (game == nullptr || game->m_nInterfaceState != kModeGameOver) return;
    const uint8_t gender = m_objectSpecifier.m_gender;
    // Gender 9 lies between the two listed groups and stays in play.
    if (gender == 8 || (gender >= 10 && gender <= 18)) m_bRemovedFromPlay = 1;
}

// 7: the players play apart.
void CGameSprite::UpdateSeparateSides() {
    CVelGame* game = Game();
    if (game == nullptr || game->m_bSeparateSides == 0) return;
    const bool session = SessionActive();
    // Without a session every creature counts as this machine's own.
    const bool mine = !session || IsOwnedLocally();
    const bool member = game->GetPortraitSlotOfId(m_id) != -1;
    if (m_pArea != nullptr) {
        CSightMap& sight = m_pArea->m_cSightMap;
        // Testing IsViewer first makes a viewer join or leave the sight map once per change of
        // ownership, not once per tick. A creature of ours is added on a machine that isn't the
        // host, if it is a party member or its sight statistic is set.
        if (!mine && sight.IsViewer(m_id)) {
            sight.RemoveViewer(m_pos, m_id, m_visualRangeFactor, true);
        } else if (mine && !Hosting() && !sight.IsViewer(m_id) &&
                   (GetActiveStats().GetStat(kStatSightViewer) != 0 || member)) {
            sight.AddViewer(m_pos, m_id, m_sightTerrain, m_visualRangeFactor);
        }
    }
    if (session && !mine) {
        if (m_objectSpecifier.m_EA <= CObjectSpecifier::kEAGoodCutoff) SetAllEA(*this, kEASeparated);
        return;
    }
    // From here on the creature is ours, and a leftover separated mark is resolved by role: a
    // joining machine makes it a player character, the host sends a party member the leave action,
    // and the host turns anyone else hostile.
    if (m_objectSpecifier.m_EA != kEASeparated) return;
    if (!Hosting()) {
        SetAllEA(*this, CObjectSpecifier::kEAPlayerCharacter);
    } else if (member) {
        SendToSelf(*this, new CMessageInsertAction(CScriptAction(kActionLeaveParty, CPosition{-1, -1}, 0, 0), m_id, m_id));
    } else {
        SetAllEA(*this, kEAHostile);
    }
}

// 8: the creature a summoning or a link ties to this one.
void CGameSprite::UpdateLinkedCreature() {
    // A value of -1 means no link. An id that no longer finds an object also ends the step without
    // touching anything.
    const int32_t linkedId = GetActiveStats().GetStat(kStatLinkedCreature);
    if (linkedId == -1) return;
    CGameEntity* object = FindObjectById(linkedId);
    if (object == nullptr) return;
    CVelGame* game = Game();
    if (SessionActive() && game != nullptr && g_pVastelHollin != nullptr) {
        const int slot = game->GetPortraitSlotOfId(linkedId);
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        // This applies when the linked creature is a party member run by another machine and this
        // creature has a different owner. Once both have the same owner the test fails and the
        // message stops.
        if (slot != -1 && network != nullptr && object->m_ownerPlayerId != network->m_nOwnPlayerId &&
            object->m_ownerPlayerId != m_ownerPlayerId)
            g_pVastelHollin->GetMultiplayerMessages().SendObjectOwner(object->m_ownerPlayerId, m_id);
    }
    CGameSprite* linked = FindCreatureById(linkedId);
    if (linked == nullptr) return;
    CCreatureStats& theirs = linked->GetActiveStats();
    // Death is handled before the link values are written below; otherwise a dead creature would
    // renew its hold on the linked one in the same call.
    if (!IsNotDead()) {
        theirs.SetStat(kStatLinkedValue, 0);
        m_bRemovedFromPlay = 1;
        linked->m_bEffectsChanged = 1;
        return;
    }
    const int32_t kind = GetActiveStats().GetStat(kStatLinkKind);
    theirs.SetStat(kStatLinkedValue, kind);
    if (kind == 2) theirs.SetStat(kStatLinkedBy, m_id);
    // A disrupted linked creature ends the link before the holding states are set: this creature
    // leaves play and the other's effects are marked as changed.
    if (linked->m_bSpellDisrupted != 0) {
        m_bRemovedFromPlay = 1;
        linked->m_bEffectsChanged = 1;
        return;
    }
    theirs.SetStat(kStatLinkHeld, 1);
    linked->m_derivedStats->m_dwStateFlags |= kStateLinkedStill;
    linked->GetStateIconCell(kLinkIcon);
    if (kind != 1) return;
    // The state change is sent when it hasn't been shown yet, or again when the resend marker is
    // set; in between, repeated ticks stay quiet on the network.
    if (!(linked->m_bStateShown != 0 && linked->m_bResendMarker == 0))
        SendToRouter(new CMessageSpriteStateChange(2, 1, m_id, linked->m_id));
    linked->m_derivedStats->m_dwStateFlags |= kStateLinkShown;
    linked->m_bStateShown = 1;
}

// Sets the step towards the target in 1/1024 units, with y stretched by 4/3 and left in that
// measure. For an offset of (30, 30) the stretched y is 40 and the distance 50. Scale 5 gives
// (3072, 4096), a step of 3 by 4; scale 10 gives 5 steps of (6144, 8192).
void CGameSprite::RecomputeFineStep(int32_t scale) {
    const int64_t dx = m_stepTarget.x - m_pos.x;
    const int64_t dy = m_stepTarget.y - m_pos.y;
    const int64_t scaledY = dy * 4 / 3;
    const int64_t d = std::llround(std::sqrt(double(dx * dx + scaledY * scaledY)));
    // A zero distance would otherwise be divided by below, and a scale of zero or less means
    // standing still.
    if (d == 0 || scale <= 0) {
        m_fineStep = CPosition{0, 0};
        return;
    }
    if (scale >= kFastMoveScale) {
        // Fast movers take a whole number of equal steps, so they finish on the target instead of
        // passing it. The test for a short distance prevents a count of zero: with d = 4 and scale
        // 9, (4 + 4) / 9 would be 0.
        const int64_t steps = d < scale ? 1 : (d + scale / 2) / scale;
        m_fineStep = CPosition{int32_t(dx * 1024 / steps), int32_t(scaledY * 1024 / steps)};
    } else {
        m_fineStep = CPosition{int32_t(scale * dx * 1024 / d), int32_t(scaledY * 1024 * scale / d)};
    }
}

// 9: walking speed while the game is over.
void CGameSprite::UpdateMoveScaleForMode() {
    const CVelGame* game = Game();
    CCreatureAnimation* animation = m_animation.m_pAnimation.get();
    if (game == nullptr || animation == nullptr) return;
    const bool inMode = game->m_nInterfaceState == kModeGameOver;
    // The saved flag turns the mode into two edges: the scale is stored once on entry and put back
    // once on exit. Storing it again during the mode would overwrite the original with the raised
    // one.
    if (inMode && m_bMoveScaleSaved == 0) {
        m_bMoveScaleSaved = 1;
        m_nSavedMoveScale = animation->GetCurrentMoveScale();
        // With this scale the animation keeps its pace on entry. The flag is already set, so the
        // exit branch still runs and writes the same value back.
        if (m_nSavedMoveScale == kMoveScaleUnsaved) return;
        if (g_nEngineMode != 3) {
            const bool member = game->GetPortraitSlotOfId(m_id) != -1;
            const uint8_t own = animation->GetMoveScale();
            // Party members move at 9; others use the animation's own scale, with 9 standing in
            // when that is 0.
            animation->SetCurrentMoveScale(member ? kFastMoveScale : own == 0 ? kFastMoveScale : own);
        }
        // The step was worked out from the former scale, so it must follow every change of it.
        RecomputeFineStep(animation->GetCurrentMoveScale());
    } else if (!inMode && m_bMoveScaleSaved != 0) {
        m_bMoveScaleSaved = 0;
        animation->SetCurrentMoveScale(uint8_t(m_nSavedMoveScale));
        m_bEffectsChanged = 1;
        RecomputeFineStep(animation->GetCurrentMoveScale());
    } else if (inMode && g_nEngineMode == 3) {
        // In engine mode 3 the scale isn't raised on entry, but the step is worked out anew on
        // each later tick of the mode.
        RecomputeFineStep(animation->GetCurrentMoveScale());
    }
}

// 10: the option that gives the odd fighter of a crowd faster attacks.
void CGameSprite::ApplySpeedFighting() {
    CVelGame* game = Game();
    if (m_pArea == nullptr || game == nullptr || m_objectSpecifier.m_EA < CObjectSpecifier::kEAEvilCutoff ||
        m_nKindTimer <= 0 || m_objectSpecifier.m_gender == 6 || m_objectSpecifier.m_gender == 9 ||
        game->GetPortraitSlotOfId(m_id) != -1 || !IsNotDead())
        return;
    // A creature whose kind byte is zero takes part every other frame, by the parity of its id: id
    // 7 acts on odd frames. This spreads a crowd over two frames.
    if (m_kindByte == 0 && g_pHollin != nullptr &&
        (uint32_t(g_pHollin->m_nFrameCounter) & 1) != (uint32_t(m_id) & 1))
        return;
    CGameArea& area = *m_pArea;
    const int32_t threshold = game->m_options.m_nSpeedFightingThreshold;
    // Calls that grant nothing raise the base, and a grant raises the used count. With threshold
    // 5, no extra and both counters at 0, six calls lift the base to 6 and the seventh is granted,
    // bringing the balance back to 5; after that every second call is granted. A threshold of 0
    // turns grants off.
    if (area.m_nSpeedFightBase - area.m_nSpeedFightUsed + area.m_nSpeedFightExtra > threshold &&
        area.m_nBattleTimer > 0 && GetActiveStats().GetStat(kStatSpeedFightImmune) == 0 && threshold != 0) {
        ++area.m_nSpeedFightUsed;
        for (const auto& [opcode, duration] : {std::pair{kOpcodeSpeedFightA, 4}, std::pair{kOpcodeSpeedFightB, 6}}) {
            CEffectBlock record;
            InitEffectRecord(record, opcode);
            record.m_nParam2 = 1;
            record.m_nTiming = 0;
            record.m_nDuration = duration;
            AddEffect(CActiveEffect::Create(record, m_pos, m_id, m_pos, -1), kTimedEffects, 1, 1);
        }
    } else {
        // Immune creatures and calls outside a battle also count here; those stopped by the early
        // returns above don't.
        ++area.m_nSpeedFightBase;
    }
}

// 11: the contingency delay; the list's own step comes with the contingency lists.
void CGameSprite::UpdateContingencies() {
    // The delay stands still while the clock is stopped and never falls below zero here.
    if (sprite_actions::ClockRunning() && m_nContingencyDelay > 0) --m_nContingencyDelay;
}
