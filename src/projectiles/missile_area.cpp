/*
 * Runs projectiles that burst over an area. One flies as its base class does, but Arrive leaves it
 * standing in place, and AIUpdate then counts delays and triggers until Finish ends it. A burst
 * gathers the ids of objects in range, filters them and launches a child projectile at each target
 * with copies of the carried effects, so the children do the delivering. Ray and rectangle bursts
 * take the place of the round search when the projectile asks for them. Traps can be written to a
 * record and rebuilt from one, already in place and with their owner resolved on the next update.
 */
#include "projectiles/missile_area.h"

#include <algorithm>
#include <array>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "platform/engine_log.h"
#include "core/types/random.h"
#include "creature/drawing/game_bouncing_animation.h"
#include "creature/game_sprite.h"
#include "creature/movement/direction.h"
#include "effects/active_effect.h"
#include "effects/effect_body.h"
#include "effects/effect_stored_array.h"
#include "game/object_id_table.h"
#include "game/party/selected_group.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "media/video/polygon.h"
#include "messages/creature/message_add_effect.h"
#include "messages/message_router.h"
#include "messages/display/message_shake_screen.h"
#include "core/types/byte_writer.h"
#include "projectiles/missile_launch.h"
#include "projectiles/projectile_file.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/area_file/area_file.h"
#include "world/objects/visuals/vef_object.h"

namespace {

constexpr uint32_t kCopyOnChildFlag = 0x4;
constexpr uint32_t kExtBudgetStore = 0x200000;
constexpr int32_t kSecondaryHeight = 30;
constexpr uint8_t kFragmentColour = 0x47;
constexpr uint8_t kNameColourRange = 67;
constexpr uint16_t kNameFragmentAnimation = 1024;
constexpr uint16_t kNameChild = 100;
constexpr uint8_t kPartySide = 30;
constexpr uint8_t kEnemySide = 200;
constexpr uint8_t kNeutralSide = 128;
constexpr uint8_t kNotPartySide = 198;
constexpr std::array<int32_t, 9> kLevelCosts{1, 1, 2, 2, 2, 10, 10, 20, 20};
// Search-map cells.
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 12;
constexpr uint8_t kBlocked = 0xFF;
constexpr int kExplosionSoundRange = 4096;

// The projectile inside its own launch, cleared when that launch deletes it.
thread_local CMissileArea* t_pLaunching = nullptr;

CRuleBook* Rules() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    return game != nullptr ? &game->GetRuleBook() : nullptr;
}

// The side a one-sided burst includes, judged from the source's EA.
uint8_t IncludedSide(uint8_t sourceEA, bool casterSide) {
    // A source of EA 2 includes side 30 when its own side is wanted and 200 otherwise. A source of
    // EA 128 lies between the limits and gives 128 or 198.
    if (casterSide) return sourceEA <= kPartySide ? kPartySide : sourceEA >= kEnemySide ? kEnemySide : kNeutralSide;
    return sourceEA <= kPartySide ? kEnemySide : sourceEA >= kEnemySide ? kPartySide : kNotPartySide;
}

// Refuses an empty name and any character outside the listed set, such as a dot, a slash or a
// space, before the name is used to look for a resource.
bool IsPlainResourceName(const CResourceName& name) {
    const std::string_view text = name.View();
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '#' || c == '!';
    });
}

}  // namespace

int32_t AreaLevelCost(int level) {
    // Levels below 0 count as 0. Levels 0 and 1 cost 1, levels 2 to 4 cost 2, 5 and 6 cost 10, 7
    // and 8 cost 20. From level 9 on the result is -1, which TakeCost reads as a target that
    // cannot be taken.
    if (level < 0) level = 0;
    return size_t(level) < kLevelCosts.size() ? kLevelCosts[size_t(level)] : -1;
}

CMissileArea::CMissileArea(const CProjectileFile& pro, CGameEntity* source, const CResourceName& name)
    : CMissileBam(pro) {
    // The base constructors have already set a kind, so it is replaced here. IsArmedTrap depends
    // on it.
    m_objectType = ObjectKind::kAreaMissile;
    const uint16_t flags = pro.m_nAreaFlags;
    m_proName = name;
    m_nExplosionRadius = pro.m_nExplosionRadius;
    m_nTriggerRadius = pro.m_nTriggerRadius;
    // The resource counts projectiles from 1 and this field from 0. A resource value of 0 wraps to
    // 65535, and the + 1 in CreateChildProjectile, cut to 16 bits, brings it back to 0.
    m_nChildProjectile = uint16_t(pro.m_nExplosionProjectile - 1);
    m_nTriggersLeft = pro.m_nTriggerCount;
    // With either bit of 0x300 a creature's level replaces the trigger count of the resource. Bit
    // 0x100 decides when both are set, and a source that is not a creature keeps the resource's
    // count.
    if (CGameSprite* caster = CreatureOf(source); caster != nullptr && (flags & 0x300) != 0) {
        const CCreatureStats& stats = caster->GetActiveStats();
        const int classId = caster->GetObjectSpecifier().GetClass();
        m_nTriggersLeft = (flags & 0x100) ? stats.GetLevelByKind(classId, 1) : stats.GetLevelByKind(classId, 3);
    }
    m_nDelay = pro.m_nExplosionDelay;
    m_bDelayFirst = (flags & kAreaDelayFirst) ? 1 : 0;
    // With the delay-first flag the full delay passes before the first burst. Without it the first
    // update in place may burst at once.
    m_nDelayLeft = m_bDelayFirst ? m_nDelay : 0;
    m_bTrap = (flags & kAreaTrap) ? 1 : 0;
    m_nExplosionKind = pro.m_nExplosionKind;
    m_bHasSecondaryProjectile = (flags & kAreaSecondary) ? 1 : 0;
    m_nSecondaryProjectile = pro.m_nSecondaryProjectile;
    m_bNoDelayCheck = (flags & kAreaNoDelayCheck) ? 1 : 0;
    m_bFragments = (flags & kAreaFragments) ? 1 : 0;
    m_bDrawWhileWaiting = (flags & kAreaDrawWhileWaiting) ? 1 : 0;
    m_nFragmentAnimation = pro.m_nFragmentAnimation;
    m_explosionSound = pro.m_explosionSound;
    m_nExplosionColor = pro.m_nExplosionColor;
    m_bExplosionAnimation = (flags & kAreaExplosionAnimation) ? 1 : 0;
    m_explosionAnimation = pro.m_explosionAnimation;
    m_bCone = (flags & kAreaCone) ? 1 : 0;
    // A width of 0 becomes 1 and a width of 400 becomes 359. ExplodeRays uses the same field as
    // the turn between two rays, so there it is never 0 either.
    m_nConeWidth = uint16_t(std::clamp<int>(pro.m_nConeWidth, 1, 359));
    m_bUseSourceSorting = (flags & kAreaSourceSorting) ? 1 : 0;
    m_bWaitForAnimation = (flags & kAreaWaitForAnimation) ? 1 : 0;
    m_bLimitedTargets = (flags & kAreaLimitedTargets) ? 1 : 0;
    m_nExtAreaFlags = pro.m_nExtAreaFlags;
    if (m_nExtAreaFlags & kExtAreaHitDice) m_nDiceSides = pro.m_nDiceSides;
    m_spreadSound = pro.m_spreadSound;
    m_spreadFillAnimation = pro.m_spreadAnimation2;
    m_spreadEdgeAnimation = pro.m_spreadAnimation1;
    m_nSpreadRateMul = pro.m_nSpreadMultiplier;
    m_nSpreadRateDiv = pro.m_nSpreadDivisor;
    m_nRayCount = pro.m_nRayCount;
    m_bMatchSpecial = (flags & kAreaMatchSpecial) ? 1 : 0;
    m_includeSpec = CObjectSpecifier();
    // Only the side is narrowed, and only when a source is known; the other fields stay at the
    // default specifier.
    if ((flags & kAreaOneSide) && source != nullptr)
        m_includeSpec.m_EA = IncludedSide(source->GetObjectSpecifier().m_EA, (flags & kAreaCasterSide) != 0);
    // The roll is made, as the random sequence expects, and its result not kept.
    for (int die = 0; die < std::max<int>(1, pro.m_nDiceCount); ++die)
        (void)RandomBelow(std::max<int>(1, pro.m_nDiceSides));
    m_nTargetBudget = 0;
}

CMissileArea::CMissileArea(const CResourceName& animation) : CMissileBam(animation) {
    m_objectType = ObjectKind::kAreaMissile;
    m_nFragmentAnimation = kNameFragmentAnimation;
    m_nChildProjectile = kNameChild;
    // A count of 0 still allows one burst, because AIUpdate tests the count after exploding.
    m_nTriggersLeft = 0;
    m_nExplosionColor = kNameColourRange;
    m_nConeWidth = 1;
}

CMissileArea::~CMissileArea() {
    // Launch compares this marker with a pointer it saved, and so learns of the deletion without
    // touching the object.
    if (t_pLaunching == this) t_pLaunching = nullptr;
}

// ---- the virtual operations ----

void CMissileArea::AddEffect(CActiveEffect* effect) {
    if (effect == nullptr) return;
    // An effect with the area opcode changes the projectile itself and is consumed; the others are
    // carried as usual.
    if (effect->m_body.m_nOpcode != kAreaOpcode) {
        CMissile::AddEffect(effect);
        return;
    }
    const CEffectBody& b = effect->m_body;
    // The value grows with the caster's level: a first parameter of 10, a special of 2 and level 5
    // give 20. The sum is made in 64 bits so that it cannot overflow before it is cut to the
    // field's size.
    const int32_t value = int32_t(int64_t(b.m_nParam1) + int64_t(b.m_nSpecial) * b.m_nCasterLevel);
    switch (b.m_nParam2) {
    case 0: m_nExplosionRadius = uint16_t(value); break;
    case 1: m_nTriggersLeft = uint16_t(value); break;
    case 2: CMissileBam::AddEffect(effect); return;  // the colour effect, deleted there
    default: break;
    }
    delete effect;
}

void CMissileArea::Launch(CGameArea* area, int32_t sourceId, int32_t targetId, int32_t targetX, int32_t targetY,
                          int32_t height, int32_t extra) {
    if (area == nullptr) return;
    // A launch that cannot place the projectile deletes it; the destructor tells.
    CMissileArea* const launching = this;
    t_pLaunching = this;
    CMissileBam::Launch(area, sourceId, targetId, targetX, targetY, height, extra);
    // If the marker was cleared, this object no longer exists. From here on no member may be read
    // until placed has been checked.
    const bool placed = t_pLaunching == launching;
    t_pLaunching = nullptr;
    // A cone bursts from where it was launched and not from its target, so it arrives at once
    // unless it is already in place.
    if (placed && launching->m_bCone && !launching->m_bInPlace) launching->Arrive();
}

// Unlike the base version, this neither delivers the effects nor ends the projectile. It switches
// AIUpdate from flying to waiting, and the effects stay on board to be copied for each burst.
void CMissileArea::Arrive() {
    NotifyParent();
    PlayArrivalSound();
    RemoveLaunchVisual();
    if (m_nScreenShake != 0) {
        // Only the low byte is the amplitude, read as signed: 0x0105 gives 5. The full value goes
        // into the message as its first argument.
        const auto amplitude = int8_t(uint8_t(m_nScreenShake & 0xFF));
        SendToRouter(new CMessageShakeScreen(int16_t(m_nScreenShake), amplitude, amplitude, 1, m_id, m_id));
    }
    m_bInPlace = 1;
    m_bArrived = 1;
    if (!m_bDrawWhileWaiting) m_bDrawImage = 0;
}

bool CMissileArea::IsArmedTrap() const { return m_bTrap != 0 && GetObjectType() == ObjectKind::kAreaMissile; }

bool CMissileArea::PermitsSaving(int32_t& refusalText, bool checkSituation, bool checkBattle) {
    // A trap standing in place can be written out together with its effects by WriteTrapRecord, so
    // carrying them is no reason to refuse. While it still flies, the base rule applies.
    if (IsArmedTrap() && m_bInPlace) {
        refusalText = -1;
        return true;
    }
    return CMissile::PermitsSaving(refusalText, checkSituation, checkBattle);
}

// The result tells whether the projectile still exists. After false the caller must drop its
// pointer, since Finish may have deleted it.
bool CMissileArea::PassTime(int32_t ticks) {
    if (ticks <= kIdleTicks) return true;
    if (!IsArmedTrap()) {
        Finish();
        return false;
    }
    if (!m_bInPlace) {
        // The position is set before Arrive, because the arrival sound is played at m_pos.
        SetPosition(m_nTargetX, m_nTargetY);
        Arrive();
    }
    return true;
}

void CMissileArea::WriteTrapRecord(SAreaTrap& trap) const {
    CAreaTrapRecord& record = trap.m_record;
    record.m_projectile = m_proName;
    // A trap still in flight is recorded at its target, since rebuilding one always puts it in
    // place.
    const CPosition at = m_bInPlace ? m_pos : CPosition{m_nTargetX, m_nTargetY};
    record.m_nX = uint16_t(at.x);
    record.m_nY = uint16_t(at.y);
    record.m_nHeight = uint16_t(m_posZ);
    record.m_nDelay = m_nDelayLeft;
    record.m_nTriggersLeft = m_nTriggersLeft;
    // Of the include specifier only the side is stored.
    record.m_nTargetSide = m_includeSpec.m_EA;
    uint8_t owner = kNoOwner;
    if (const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr) {
        // The source is kept as a party slot and not as an object id; AIUpdate turns the slot back
        // into an id.
        const int slot = m_nSourceId != -1 ? game->FindCharacterSlot(m_nSourceId) : -1;
        if (slot >= 0) owner = uint8_t(slot);
    }
    // While the owner is still pending m_nSourceId does not name it yet, so the slot that was read
    // from the record is passed on unchanged.
    record.m_nOwner = m_bOwnerPending ? m_nOwner : owner;
    // The stored number counts from 1, which leaves 0 free to mean that none is recorded.
    record.m_nProjectileNumber = uint16_t(m_nProjectileId + 1);
    CByteWriter writer;
    // The effect bodies are written one after another with nothing between them.
    // CreateAreaTrapMissile relies on this when it checks that the size is a whole multiple of the
    // body size.
    for (CPointerList::Position p = m_lEffects.GetHeadPosition(); p;)
        static_cast<const CActiveEffect*>(m_lEffects.GetNext(p))->m_body.Write(writer);
    trap.m_effectData = writer.Take();
    record.m_nDataSize = uint16_t(trap.m_effectData.size());
}

// ---- the update ----

void CMissileArea::AIUpdate() {
    if (m_pArea == nullptr) return;
    // This comes before the returns below, so these numbers are counted on each update in an area,
    // in flight as well as in place.
    switch (m_nProjectileId) {
    case 213: case 244: case 266: case 267: case 268: ++m_pArea->m_effectCounters[6]; break;
    default: break;
    }
    // A rebuilt trap knows its owner only as a party slot, and this runs once to resolve it. A
    // slot outside the party leaves the source as it was. The carried effects get the source too,
    // so that the copies made for children start from effects that name it.
    if (m_bOwnerPending) {
        m_bOwnerPending = 0;
        const CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
        if (game != nullptr && m_nOwner < game->GetPartyCount()) {
            m_nSourceId = game->GetPartyMemberId(m_nOwner);
            for (CPointerList::Position p = m_lEffects.GetHeadPosition(); p;)
                static_cast<CActiveEffect*>(m_lEffects.GetNext(p))->m_nSourceId = m_nSourceId;
        }
    }
    if (!m_bInPlace) {
        CMissileBam::AIUpdate();
        return;
    }
    if (m_bDrawWhileWaiting) {
        if (m_pImage) m_pImage->NextFrame();
        if (m_pShadowImage) m_pShadowImage->NextFrame();
    }
    // Until the image reaches the check frame, neither the delay nor the triggers move. A
    // projectile without an image does not wait.
    if (m_bWaitForAnimation && m_pImage && m_pImage->GetFrame() < kCheckFrame) return;
    if (m_nDelayLeft != 0) {
        // The result is ignored on a delay tick, so whatever is hit here uses up no trigger.
        if (!m_bNoDelayCheck) Explode(true);
        --m_nDelayLeft;
        return;
    }
    // The delay starts again whether or not anything was hit. With a delay of 3, a burst is
    // followed by three counting updates and the next try comes on the fourth.
    m_nDelayLeft = m_nDelay;
    // An armed trap that finds nobody gets false from the round search and keeps its trigger.
    if (Explode(false)) --m_nTriggersLeft;
    // The count is unsigned, so taking 1 from 0 gives 65535. Read as signed that is -1, which ends
    // the projectile.
    if (int16_t(m_nTriggersLeft) < 1) Finish();
}

// ---- the explosion ----

void CMissileArea::Gather(int32_t radius, bool sourceOrder, std::vector<int32_t>& out) {
    CGameArea& area = *m_pArea;
    CPointerList::Position node = nullptr;
    // The sorted walk needs a starting node in layer 0 of this same area, either the projectile's
    // own or the source's. If there is none, the unsorted search is used.
    if (m_nDrawLayer == 0) {
        CGameEntity* from = sourceOrder ? FindObjectById(m_nSourceId) : this;
        if (from != nullptr && from->m_pArea == m_pArea && from->GetDrawLayer() == 0) node = from->GetListNode();
    }
    if (node != nullptr) {
        // The walk leaves its own node out: the source itself is asked for here.
        CGameEntity* from = FindObjectById(LayerId(area.m_lLayer[0].GetAt(node)));
        if (from != nullptr && from != this) {
            std::vector<int32_t> self;
            // The source is looked for in a separate list so that it passes the same range and
            // specifier tests as everybody else. If it passes, it is put ahead of the sorted
            // objects.
            area.GetObjectsInRange(m_pos, m_includeSpec, radius, m_aTerrainTable, self, false, m_bMatchSpecial != 0);
            if (std::find(self.begin(), self.end(), from->m_id) != self.end()) out.push_back(from->m_id);
        }
        area.GetObjectsInRangeSorted(node, m_pos, m_includeSpec, radius, m_aTerrainTable, out, false,
                                     m_bMatchSpecial != 0);
    } else {
        area.GetObjectsInRange(m_pos, m_includeSpec, radius, m_aTerrainTable, out, false, m_bMatchSpecial != 0);
    }
    area.GetBackObjectsInRange(m_pos, m_includeSpec, radius, m_aTerrainTable, out, false, m_bMatchSpecial != 0);
    // The projectile may be found by its own search; without this it could burst on itself.
    out.erase(std::remove(out.begin(), out.end(), m_id), out.end());
}

bool CMissileArea::FailsProtection(CGameEntity& target) const {
    CGameSprite* creature = CreatureOf(&target);
    const CRuleBook* rules = Rules();
    // This applies only when kExtSkipIds is set, just the case that DeliverEffects leaves out.
    // True means that the target is passed over.
    if (creature == nullptr || rules == nullptr || m_nIdsType1 == 0 || (m_nExtFlags & kExtSkipIds) == 0) return false;
    const auto test = [&](uint16_t row, uint16_t value, uint32_t invert) {
        const bool m = rules->CheckSpellProtection(row, creature, creature, value);
        return (m_nExtFlags & invert) ? !m : m;
    };
    const bool m1 = test(m_nIdsType1, m_nIdsValue1, kExtInvertIds1);
    // With kExtBothIds a match in either row excludes the target. Without it both rows must match,
    // and a second row of 0 is not asked, so the first one decides alone.
    if (m_nExtFlags & kExtBothIds) return m1 || test(m_nIdsType2, m_nIdsValue2, kExtInvertIds2);
    return m1 && (m_nIdsType2 == 0 || test(m_nIdsType2, m_nIdsValue2, kExtInvertIds2));
}

// There are three outcomes: paid, too dear so that the caller goes on to the next target, and
// budget spent, where stop ends the search. With a budget of 12, a level 5 creature leaves 2, a
// level 7 one is passed over, and a level 1 one still fits and leaves 1.
bool CMissileArea::TakeCost(CGameEntity& target, int32_t& budget, bool& stop) const {
    if (!m_bLimitedTargets) return true;
    if (budget <= 0) {
        stop = true;
        return false;
    }
    int32_t cost = 1;
    CGameSprite* creature = CreatureOf(&target);
    if (creature != nullptr && (m_nExtAreaFlags & kExtAreaLevelCost)) {
        const CCreatureStats& stats = creature->GetActiveStats();
        if (m_nExtAreaFlags & kExtAreaHitDice) {
            cost = stats.m_nLevel1;
            // In this mode the creature's first level is the cost, limited by the dice sides as
            // well as by the budget.
            if (cost > m_nDiceSides || cost > budget) return false;
        } else {
            cost = AreaLevelCost(stats.GetAverageLevel(creature->GetObjectSpecifier().GetClass()));
            if (cost < 0 || cost > budget) return false;
        }
    }
    // The cost was compared with the budget first, so this does not go below 0 for a dear
    // creature.
    budget -= cost;
    return true;
}

CMissile* CMissileArea::CreateChildProjectile(bool firstTarget) {
    CMissile* child = CMissile::Create(uint16_t(m_nChildProjectile + 1), nullptr, 1);
    // A burst launches a child per target, and each of them would otherwise start its own travel
    // sound.
    child->m_travelSound = CResourceName();
    for (CPointerList::Position p = m_lEffects.GetHeadPosition(); p;) {
        const auto* effect = static_cast<const CActiveEffect*>(m_lEffects.GetNext(p));
        CActiveEffect* copy = effect->Copy();
        if (copy == nullptr) continue;
        // Effects for the caster do not travel with the child. They are sent to the source
        // directly for the first target and dropped for later ones, so that a burst over many
        // targets does not repeat them.
        if (copy->m_body.m_nTargetType != kTargetCaster) {
            copy->m_body.m_nResistanceFlags |= int32_t(kCopyOnChildFlag);
            child->AddEffect(copy);
        } else if (firstTarget) {
            SendToRouter(new CMessageAddEffect(copy, m_nSourceId, m_nSourceId));
        } else {
            delete copy;
        }
    }
    // The child's own DeliverEffects tests the specifiers again in this mode, so it needs the same
    // ones as the burst.
    if (g_nEngineMode == 3) {
        child->m_bSendHitTriggers = m_bSendHitTriggers;
        child->SetTargetSpecifier(m_includeSpec);
        child->m_excludeSpec = m_excludeSpec;
        child->m_bMatchSpecial = m_bMatchSpecial;
    }
    return child;
}

void CMissileArea::LaunchChild(CMissile* child, const CGameEntity& target, bool& firstTarget) {
    // In engine mode 3 the child names the original source when there is one. Otherwise the burst
    // itself is the source.
    const int32_t source = g_nEngineMode == 3 && m_nSourceId >= 0 ? m_nSourceId : m_id;
    // The launch may delete the child, so it is not used after this line.
    child->Launch(m_pArea, source, target.m_id, target.m_pos.x, target.m_pos.y, kChildHeight, 0);
    // While firstTarget stays true the caster's effects are sent again for each target, which is
    // what kExtKeepFirstTarget brings about.
    if ((m_nExtFlags & kExtKeepFirstTarget) == 0) firstTarget = false;
}

// The result tells AIUpdate whether a trigger is used up. The rectangle form is tested before the
// rays and wins when both are set.
bool CMissileArea::Explode(bool delayTick) {
    if (m_pArea == nullptr) return false;
    if (m_nExtFlags & kExtRectangle) return ExplodeRectangle();
    if (m_nRayCount != 0) return ExplodeRays();

    std::vector<int32_t> found;
    if (m_bTrap) {
        // A trap is set off by someone inside the trigger radius, but the burst then reaches
        // everyone in the explosion radius, so the first list is thrown away and the search is
        // made again.
        Gather(m_nTriggerRadius, false, found);
        if (found.empty()) return false;
        found.clear();
    }
    Gather(m_nExplosionRadius, m_bUseSourceSorting != 0, found);
    bool firstTarget = true;
    int32_t budget = m_nTargetBudget;
    bool affected = false;
    const bool counting = g_nEngineMode == 3 && m_nMaxTargets < 0xFFFF;
    // The direction of the cone uses the same stretched vertical scale as the vectors compared
    // with it below; mixing the scales would skew the angles.
    const CPosition aim{m_nTargetX - m_pos.x, int32_t(StretchY(m_nTargetY) - StretchY(m_pos.y))};
    std::vector<int32_t> reached;
    for (const int32_t id : found) {
        // A cone starts at its source, which would otherwise be among the first objects it finds.
        if ((m_bCone || m_bIgnoreCenter) && id == m_nSourceId) continue;
        CGameEntity* target = FindObjectById(id);
        // A target that went away ends the explosion here.
        if (target == nullptr) return true;
        if (!target->IsScripted()) continue;
        if (FailsProtection(*target)) continue;
        if (delayTick) {
            const int64_t dx = int64_t(target->m_pos.x) - m_pos.x;
            const int64_t dy = StretchY(target->m_pos.y) - StretchY(m_pos.y);
            // On a delay tick a target within the trigger radius and in sight is passed over, and
            // only the others get a child. With a radius of 50, offsets of 30 and 40 give 2500,
            // which still counts as inside.
            if (dx * dx + dy * dy <= int64_t(m_nTriggerRadius) * m_nTriggerRadius &&
                m_pArea->HasLineOfSight(m_pos, target->m_pos, m_aTerrainTable, 0)) {
                if (counting && uint32_t(++m_nTargetBudget) > m_nMaxTargets) break;
                continue;
            }
        }
        if (m_bCone) {
            const CPosition to{target->m_pos.x - m_pos.x,
                               int32_t(StretchY(target->m_pos.y) - StretchY(m_pos.y))};
            // A cone wider than half a circle is tested by its gap: a width of 270 takes in
            // whatever is not within the 90 degrees around the opposite direction.
            const bool inside = m_nConeWidth > 180 ? !VectorWithinAngle(to, uint16_t(360 - m_nConeWidth),
                                                                        CPosition{-aim.x, -aim.y})
                                                   : VectorWithinAngle(to, m_nConeWidth, aim);
            if (!inside) continue;
        }
        CMissile* child = CreateChildProjectile(firstTarget);
        bool stop = false;
        if (!TakeCost(*target, budget, stop)) {
            // The child was never launched, so nothing else holds it, and its destructor frees the
            // copied effects.
            delete child;
            if (stop) break;
            continue;
        }
        LaunchChild(child, *target, firstTarget);
        affected = true;
        reached.push_back(id);
        if (counting && uint32_t(++m_nTargetBudget) > m_nMaxTargets) break;
    }
    // This has to come before PlayExplosion, which reads the stored budget to decide whether the
    // burst moves on.
    if (m_nExtFlags & kExtBudgetStore) m_nTargetBudget = budget;
    if (m_nExtAreaFlags & kExtAreaSecondaryBursts) LaunchSecondary(budget, reached);
    if (affected) PlayExplosion();
    return true;
}

bool CMissileArea::ExplodeRays() {
    SetPosition(m_nTargetX, m_nTargetY);
    int32_t angle = 0;
    for (int k = 1; k <= m_nRayCount; ++k) {
        // Past the first target: the caster's own effects are not passed on.
        CMissile* child = CreateChildProjectile(false);
        // The angle adds up, so each ray is turned one cone width further than the last: with a
        // width of 45, eight rays go out at 45, 90 and so on up to 360.
        angle += m_nConeWidth;
        // Each ray starts from the same offset, the trigger radius in both x and y, and is turned
        // around the target point.
        CPosition end{m_nTriggerRadius, m_nTriggerRadius};
        RotatePoints(&end, 1, int16_t(angle));
        end.x += m_nTargetX;
        end.y += m_nTargetY;
        // The lifetime covers the explosion radius at this projectile's speed: 200 at speed 30
        // gives 6 + 1 = 7 ticks. A speed of 0 gives 1 and avoids the division.
        child->m_nTicksLeft = int16_t(m_nSpeed != 0 ? m_nExplosionRadius / m_nSpeed + 1 : 1);
        child->Launch(m_pArea, m_id, -1, end.x, end.y, m_posZ, m_nPaletteValue);
    }
    return true;
}

bool CMissileArea::ExplodeRectangle() {
    // The corners are worked out on the first burst and kept, so the shape does not turn when the
    // source moves afterwards.
    if (!m_bCornersSet) {
        const int32_t e = m_nExplosionRadius, t = m_nTriggerRadius;
        // The radii are half sides: an explosion radius of 100 and a trigger radius of 20 make a
        // rectangle of 200 by 40.
        CPosition corners[4] = {{-e, -t}, {e, -t}, {e, t}, {-e, t}};
        const CGameEntity* source = FindObjectById(m_nSourceId);
        const CPosition from = m_pos;
        const CPosition to = source != nullptr ? source->m_pos : m_pos;
        const int16_t d =
            GetDirection(CPosition{from.x, int32_t(StretchY(from.y))}, CPosition{to.x, int32_t(StretchY(to.y))});
        if (source != nullptr) {
            for (CPosition& c : corners) c.y = int32_t(StretchY(c.y));
            // A direction step is 22.5 degrees, so direction 4 turns the rectangle by 90. Without
            // a source the corners are neither stretched nor turned.
            RotatePoints(corners, 4, int32_t(d) * 45 / 2);
        }
        for (int i = 0; i < 4; ++i) m_aCorners[i] = CPosition{corners[i].x + m_nTargetX, corners[i].y + m_nTargetY};
        m_bCornersSet = 1;
    }
    // The upright box around the four corners goes to both searches along with the corners, which
    // give the real, possibly turned shape.
    CRectangle bounds{m_aCorners[0].x, m_aCorners[0].y, m_aCorners[0].x, m_aCorners[0].y};
    for (const CPosition& c : m_aCorners) {
        bounds.left = std::min(bounds.left, c.x);
        bounds.top = std::min(bounds.top, c.y);
        bounds.right = std::max(bounds.right, c.x);
        bounds.bottom = std::max(bounds.bottom, c.y);
    }
    std::vector<int32_t> found;
    m_pArea->GetObjectsInRect(bounds, m_aCorners, m_includeSpec, found);
    m_pArea->GetBackObjectsInPolygon(bounds, m_aCorners, found);
    // This is taken before the filters below, so an object that is then passed over still uses up
    // a trigger.
    const bool triggered = !found.empty();
    bool firstTarget = true;
    int32_t budget = m_nTargetBudget;
    std::vector<int32_t> reached;
    for (const int32_t id : found) {
        if (m_bIgnoreCenter && id == m_nSourceId) continue;
        CGameEntity* target = FindObjectById(id);
        if (target == nullptr) return triggered;
        if (!target->IsScripted() || FailsProtection(*target)) continue;
        CMissile* child = CreateChildProjectile(firstTarget);
        bool stop = false;
        if (!TakeCost(*target, budget, stop)) {
            delete child;
            if (stop) break;
            continue;
        }
        LaunchChild(child, *target, firstTarget);
        reached.push_back(id);
    }
    if (m_nExtFlags & kExtBudgetStore) m_nTargetBudget = budget;
    if (m_nExtAreaFlags & kExtAreaSecondaryBursts) LaunchSecondary(budget, found);
    PlayExplosion();
    return triggered;
}

void CMissileArea::LaunchSecondary(int32_t budget, const std::vector<int32_t>& targets) {
    if (targets.empty()) return;
    for (int32_t i = 0; i < budget; ++i) {
        // The bursts go round the targets in turn: a budget of 5 over two targets gives the first
        // one three bursts and the second one two. A target that has gone still uses up its turn.
        const int32_t id = targets[size_t(i) % targets.size()];
        const CGameEntity* target = FindObjectById(id);
        if (target == nullptr) continue;
        // These bursts are launched without copies of the carried effects.
        CMissile* burst = CMissile::Create(uint16_t(m_nChildProjectile + 1), nullptr, 1);
        burst->Launch(m_pArea, m_id, id, target->m_pos.x, target->m_pos.y, kChildHeight, 0);
    }
}

void CMissileArea::PlayExplosion() {
    if (m_pArea == nullptr) return;
    // 1
    if (m_explosionSound.IsSet()) PlaySoundEx(m_explosionSound, false, kExplosionChannel, true, kExplosionSoundRange);
    // 2: the burst wanders.
    if (m_nExtFlags & kExtBudgetStore) {
        const int64_t t = m_nTriggerRadius;
        // Multiplying by a 15-bit draw and shifting by 15 scales it to the given span. The four
        // draws in this block are made in a fixed order, and reordering them would change what
        // each one gets from the random sequence.
        m_nStepX += m_nWobbleMinX + int32_t((int64_t(m_nWobbleMaxX) - m_nWobbleMinX) * EngineRand() >> 15);
        // The new point lies in a square centred on the target with the trigger radius as its
        // side. With a radius of 200, a draw of 16384 gives -100 + 100 and leaves x where it was.
        const int32_t x = int32_t(m_nTargetX - t / 2 + (t * EngineRand() >> 15));
        m_nStepY += m_nWobbleMinY + int32_t((int64_t(m_nWobbleMaxY) - m_nWobbleMinY) * EngineRand() >> 15);
        const int32_t y = int32_t(m_nTargetY - t / 2 + (t * EngineRand() >> 15));
        int16_t used = 0;
        // Pixels are turned into search-map cells first. A blocked cell keeps the old target,
        // though the step has already been changed.
        if (m_pArea->m_cSearchMap.GetCellCost(CPosition{x / kCellWidth, y / kCellHeight}, m_aTerrainTable, used, false) !=
            kBlocked) {
            m_nTargetX = x;
            m_nTargetY = y;
        }
        // While budget is left the projectile counts as flying again, and the next update goes to
        // the base class's movement.
        if (m_nTargetBudget > 0) m_bInPlace = 0;
    }
    // 3
    if (m_bHasSecondaryProjectile) {
        CMissile* p = CMissile::Create(uint16_t(m_nSecondaryProjectile + 1), nullptr, 1);
        if (m_nExtFlags & kExtOneChildLaunch) {
            // The child is given one delay period as its lifetime.
            p->m_nTicksLeft = int16_t(m_nDelay);
            // Bit 9 stands for effects on the caster, and the mask clears it unless
            // kExtKeepFirstTarget asks for them as well.
            const uint32_t mask = (m_nExtFlags & kExtKeepFirstTarget) ? 0xFFFFFFFFu : ~(1u << kTargetCaster);
            p->CopyEffectsByMask(m_lEffects, mask);
            // The target becomes the point one step ahead, converted from fixed point: 102400 plus
            // a step of 2048 gives 102.
            m_nTargetX = int32_t((int64_t(m_nFixedX) + m_nStepX) >> 10);
            m_nTargetY = int32_t(((int64_t(m_nFixedY) + m_nStepY) * 3 / 4) >> 10);
            p->Launch(m_pArea, m_nTargetId, -1, m_nTargetX, m_nTargetY, m_posZ, m_nPaletteValue);
        } else {
            p->Launch(m_pArea, m_nSourceId, m_nTargetId, m_nTargetX, m_nTargetY, kSecondaryHeight, m_nPaletteValue);
        }
    }
    // 4: the spreading spell has no class of its own yet; it is made once, so the kind is spent.
    m_nExplosionKind = kNoExplosionKind;
    // 5
    if (m_bFragments) {
        // With 15-bit draws there are 10 to 25 fragments; a draw of 16384 gives 18.
        const int count = 10 + (16 * EngineRand() >> 15);
        uint8_t colours[kColorRanges];
        std::fill(std::begin(colours), std::end(colours), kFragmentColour);
        for (int i = 0; i < count; ++i) {
            // The scale is 3, 6 or 9 and multiplies both velocity parts, which lie between -5 and
            // 5 before that.
            const int32_t s = 3 * (1 + (3 * EngineRand() >> 15));
            const int32_t vy = (11 * EngineRand() >> 15) - 5;
            const int32_t vx = (11 * EngineRand() >> 15) - 5;
            CGameBouncingAnimation::Create(std::make_unique<CGameBouncingAnimation>(
                m_nFragmentAnimation, colours, CResourceName(), m_pArea, m_pos, CPosition{vx * s, vy * s}, -m_posZ, s,
                uint8_t(128), uint8_t(32)));
        }
    }
    // 6
    if (m_bExplosionAnimation) {
        // Clearing the field keeps the animation from playing again on later bursts.
        if (m_nExtFlags & kExtExplodeOnce) m_bExplosionAnimation = 0;
        CPosition point = m_pos;
        // If the source is gone, the animation plays at the projectile's own place.
        if (m_nExtFlags & kExtAtSource)
            if (const CGameEntity* source = FindObjectById(m_nSourceId)) point = source->m_pos;
        PlayVisualEffect(m_explosionAnimation.GetText(), m_pArea, point, m_id, m_pos, 32, false, -1);
    }
}

// ---- traps kept in areas ----

CMissileArea* CMissileArea::CreateAreaTrapMissile(CGameArea* area, const CAreaTrapRecord& record,
                                                  std::span<const uint8_t> effectData, size_t effectSize,
                                                  int32_t elapsed, size_t recordOffset) {
    // Null is the answer to every refusal. The checks come before the allocation, so the early
    // ones have nothing to free.
    const std::string areaName(area != nullptr ? area->m_resName.View() : std::string_view());
    if (!IsPlainResourceName(record.m_projectile)) {
        EngineLog("%s: projectile trap at offset %zu names no plain resource", areaName.c_str(), recordOffset);
        return nullptr;
    }
    // The first part keeps the first() call further down within the buffer, and the second refuses
    // a body that is cut off.
    if (effectSize > effectData.size() || effectSize % CEffectBody::kSize != 0) {
        EngineLog("%s: projectile trap at offset %zu: its %zu bytes of effect data are not whole effect bodies",
                  areaName.c_str(), recordOffset, effectSize);
        return nullptr;
    }
    CProjectileFile pro;
    if (!ReadProjectileResource(record.m_projectile, pro)) return nullptr;
    if (pro.m_nType != CProjectileFile::kTypeArea) return nullptr;
    // This is the same limit as in PassTime, where a projectile that is no trap ends once more
    // than kIdleTicks have passed.
    if (elapsed >= kIdleTicks + 1 && (pro.m_nAreaFlags & kAreaTrap) == 0) return nullptr;

    // With no source the constructor can neither take triggers from a caster's level nor choose a
    // side, so both come from the record below.
    auto* trap = new CMissileArea(pro, nullptr, record.m_projectile);
    // No source until the owner resolves: the constructor's 0 would name whatever object holds id
    // 0, and in engine mode 3 every sting would be launched from that object's place.
    trap->m_nSourceId = -1;
    trap->m_nDelayLeft = record.m_nDelay;
    trap->m_nTriggersLeft = record.m_nTriggersLeft;
    trap->m_includeSpec.m_EA = record.m_nTargetSide;
    trap->m_nOwner = record.m_nOwner;
    trap->m_bOwnerPending = 1;
    std::vector<CEffectBody> bodies;
    ReadEffectBodies(effectData.first(effectSize), bodies);
    // The effects go straight into the list. AddEffect would stamp them anew and would consume any
    // that carry the area opcode.
    for (const CEffectBody& body : bodies) trap->m_lEffects.AddTail(CActiveEffect::CreateFromBody(body));
    trap->m_bTrap = 1;
    // The trap starts in the waiting state without going through Arrive, so there is no arrival
    // sound, screen shake or parent's notice.
    trap->m_bInPlace = 1;
    trap->m_bArrived = 1;
    if (record.m_nProjectileNumber != 0) trap->m_nProjectileId = uint16_t(record.m_nProjectileNumber - 1);
    // Arrive would have hidden the image, so the same is done here.
    if ((pro.m_nAreaFlags & kAreaDrawWhileWaiting) == 0) trap->m_bDrawImage = 0;
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, trap) != CObjectIdTable::kDone) {
        // Without an id the trap is in no table and can simply be deleted. Once it is registered,
        // ReleaseId has to be used, as it is below, so that the table does not keep an entry for
        // it.
        delete trap;
        return nullptr;
    }
    const CPosition at{record.m_nX, record.m_nY};
    if (!trap->AddToArea(area, at, int16_t(record.m_nHeight), trap->m_nDrawLayer)) {
        trap->ReleaseId();
        return nullptr;
    }
    // This fills the fixed-point position as well. The target is set to the same spot because ray
    // and rectangle bursts are laid out around the target and not around m_pos.
    trap->SetPosition(at.x, at.y);
    trap->m_nTargetX = at.x;
    trap->m_nTargetY = at.y;
    return trap;
}
