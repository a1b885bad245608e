/*
 * Makes creatures around a fixed point when the party or an ally is near but the spot itself is
 * out of sight. IsUpdateDue does the work: it runs the countdowns, goes through a chain of tests
 * and a chance roll, and hands over to ChooseCreatures. That method draws entries, makes and
 * places creatures against a level budget, then calls Rest, whose flag and countdown hold back the
 * next spawn. Flags, countdown, frequency and the enabled state are kept in m_record itself, so
 * Marshal writes out the point as it stands.
 */
#include "world/objects/scenery/game_spawn_point.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "animation/creature_animation.h"
#include "core/app/vastel_hollin.h"
#include "core/types/random.h"
#include "creature/game_sprite.h"
#include "creature/movement/direction.h"
#include "game/object_id_table.h"
#include "game/progress/timer_world.h"
#include "game/vel_game.h"
#include "media/image/cell_image.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/objects/resource.h"
#include "rules/creature_stats.h"
#include "rules/rule_book.h"
#include "world/area/game_area.h"
#include "world/paths/path_grid.h"
#include "world/velmora_game.h"

namespace {

constexpr uint32_t kEveryHour = 0x7FFFFFFF;

uint32_t GameTime() {
    const CVelGame* game = Game();
    return game != nullptr ? game->GetGameTime() : 0;
}

int32_t Multiplier() {
    const CVelGame* game = Game();
    return game != nullptr ? game->GetDifficultyMultiplier() : 0;
}

}  // namespace

// The area serves only the log here. A stored chance of 0 becomes 100 in m_record, so Marshal
// writes the changed value. A count above ten stays in the record; GetEntryCount cuts it on each
// read, which keeps the weight sum inside the ten fields.
CGameSpawnPoint::CGameSpawnPoint(CGameArea* area, const CSpawnPointRecord& record, size_t offset)
    : CGameEntity(ObjectKind::kSpawnPoint), m_record(record) {
    // 1
    for (size_t field : {kDayChanceOffset, kNightChanceOffset})
        if (m_record.GetField(field, 2) == 0) m_record.SetField(field, 2, 100);
    std::memcpy(m_walkTerrain, CGameSprite::kDefaultWalkTerrain, sizeof m_walkTerrain);
    std::memcpy(m_sightTerrain, CGameSprite::kDefaultSightTerrain, sizeof m_sightTerrain);
    const uint32_t stored = m_record.GetField(kCountOffset, 2);
    if (stored > kMaxEntries)
        EngineLog("Spawn point at offset %zu of area \"%s\" names %u entries; the record holds %zu", offset,
                  area != nullptr ? std::string(area->m_resName.View()).c_str() : "", unsigned(stored), kMaxEntries);
    // 5
    for (size_t i = 0; i < GetEntryCount(); ++i) m_nTotalWeight += m_record.m_bytes[kWeightsOffset + i];
}

CGameSpawnPoint* CGameSpawnPoint::Create(CGameArea* area, const CSpawnPointRecord& record, size_t offset) {
    auto* point = new CGameSpawnPoint(area, record, offset);
    int32_t id = -1;
    // 2
    if (GetObjectIdTable().Add(id, point) != CObjectIdTable::kDone) {
        delete point;
        return nullptr;
    }
    // 3, 4
    const std::string name(record.GetText(CSpawnPointRecord::kNameOffset, CSpawnPointRecord::kNameSize));
    point->m_objectSpecifier.m_name = CTextString(name.c_str());
    if (area != nullptr && !name.empty()) area->m_cObjectNames.SetInt(name, id);
    point->AddToArea(area, CPosition{int32_t(record.GetField(kXOffset, 2)), int32_t(record.GetField(kYOffset, 2))}, 0, 1);
    return point;
}

size_t CGameSpawnPoint::GetEntryCount() const { return std::min<size_t>(m_record.GetField(kCountOffset, 2), kMaxEntries); }

// Percent of the level sum. With a sum of 20 and a factor of 50 the budget is 1000 / 100 = 10;
// kFlagScaledBudget and a multiplier of 50 make it (1000 + 500) / 100 = 15.
int32_t CGameSpawnPoint::GetLevelBudget(int32_t s) const {
    const int32_t factor = int32_t(m_record.GetField(kLevelFactorOffset, 2));
    if ((GetFlags() & kFlagScaledBudget) == 0) return s * factor / 100;
    return (s * factor + s * factor * Multiplier() / 100) / 100;
}

int32_t CGameSpawnPoint::GetCreatureCount() const {
    const int32_t count = int32_t(m_record.GetField(kCreatureCountOffset, 2));
    if ((GetFlags() & kFlagScaledBudget) == 0) return count;
    return std::max(1, count + count * Multiplier() / 100);
}

int32_t CGameSpawnPoint::GetProbability(bool night) const {
    const int32_t p = int32_t(m_record.GetField(night ? kNightChanceOffset : kDayChanceOffset, 2));
    if ((GetFlags() & kFlagScaledChance) == 0) return p;
    return std::clamp(p + p * Multiplier() / 100, 1, 100);
}

// A higher multiplier shortens the pause by half its percentage: a length of 100 and a multiplier
// of 50 give 100 - 25 * 100 / 100 = 75. The halving is integer division, so 25 counts as 12.
int32_t CGameSpawnPoint::GetPauseLength() const {
    const int64_t length = m_record.GetField(kPauseOffset, 4);
    if ((GetFlags() & kFlagScaledPause) == 0) return int32_t(std::min<int64_t>(length, std::numeric_limits<int32_t>::max()));
    const int64_t scaled = length - int64_t(Multiplier() / 2) * length / 100;
    return int32_t(std::clamp<int64_t>(scaled, 1, std::numeric_limits<int32_t>::max()));
}

bool CGameSpawnPoint::InScheduleHour() const {
    const uint32_t hour = CTimerWorld::HourOfDayAt(GameTime());
    return (m_record.GetField(kScheduleOffset, 4) >> ((hour + 23) % 24) & 1) != 0;
}

bool CGameSpawnPoint::SpotInSight() const {
    return m_pArea != nullptr && m_pArea->m_cSightMap.IsCellVisible(m_pArea->m_cSightMap.GetCellIndex(m_pos));
}

bool CGameSpawnPoint::IsNear(const CGameEntity& creature) const {
    if (creature.m_pArea != m_pArea) return false;
    const int64_t dx = creature.m_pos.x - m_pos.x, dy = creature.m_pos.y - m_pos.y;
    // An ellipse rather than a circle: 800 pixels across but 600 down, since dy = 600 gives 16 *
    // 360000 / 9 = 640000, which already fails the test.
    return dx * dx + 16 * dy * dy / 9 < kNearSquared;
}

// Adds the levels of members in other areas too; only near depends on the area. Ids without a
// creature are skipped, and facing keeps the caller's value when none is found.
int32_t CGameSpawnPoint::SumParty(CPosition& facing, bool& near) const {
    int32_t sum = 0;
    near = false;
    const CVelGame* game = Game();
    if (game == nullptr) return 0;
    for (int place = 0; place < game->GetPartyCount(); ++place) {
        CGameSprite* member = FindCreatureById(game->GetPartyId(place));
        if (member == nullptr) continue;
        sum += member->GetActiveStats().GetAverageLevel(member->m_objectSpecifier.GetClass());
        facing = member->m_pos;
        if (IsNear(*member)) near = true;
    }
    return sum;
}

// On each pass that gets as far as a spawn the frequency grows by half plus one: 1, 2, 4, 7, 11,
// until it is at 4369 or more. It grows before ChooseCreatures runs, whose outcome does not change
// it.
bool CGameSpawnPoint::IsUpdateDue(bool active, uint32_t counter) {
    CVelGame* game = Game();
    // 1
    if (game != nullptr && game->IsGameTimeRunning()) {
        // Both countdowns stand before the activity and phase tests, so they lose one on each call
        // while game time runs, even when the rest of the method is skipped.
        if (m_nMarkerCountdown > 0) --m_nMarkerCountdown;
        if (const uint32_t left = GetPauseCountdown(); left > 0) {
            m_record.SetField(kCountdownOffset, 4, left - 1);
            if (left == 1) ClearResting();
        }
    }
    // 2
    if (!active || (counter & m_updateMask) != (uint32_t(m_id) & m_updateMask)) return false;
    if (IsApplicationSessionActive() && !IsOwnedLocally()) return false;
    if (game == nullptr || m_pArea == nullptr) return false;
    // 3
    if (IsResting()) {
        // Without kFlagRestFull the rest ends early, as soon as the area counts no living
        // creatures; with it, the countdown has to run out.
        if ((GetFlags() & kFlagRestFull) != 0 || m_pArea->m_nLivingCreatures > 0) return false;
        ClearResting();
    }
    // 4
    if (!InScheduleHour() || SpotInSight() || !IsEnabled()) return false;
    // 5: a stored frequency of 0 takes the phase of 1.
    const uint32_t period = uint32_t(std::max<uint16_t>(GetFrequency(), 1)) * 15;
    // The id sets the phase, so points with equal periods need not all roll at the same moment.
    // Frequency 4 gives a period of 60, and id 130 then rolls when game time % 60 is 10.
    if (game->GetGameTime() % period != uint32_t(m_id) % period) return false;
    // 6
    const int32_t r = (EngineRand() & 0x7FFF) * 100 >> 15;
    if (r >= GetProbability(game->m_worldTimer.IsNight())) return false;
    // 7, 8
    CPosition facing = m_pos;
    bool near = false;
    const int32_t sum = SumParty(facing, near);
    if (!near) {
        for (CPointerList::Position p = game->m_lstAllies.GetHeadPosition(); p != nullptr && !near;) {
            CGameSprite* ally = FindCreatureById(LayerId(game->m_lstAllies.GetNext(p)));
            if (ally != nullptr && IsNear(*ally)) {
                facing = ally->m_pos;
                near = true;
            }
        }
        if (!near) return false;
    }
    // 9: each spawn makes the next one rarer.
    if (GetFrequency() < kFrequencyLimit) m_record.SetField(kFrequencyOffset, 2, uint16_t(GetFrequency() * 15 / 10 + 1));
    // 10
    ChooseCreatures(facing, sum);
    return false;
}

bool CGameSpawnPoint::PassTime(int32_t ticks) {
    m_nMarkerCountdown = std::max(0, m_nMarkerCountdown - ticks);
    const int64_t left = GetPauseCountdown();
    if (left > 0) {
        const int64_t after = left - int64_t(ticks);
        m_record.SetField(kCountdownOffset, 4, uint32_t(std::max<int64_t>(after, 0)));
        if (after <= 0) ClearResting();
    }
    return true;
}

// Weights 50, 30 and 20 with r = 60: 50 is not above 60, but 50 + 30 is, so index 1 is taken. The
// last entry is returned without a test, which also covers a total weight of 0.
size_t CGameSpawnPoint::PickWeightedEntry() const {
    const size_t count = GetEntryCount();
    if (count == 0) return 0;
    const int32_t r = (EngineRand() & 0x7FFF) * m_nTotalWeight >> 15;
    int32_t sum = 0;
    for (size_t i = 0; i + 1 < count; ++i) {
        sum += m_record.m_bytes[kWeightsOffset + i];
        if (sum > r) return i;
    }
    return count - 1;
}

// A result of 0 means a single creature to ChooseCreatures. That covers names without the RD
// prefix in either case, missing tables, and a cell that does not begin with a number, for which
// atoi gives 0.
int32_t CGameSpawnPoint::GroupDifficulty(std::string_view entry) const {
    if (entry.size() < 2 || (entry[0] != 'R' && entry[0] != 'r') || (entry[1] != 'D' && entry[1] != 'd')) return 0;
    const CVelGame* game = Game();
    if (game == nullptr || game->m_ruleTables == nullptr) return 0;
    const CTextString cell = game->m_ruleTables->m_tabSpawnGrp.GetAt(CTextString(std::string(entry).c_str()),
                                                                    CTextString("Difficulty"));
    return std::atoi(cell.c_str());
}

CGameSprite* CGameSpawnPoint::MakeCreature(std::string_view resource) const {
    const CResourceName name(std::string(resource).c_str());
    CCreatureFileRef file;
    file.SetName(name);
    const uint8_t* bytes = file.GetData();
    if (bytes == nullptr || file.GetDataSize() <= 0) return nullptr;
    const uint64_t now = GameTime();
    // The longest stay, in units of 15, that keeps now + stay * 15 within 32 bits: with 150 left
    // before the limit it is 10. A one-time point uses this maximum; others are cut to the
    // record's removal field.
    uint64_t stay = (0xFFFFFFFFull - now) / 15;
    if ((GetFlags() & kFlagOneTime) == 0) stay = std::min<uint64_t>(stay, m_record.GetField(kRemovalOffset, 4));
    CGameSprite* creature = CGameSprite::Create(
        std::span<const uint8_t>(bytes, size_t(file.GetDataSize())), 1, uint32_t(now + stay * 15),
        int16_t(m_record.GetField(kRestrictOffset, 2)), int16_t(m_record.GetField(kRestrictToObjectOffset, 2)),
        kEveryHour, m_pos.x, m_pos.y, 0, 1, resource);
    if (creature != nullptr) creature->SetResRef(name);
    return creature;
}

// The creature is added to the area even when the result is false, so the caller has to remove it
// or accept it in view. Once filled, offsets is reused, which keeps one formation for the whole
// spawn.
bool CGameSpawnPoint::Place(CGameSprite& creature, int n, const CPosition& facing, std::vector<CPosition>& offsets) {
    CVelGame* game = Game();
    const CPosition start{m_pos.x / 16, m_pos.y / 12};
    if (offsets.empty() && game != nullptr) {
        const int16_t kind = int16_t(1 + ((EngineRand() & 0x7FFF) * 9 >> 15));
        const int32_t angle = GetDirection(m_pos, facing) * 360 / 16 % 360;
        offsets = game->m_selectedGroup.GetFormationPoints(kind, angle, true);
        if (offsets.size() > size_t(kFormationTries)) offsets.resize(kFormationTries);
    }
    CPosition cell = start;
    if (!offsets.empty()) {
        const CPosition& offset = offsets[size_t(n) % offsets.size()];
        // Formation offsets come in thousandths of a cell, so an offset of 2000 moves two cells.
        cell = CPosition{start.x + offset.x / 1000, start.y + offset.y / 1000};
    }
    CCreatureAnimation* animation = creature.m_animation.m_pAnimation.get();
    CPosition open = cell;
    m_pArea->m_cSearchMap.GetNearestOpenCell(open, cell, m_walkTerrain, animation != nullptr ? animation->GetPersonalSpace() : 3, -1);
    const CPosition at{open.x * 16 + 8, open.y * 12 + 6};
    const bool seen = m_pArea->m_cSightMap.IsCellVisible(m_pArea->m_cSightMap.GetCellIndex(at));
    const bool dead = (creature.GetActiveStats().m_dwStateFlags & CGameSprite::kStateDead) != 0;
    uint8_t layer = 1;
    if (animation != nullptr && !(dead && animation->CanLieDown())) layer = uint8_t(animation->GetListType());
    if (!creature.AddToArea(m_pArea, at, 0, layer)) return !seen;
    creature.SetDirection(GetDirection(at, facing));
    return !seen;
}

// A one-time point disables itself, and IsUpdateDue then stops at its IsEnabled test. A pause
// length of 10 becomes a countdown of 150.
void CGameSpawnPoint::Rest() {
    if ((GetFlags() & kFlagOneTime) != 0) SetEnabled(false);
    SetFlags(GetFlags() | kFlagResting);
    const int64_t pause = (GetFlags() & kFlagPauseLength) != 0 ? int64_t(GetPauseLength()) * 15 : int64_t(kDefaultRest);
    m_record.SetField(kCountdownOffset, 4, uint32_t(std::min<int64_t>(pause, 0xFFFFFFFF)));
}

// The conditions are tested again because the method is public and can be entered without
// IsUpdateDue. Failing them leaves without a rest, while a spawn that gets past them ends in Rest
// even when no creature was placed. n counts formation slots rather than creatures made.
void CGameSpawnPoint::ChooseCreatures(const CPosition& facingPoint, int32_t levelSum) {
    // 1
    const size_t entries = GetEntryCount();
    if (!IsEnabled() || (IsResting() && (GetFlags() & kFlagRestFull) != 0) || entries == 0 || !InScheduleHour() ||
        SpotInSight() || m_pArea == nullptr)
        return;
    CPosition facing = facingPoint;
    if (levelSum == 0) {
        bool near = false;
        CPosition party = facing;
        levelSum = SumParty(party, near);
    }
    // 2
    const int32_t budget = GetLevelBudget(levelSum);
    const int32_t wanted = GetCreatureCount();
    const uint16_t flags = GetFlags();
    int32_t spent = 0;
    int n = 0;
    int64_t entry = -1;
    bool fallback = false;
    std::vector<CPosition> offsets;
    const CVelGame* game = Game();
    const CTextTable* groups = game != nullptr && game->m_ruleTables != nullptr ? &game->m_ruleTables->m_tabSpawnGrp : nullptr;
    // 3
    bool stop = false;
    while (n < wanted && !stop) {
        // Entry 0 at the very start of a spawn is exempt from the budget, so falling back to it
        // lets a weak party still meet something. Without that exemption the loop would fall back
        // for ever.
        if (fallback) {
            entry = 0;
            fallback = false;
        } else if (entry < 0 || (flags & kFlagChooseEach) != 0) {
            // Without kFlagChooseEach the first draw serves the whole spawn. The even draw scales
            // 15 random bits: 20000 * 3 >> 15 is 1.
            entry = (flags & kFlagWeighted) != 0 ? int64_t(PickWeightedEntry())
                                                 : int64_t((EngineRand() & 0x7FFF) * int64_t(entries) >> 15);
        }
        const std::string_view name = GetEntry(size_t(entry));
        const bool first = n == 0 && entry == 0;
        const int32_t difficulty = GroupDifficulty(name);
        if (difficulty != 0 && groups != nullptr) {
            // c: a spawn group, its creatures down its column.
            if (!first && spent + difficulty > budget) {
                if (n == 0 && (flags & kFlagPayExperience) == 0) {
                    fallback = true;
                    continue;
                }
                // With kFlagPayExperience a group over budget is still begun: its difficulty is
                // not charged, and each creature's value is charged as it is placed.
                if ((flags & kFlagPayExperience) == 0) break;
            } else {
                spent += difficulty;
            }
            const CTextString column(std::string(name).c_str());
            int tries = 0;
            for (int row = 1;;) {
                const CTextString label(std::to_string(row).c_str());
                bool listed = false;
                // Rows are labelled 1, 2, 3 and so on. The first missing label, empty cell or *
                // ends the group; wanted is not tested inside, so a group can exceed it.
                for (int r = 0; r < groups->GetRowCount() && !listed; ++r) listed = groups->GetRowLabel(r) == label;
                if (!listed) break;
                const CTextString cell = groups->GetAt(column, label);
                if (cell.IsEmpty() || std::strcmp(cell.c_str(), "*") == 0) break;
                CGameSprite* creature = MakeCreature(cell.c_str());
                if (creature == nullptr) {
                    ++row;
                    continue;
                }
                const int32_t value = int32_t(creature->m_storedStats.m_nXPValue);
                // A spot in view is given up for the next slot up to seven times for one row;
                // after that the creature stays where it is, seen or not.
                if (!Place(*creature, n, facing, offsets) && tries < kFormationTries) {
                    // The next formation slot for the same row.
                    creature->RemoveAndDelete();
                    ++n;
                    ++tries;
                    continue;
                }
                ++n;
                tries = 0;
                ++row;
                if ((flags & kFlagPayExperience) != 0) {
                    spent += value;
                    if (spent >= budget) break;
                }
            }
            if (spent >= budget) stop = true;
            continue;
        }
        // d: one creature.
        CGameSprite* creature = MakeCreature(name);
        if (creature == nullptr) {
            // Counts as a slot, so a list of unusable names still brings the loop to its end.
            ++n;
            continue;
        }
        spent += int32_t(creature->m_storedStats.m_nXPValue);
        if (!first && spent > budget) {
            creature->RemoveAndDelete();
            if (n == 0) {
                fallback = true;
                continue;
            }
            break;
        }
        if (!Place(*creature, n, facing, offsets)) {
            creature->RemoveAndDelete();
            break;
        }
        if (spent == budget) break;
        ++n;
    }
    // 6
    Rest();
}

// Clamps the marker so that its whole frame lies in view: with a view from 0 to 640, a width of 32
// and a centre of 16, x stays within 16 and 624. The inner std::max keeps the upper bound from
// falling below the lower one, which std::clamp does not allow.
void CGameSpawnPoint::Render(CGameArea* area, CDisplayMode* surface) {
    if (area == nullptr || surface == nullptr || area != m_pArea || m_nMarkerCountdown <= 0) return;
    if (!IsEnabled() || (IsResting() && (GetFlags() & kFlagRestFull) != 0) || GetEntryCount() == 0 || !InScheduleHour())
        return;
    CVelGame* game = Game();
    if (game == nullptr || game->m_pArrowCell == nullptr) return;
    CVelmora& view = area->m_cViewport;
    const CRectangle visible = view.GetVisibleWorldRect();
    const CPosition at{m_pos.x, m_pos.y + m_posZ};
    const int sequence = CGameSprite::GetOffscreenArrowSequence(visible, CRectangle{at.x, at.y, at.x, at.y});
    if (sequence < 0) return;
    CCellImage& marker = *game->m_pArrowCell;
    marker.SetSequence(sequence);
    marker.SetFrame(0);
    marker.SetTintColor(kMarkerTint);
    int width = 0, height = 0, cx = 0, cy = 0;
    if (!marker.GetFrameSize(width, height) || !marker.GetFrameCenter(cx, cy)) return;
    // Diagonal sides take the corner; straight ones the point's own column or row.
    const CPosition point{std::clamp(at.x, visible.left + cx, std::max(visible.left + cx, visible.right - (width - cx))),
                          std::clamp(at.y, visible.top + cy, std::max(visible.top + cy, visible.bottom - (height - cy)))};
    const uint32_t flags = 0x20000 | 0x1;
    const CRectangle frame{0, 0, width, height};
    if (!view.BeginCellDraw(frame, flags, point, CPosition{cx, cy}) || !view.SetDrawClip(frame, flags)) return;
    view.DrawCell(marker, cx, cy, flags, 0);
    view.EndCellDraw(flags, nullptr, CPosition{});
    view.DrawImageMirrored(frame, point.x, point.y, cx, cy, flags, frame);
}
