/*
 * Turns an object pattern into a definite object and finds the game object a pattern fits. Resolve
 * looks up a script name first, then feeds the pattern's function codes in order to one
 * CResolution, which carries the working specifier W and the current object C from code to code. A
 * code that fails turns the whole pattern into the nothing specifier, which FindNearestMatch
 * refuses at once. The two halves lean on each other: Look settles W on an object through
 * FindNearestMatchOfType, and the id it stores lets later lookups skip the area search.
 */
#include <algorithm>
#include <string_view>
#include <vector>

#include "core/app/vastel_hollin.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "resources/names/variable_hash.h"
#include "script/object_specifier.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

// The range of a search that is not limited by the viewer's sight.
constexpr int32_t kUnlimitedRange = 10000;
// Doors that are open, locked or secret are not what the door functions look for.
constexpr uint32_t kExcludedDoorFlags = 0x83;

CObjectSpecifier OwnSpecifierWithId(CGameEntity& object) {
    CObjectSpecifier s = object.GetObjectSpecifier();
    s.m_instanceID = object.m_id;
    return s;
}

// With an id of 0 or more, FindNearestMatch goes straight to the object table; a negative one
// would start an area search.
CObjectSpecifier AnyWithId(int32_t id) {
    CObjectSpecifier s;
    s.m_instanceID = id;
    return s;
}

// Flip replaces W with this, so whatever else W asked for is dropped.
CObjectSpecifier AnyWithEA(uint8_t ea) {
    CObjectSpecifier s;
    s.m_EA = ea;
    return s;
}

// The remembered-object slot an object function reads; -1 for other functions.
int RememberedSlot(uint8_t function) {
    // The position in this table is the slot number, so the order must match m_rememberedObjects:
    // function 10 reads slot 0, 13 slot 1 and 94 slot 12.
    static constexpr uint8_t kFunctions[CGameScriptedObject::kRememberedObjects] = {10, 13, 8,  9,  11, 15, 16,
                                                                                   17, 18, 19, 20, 49, 94};
    const uint8_t* end = kFunctions + CGameScriptedObject::kRememberedObjects;
    const uint8_t* at = std::find(kFunctions, end, function);
    return at == end ? -1 : int(at - kFunctions);
}

// The party-member criterion of the statistic functions; 0 for other functions.
int StatisticSelector(uint8_t function) {
    // Apply takes a nonzero result as a match, so 0 must stay free as the answer for other
    // functions.
    switch (function) {
    case 4: return 1;
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    case 28: return 5;
    case 47: return 6;
    case 48: return 7;
    default: return 0;
    }
}

// The id in the k-th occupied party slot (1-based, slot order); -1 when fewer are occupied.
int32_t OccupiedPartySlot(const CVelGame& game, int k) {
    for (int slot = 0; slot < CVelGame::kPortraitPlaces; ++slot) {
        const int32_t id = game.GetCharacterIdBySlot(slot);
        // k drops only at occupied slots. With slots holding -1, 7, 9 and k = 2, slot 1 lowers k
        // to 1 and slot 2 returns 9.
        if (id != -1 && --k == 0) return id;
    }
    return -1;
}

// The script-name table a scripted object resolves names in first: its area's, for the game's
// runner the visible area's.
CGameArea* NameTableArea(CGameScriptedObject& scripted, CVelGame* game) {
    // The result may be null; Resolve then goes on to the game's named creatures.
    if (scripted.GetObjectType() != CGameEntity::kTypeGameScriptRunner) return scripted.m_pArea;
    return game ? game->GetVisibleArea() : nullptr;
}

// One resolution: the working specifier W and the current object C as the functions move them.
class CResolution {
public:
    CResolution(CGameScriptedObject& scripted, CVelGame* game) : m_scripted(scripted), m_game(game) {}

    // Needs a non-null C, which the remembered-object functions dereference. False means the
    // function could not be met.
    bool Apply(uint8_t f);

    CObjectSpecifier m_working = g_anySpecifier;
    // While functions run, only Look moves C. Functions such as 1, 92 and 93 replace W and leave
    // C, so a remembered-object function after them still reads the earlier C.
    CGameEntity* m_pCurrent = nullptr;

private:
    // C becomes the nearest scripted object W fits, W that object's own specifier.
    bool Look(bool backLayer) {
        // The search starts from the evaluating object, not from C, and type 1 accepts any
        // scripted object.
        m_pCurrent = m_working.FindNearestMatchOfType(m_scripted, 1, backLayer);
        if (!m_pCurrent) return false;
        m_working = OwnSpecifierWithId(*m_pCurrent);
        return true;
    }
    bool LookUpId(int32_t id) {
        // Passed on, -1 would make Look search the area for a nearest match instead of failing.
        if (id == -1) return false;
        m_working = AnyWithId(id);
        return Look(false);
    }
    // The other side of W's allegiance; allegiances between the two cut-offs have none.
    bool Flip() {
        if (m_working.m_EA <= CObjectSpecifier::kEAGoodCutoff)
            m_working = AnyWithEA(CObjectSpecifier::kEAEvilCutoff);
        else if (m_working.m_EA >= CObjectSpecifier::kEAEvilCutoff)
            m_working = AnyWithEA(CObjectSpecifier::kEAGoodCutoff);
        else
            return false;
        return true;
    }
    // W's id becomes the n-th nearest fitting object in sight (-1 none, which the lookup then
    // turns into the plain nearest match).
    bool AreaSearch(int n) {
        CGameArea* area = m_scripted.m_pArea;
        if (!area) return false;
        const int32_t range = m_scripted.GetDefaultVisualRange();
        const uint8_t* terrain = m_scripted.GetSightTerrainTable();
        const int flag = m_scripted.GetSearchFlag();
        // On draw layer 0 the search starts from the object's id, on other layers from its
        // position. n counts from 0, the value FindNearestMatch passes for the nearest.
        m_working.m_instanceID =
            m_scripted.m_nDrawLayer == 0
                ? area->GetNearestObject(m_scripted.m_id, m_working, range, terrain, true, flag, n)
                : area->GetNearestObjects(m_scripted.m_pos, m_working, range, terrain, true, flag, n);
        return Look(true);
    }
    // Bypasses Look, so the object need not be scripted and C stays as it was.
    bool SelectedObject(int32_t id) {
        CGameEntity* object = FindObjectById(id);
        if (!object) return false;
        m_working = OwnSpecifierWithId(*object);
        return true;
    }

    CGameScriptedObject& m_scripted;
    CVelGame* m_game;
};

// Runs one function code on W and C. The ranges turn a code into an ordinal by subtraction, and
// the functions that ask the game fail when there is none.
bool CResolution::Apply(uint8_t f) {
    CGameScriptedObject& s = m_scripted;
    CGameArea* area = s.m_pArea;
    if (f == 1) {
        m_working = OwnSpecifierWithId(s);
        return true;
    }
    if (f == 2 || f == 21) return m_game && LookUpId(m_game->GetCharacterIdBySlot(0));
    // Functions 22 to 26 read party slots 1 to 5, so 24 reads slot 3; an empty slot fails in
    // LookUpId.
    if (f >= 22 && f <= 26) return m_game && LookUpId(m_game->GetCharacterIdBySlot(f - 21));
    if (const int selector = StatisticSelector(f)) return m_game && LookUpId(m_game->PickPartyMember(selector));
    if (f == 27) return m_game && LookUpId(m_game->GetLeaderId());
    if (f >= 86 && f <= 91) return m_game && LookUpId(m_game->GetCharacterListId(f - 86));
    // Unlike 21 to 26, these skip empty slots: 70 takes the first occupied one, 75 the sixth.
    if (f >= 70 && f <= 75) return m_game && LookUpId(OccupiedPartySlot(*m_game, f - 69));
    // The slot is read from C, not from the evaluating object, which is what lets functions chain:
    // 10 followed by 13 takes slot 1 of the object found through slot 0.
    if (const int slot = RememberedSlot(f); slot >= 0) {
        // Only scripted objects remember; anything else remembers nothing.
        m_working = m_pCurrent->IsScripted() ? static_cast<CGameScriptedObject*>(m_pCurrent)->m_rememberedObjects[slot]
                                             : g_nothingSpecifier;
        return Look(false);
    }
    if (f == 12) return Flip() && Look(true);
    // These pass n = 1 to 9, going on from the nearest opponent that function 12 looks for; 95 to
    // 104 below do the same from n = 0.
    if (f >= 29 && f <= 37) return Flip() && AreaSearch(f - 28);
    if (f >= 38 && f <= 46) {
        // W's other criteria stay, so 38 to 46 count further objects of the kind W already
        // describes, with n from 1 to 9.
        m_working.m_instanceID = -1;
        return AreaSearch(f - 37);
    }
    if (f >= 50 && f <= 59) {
        const uint8_t own = s.GetObjectSpecifier().m_EA;
        // The choice rests on the evaluating object's own allegiance, not on W's, and changes
        // nothing else in W. Values 4 and 2 are tested before the cut-offs so that they get 255
        // wherever the cut-offs lie.
        if (own == 4 || own == 2)
            m_working.m_EA = 255;
        else if (own <= CObjectSpecifier::kEAGoodCutoff)
            m_working.m_EA = CObjectSpecifier::kEAEvilCutoff;
        else if (own >= CObjectSpecifier::kEAEvilCutoff)
            m_working.m_EA = CObjectSpecifier::kEAGoodCutoff;
        else
            return false;
        return AreaSearch(f - 50);
    }
    if (f >= 60 && f <= 69) {
        m_working.m_specific = s.GetObjectSpecifier().m_specific;
        return AreaSearch(f - 60);
    }
    if (f >= 95 && f <= 104) return Flip() && AreaSearch(f - 95);
    if (f >= 105 && f <= 114) {
        if (!Flip() || !area) return false;
        m_working.m_instanceID = area->GetNthFarthestFromObject(s.m_id, m_working, s.GetDefaultVisualRange(),
                                                                s.GetSightTerrainTable(), true, s.GetSearchFlag(), f - 105);
        // An id of -1 does not fail here: Look then takes the nearest match for the flipped
        // allegiance.
        return Look(true);
    }
    if (f >= 76 && f <= 85) {
        // The door's id (or -1) is all that changes; no door found is no failure.
        if (!area) return false;
        m_working.m_instanceID = area->GetNthNearestDoor(s.m_id, s.GetDefaultVisualRange(), kExcludedDoorFlags, f - 76);
        return true;
    }
    if (f == 92) return m_game && SelectedObject(m_game->m_selectedGroup.GetFirstId());
    if (f == 93) {
        // The selection is only a condition here; the object itself comes from the party slot held
        // in m_nScriptFlagB.
        if (!m_game || m_game->m_selectedGroup.GetFirstId() == -1) return false;
        return SelectedObject(m_game->GetCharacterIdBySlot(m_game->m_nScriptFlagB));
    }
    // 3, 14 and every function from 115 on: the object itself, as it describes itself.
    m_working = s.GetObjectSpecifier();
    return true;
}

}  // namespace

// Rewrites this specifier in place. It ends as a resolved object, as the nothing specifier on
// failure, or unchanged when there is neither a usable name nor a function, or when it already
// holds an id.
void CObjectSpecifier::Resolve(CGameScriptedObject& scripted) {
    CVelGame* game = Game();
    CResolution resolution(scripted, game);
    bool named = false;
    // A pattern that already holds an id skips the name lookup.
    if (!m_name.IsEmpty() && m_instanceID == -1) {
        CTextString name = m_name;
        name.MakeUpper();
        const std::string_view key(name.c_str(), size_t(name.GetLength()));
        CGameArea* area = NameTableArea(scripted, game);
        CVariableRecord* record = area ? area->m_cObjectNames.Find(key) : nullptr;
        if (!record && game && game->m_namedCreatures) record = game->m_namedCreatures->Find(key);
        if (!record) return Assign(g_nothingSpecifier);
        // A negative stored id names nobody: the pattern resolves as if it had no name.
        if (record->m_nValue >= 0) {
            resolution.m_pCurrent = FindObjectById(record->m_nValue);
            if (!resolution.m_pCurrent) return Assign(g_nothingSpecifier);
            resolution.m_working = OwnSpecifierWithId(*resolution.m_pCurrent);
            resolution.m_working.m_name = name;
            named = true;
        }
    }
    // Without functions a named pattern becomes the named object, while an unnamed one stays a
    // pattern for FindNearestMatch to search with.
    if (m_functions[0] == 0) {
        if (named) Assign(resolution.m_working);
        return;
    }
    if (!named) {
        resolution.m_pCurrent = FindObjectById(scripted.m_id);
        if (!resolution.m_pCurrent) return Assign(g_nothingSpecifier);
    }
    if (m_instanceID >= 0) return;

    // W restarts from the pattern itself, so a named object takes part in the functions only as C,
    // the object whose memory they read.
    resolution.m_working = *this;
    resolution.m_working.m_instanceID = scripted.m_id;
    // Clearing the codes keeps a result built on W from running them again at the next Resolve.
    std::fill(std::begin(resolution.m_working.m_functions), std::end(resolution.m_working.m_functions), uint8_t(0));
    for (const uint8_t f : m_functions) {
        if (!resolution.m_pCurrent) return Assign(g_nothingSpecifier);
        // A zero ends the list; codes after it are not run.
        if (f == 0) break;
        if (!resolution.Apply(f)) return Assign(g_nothingSpecifier);
    }
    Assign(resolution.m_working);
}

// Returns the object with this specifier's id, or the nearest one that fits when the id is
// negative. With an id, neither range nor sight is tested, only m_general.
CGameEntity* CObjectSpecifier::FindNearestMatch(CGameScriptedObject& viewer, bool includeBackLayer,
                                                bool unlimitedRange) const {
    if (EqualsTypeAndId(g_nothingSpecifier)) return nullptr;
    int32_t candidate = m_instanceID;
    if (candidate < 0) {
        CGameArea* area = viewer.m_pArea;
        if (!area) return nullptr;
        const uint8_t* terrain = viewer.GetSightTerrainTable();
        const int32_t range = unlimitedRange ? kUnlimitedRange : viewer.GetDefaultVisualRange();
        if (viewer.GetObjectType() == CGameEntity::kTypeAreaScriptRunner) {
            // The whole area, seen from its middle with the vertical values foreshortened.
            const int32_t width = std::max(0, area->m_cViewport.m_nAreaWidth);
            // An area of 1600 by 1200 gives a height of 900, a centre of (800, 450) and a range of
            // 2500, enough to reach every corner.
            const int32_t height = std::max(0, area->m_cViewport.m_nAreaHeight) * 3 / 4;
            candidate = area->GetNearestObjects(CPosition{width / 2, height / 2}, *this, width + height, terrain, false, 1, 0);
        } else if (viewer.m_nDrawLayer == 0) {
            candidate = area->GetNearestObject(viewer.m_id, *this, range, terrain, !unlimitedRange, viewer.GetSearchFlag(), 0);
        } else {
            candidate = area->GetNearestObjects(viewer.m_pos, *this, range, terrain, !unlimitedRange, viewer.GetSearchFlag(), 0);
        }
        // The back layer is a fallback for an empty first search, and its first listed object is
        // taken without comparing distances here.
        if (candidate == -1 && includeBackLayer) {
            std::vector<int32_t> back;
            area->GetBackObjectsInRange(viewer.m_pos, *this, range, terrain, back, !unlimitedRange, false);
            if (!back.empty()) candidate = back.front();
        }
    }
    CGameEntity* found = FindObjectById(candidate);
    if (!found) return nullptr;
    if (m_general != 0 && m_general != found->GetObjectSpecifier().m_general) return nullptr;
    return found;
}

// Type 0 accepts any object, 1 any scripted one, others an exact object type. The test comes after
// the nearest object is chosen, so a wrong type there gives null, not the next nearest.
CGameEntity* CObjectSpecifier::FindNearestMatchOfType(CGameScriptedObject& viewer, uint8_t type,
                                                      bool includeBackLayer) const {
    CGameEntity* found = FindNearestMatch(viewer, includeBackLayer, false);
    if (!found || type == 0) return found;
    if (type == 1) return found->IsScripted() ? found : nullptr;
    return found->GetObjectType() == type ? found : nullptr;
}
