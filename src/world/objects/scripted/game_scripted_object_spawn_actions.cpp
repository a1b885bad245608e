// The actions that bring a new creature into an area from a creature resource: at a point, at a
// stored point, at an object or beside it, at the view's centre or unseen at its edge, and as a
// look-alike of another creature. The creature is built and placed here; only the arrival flash
// and a look-alike's animation and colours go to the other machines.
#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/creature/message_creature_appearance.h"
#include "messages/world/message_play_visual_effect.h"
#include "net/multiplayer_network.h"
#include "projectiles/missile.h"
#include "resources/objects/resource.h"
#include "resources/names/variable_hash.h"
#include "world/area/game_area.h"
#include "world/objects/game_container.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/visuals/vef_object.h"

namespace spawnactions {

constexpr const char* kArrivalEffect = "SPDIMNDR";
constexpr uint16_t kOpcodeArrival = 271;
// Added to the current game time to give the moment the arrival effect ends.
constexpr uint32_t kArrivalTicks = 45;
// Active at every hour.
constexpr uint32_t kEveryHour = 0x7FFFFFFF;
// Two game days: creatures called by the numbered actor containers leave again.
constexpr uint32_t kActorCreatureLife = 216000;
// Stands in for the creature's size when the flash at an object is placed, because the creature
// has not been built by then.
constexpr uint8_t kFlashPersonalSpace = 3;
constexpr int16_t kAnyDirection = -1;
// Distance between neighbouring places tried along the view's edge.
constexpr int32_t kEdgeStep = 10;
// The search for an unseen place runs on one tick in twenty and rests on the others.
constexpr int16_t kUnseenRetryTicks = 20;
constexpr uint8_t kBlocked = 255;
constexpr size_t kScriptNameLength = 32;
const CPosition kNoPoint{-1, -1};

// Cells are 16 by 12 and the division drops the rest, so (100, 100) lies in cell (6, 8).
CPosition CellOf(const CPosition& point) { return CPosition{point.x / 16, point.y / 12}; }
// Gives the cell's upper left corner, not the original point: cell (6, 8) comes back as (96, 96).
CPosition PointOfCell(const CPosition& cell) { return CPosition{cell.x * 16, cell.y * 12}; }

// Borrows the characters without copying them, so the text must outlive the view.
std::string_view TextView(const CTextString& text) { return std::string_view(text.c_str(), size_t(text.GetLength())); }

// "ACT" and two digits; names from area files are compared without regard to letter case.
bool IsActorContainerName(std::string_view name) {
    // Only the first five characters count: "act07b" passes and "ACT7" does not. The casts to
    // unsigned char matter because toupper and isdigit are undefined for negative values.
    if (name.size() < 5) return false;
    for (size_t i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "ACT"[i]) return false;
    return std::isdigit(static_cast<unsigned char>(name[3])) != 0 && std::isdigit(static_cast<unsigned char>(name[4])) != 0;
}

uint32_t GameTime() {
    const CVelGame* game = Game();
    return game != nullptr ? game->GetGameTime() : 0;
}

bool SessionActive() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive();
}

// The creature built from the resource at the destination with the facing; null when the
// resource is missing or the data does not make a creature (nothing stays behind then).
CGameSprite* BuildCreature(const CResourceName& resource, const CPosition& destination, int32_t facing) {
    if (!resource.IsSet()) return nullptr;
    CCreatureFileRef file;
    file.SetName(resource);
    const uint8_t* bytes = file.GetData();
    if (bytes == nullptr || file.GetDataSize() <= 0) return nullptr;
    const CTextString name = resource.GetText();
    // Built with no removal time; RunSpawnCreatureAtPoint sets one afterwards for the numbered
    // actor containers.
    CGameSprite* creature =
        CGameSprite::Create(std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 0, CGameSprite::kNeverRemoved,
                            0, 0, kEveryHour, destination.x, destination.y, facing, 1, TextView(name));
    if (creature != nullptr) creature->SetResRef(resource);
    return creature;
}

// The size comes from the animation, so it is known only once a creature has been built, and a
// change of looks can change it.
uint8_t PersonalSpace(const CGameSprite& creature) { return CCreatureAnimation::GetAnimationSizeValue(creature.m_animation); }

// Takes a point but answers with a cell, which PlaceCreature expects; use PointOfCell to turn it
// back into a point.
CPosition NearestOpenCell(CGameArea& area, const CPosition& point, const uint8_t* terrain, uint8_t personalSpace) {
    CPosition cell;
    area.m_cSearchMap.GetNearestOpenCell(cell, CellOf(point), terrain, personalSpace, kAnyDirection);
    return cell;
}

bool PlaceCreature(CGameSprite& creature, CGameArea& area, const CPosition& cell) {
    return creature.AddToArea(&area, PointOfCell(cell), 0, creature.GetPlacementLayer());
}

// The script name, cut to its field, answers the creature's id in the area's script-name table.
void RegisterScriptName(const CGameSprite& creature, CGameArea& area) {
    std::string_view name = TextView(creature.m_scriptName);
    if (name.size() > kScriptNameLength) name = name.substr(0, kScriptNameLength);
    area.m_cObjectNames.SetInt(name, creature.m_id);
}

// The short arrival effect on the creature, timed in absolute game time.
void AddArrivalEffect(CGameSprite& creature, const CPosition& cell) {
    const uint32_t expiry = GameTime() + kArrivalTicks;
    CEffectBlock record;
    InitEffectRecord(record, kOpcodeArrival);
    record.m_nTiming = uint16_t(CActiveEffect::kTimingAbsolute);
    // With absolute timing this field holds the end, not a length: at game time 1000 it is 1045.
    record.m_nDuration = int32_t(expiry);
    record.m_nParam2 = 1;
    CActiveEffect* effect = CActiveEffect::Create(record, cell, creature.m_id, kNoPoint, -1);
    if (effect == nullptr) return;
    // Written again on the finished effect, so its body holds the absolute end whatever Create
    // made of the record.
    effect->m_body.m_nDuration = int32_t(expiry);
    creature.AddEffect(effect, CGameSprite::kTimedEffects, 1, 1);
}

}  // namespace spawnactions

// Tells whether the effect played on this machine. An empty name or a missing area gives false and
// sends nothing; otherwise the last argument decides whether a failure here also keeps the message
// back.
bool CGameScriptedObject::PlaySpawnVisual(const CTextString& effect, const CPosition& point, bool announceOnlyIfPlayed) {
    using namespace spawnactions;
    if (m_pArea == nullptr || effect.IsEmpty()) return false;
    const bool played = PlayVisualEffect(effect, m_pArea, point, m_id, point, 0, false, -1) != -1;
    if (played || !announceOnlyIfPlayed)
        SendActionMessage(new CMessagePlayVisualEffect(effect, m_pArea->m_resName, point, point, 0, m_id, m_id));
    return played;
}

// 7, 228, 231, 246 and 323.
int16_t CGameScriptedObject::RunSpawnCreatureAtPoint() {
    using namespace spawnactions;
    // The steps run in a fixed order: settle the point, play the visual, build, choose a cell,
    // place, and register the name. The visual comes before the build, so it can appear even when
    // the resource turns out to be missing and the result is -2.
    const CScriptAction& a = m_currentAction;
    const int16_t id = a.m_actionID;
    // For the stored point the first text names the variable, so the resource moves to the second.
    // That is also why this action plays no visual: the text that would name one is taken.
    const CTextString& resource = id == kActionSpawnCreatureAtStoredPoint ? a.m_text2 : a.m_text1;
    CPosition point = a.m_point;
    if (id == kActionSpawnCreatureAtStoredPoint) {
        const std::string_view text = TextView(a.m_text1);
        // The first six characters are the scope and the rest is the name: "GLOBALSpawnPt" splits
        // into "GLOBAL" and "SpawnPt". The length checks matter because substr throws when it
        // starts beyond the end.
        const std::string_view scope = text.substr(0, std::min<size_t>(6, text.size()));
        const std::string_view name = text.size() > 6 ? text.substr(6) : std::string_view();
        const CVariableRecord* variable = GetVariable(scope, name);
        // An unknown variable reads as 0 and so gives the point (0, 0), not this object's
        // position.
        const uint32_t value = variable != nullptr ? uint32_t(variable->m_nValue) : 0;
        // The upper 16 bits are x and the lower 16 are y: 19661000 is 300 * 65536 + 200, which
        // gives (300, 200). Neither half can be negative, so a stored point never triggers the
        // fallback below.
        point = CPosition{int32_t(value >> 16), int32_t(value & 0xFFFF)};
    }
    // A point of (-1, -1) means none was given, and this object's own position is used.
    if (point.x == -1 && point.y == -1) GetObjectPositionById(m_id, point, 1);

    if (id == kActionSpawnCreatureWithFlash) {
        // The flash plays only on the action's first tick, and the other machines are told even if
        // it cannot play here.
        if (m_actionTicks == 0) PlaySpawnVisual(CTextString(kArrivalEffect), point, false);
    } else if (id != kActionSpawnCreatureAtStoredPoint) {
        PlaySpawnVisual(a.m_text2, point, true);
    }

    if (m_pArea == nullptr) return -2;
    // The mask keeps the facing within 0 to 15, so 18 becomes 2 and 16 becomes 0.
    CGameSprite* creature = BuildCreature(CResourceName(TextView(resource)), point, a.m_parameter1 & 15);
    if (creature == nullptr) return -2;
    const uint8_t space = PersonalSpace(*creature);
    const uint8_t* terrain = GetTerrainTable();
    CPosition cell = CellOf(point);
    // There are three degrees of care: the exact action keeps its cell unless the creature's
    // footprint is blocked there, the unchecked one keeps it regardless, and the others take what
    // the search for an open cell gives.
    if (id == kActionSpawnCreatureExact) {
        if (m_pArea->m_cSearchMap.IsFootprintBlocked(cell, terrain, space, true) == kBlocked)
            cell = NearestOpenCell(*m_pArea, point, terrain, space);
    } else if (id != kActionSpawnCreatureUnchecked) {
        cell = NearestOpenCell(*m_pArea, point, terrain, space);
    }
    if (id == kActionSpawnCreatureWithFlash) AddArrivalEffect(*creature, cell);
    // A creature that cannot be placed is removed at once, before its name is entered in the
    // area's table.
    if (!PlaceCreature(*creature, *m_pArea, cell)) {
        creature->RemoveAndDelete();
        return -2;
    }
    RegisterScriptName(*creature, *m_pArea);
    // The type test must come first, because the cast to a container is unchecked. The removal
    // time is an absolute game time, like the end of the arrival effect.
    if (GetObjectType() == ObjectKind::kContainer &&
        IsActorContainerName(static_cast<const CGameContainer*>(this)->m_sName))
        creature->m_removalTime = GameTime() + kActorCreatureLife;
    return -1;
}

// 445.
int16_t CGameScriptedObject::RunSpawnCreatureAtViewCentre() {
    using namespace spawnactions;
    // Works in the area on screen, not in this object's own, and every later step must use that
    // same area.
    CVelGame* game = Game();
    CGameArea* visible = game != nullptr ? game->GetVisibleArea() : nullptr;
    if (visible == nullptr) return -2;
    const CVelmora& view = visible->m_cViewport;
    const CPosition point{view.GetViewPosition().x + view.GetViewWidth() / 2,
                          view.GetViewPosition().y + view.GetViewHeight() / 2};
    // Built at no point at all; the position comes with the placement below.
    CGameSprite* creature = BuildCreature(CResourceName(TextView(m_currentAction.m_text1)), kNoPoint, 0);
    if (creature == nullptr) return -2;
    // The qualified call takes this class's own terrain table, even where a derived class supplies
    // another.
    const CPosition cell =
        NearestOpenCell(*visible, point, CGameScriptedObject::GetTerrainTable(), PersonalSpace(*creature));
    if (!PlaceCreature(*creature, *visible, cell)) {
        creature->RemoveAndDelete();
        return -2;
    }
    // The stripped copy only decides whether anything is left. A name of blanks alone is not
    // registered, and any other is registered as it stands, leading blanks included.
    std::string_view name = TextView(creature->m_scriptName);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    if (!name.empty()) RegisterScriptName(*creature, *visible);
    return -1;
}

// The point is both input and output: it comes in as the goal and is replaced by a place on the
// view's edge only when the result is true. On false it is unchanged, and the caller may go on
// using it.
bool CGameScriptedObject::FindSpawnEdgePoint(CGameArea& area, CPosition& point, uint8_t personalSpace) {
    using namespace spawnactions;
    const CVelmora& view = area.m_cViewport;
    const int32_t L = view.GetViewPosition().x, T = view.GetViewPosition().y;
    const int32_t W = view.GetViewWidth(), H = view.GetViewHeight();
    const int32_t M = std::max(W, H);
    // The goal must lie inside a view that has a size; otherwise no edge is tried.
    if (M <= 0 || point.x < L || point.x >= L + W || point.y < T || point.y >= T + H) return false;
    // Scales a 15-bit random number to 0 up to one less than the longer side: 16384 with a side of
    // 800 gives 400. The product is taken in 64 bits so that it cannot overflow.
    const int32_t r = int32_t((int64_t(EngineRand() & 0x7FFF) * M) >> 15);
    // Picks the side to begin with, 0 to 3: top, bottom, left, right.
    const int32_t d = int32_t(((EngineRand() & 0x7FFF) * 4) >> 15);
    const bool unseen = m_currentAction.m_actionID == kActionSpawnCreatureUnseen;
    const uint8_t* terrain = GetTerrainTable();
    const uint8_t* sight = GetSightTerrainTable();
    const CPosition goal = point;
    // An unseen creature needs a cell that is out of sight and not blocked. For the view-edge
    // action it is enough that a clear walking line leads from the candidate to the goal.
    auto accepts = [&](const CPosition& candidate) {
        if (!unseen) return area.HasClearWalkLine(candidate, goal, sight, personalSpace, 0);
        if (area.m_cSightMap.IsCellVisible(area.m_cSightMap.GetCellIndex(candidate))) return false;
        // Required by the call below; its value is not read.
        int16_t used = 0;
        return area.m_cSearchMap.GetWeightedCellCost(CellOf(candidate), terrain, personalSpace, false, used) != kBlocked;
    };
    auto tryOffset = [&](int32_t g) {
        for (int i = 0; i < 4; ++i) {
            const int side = (d + i) % 4;
            // The offset runs along the longer side, so the shorter sides drop out beyond their
            // own length: in an 800 by 600 view, offset 700 leaves only top and bottom.
            if (side < 2 && g >= W) continue;
            if (side >= 2 && g >= H) continue;
            // The right and bottom candidates lie just past the view's last column and row, while
            // the left and top ones lie on its first.
            const CPosition candidate = side == 0   ? CPosition{L + g, T}
                                        : side == 1 ? CPosition{L + g, T + H}
                                        : side == 2 ? CPosition{L, T + g}
                                                    : CPosition{L + W, T + g};
            if (accepts(candidate)) {
                point = candidate;
                return true;
            }
        }
        return false;
    };
    // Starts at the random offset and wraps round: with a longer side of 800 and a start of 405 it
    // tries 405 to 795 and then 5 to 395, in tens.
    for (int32_t k = 0; k < M; k += kEdgeStep)
        if (tryOffset((k + r) % M)) return true;
    // Counts from 0 up to the random start, which can reach offsets the first pass stepped over:
    // in the same example 0, 10 and so on to 400.
    for (int32_t k = 0; k < r; k += kEdgeStep)
        if (tryOffset(k)) return true;
    return false;
}

// 227, 232, 233, 238, 250, 252 and 295.
int16_t CGameScriptedObject::RunSpawnCreatureAtObject() {
    using namespace spawnactions;
    // Not const, because the measured size is stored in the action below and must last from one
    // run to the next.
    CScriptAction& a = m_currentAction;
    const int16_t id = a.m_actionID;
    // On ticks 0, 20, 40 and so on the search runs; on the others the action returns 0 without
    // doing anything.
    if (id == kActionSpawnCreatureUnseen && m_actionTicks % kUnseenRetryTicks != 0) return 0;

    CGameEntity* target = nullptr;
    CGameArea* area = nullptr;
    CPosition point;
    if (id == kActionSpawnCreatureUnseen) {
        CVelGame* game = Game();
        area = game != nullptr ? game->GetVisibleArea() : nullptr;
        if (area == nullptr) return -2;
        const CVelmora& view = area->m_cViewport;
        point = CPosition{view.GetViewPosition().x + view.GetViewWidth() / 2,
                          view.GetViewPosition().y + view.GetViewHeight() / 2};
    } else {
        target = ResolveCurrentActionTarget();
        // A target is needed even by the look-alike at a given point, since it supplies both the
        // area and the looks.
        if (target == nullptr || target->m_pArea == nullptr) return -2;
        area = target->m_pArea;
        point = target->m_pos;
    }
    if (point.x == -1 && point.y == -1) GetObjectPositionById(m_id, point, 1);
    // Here the action's point is an offset: a target at (500, 400) with (-30, 20) gives (470,
    // 420).
    if (id == kActionSpawnCreatureNearObject) point = CPosition{point.x + a.m_point.x, point.y + a.m_point.y};
    if (id == kActionSpawnLookAlikeAtPoint) point = a.m_point;
    const CResourceName resource(TextView(a.m_text1));

    if (id == kActionSpawnCreatureAtViewEdge || id == kActionSpawnCreatureUnseen) {
        // Zero means not yet measured. A creature is built just to read its size and deleted
        // before it enters an area; later runs then use the stored size instead of building
        // another.
        if (a.m_parameter2 == 0) {
            CGameSprite* probe = BuildCreature(resource, point, 0);
            if (probe == nullptr) return -2;
            a.m_parameter2 = PersonalSpace(*probe);
            probe->RemoveAndDelete();
        }
        const bool found = FindSpawnEdgePoint(*area, point, uint8_t(a.m_parameter2));
        // The unseen creature returns 1 so that the search can be repeated on a later tick. The
        // view-edge action goes on with the unchanged point and so appears near its target.
        if (!found && id == kActionSpawnCreatureUnseen) return 1;
    }

    const uint8_t* terrain = GetTerrainTable();
    if (id == kActionSpawnCreatureAtObjectWithFlash && m_actionTicks == 0) {
        // The flash finds its own cell with the fixed size, so it can lie on a different cell from
        // the one chosen for the creature below.
        const CPosition flashCell = NearestOpenCell(*area, point, terrain, kFlashPersonalSpace);
        PlaySpawnVisual(CTextString(kArrivalEffect), PointOfCell(flashCell), false);
    }

    CGameSprite* creature = BuildCreature(resource, point, a.m_parameter1 & 15);
    if (creature == nullptr) return -2;
    // Null when the target is not a creature; the new one then keeps the looks from its resource.
    CGameSprite* model = (id == kActionSpawnLookAlike || id == kActionSpawnLookAlikeAtPoint) ? AsCreature(target) : nullptr;
    // Must come before the cell is chosen, because the size used there is read from the creature's
    // animation.
    if (model != nullptr) creature->TakeLooksOf(*model, model->GetAnimationId());

    const CPosition cell = NearestOpenCell(*area, point, terrain, PersonalSpace(*creature));
    if (id == kActionSpawnCreatureAtObjectWithFlash) AddArrivalEffect(*creature, cell);
    if (!PlaceCreature(*creature, *area, cell)) {
        creature->RemoveAndDelete();
        return -2;
    }
    // Sent only after placement has succeeded, so no message names a creature that was deleted
    // again.
    if (model != nullptr && SessionActive()) {
        SendActionMessage(new CMessageSetAnimation(creature->GetAnimationId(), m_id, creature->m_id));
        SendActionMessage(new CMessageSetColors(model->m_colors, true, m_id, creature->m_id));
    }
    // Unlike PlaySpawnVisual this plays on this machine alone, and only after the creature stands
    // in the area, at the corner of its cell.
    if (!a.m_text2.IsEmpty()) PlayVisualEffect(a.m_text2, area, PointOfCell(cell), -1, kNoPoint, 0, false, -1);
    RegisterScriptName(*creature, *area);
    return -1;
}

// The companions' creature files of the sample's own, for int1 3 to 9.
int16_t CGameScriptedObject::RunCreateCompanion() {
    using namespace spawnactions;
    static constexpr const char* kCompanions[] = {"SMPLCMP3", "SMPLCMP4", "SMPLCMP5", "SMPLCMP6",
                                                  "SMPLCMP7", "SMPLCMP8", "SMPLCMP9"};
    const int32_t which = m_currentAction.m_parameter1;
    // The range test guards the table index below: 3 reads entry 0 and 9 reads entry 6. Every way
    // out of this function returns -1, so the result does not tell whether a companion was
    // created.
    if (which < 3 || which > 9 || m_pArea == nullptr) return -1;
    const CPosition& point = m_currentAction.m_point;
    CGameSprite* creature = BuildCreature(CResourceName(kCompanions[which - 3]), point, 0);
    if (creature == nullptr) return -1;
    const CPosition cell = NearestOpenCell(*m_pArea, point, GetTerrainTable(), PersonalSpace(*creature));
    if (!PlaceCreature(*creature, *m_pArea, cell)) {
        creature->RemoveAndDelete();
        return -1;
    }
    RegisterScriptName(*creature, *m_pArea);
    return -1;
}
