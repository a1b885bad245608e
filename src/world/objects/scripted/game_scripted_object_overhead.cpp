// A scripted object's overhead texts: the colour its texts take and the text actions that show a
// string over an object or at a point of the visible area.
#include "core/app/vastel_hollin.h"
#include "game/vel_game.h"
#include "resources/text/random_string_list.h"
#include "resources/text/string_table.h"
#include "world/area/game_area.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "world/objects/overhead_text.h"

namespace {

// Replaces earlier texts of the same owner, and gives way to one of the hovered kind.
constexpr int32_t kTextKind = 5;

// One channel (shift 0, 8 or 16) of the blend from p to q, n parts in d, truncated toward zero.
uint32_t Blend(uint32_t p, uint32_t q, int shift, int n, int d) {
    const int from = int((p >> shift) & 0xFF), to = int((q >> shift) & 0xFF);
    return uint32_t(from + (to - from) * n / d) << shift;
}

}  // namespace

uint32_t CGameScriptedObject::GetOverheadTextColor(int32_t* out) const {
    if (out != nullptr) *out = m_overheadTextColor;
    if (m_overheadTextColor != -1) return uint32_t(m_overheadTextColor);
    const int a = m_objectSpecifier.m_EA;
    if (a == 127) return 0xC66473;
    const bool low = a < 128;
    const uint32_t p = low ? 0x008000 : 0xFFFF40, q = low ? 0xFFFF40 : 0x2000FF;
    const int n = low ? a : a - 128, d = low ? 128 : 127;
    return Blend(p, q, 0, n, d) | Blend(p, q, 8, n, d) | Blend(p, q, 16, n, d);
}

int16_t CGameScriptedObject::ShowOverheadText() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    if (game == nullptr || m_pArea == nullptr || m_pArea != game->GetVisibleArea()) return -1;
    const int16_t id = m_currentAction.m_actionID;
    int32_t reference = m_currentAction.m_parameter1;
    if (id == kActionOverheadRandomTextOnObject || id == kActionOverheadRandomTextAtPoint) {
        CRandomStringList list;
        list.Load(m_currentAction.m_text1.c_str());
        reference = list.PickRandom();
    }
    CStringFetchResult fetched;
    g_pVastelHollin->GetStringTable().Fetch(reference, fetched);
    int32_t owner = -1;
    if (id == kActionOverheadTextOnObject || id == kActionOverheadRandomTextOnObject) {
        const CGameEntity* target = FindCurrentActionTarget(false);
        if (target != nullptr) owner = target->m_id;
    }
    m_pArea->AddOverheadText(new COverheadText(fetched.m_text, m_currentAction.m_point.x, m_currentAction.m_point.y,
                                               owner, GetOverheadTextColor(), 0, kTextKind),
                             true, false);
    return -1;
}
