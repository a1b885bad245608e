// The save lists' entries as the UI scripts see them, and the reserved save names.
#include <cstdlib>
#include <cstring>

#include "core/app/engine_mode.h"
#include "game/save_summary.h"
#include "game/vel_game.h"
#include "resources/text/text_table.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "ui/game_script_calls.h"

namespace {

constexpr int32_t kSaveSlotTimeText = 0xF0073A;

}  // namespace

void CVelGame::PushSaveSlotInfo(CSaveSummary& summary, int32_t slotIndex) {
    const CTextString time = m_worldTimer.FormatSaveTimeString(uint32_t(summary.m_nTime), kSaveSlotTimeText);
    UISaveSlotFields fields;
    fields.m_fileName = summary.m_sFileName.c_str();
    fields.m_slotName = summary.m_sSlotName.c_str();
    fields.m_displayName = summary.m_sLeaderName.c_str();
    fields.m_screenshot = &summary.m_screenshot;
    fields.m_bHasScreenShot = summary.m_screenshot.m_pData != nullptr;
    for (int i = 0; i < CSaveSummary::kPortraits; ++i) {
        fields.m_portraits[i] = &summary.m_portraits[i];
        fields.m_bHasPortrait[i] = summary.m_portraits[i].m_pData != nullptr;
    }
    fields.m_time = time.c_str();
    fields.m_chapter = summary.m_sChapterText.c_str();
    fields.m_nSlotIndex = slotIndex;
    fields.m_fileTime = double(summary.m_nFileTime);
    UIPushSaveSlotTable(fields);
    if (g_nEngineMode == 3 && g_QRM != nullptr) g_QRM->PushCharacterRecordTable(summary);
}

bool CVelGame::IsReservedSaveName(const CTextString& name) const {
    const CTextTable& table = m_ruleTables->m_tabSAVENAME;
    for (int row = 0; row < table.GetRowCount(); ++row) {
        const CTextString cell = table.GetAtIndex(0, row);
        const int32_t reference = int32_t(std::strtol(cell.c_str(), nullptr, 10));
        const CTextString text = m_ruleTables->FetchText(reference);
        // Byte for byte: "Quick-Save" and "quick-save" are different names.
        if (text.GetLength() == name.GetLength() && std::memcmp(text.c_str(), name.c_str(), size_t(name.GetLength())) == 0)
            return true;
    }
    return false;
}
