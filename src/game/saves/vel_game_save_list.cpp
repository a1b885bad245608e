// The save lists' entries as the UI scripts see them, and the reserved save names.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/files/disk_file.h"
#include "core/settings/options_store.h"
#include "core/types/byte_reader.h"
#include "game/saves/game_file_layout.h"
#include "platform/engine_log.h"
#include "platform/folder_listing.h"
#include "resources/image/bitmap_layout.h"
#include "net/multiplayer_network.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "resources/names/resource_helpers.h"
#include "game/saves/save_files.h"
#include "game/saves/save_summary.h"
#include "game/vel_game.h"
#include "resources/text/text_table.h"
#include "rules/duskmantle.h"
#include "rules/rule_book.h"
#include "ui/script_calls/game_script_calls.h"

namespace {

constexpr int32_t kSaveSlotTimeText = 0xF0073A;
// The path climbs out of "home:/" and ends with a '/', so a save folder's name is appended to it
// directly.
constexpr const char* kSiblingFolder = "home:/../Vastelkeep - Ashcrest/";
// The label that ReadSaveSummary puts before the chapter number when m_nCampaignFlags is set.
constexpr int32_t kMurkholdChapterText = 0xF004C1;
// The whole file, when it opens and is no larger than the bound.
bool ReadBoundedFile(const std::string& virtualPath, uint64_t maxBytes, std::vector<uint8_t>& out) {
    std::string error;
    // Three outcomes meet here: a read file gives true, a refused one is logged and gives false,
    // and any other result gives false without a log line, so an absent picture doesn't fill the
    // log.
    const savefiles::EReadResult result = savefiles::ReadBounded(virtualPath, virtualPath, maxBytes, out, error);
    if (result == savefiles::EReadResult::kRefused) EngineLog("%s", error.c_str());
    return result == savefiles::EReadResult::kRead;
}

// A picture of the save folder into the holder; one that is missing, too large or no readable
// BMP leaves the holder without data.
void ReadSummaryPicture(const std::string& virtualPath, CResourceBitmap& holder) {
    std::vector<uint8_t> bytes;
    if (!ReadBoundedFile(virtualPath, savefiles::kMaxPictureBytes, bytes)) return;
    CBitmapLayout layout;
    std::string error;
    // The layout is parsed just to prove that the bytes are a readable BMP; the holder gets the
    // raw file. Returning early leaves m_pData as it was, which PushSaveSlotInfo later tests to
    // tell the scripts whether there is a picture.
    if (!layout.Read(bytes, virtualPath, error)) {
        EngineLog("%s", error.c_str());
        return;
    }
    dimmSetResourceData(&holder, bytes.data(), int(bytes.size()), true, false);
}

// The number of leading digits.
size_t LeadingDigits(std::string_view name) {
    // A name made of digits alone gives its full length, so a caller must compare the result with
    // the size before it looks at the character behind the digits.
    size_t k = 0;
    while (k < name.size() && name[k] >= '0' && name[k] <= '9') ++k;
    return k;
}

// The save folders of a folder: sub-folders holding "VASTEL.GAM", with whether they carry the
// expansion marker.
struct SSaveCandidate {
    std::string m_name;
    // Set when the save holds ZULTEMP.BMP, which WriteSavePortraits writes beside the first
    // portrait while m_bExpansionActive is set. The game file itself isn't opened for this.
    bool m_bMarked = false;
};

std::vector<SSaveCandidate> FindSaves(const std::string& folder) {
    std::vector<SSaveCandidate> found;
    std::vector<platform::FolderEntry> entries;
    // GetSaveFolder answers with an empty text for a kind that has no folder in the current setup;
    // such a kind simply adds no saves.
    if (folder.empty()) return found;
    // This has to come before the listing: a save left under its ".replaced-" name goes back to
    // its slot here, and would otherwise be skipped below for its leading '.'.
    CVelGame::RecoverReplacedSaves(folder);
    if (!platform::ListFolder(dimmResolvePath(folder.c_str()), entries)) return found;
    for (const platform::FolderEntry& entry : entries) {
        // A leading '.' also skips the folders a save is staged in.
        if (!entry.isFolder || entry.name.empty() || entry.name[0] == '.') continue;
        const std::string save = folder + "/" + entry.name;
        if (!dimmFileExists((save + "/VASTEL.GAM").c_str())) continue;
        found.push_back({entry.name, dimmFileExists((save + "/ZULTEMP.BMP").c_str())});
    }
    return found;
}

}  // namespace

// Ordinary names ascend ahead of the reserved ones, which keep the order they were found in.
static void InsertSaveEntry(const CVelGame& game, std::vector<CTextString>& list, const CTextString& entry,
                            const CTextString& name) {
    // A reserved name goes to the very end without any comparison, so the list stays split in two:
    // sorted ordinary names first, reserved names after them. The search below relies on that
    // split.
    if (game.IsReservedSaveName(name)) {
        list.push_back(entry);
        return;
    }
    // Finds the first entry that is reserved or sorts after the new one. With "A", "C" and a
    // reserved name in the list, "B" goes before "C" and "D" before the reserved name. Entries may
    // be full paths, so the reserved test takes the part after the last '/', while the order
    // compares the whole text byte for byte. Equal entries are both kept, the new one behind the
    // old.
    auto at = std::find_if(list.begin(), list.end(), [&](const CTextString& other) {
        const char* text = other.c_str();
        const char* slash = std::strrchr(text, '/');
        return game.IsReservedSaveName(CTextString(slash != nullptr ? slash + 1 : text)) ||
               std::strcmp(text, entry.c_str()) > 0;
    });
    list.insert(at, entry);
}

// Collects the saves of one or more folder kinds into a single ordered list, as bare names or as
// full paths. The third parameter has no name and no effect.
std::vector<CTextString> CVelGame::GetSaveGameList(bool fullPath, bool multiplayerFolders, bool, bool baseGame,
                                                   bool expansion, bool siblingFolders) {
    std::vector<int> kinds;
    // Kinds 1 and 2 are fixed folders, while kind 0 lets GetSaveFolder choose by session and
    // campaign state.
    if (multiplayerFolders) kinds = {1, 2};
    else kinds = {0};
    // GetSaveFolder has folders for kinds 6 and 7 only while a campaign is set; otherwise they
    // come back empty and add nothing.
    if (siblingFolders) kinds.insert(kinds.end(), {6, 7});
    std::vector<CTextString> list;
    for (const int kind : kinds) {
        const std::string folder = GetSaveFolder(kind).c_str();
        for (const SSaveCandidate& save : FindSaves(folder)) {
            m_options.m_bFilterGames = GetOptionInt("Game Options", "Filter Games", 1);
            // The filter works only when exactly one of baseGame and expansion is asked for. With
            // baseGame true and expansion false, marked saves drop out; with the two reversed,
            // unmarked ones do. When both are equal, everything is listed.
            if (m_options.m_bFilterGames && baseGame != expansion && save.m_bMarked != expansion) continue;
            const CTextString name(save.m_name.c_str());
            const CTextString entry = fullPath ? CTextString((folder + "/" + save.m_name).c_str()) : name;
            InsertSaveEntry(*this, list, entry, name);
        }
    }
    return list;
}

bool CVelGame::HasSaveGames() {
    // baseGame and expansion are both false, so the marker filter can't hide a save from this
    // test.
    const bool any = !GetSaveGameList(false, false, true, false, false, false).empty();
    // With cloud saves enabled the answer is true even for an empty folder.
    return any || m_options.m_bCloudSavesEnabled != 0;
}

// Picks the folders from the game's state, where the first matching branch wins, and lists their
// saves as full paths. When no branch matches, the list is empty.
std::vector<CTextString> CVelGame::ListSaveGames() const {
    const std::string sibling = kSiblingFolder;
    std::vector<std::string> folders;
    // When set, saves that carry the expansion marker are left out, whatever the "Filter Games"
    // option says.
    bool markerCheck = false;
    if (m_nExpansionFlags == 1) {
        folders = {"home:/save", "home:/mpsave"};
        markerCheck = true;
    } else if (m_nCampaignFlags != 0) {
        if (g_nEngineMode == 1) folders = {sibling + "xjsave", sibling + "mpxjsave"};
        else folders = {"home:/xjsave", "home:/mpxjsave"};
    } else if (m_bCampaignSet) {
        folders = {"home:/save", "home:/mpsave"};
    } else if (g_nEngineMode == 1) {
        folders = {sibling + "save", sibling + "yelsave"};
        markerCheck = true;
    } else if (g_nEngineMode == 2) {
        folders = {"home:/save", "home:/mpsave"};
    }
    std::vector<CTextString> list;
    for (const std::string& folder : folders)
        for (const SSaveCandidate& save : FindSaves(folder)) {
            if (markerCheck && save.m_bMarked) continue;
            // The order compares full paths, so the folder counts before the name:
            // "home:/mpsave/B" comes ahead of "home:/save/A".
            InsertSaveEntry(*this, list, CTextString((folder + "/" + save.m_name).c_str()), CTextString(save.m_name.c_str()));
        }
    return list;
}

// Builds one list entry from a save's folder. Callers must expect null: a game file that can be
// read but not parsed, or has another version, gives no summary. A game file that can't be read at
// all still gives one, with names and pictures but without the values taken from the game.
std::unique_ptr<CSaveSummary> CVelGame::ReadSaveSummary(const CTextString& name, const CTextString& path, bool usePath) {
    auto summary = std::make_unique<CSaveSummary>();
    summary->m_sFileName = usePath ? path : name;
    const std::string_view text(name.c_str(), size_t(name.GetLength()));
    const size_t digits = LeadingDigits(text);
    // Drops a numeric prefix and its dash: "000000012-Gate" has nine leading digits followed by
    // '-', so the slot name is "Gate". "2024" has no dash behind its digits and stays whole.
    summary->m_sSlotName = digits < text.size() && text[digits] == '-' ? CTextString(name.c_str() + digits + 1) : name;

    const std::string folder = path.c_str();
    std::vector<uint8_t> bytes;
    if (ReadBoundedFile(folder + "/VASTEL.GAM", savefiles::kMaxGameFileBytes, bytes)) {
        gamefile::CGameFileLayout layout;
        std::string error;
        const std::string fileName = folder + "/VASTEL.GAM";
        if (!layout.Read(bytes, fileName, error)) {
            EngineLog("%s", error.c_str());
            return nullptr;
        }
        // The version field is taken as exactly four characters, with no reliance on a terminating
        // NUL.
        const std::string_view version(layout.m_header.m_version, 4);
        if (version != "V2.0" && version != "V2.1") return nullptr;
        if (!layout.m_party.empty()) {
            // The first party record stands for the whole save: its name, portrait and join time
            // fill the summary.
            const gamefile::SCharacter& leader = layout.m_party.front();
            const std::string_view resRef = leader.m_record.GetCreatureResRef();
            std::span<const uint8_t> creature(leader.m_creatureData);
            // A reference that is set and doesn't begin with '*' points to a creature resource,
            // which then replaces the data embedded in the game file.
            if (!resRef.empty() && resRef[0] != '*') {
                CResource* resource =
                    dimmFindResource(CResourceName(std::string(resRef).c_str()), CCreatureFileRef::kType, false);
                const uint8_t* data = resource != nullptr ? dimmLoadRaw(resource) : nullptr;
                // A creature that can't be found or loaded becomes an empty span. The reads below
                // then fail and leave the leader's name and portrait unset, but the time is still
                // worked out.
                creature = data != nullptr ? std::span<const uint8_t>(data, size_t(resource->m_nSize)) : std::span<const uint8_t>();
            }
            // The creature image's long-name reference at 0x08 and small portrait at 0x34.
            CByteReader reader(creature, "creature");
            uint32_t nameReference = 0;
            // One byte longer than a resource name and zeroed, so a name that fills its full
            // length is still terminated.
            char portrait[CResourceName::kLength + 1] = {};
            if (reader.Seek(0x08) && reader.U32(nameReference) && reader.Seek(0x34) &&
                reader.Text(portrait, CResourceName::kLength)) {
                summary->m_leaderPortrait = CResourceName(portrait);
                // A reference of -1 means the creature has no name text, so the name kept in the
                // party record is used.
                summary->m_sLeaderName = int32_t(nameReference) == -1 ? CTextString(std::string(leader.m_record.GetName()).c_str())
                                                                      : m_ruleTables->FetchText(int32_t(nameReference));
            }
            // Game seconds are scaled by 15 to the unit of the join time, so the result is the
            // time since the leader joined. 1000 seconds give 15000; with a join time of 3000,
            // 12000 remain.
            summary->m_nTime = int32_t(layout.m_header.m_nGameSeconds * 15u - leader.m_record.m_statistics.m_nJoinTime);
        } else {
            // With no party there is no join time to subtract, so the whole game time counts.
            summary->m_nTime = int32_t(layout.m_header.m_nGameSeconds * 15u);
        }
        // A missing variable keeps its starting value: -1 for the chapter, raised to 0 further
        // down, and 0 for the other two, which lands in the middle band. If a name occurs twice,
        // the later record wins.
        int32_t chapter = -1;
        int32_t good = 0;
        int32_t law = 0;
        for (const CVariableRecord& variable : layout.m_variables) {
            const std::string_view variableName = variable.GetName();
            if (variableName == "CHAPTER") chapter = variable.m_nValue;
            else if (m_nCampaignFlags == 0 && variableName == "GOOD") good = variable.m_nValue;
            else if (m_nCampaignFlags == 0 && variableName == "LAW") law = variable.m_nValue;
        }
        if (g_nEngineMode == 3) {
            // Both values fall into three bands: 15 and up is 1, -20 to 14 is 2, and below -20 is
            // 3. The row goes into the high four bits: good 20 and law -25 give column 1 and row
            // 3, so 16 * 3 + 1 = 49.
            const int column = good >= 15 ? 1 : (good < -20 ? 3 : 2);
            const int row = law >= 15 ? 1 : (law < -20 ? 3 : 2);
            summary->m_nAlignment = uint8_t(16 * row + column);
        }
        summary->m_nChapter = std::max(chapter, 0);
        if (m_nCampaignFlags != 0) {
            char chapterText[256];
            std::snprintf(chapterText, sizeof chapterText, "%s %d -", m_ruleTables->FetchText(kMurkholdChapterText).c_str(),
                          int(summary->m_nChapter));
            summary->m_sChapterText = chapterText;
        } else {
            char table[32];
            // The chapter number is part of the table's name, so chapter 3 reads "CHPTXT3". If
            // nothing is selected from it, the chapter text stays empty.
            std::snprintf(table, sizeof table, "CHPTXT%d", int(summary->m_nChapter));
            CResourceName unused;
            const std::vector<int32_t> texts = m_ruleTables->SelectConditionalText(table, 1, 2, 10, unused);
            if (!texts.empty()) summary->m_sChapterText = m_ruleTables->FetchText(texts.front());
        }
        if (g_nEngineMode == 3 && layout.m_header.m_worldMapArea.IsSet()) {
            // The area file's map name (8 bytes at offset 8) is the row of "MAPNAME".
            if (CResource* area = dimmFindResource(layout.m_header.m_worldMapArea, CAreaFileRef::kType, false)) {
                if (const uint8_t* data = dimmLoadRaw(area)) {
                    CByteReader reader(std::span<const uint8_t>(data, size_t(area->m_nSize)), "area");
                    char mapName[CResourceName::kLength + 1] = {};
                    if (reader.Seek(8) && reader.Text(mapName, CResourceName::kLength)) {
                        const CTextString cell = m_ruleTables->m_tabMAPNAME.GetAt(CTextString("STRING"), CTextString(mapName));
                        // A cell equal to the table's default counts as no entry for this map, and
                        // the area text stays empty instead of being fetched from a default
                        // reference.
                        if (!(cell == m_ruleTables->m_tabMAPNAME.GetDefault()))
                            summary->m_sAreaText = m_ruleTables->FetchText(int32_t(std::strtol(cell.c_str(), nullptr, 10)));
                    }
                }
            }
        }
        summary->m_nReserved = 0;
    }

    // The pictures are read outside the game file's block, so they are filled in even when that
    // file couldn't be read.
    ReadSummaryPicture(folder + "/Vastel.BMP", summary->m_screenshot);
    char picture[32];
    for (int i = 0; i < CSaveSummary::kPortraits; ++i) {
        // WriteSavePortraits numbers the files without gaps, skipping empty party places, so index
        // i is the i-th portrait written and not a place in the party.
        std::snprintf(picture, sizeof picture, "/PORTRT%d.BMP", i);
        ReadSummaryPicture(folder + picture, summary->m_portraits[i]);
    }
    return summary;
}

void CVelGame::PushSaveSlotInfo(CSaveSummary& summary, int32_t slotIndex) {
    // Kept in a local because a field below is filled from its c_str(); it has to live until the
    // table has been pushed.
    const CTextString time = m_worldTimer.FormatSaveTimeString(uint32_t(summary.m_nTime), kSaveSlotTimeText);
    UISaveSlotFields fields;
    fields.m_fileName = summary.m_sFileName.c_str();
    fields.m_slotName = summary.m_sSlotName.c_str();
    fields.m_displayName = summary.m_sLeaderName.c_str();
    // The fields take the addresses of the summary's own picture holders, so the summary must stay
    // alive while they are in use.
    fields.m_screenshot = &summary.m_screenshot;
    fields.m_bHasScreenShot = summary.m_screenshot.m_pData != nullptr;
    for (int i = 0; i < CSaveSummary::kPortraits; ++i) {
        fields.m_portraits[i] = &summary.m_portraits[i];
        fields.m_bHasPortrait[i] = summary.m_portraits[i].m_pData != nullptr;
    }
    fields.m_time = time.c_str();
    fields.m_chapter = summary.m_sChapterText.c_str();
    fields.m_nSlotIndex = slotIndex;
    // The lookup takes a plain save name inside the current save folder. Anything else, such as a
    // full path, gives -1.
    fields.m_fileTime = double(GetSaveFileTime(summary.m_sFileName));
    UIPushSaveSlotTable(fields);
    if (g_nEngineMode == 3 && g_QRM != nullptr) g_QRM->PushCharacterRecordTable(summary);
}

// Column 0 of the table holds text references as decimal strings. Each is resolved through the
// rule tables on every call, so the reserved names follow the loaded texts.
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

// Turns a kind into a virtual folder path without a trailing '/', or an empty text when the kind
// has no folder. Callers must test for empty before appending a name, or they would build a path
// from the root.
CTextString CVelGame::GetSaveFolder(int kind) const {
    if (kind == 0) {
        const CMultiplayerNetwork* network = GetApplicationNetwork();
        // In a running session m_nGameModeFlags outranks m_nCampaignFlags; outside one it isn't
        // looked at.
        if (network != nullptr && network->IsSessionActive())
            kind = m_nGameModeFlags != 0 ? 3 : (m_nCampaignFlags != 0 ? 5 : 2);
        else
            kind = m_nCampaignFlags != 0 ? 4 : 1;
    }
    if (m_bCampaignSet == 0) {
        static constexpr const char* kFolders[] = {"home:/save", "home:/mpsave", "home:/arenas", "home:/xjsave", "home:/mpxjsave"};
        // Kinds count from 1 and the array from 0: kind 4 is kFolders[3], "home:/xjsave".
        return kind >= 1 && kind <= 5 ? CTextString(kFolders[kind - 1]) : CTextString();
    }
    if (kind == 6 || kind == 7) return CTextString((std::string(kSiblingFolder) + (kind == 6 ? "save" : "mpsave")).c_str());
    // With a campaign set, kind 3 has no folder. If kind 0 resolved to 3 above, listing finds
    // nothing and SaveGame returns false.
    if (kind < 1 || kind > 5 || kind == 3) return CTextString();
    // The cell is data a campaign brings: it names a folder only when it is a plain name.
    const CTextString saveDir = m_ruleTables->m_tabCAMPAIGN.GetAt("SAVE_DIR", m_sCampaign);
    if (!IsSafeFileName(std::string_view(saveDir.c_str(), size_t(saveDir.GetLength())))) return CTextString();
    // Kinds 1 and 4 share one folder, and 2 and 5 another: a SAVE_DIR cell of "demo" gives
    // "home:/demo" or "home:/mpdemo".
    return CTextString((std::string(kind == 2 || kind == 5 ? "home:/mp" : "home:/") + saveDir.c_str()).c_str());
}

// Each failure gives -1, which GetRuleTableText relies on to rank a missing save as older than an
// existing one.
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
    // The time compared and shown is the creation time of VASTEL.GAM, not that of the folder.
    return status.m_creationTime.GetTime();
}

CResourceName CVelGame::GetSavedWorldMapName() const {
    gamefile::SHeader header;
    bool headerRead = false;
    // The save name becomes a folder of the path: only a plain name stays inside the save folder.
    if (IsSafeFileName(std::string_view(m_sSaveName.c_str(), size_t(m_sSaveName.GetLength())))) {
        // The save's game file is loaded into the catalog's own "VASTEL" entry, so the header
        // comes from the save on disk and not from what that entry held before.
        CResource* gameFile = dimmFindResource(CResourceName("VASTEL"), CGameFileRef::kType, true);
        const std::string path = std::string(GetCurrentSavePath().c_str()) + "/VASTEL.GAM";
        const uint8_t* image = gameFile != nullptr && dimmLoadFileIntoResource(gameFile, path.c_str(), -1, false)
                                   ? DemandResource(gameFile)
                                   : nullptr;
        if (image != nullptr) {
            CByteReader reader(std::span<const uint8_t>(image, size_t(gameFile->m_nSize)), "VASTEL.GAM");
            headerRead = header.Read(reader);
        }
    }
    // The name stored in the header wins. Without one, campaign state 5 selects "ZOREZU25", and
    // everything else, including a header that couldn't be read, falls back to "WORLDMAP".
    if (headerRead && header.m_worldMapName.IsSet()) return header.m_worldMapName;
    return CResourceName(headerRead && header.m_nCampaignState == 5 ? "ZOREZU25" : "WORLDMAP");
}

// Gives the save name of a row. For rows 1 and 4, variant 1 picks the oldest save of a group of
// rows and variant 2 the newest; any other combination returns the row's own text.
void CVelGame::GetRuleTableText(CTextString& out, int row, int variant) const {
    const CTextTable& table = m_ruleTables->m_tabSAVENAME;
    const auto rowText = [&](int r) { return m_ruleTables->FetchText(int32_t(table.GetIntAt(0, r))); };
    int chosen = row;
    if ((row == 1 || row == 4) && (variant == 1 || variant == 2)) {
        // Column 1 holds the group's first row and column 2 its number of rows. If the count isn't
        // positive or the first row lies outside the table, the loop doesn't run and the requested
        // row stands.
        const int first = table.GetIntAt(1, row), count = table.GetIntAt(2, row);
        int64_t chosenTime = 0;
        for (int r = first; count > 0 && r >= 0 && r < table.GetRowCount() && r - first < count; ++r) {
            // Say rows 5, 6 and 7 have times 300, -1 and 200. Variant 1 ends on row 6, so a slot
            // without a save is chosen before an existing save; variant 2 stays on row 5.
            const int64_t time = GetSaveFileTime(rowText(r));
            // The first row wins ties; a missing save (-1) is older than any.
            if (r == first || (variant == 1 ? time < chosenTime : time > chosenTime)) {
                chosen = r;
                chosenTime = time;
            }
        }
    }
    out = rowText(chosen);
}
