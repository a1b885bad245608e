/*
 * Runs an area's regions, which notice creatures walking in, spring traps, lead to another area,
 * show a text or start a dialogue, depending on m_nKind. Create builds a region from its record,
 * gives it an id and joins it to the area; Marshal writes the record back. IsUpdateDue does more
 * than answer: it walks the creatures near a proximity region and carries out a travel region's
 * drawing requests. Clicks are tested by IsOver and handled by OnGroupOrder. What a region
 * remembers of its visitors is stored on the creatures themselves, and ResetOccupants wipes it.
 */
#include "world/objects/game_trigger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "animation/creature_animation.h"
#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/drawing/game_animation_actor.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/polygon.h"
#include "messages/world/message_add_trigger.h"
#include "messages/world/message_door.h"
#include "messages/message_router.h"
#include "screens/world/screen_world.h"
#include "script/compiled_script.h"
#include "world/objects/area_object_common.h"
#include "world/objects/area_outline.h"
#include "world/area/game_area.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/visuals/game_particles.h"
#include "world/velmora_game.h"

namespace {

// The walk's specifier, built once rather than every tick.
const CObjectSpecifier& AnyObject() {
    static const CObjectSpecifier any;
    return any;
}

CResourceName ReadName(const CRegionRecord& r, size_t offset) {
    return CResourceName(r.GetText(offset, CResourceName::kLength));
}
void WriteName(CRegionRecord& r, size_t offset, const CResourceName& name) {
    r.SetText(offset, CResourceName::kLength, name.View());
}

}  // namespace

CGameTrigger::CGameTrigger() : CGameScriptedObject(ObjectKind::kTrigger) {}

CGameTrigger::CGameTrigger(CGameArea* area, const CRegionRecord& r, std::span<const CAreaVertex> vertices)
    : CGameScriptedObject(ObjectKind::kTrigger) {
    (void)area;
    // 1
    m_nKind = uint16_t(r.GetField(CRegionRecord::kKindOffset, 2));
    const CRectangle inclusive{int32_t(r.GetField(CRegionRecord::kBoxOffset, 2)),
                               int32_t(r.GetField(CRegionRecord::kBoxOffset + 2, 2)),
                               int32_t(r.GetField(CRegionRecord::kBoxOffset + 4, 2)),
                               int32_t(r.GetField(CRegionRecord::kBoxOffset + 6, 2))};
    // The record's right and bottom edges are inclusive, while the box held here excludes them. A
    // stored 10 to 20 becomes 10 to 21, so the test x < right in ContainsPoint still accepts 20.
    // Marshal takes the 1 off again.
    m_rBox = CRectangle{inclusive.left, inclusive.top, inclusive.right + 1, inclusive.bottom + 1};
    m_nCursor = int32_t(r.GetField(CRegionRecord::kCursorOffset, 4));
    // The change is one way: Marshal writes m_nCursor as held, so a record read with 30 is written
    // with 42.
    if (m_nCursor == 30) m_nCursor = 42;
    m_destinationArea = ReadName(r, CRegionRecord::kDestinationOffset);
    m_sDestinationEntrance =
        CTextString(std::string(r.GetText(CRegionRecord::kEntranceOffset, CRegionRecord::kEntranceSize)).c_str());
    m_dwFlags = r.GetField(CRegionRecord::kFlagsOffset, 4);
    m_nInfoText = int32_t(r.GetField(CRegionRecord::kInfoTextOffset, 4));
    m_scriptName = ReadName(r, CRegionRecord::kScriptOffset);
    m_sName = std::string(r.GetText(CRegionRecord::kNameOffset, CRegionRecord::kNameSize));
    m_nTrapDetection = int16_t(r.GetField(CRegionRecord::kTrapDetectionOffset, 2));
    m_nTrapRemoval = int16_t(r.GetField(CRegionRecord::kTrapRemovalOffset, 2));
    m_nTrapped = int16_t(r.GetField(CRegionRecord::kTrappedOffset, 2));
    m_nTrapDetected = int16_t(r.GetField(CRegionRecord::kTrapDetectedOffset, 2));
    m_nTrapLaunchX = int16_t(r.GetField(CRegionRecord::kTrapLaunchXOffset, 2));
    m_nTrapLaunchY = int16_t(r.GetField(CRegionRecord::kTrapLaunchYOffset, 2));
    m_key = ReadName(r, CRegionRecord::kKeyOffset);
    m_nSpeakerName = r.GetField(CRegionRecord::kSpeakerOffset, 4);
    m_dialogue = ReadName(r, CRegionRecord::kDialogueOffset);
    m_keptName = ReadName(r, CRegionRecord::kKeptNameOffset);
    m_ptActivation = CPosition{int32_t(r.GetField(CRegionRecord::kActivationXOffset, 2)),
                               int32_t(r.GetField(CRegionRecord::kActivationYOffset, 2))};
    // 2
    if (m_scriptName.IsSet()) SetScript(0, CCompiledScript::CCompiledScriptFromResource(m_scriptName).release());
    // 3: a run past the table is dropped, as doors drop theirs.
    m_outline = SimplifyOutline(AreaVertexRun(vertices, r.GetRunFirst(CRegionRecord::kOutline),
                                              r.GetRunCount(CRegionRecord::kOutline)));
    // 6
    m_nReach = ReachRadius(inclusive);
}

CGameTrigger::~CGameTrigger() = default;

// Gives the radius around m_pos within which IsUpdateDue and ResetOccupants look for creatures.
// Two thirds of the height is half the height stretched by 4/3, the ratio of the 16 by 12 cells
// that StartDialog measures in. A box 60 wide and 60 high gives hw 30 and hh 40: mode 3 returns 50
// + 50 = 100, the other modes return 40.
int16_t CGameTrigger::ReachRadius(const CRectangle& box) {
    const int32_t hw = (box.right - box.left) / 2;
    const int32_t hh = ((box.bottom - box.top) * 2) / 3;
    if (g_nEngineMode == 3)
        return int16_t(int32_t(std::sqrt(double(hw) * hw + double(hh) * hh)) + 50);
    return int16_t(std::max(hw, hh));
}

// Returns null, with the region already deleted, when no id can be had. The id has to exist before
// the region joins the area and before its name is entered there, because the name maps to that
// id.
CGameTrigger* CGameTrigger::Create(CGameArea* area, const CRegionRecord& record, std::span<const CAreaVertex> vertices) {
    auto* region = new CGameTrigger(area, record, vertices);
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, region) != CObjectIdTable::kDone) {
        delete region;
        return nullptr;
    }
    // 5
    const CPosition middle{(region->m_rBox.left + region->m_rBox.right - 1) / 2,
                           (region->m_rBox.top + region->m_rBox.bottom - 1) / 2};
    // The middle is taken between inclusive edges: a box held as 100 to 201 covers 100 to 200 and
    // gives 150.
    CPosition at = middle;
    uint8_t layer = region->m_nKind == kKindProximity ? 0 : 1;
    // An info region stays at its middle even with the flag set. Its activation point is only the
    // place OnGroupOrder sends creatures to, so m_pos and m_ptActivation differ there.
    if ((region->m_dwFlags & kFlagUseActivationPoint) != 0 && region->m_nKind != kKindInfo) at = region->m_ptActivation;
    region->AddToArea(area, at, 0, layer);
    // 7
    region->m_objectSpecifier.m_name = CTextString(region->m_sName.c_str());
    // Unnamed regions are left out, so that they do not share one empty key in the area's name
    // table.
    if (area != nullptr && !region->m_sName.empty()) area->m_cObjectNames.SetInt(region->m_sName, id);
    return region;
}

// Fills the record from the live region and hands the outline back separately. Only the outline's
// count goes into the record; the index of its first vertex is not set here, as it depends on
// where the caller puts the vertices. The reach is not written either, because the constructor
// works it out from the box.
void CGameTrigger::Marshal(CRegionRecord& out, std::vector<CAreaVertex>& outline) const {
    out = CRegionRecord();
    out.SetText(CRegionRecord::kNameOffset, CRegionRecord::kNameSize, m_sName);
    out.SetField(CRegionRecord::kKindOffset, 2, m_nKind);
    out.SetField(CRegionRecord::kBoxOffset, 2, uint32_t(m_rBox.left));
    out.SetField(CRegionRecord::kBoxOffset + 2, 2, uint32_t(m_rBox.top));
    out.SetField(CRegionRecord::kBoxOffset + 4, 2, uint32_t(m_rBox.right - 1));
    out.SetField(CRegionRecord::kBoxOffset + 6, 2, uint32_t(m_rBox.bottom - 1));
    out.SetField(CRegionRecord::kCursorOffset, 4, uint32_t(m_nCursor));
    WriteName(out, CRegionRecord::kDestinationOffset, m_destinationArea);
    out.SetText(CRegionRecord::kEntranceOffset, CRegionRecord::kEntranceSize, m_sDestinationEntrance.c_str());
    out.SetField(CRegionRecord::kFlagsOffset, 4, m_dwFlags);
    out.SetField(CRegionRecord::kInfoTextOffset, 4, uint32_t(m_nInfoText));
    out.SetField(CRegionRecord::kTrapDetectionOffset, 2, uint16_t(m_nTrapDetection));
    out.SetField(CRegionRecord::kTrapRemovalOffset, 2, uint16_t(m_nTrapRemoval));
    out.SetField(CRegionRecord::kTrappedOffset, 2, uint16_t(m_nTrapped));
    out.SetField(CRegionRecord::kTrapDetectedOffset, 2, uint16_t(m_nTrapDetected));
    out.SetField(CRegionRecord::kTrapLaunchXOffset, 2, uint16_t(m_nTrapLaunchX));
    out.SetField(CRegionRecord::kTrapLaunchYOffset, 2, uint16_t(m_nTrapLaunchY));
    WriteName(out, CRegionRecord::kKeyOffset, m_key);
    WriteName(out, CRegionRecord::kScriptOffset, m_scriptName);
    // For an info region with the flag, m_pos is the box's middle, so writing it would lose the
    // activation point. The other kinds were placed on their activation point when the flag was
    // set, so m_pos already carries it.
    const bool keepsActivation = m_nKind == kKindInfo && (m_dwFlags & kFlagUseActivationPoint) != 0;
    const CPosition activation = keepsActivation ? m_ptActivation : m_pos;
    out.SetField(CRegionRecord::kActivationXOffset, 2, uint32_t(activation.x));
    out.SetField(CRegionRecord::kActivationYOffset, 2, uint32_t(activation.y));
    WriteName(out, CRegionRecord::kKeptNameOffset, m_keptName);
    out.SetField(CRegionRecord::kSpeakerOffset, 4, m_nSpeakerName);
    WriteName(out, CRegionRecord::kDialogueOffset, m_dialogue);
    outline = ToAreaVertices(m_outline);
    out.SetRunCount(CRegionRecord::kOutline, uint32_t(outline.size()));
}

// The box is a cheap first test that spares most points the polygon test. A region without an
// outline is its whole box.
bool CGameTrigger::ContainsPoint(const CPosition& p) const {
    if (p.x < m_rBox.left || p.x >= m_rBox.right || p.y < m_rBox.top || p.y >= m_rBox.bottom) return false;
    return m_outline.empty() || PointInPolygon(p, m_outline.data(), int(m_outline.size()));
}

void CGameTrigger::SetFlashTimer(int16_t value) { areaobject::SetFlashTimer(*this, m_nFlashCountdown, value); }

void CGameTrigger::AIUpdate() {
    if (m_nFlashCountdown > 0) --m_nFlashCountdown;
    ProcessScripts();
}

bool CGameTrigger::PassTime(int32_t ticks) {
    // Forgetting the id makes the next ShowFloatingText create a new text rather than refill an
    // old one.
    m_nFloatingTextId = -1;
    if (m_nKind == kKindProximity)
        m_nFlashCountdown = areaobject::FlashAfterTicks(m_nFlashCountdown, ticks);
    return true;
}

// Without the flag, only creatures in a portrait slot and familiars count. With no game running,
// nobody does.
bool CGameTrigger::CountsCreature(const CGameSprite& creature) const {
    if ((m_dwFlags & kFlagAnyCreature) != 0) return true;
    const CVelGame* game = Game();
    return game != nullptr && (game->GetPortraitSlotOfId(creature.m_id) != -1 || game->IsFamiliar(creature.m_id));
}

// Handles one creature found by the walk in IsUpdateDue. An untrapped region reports an entry once
// per visit; a trapped one springs its trap and skips the entry report. The two keep separate
// marks on the creature, m_ptRegionEntry with m_nLastRegionId and m_ptTrapEntry.
void CGameTrigger::NoticeCreature(CGameSprite& creature) {
    const bool inside = ContainsPoint(creature.m_pos);
    if (m_nTrapped == 0) {
        if (inside) {
            // Both must hold for the creature to count as already inside: its recorded entry point
            // lies in this region, and this region was the last to record it.
            if (ContainsPoint(creature.m_ptRegionEntry) && creature.m_nLastRegionId == m_id) return;
            creature.m_ptRegionEntry = creature.m_pos;
            creature.m_nLastRegionId = m_id;
            AddTrigger(CScriptTrigger(kTriggerEntered, creature.GetObjectSpecifier(), 0));
        } else if (creature.m_nLastRegionId == m_id) {
            // Dropping the id on leaving lets a later return count as a new entry, although the
            // old entry point is still recorded. Another region's id is left alone.
            creature.m_nLastRegionId = -1;
        }
        return;
    }
    // While the recorded point lies inside this region, the same creature does not set the trap
    // off again.
    if (!inside || ContainsPoint(creature.m_ptTrapEntry)) return;
    // A creature its owner reports disarming does not set the trap off.
    if (velmora::SessionActive() && creature.m_currentAction.m_actionID == kActionDisarm) return;
    creature.m_ptTrapEntry = creature.m_pos;
    SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerTrapSprung, creature.GetObjectSpecifier(), 0), m_id, m_id));
    // A trap without the reset flag is spent at once, so the next creature in the same walk takes
    // the untrapped branch and is reported as entering.
    if ((m_dwFlags & kFlagResetTrap) == 0) m_nTrapped = 0;
    if (m_pArea == nullptr) return;
    // Whoever is within hearing range of the region's position gets a trigger of its own, naming
    // the creature that sprang the trap. This is separate from the region's own trigger above.
    std::vector<int32_t> hearers;
    m_pArea->GetObjectsInRange(m_pos, CObjectSpecifier(), GetAudibleRange(), GetTerrainTable(), hearers, false, true);
    for (int32_t id : hearers)
        SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerTrapHeard, creature.GetObjectSpecifier(), 0), m_id, id));
}

// Answers whether the region needs its update, and does the work that must not wait for it. An
// inactive or inert region does none of this, so its creatures go unnoticed and its drawing
// requests stay pending.
bool CGameTrigger::IsUpdateDue(bool active, uint32_t) {
    // 1
    if (!active || IsInert()) return false;
    // 2
    if (m_nKind == kKindProximity && IsOwnedLocally()) {
        const CVelGame* game = Game();
        if ((m_dwFlags & kFlagArmedByGame) != 0 && (game == nullptr || game->m_bArmedRegionsActive == 0)) return false;
        // With no area there is nobody to look for, but the update is still due.
        if (m_pArea == nullptr) return true;
        // Taken out while in use: what a noticed creature sets off may walk this region again.
        std::vector<int32_t> near = std::move(m_nearIds);
        near.clear();
        m_pArea->GetObjectsInRangeSorted(m_posLayerNode, m_pos, AnyObject(), m_nReach, GetTerrainTable(), near, false,
                                         true);
        // The ids were gathered before the first creature was noticed, and noticing one can have
        // effects on others, so each id is looked up afresh and may give null.
        for (int32_t id : near) {
            CGameSprite* creature = FindCreatureById(id);
            if (creature != nullptr && CountsCreature(*creature)) NoticeCreature(*creature);
        }
        // Handing the vector back keeps its memory for the next walk.
        m_nearIds = std::move(near);
        return true;
    }
    // 3: elsewhere a proximity region only runs its script, as an info region does.
    if (m_nKind != kKindTravel) return m_scriptName.IsSet();
    // 4: the portal's sparkle and glow that its drawing asked for.
    if (m_bSparkleRequest != 0) {
        // Cleared before the work, so one request gives at most one sparkle, even when there is no
        // area or outline to place it on.
        m_bSparkleRequest = 0;
        if (m_pArea != nullptr && !m_outline.empty()) {
            const CPosition& at = m_outline[size_t(RandomBelow(int(m_outline.size())))];
            // The cloud deletes itself when it cannot be placed.
            auto* sparkle = new CGameParticles(kPortalSparkleColours, 1, 200, 15, 1000, 10, 10);
            sparkle->AddToArea(m_pArea, at, kPortalSparkleHeight, 2);
        }
    }
    if (m_bGlowRequest != 0) {
        m_bGlowRequest = 0;
        if (m_pArea != nullptr) {
            const CPosition middle{(m_rBox.left + m_rBox.right) / 2, (m_rBox.top + m_rBox.bottom) / 2};
            // Actor positions are in 1/1024 of a pixel: a middle of 150 is passed as 153600.
            auto glow = std::make_unique<CGameAnimationActor>(kPortalGlowAnimation, int16_t(0), nullptr, CResourceName(),
                                                              m_pArea, CPosition{middle.x * 1024, middle.y * 1024}, 0,
                                                              CPosition{}, kPortalGlowTicks, uint8_t(0),
                                                              CGameAnimationActor::kBlockedBounce, false, uint8_t(1));
            if (glow->m_pAnimation) {
                glow->m_pAnimation->SetPartResource(CResourceName(kPortalGlowResource), 0, 0);
                // Other engines centre the glow on the animation's frame rather than the box.
                if (g_nEngineMode != 3) {
                    // Here the frame's centre is added to m_pos, which is the activation point
                    // when the region was placed there, and replaces the box middle given above.
                    CRectangle frame;
                    CPosition centre{};
                    glow->m_pAnimation->GetFrameExtent(frame, centre, 0);
                    glow->m_fixedPos = CPosition{(m_pos.x + centre.x) * 1024, (m_pos.y + centre.y) * 1024};
                }
            }
            CGameAnimationActor::Create(std::move(glow));
        }
    }
    // A travel region never reports its update as due; answering the two requests is all it does
    // here.
    return false;
}

// Starts the region's dialogue for the party's first member only. Being inside the box is enough,
// whatever the outline says; from outside, the creature must be near the activation point. A
// missing world screen or a refusal by it also returns kDialogRefused.
int32_t CGameTrigger::StartDialog(CGameSprite& creature) {
    CVelGame* game = Game();
    if (game == nullptr || game->m_aPartyIds[0] != creature.m_id || !m_dialogue.IsSet()) return kDialogRefused;
    const CPosition& at = creature.m_pos;
    if (at.x < m_rBox.left || at.x >= m_rBox.right || at.y < m_rBox.top || at.y >= m_rBox.bottom) {
        int64_t limit = kDialogCellLimit;
        if (g_nEngineMode == 3) {
            // The creature's personal space: its animation's, or the larger one the creature carries.
            int personal = creature.m_animation.m_nPersonalSpace;
            if (CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get())
                personal = std::max<int>(personal, animation->GetPersonalSpace());
            // With a personal space of 3 the reach is (2 >> 1) + 8 = 9 cells and the limit 81.
            // Limits are squared, because the distance below is squared before the comparison.
            const int64_t reach = ((personal - 1) >> 1) + 8;
            limit = reach * reach;
        }
        // Both points are turned into cells before subtracting, and the larger axis counts as the
        // distance. From x 330 to x 160 is 20 - 10 = 10 cells, and 100 is over a limit of 81.
        const int64_t dx = creature.m_pos.x / 16 - m_ptActivation.x / 16, dy = creature.m_pos.y / 12 - m_ptActivation.y / 12;
        const int64_t cells = std::max(std::abs(dx), std::abs(dy));
        if (cells * cells > limit) return kDialogRefused;
    }
    CScreenWorld* world = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr;
    // Both -1 and 0 mean no speaker name, and the dialogue then gets an empty one.
    const bool named = m_nSpeakerName != uint32_t(-1) && m_nSpeakerName != 0;
    const CTextString speaker = named ? FetchString(int32_t(m_nSpeakerName)) : CTextString();
    if (world == nullptr || !world->StartDialog(creature, creature, false, false, m_dialogue, 0, m_id, 0, 0, CResourceName(), speaker)) return kDialogRefused;
    return kDialogStarted;
}

// Makes the region forget the creatures standing in it, so that the next walk treats them as new
// arrivals and reports the entry or springs the trap again. Creatures that CountsCreature rejects
// are left as they are.
void CGameTrigger::ResetOccupants() {
    if (m_pArea == nullptr) return;
    std::vector<int32_t> near;
    m_pArea->GetObjectsInRange(m_pos, CObjectSpecifier(), m_nReach, GetTerrainTable(), near, false, true);
    for (int32_t id : near) {
        CGameSprite* creature = FindCreatureById(id);
        if (creature == nullptr || !CountsCreature(*creature) || !ContainsPoint(creature->m_pos)) continue;
        // The point (-1, -1) lies outside every box whose edges start at 0 or above, so
        // ContainsPoint fails for it.
        creature->m_ptRegionEntry = creature->m_ptTrapEntry = CPosition{-1, -1};
        creature->m_nLastRegionId = -1;
    }
}

// Decides whether the region answers to the pointer at this point. A proximity region does so only
// for a detected trap while the game is in state 2 with value 36, the same condition under which
// OnGroupOrder gives the trap removal order.
bool CGameTrigger::IsOver(const CPosition& point) {
    if (IsInert()) return false;
    if (m_nKind == kKindTravel && m_nCursor == 48 && (m_nTrapped & 1) == 0) return false;
    const CVelGame* game = Game();
    if (m_nKind == kKindProximity &&
        !(m_nTrapped != 0 && m_nTrapDetected != 0 && game != nullptr && game->m_nState == 2 && game->m_nStateValue == 36))
        return false;
    if (game == nullptr || !game->m_selectedGroup.FirstIsPartyMember()) return false;
    return ContainsPoint(point);
}

// Turns a click into orders for the selected creatures, according to the game's state and the
// region's kind. The clicked trigger goes out before the state is looked at, so the region's
// script can react even when no order follows. It names the first selected creature.
void CGameTrigger::OnGroupOrder(const CPosition& point) {
    CVelGame* game = Game();
    if (game == nullptr || !game->TakesOrders()) {
        CGameEntity::OnGroupOrder(point);
        return;
    }
    const std::vector<int32_t> selected = game->m_selectedGroup.CopyIds();
    if (!selected.empty())
        if (CGameSprite* first = FindCreatureById(selected.front()))
            SendToRouter(new CMessageAddTrigger(CScriptTrigger(kTriggerClicked, first->GetObjectSpecifier(), 0), m_id,
                                                m_id));
    switch (game->m_nState) {
    case 0:
        if (selected.empty()) return;
        if (m_nKind == kKindTravel) {
            game->OrderPartyToMoveTo(CScriptAction(CSelectedGroup::kActionUseTravelRegion, m_id), true, nullptr);
            game->OrderPartyToMoveTo(CScriptAction(CSelectedGroup::kActionMoveToPoint, m_pos, 0, 0), false, nullptr);
            game->SetPartyTravelRegion(m_id);
            // Here -1 and 0 both mean no text. The info branch below tests for -1 only and relies
            // on the fetched text being empty otherwise.
            if (m_nInfoText != -1 && m_nInfoText != 0)
                if (CScreenWorld* world = g_pVastelHollin->GetEngineWorld())
                    world->AddMessageText(CTextString(), FetchString(m_nInfoText), 0, kTextColour, -1, 0, 0, 1, 64,
                                          m_id, 0, 52);
            return;
        }
        if (m_nKind == kKindInfo) {
            // A region with a dialogue ignores the click unless the leader is selected, as
            // StartDialog also accepts just one particular creature.
            if (m_dialogue.IsSet() && !game->m_selectedGroup.Contains(game->GetLeaderId())) return;
            // A region used from its activation point: each selected creature walks there, then
            // uses the region.
            if ((m_dwFlags & kFlagUseActivationPoint) != 0) {
                CObjectSpecifier region;
                // With these fields zeroed, m_instanceID is what points the order at this region.
                region.m_EA = region.m_general = region.m_race = region.m_class = region.m_specific =
                    region.m_gender = region.m_alignment = 0;
                region.m_instanceID = m_id;
                game->m_selectedGroup.AddActionToAll(CScriptAction(kActionUseRegion, region, 0, 0, 0), true, nullptr);
                game->m_selectedGroup.AddActionToAll(
                    CScriptAction(CSelectedGroup::kActionMoveToPoint, m_ptActivation, 0, 0), false, nullptr);
                // Mode 3 stops after the orders; the other modes go on to show the info text as
                // well.
                if (g_nEngineMode == 3) return;
            }
            if (m_nInfoText == -1) return;
            const CTextString text = FetchString(m_nInfoText);
            if (text.IsEmpty()) return;
            // The copy to the message box waits for the game's option that asks for it.
            ShowFloatingText(point, text);
            return;
        }
        CGameEntity::OnGroupOrder(point);
        return;
    case 2:
        if (game->m_nStateValue == 36 && m_nKind == kKindProximity && m_nTrapped != 0 && m_nTrapDetected != 0) {
            game->m_selectedGroup.AddActionToAll(areaobject::ObjectOrder(CSelectedGroup::kActionRemoveTrap, m_id), true, nullptr);
            // The order uses up the state, so the next click is handled as an ordinary one under
            // case 0.
            game->SetState(0, 0);
            return;
        }
        CGameEntity::OnGroupOrder(point);
        return;
    case 3: CGameEntity::OnGroupOrder(point); return;
    default: return;
    }
}

// Shows the info text, reusing the region's earlier text if it is still in the same area, so that
// repeated clicks do not pile up copies. Mode 3 places it at the click, the other modes at the
// region's position.
void CGameTrigger::ShowFloatingText(const CPosition& clicked, const CTextString& text) {
    if (m_pArea == nullptr) return;
    const bool modeThree = g_nEngineMode == 3;
    CPosition at = modeThree ? clicked : m_pos;
    // A text that would end below the area is moved up to end at its bottom.
    const int32_t bottom = m_pArea->m_cViewport.m_nAreaHeight;
    if (bottom > 0 && at.y > bottom) at.y = bottom;
    // The text deletes itself when its time runs out, so it is kept by id and looked up here; a
    // stored pointer could outlive it.
    CGameEntity* existing = m_nFloatingTextId != -1 ? FindObjectById(m_nFloatingTextId) : nullptr;
    if (existing != nullptr && existing->m_pArea == m_pArea) {
        static_cast<CGameFloatingText*>(existing)->SetText(at, m_posZ, 20, 7, text, false);
        return;
    }
    CGameFloatingText* made = modeThree ? CGameFloatingText::Create(m_pArea, at, m_posZ, 50, 7, text, false, -1, 0, 0xFDFDFD)
                                        : CGameFloatingText::Create(m_pArea, at, m_posZ, 20, 7, text, false, -1, 1, 0);
    // When no text could be made, -1 lets the next click try again.
    m_nFloatingTextId = made != nullptr ? made->m_id : -1;
}

void CGameTrigger::DebugDump(const CTextString& text, bool print) {
    if (!print) return;
    using areaobject::Truth;
    const char* kinds[] = {"Proximity", "Info", "Travel"};
    // The table is indexed by kind, so its order must follow the kKind values. A kind beyond
    // kKindTravel is printed as Proximity, which matches the final else below.
    std::printf("DEBUG DUMP: CGameTrigger - %s\n", m_nKind <= kKindTravel ? kinds[m_nKind] : "Proximity");
    areaobject::PrintPlace(text, *this);
    if (m_nKind == kKindInfo) {
        std::printf("STRREF: %d\n", m_nInfoText);
        std::printf("Description: %s\n", FetchString(m_nInfoText).c_str());
    } else if (m_nKind == kKindTravel) {
        // The copy supplies the terminating null that c_str() promises and a view does not.
        const std::string destination(m_destinationArea.View());
        std::printf("Target Area: %.*s\n", 8, destination.c_str());
        std::printf("Entry Point Name: %.*s\n", int(CRegionRecord::kEntranceSize), m_sDestinationEntrance.c_str());
        std::printf("Party Required: %s\n", Truth((m_dwFlags & kFlagPartyRequired) != 0));
        if ((m_dwFlags & kFlagPartyRequired) != 0)
            std::printf("Proximity ignored: %s\n", Truth((m_dwFlags & kFlagProximityIgnored) != 0));
    } else {
        areaobject::PrintTrap({m_key, m_nTrapped != 0, m_nTrapDetected != 0, (m_dwFlags & kFlagResetTrap) != 0,
                               int(m_nTrapDetection), int(m_nTrapRemoval), m_scriptName, int(m_nTrapLaunchX),
                               int(m_nTrapLaunchY)});
    }
}
