// Done at the export step: the character written as a character file under a name made safe
// for every file system, then back to the start screen.
#include <cstring>

#include "core/app/vastel_hollin.h"
#include "platform/engine_log.h"
#include "game/vel_game.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/front_end/screen_start.h"
#include "core/types/text_string_list.h"
#include "resources/catalog/resource_catalog.h"
#include "ui/script_calls/chargen_script_calls.h"
#include "ui/menus/menu_stack.h"
#include "ui/script_calls/world_script_calls.h"
#include "ui/script_calls/ui_script_file.h"

CTextString CScreenCreateChar::MakeExportFileName(CTextString name) {
    name.TrimLeft();
    name.TrimRight();
    if (name.GetLength() > 8) name = name.Left(8);
    CTextString safe;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        safe += c != '\0' && std::strchr(".?:<>|*/\\\"", c) != nullptr ? '_' : c;
    }
    // Device names the system would open instead of a file.
    CTextString lower = safe;
    lower.MakeLower();
    if (lower == "aux" || lower == "con" || lower == "prn") safe += '_';
    return safe;
}

void CScreenCreateChar::OnExportDone() {
    UIPopMenu("CHARGEN_EXPORT");
    const CTextString name = MakeExportFileName(UIGetScriptText("chargenExportCharacterEdit"));
    if (CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr)
        game->ExportCharacter(m_nCharacterId, name, 0);
    m_pImportFiles.reset();
    EndCharacterRun();
    if (CScreenStart* start = g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineStart() : nullptr) {
        start->m_nEngineState = 1;
        SelectEngine(start);
    }
}

void CScreenCreateChar::PrepareExportList() {
    CVelGame* game = g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr;
    m_pImportFiles = game != nullptr ? game->GetCharacterResourceList() : std::make_unique<CTextStringList>(10);
    m_nImportSelection = -1;
    std::vector<CTextString> names;
    if (m_pImportFiles != nullptr)
        for (CTextStringList::Position p = m_pImportFiles->GetHeadPosition(); p;) names.push_back(m_pImportFiles->GetNext(p));
    UISetScriptTextList("list_GUICG_21_2", names);
    UISetScriptText("chargenExportCharacterEdit", "");
}

void CScreenCreateChar::OnCharacterExportItemSelect(int index) {
    m_nImportSelection = index;
    if (index == -1 || m_pImportFiles == nullptr) return;
    // The index comes from the script: only an entry of the list names the file.
    if (const CTextStringList::Position p = index >= 0 ? m_pImportFiles->FindIndex(index) : nullptr)
        UISetScriptText("chargenExportCharacterEdit", m_pImportFiles->GetAt(p).c_str());
}

void CScreenCreateChar::OnImportListDoubleClick(int index) {
    // The index comes from the script.
    if (m_pImportFiles == nullptr || index < 0 || index >= m_pImportFiles->GetCount()) {
        EngineLog("Velmora_OnCharacterImportItemSelect: no import entry %d", index);
        return;
    }
    if (index != m_nImportSelection) {
        m_nImportSelection = index;
        return;
    }
    OnDoneButtonClick();
}
