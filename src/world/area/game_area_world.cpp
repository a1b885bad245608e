// The area's share of the world update: its per-frame update, clock jumps, and leaving it.
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "core/app/vastel_hollin.h"
#include "core/app/warp.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "media/video/display_mode.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/objects/game_entity.h"
#include "world/area_file/spawn_ini.h"

namespace {

// Every object of the list, from its last entry to its first, that still resolves.
template <typename TVisit>
void WalkBackward(const CPointerList& list, TVisit visit) {
    for (CPointerList::Position p = list.GetTailPosition(); p != nullptr;) {
        const int32_t id = LayerId(list.GetPrev(p));
        if (CGameEntity* object = FindObjectById(id)) visit(id, *object);
    }
}

template <typename TVisit>
void WalkForward(const CPointerList& list, TVisit visit) {
    for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
        const int32_t id = LayerId(list.GetNext(p));
        if (CGameEntity* object = FindObjectById(id)) visit(id, *object);
    }
}

}  // namespace

void CGameArea::PassTimeForObjects(int32_t ticks) {
    m_nBattleHold = 0;
    for (int layer : {2, 0, 1})
        WalkBackward(m_lLayer[layer], [&](int32_t, CGameEntity& object) {
            if (object.IsOwnedLocally()) object.PassTime(ticks);
        });
}

int CGameArea::RunSpawnExitEvent() { return m_pSpawnIni != nullptr ? m_pSpawnIni->RunExitEvent() : 0; }

int CGameArea::RunSpawnEnterEvents() { return m_pSpawnIni != nullptr ? m_pSpawnIni->RunEnterEvent() : 0; }

bool CGameArea::GetEntryPoint(const CTextString& name, CPosition& point, int16_t& facing) const {
    constexpr size_t kNameLength = 32;
    const std::string_view wanted = std::string_view(name.c_str()).substr(0, kNameLength);
    for (CPointerList::Position p = m_lEntrances.GetHeadPosition(); p != nullptr;) {
        const auto* entrance = static_cast<const CAreaEntrance*>(m_lEntrances.GetNext(p));
        const std::string_view have = std::string_view(entrance->m_sName.c_str()).substr(0, kNameLength);
        if (have.size() != wanted.size()) continue;
        bool same = true;
        for (size_t i = 0; i < have.size() && same; ++i)
            same = std::toupper(static_cast<unsigned char>(have[i])) == std::toupper(static_cast<unsigned char>(wanted[i]));
        if (!same) continue;
        point = entrance->m_point;
        facing = entrance->m_nFacing;
        return true;
    }
    return false;
}

void CGameArea::ApplySpawnIniLocals() {
    CIniSection* locals = m_spawnIni.FindSection("locals");
    if (locals == nullptr || m_pGame == nullptr || m_pGame->m_globalVariables == nullptr) return;
    for (const CIniPair& pair : locals->GetPairs())
        if (CVariableRecord* variable = m_pGame->m_globalVariables->Find(pair.m_key.c_str()))
            variable->m_nInteger = int32_t(std::strtol(pair.m_value.c_str(), nullptr, 10));
}

int CGameArea::LockDoorsForUnload() {
    int visited = 0;
    for (int layer : {1, 0})
        WalkForward(m_lLayer[layer], [&](int32_t, CGameEntity& object) {
            if (object.GetObjectType() != ObjectKind::kDoor) return;
            static_cast<CGameDoor&>(object).CloseAndLock(false);
            ++visited;
        });
    return visited;
}

// The area image is written by the area writer, which areas do not have yet: nothing is stored.
int CGameArea::StoreAsResource() { return 0; }
