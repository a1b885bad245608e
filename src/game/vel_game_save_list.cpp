// The save lists' entries as the UI scripts see them, and the reserved save names.
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/app/engine_mode.h"
#include "core/files/disk_file.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/resource_helpers.h"
#include "game/save_summary.h"
#include "game/vel_game.h"
#include "resources/text/text_table.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "ui/game_script_calls.h"

namespace {

// Save summaries are turned into records for the UI scripts, and each kind of save is mapped to
// its folder. PushSaveSlotInfo gets its file time from GetSaveFileTime, which looks in the folder
// GetSaveFolder picks for the current mode. An empty folder string means that kind has no place
// here, and callers have to stop on it.
constexpr int32_t kSaveSlotTimeText = 0xF0073A;
constexpr const char* kSiblingFolder = "home:/../Vastelkeep - Ashcrest/";

}  // namespace

// The record points at the summary's pictures instead of holding them, so the summary must stay
// alive until the push is done.
void CVelGame::PushSaveSlotInfo(CSaveSummary& summary, int32_t slotIndex) {
    const CTextString time = m_worldTimer.FormatSaveTimeString(uint32_t(summary.m_nTime), kSaveSlotTimeText);
    UISaveSlotFields fields;
    fields.m_fileName = summary.m_sFileName.c_str();
    fields.m_slotName = summary.m_sSlotName.c_str();
    fields.m_displayName = summary.m_sLeaderName.c_str();
    fields.m_screenshot = &summary.m_screenshot;
    // The picture pointer is set even without image data; this flag tells the two cases apart, as
    // the portrait flags do below.
    fields.m_bHasScreenShot = summary.m_screenshot.m_pData != nullptr;
    for (int i = 0; i < CSaveSummary::kPortraits; ++i) {
        fields.m_portraits[i] = &summary.m_portraits[i];
        fields.m_bHasPortrait[i] = summary.m_portraits[i].m_pData != nullptr;
    }
    fields.m_time = time.c_str();
    fields.m_chapter = summary.m_sChapterText.c_str();
    fields.m_nSlotIndex = slotIndex;
    // A file that cannot be read arrives as -1.
    fields.m_fileTime = double(GetSaveFileTime(summary.m_sFileName));
    UIPushSaveSlotTable(fields);
    if (g_nEngineMode == 3 && g_QRM != nullptr) g_QRM->PushCharacterRecordTable(summary);
}

// Column 0 of each row holds a text reference, not the name itself, so the comparison is with the
// fetched text.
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

// Kind 0 stands for the current mode and is turned into 1 to 5 first. In a session with
// m_nGameModeFlags 0 and m_nCampaignFlags 1 it becomes 5: "home:/mpxjsave" without a campaign, or
// "home:/mp" plus the SAVE_DIR cell with one.
CTextString CVelGame::GetSaveFolder(int kind) const {
    if (kind == 0) {
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        if (network != nullptr && network->IsSessionActive())
            kind = m_nGameModeFlags != 0 ? 3 : (m_nCampaignFlags != 0 ? 5 : 2);
        else
            kind = m_nCampaignFlags != 0 ? 4 : 1;
    }
    if (m_bCampaignSet == 0) {
        static constexpr const char* kFolders[] = {"home:/save", "home:/mpsave", "home:/arenas", "home:/xjsave", "home:/mpxjsave"};
        // Kinds count from 1, the array from 0. Kinds 6 and 7 exist only with a campaign set.
        return kind >= 1 && kind <= 5 ? CTextString(kFolders[kind - 1]) : CTextString();
    }
    if (kind == 6 || kind == 7) return CTextString((std::string(kSiblingFolder) + (kind == 6 ? "save" : "mpsave")).c_str());
    // A campaign has no folder of kind 3, so kind 0 also ends up empty in a session with
    // m_nGameModeFlags set.
    if (kind < 1 || kind > 5 || kind == 3) return CTextString();
    // The cell is data a campaign brings: it names a folder only when it is a plain name.
    const CTextString saveDir = m_ruleTables->m_tabCAMPAIGN.GetAt("SAVE_DIR", m_sCampaign);
    if (!IsSafeFileName(std::string_view(saveDir.c_str(), size_t(saveDir.GetLength())))) return CTextString();
    return CTextString((std::string(kind == 2 || kind == 5 ? "home:/mp" : "home:/") + saveDir.c_str()).c_str());
}

// Gives the creation time of VASTEL.GAM, which SaveGame writes anew into the staging folder, or -1
// for a refused name, an absent folder or an unreadable file.
int64_t CVelGame::GetSaveFileTime(const CTextString& name) const {
    // Save names come from folder listings and the UI: only a plain name stays inside the folder.
    if (!IsSafeFileName(std::string_view(name.c_str(), size_t(name.GetLength())))) return -1;
    const CTextString folder = GetSaveFolder(0);
    if (folder.IsEmpty()) return -1;
    const std::string path = dimmResolvePath((std::string(folder.c_str()) + "/" + name.c_str() + "/VASTEL.GAM").c_str());
    CDiskFile file;
    if (!file.Open(path.c_str(), CDiskFile::kModeRead)) return -1;
    CDiskFileStatus status;
    if (!file.GetStatus(status)) return -1;
    return status.m_creationTime.GetTime();
}
