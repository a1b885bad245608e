// The character screens' lists: character files, custom portraits, sound sets and scripts.
#include <cstring>
#include <string>

#include "core/files/file_search.h"
#include "core/types/text_string_list.h"
#include "game/party/character_file.h"
#include "game/vel_game.h"
#include "media/image/resource_bitmap.h"
#include "platform/file_system.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/rule_book.h"

namespace {

// Builds the name lists that characters are made up from, each handed back as a new list the
// caller owns. Characters, sounds and scripts come from the resource catalogue through one shared
// helper; characters are then thinned by campaign, and sounds by folder and add-on. Custom
// portraits are found by scanning a folder, created first if need be, and each file is then
// checked through the catalogue. Nothing is kept between calls.
constexpr int kSoundType = 4;
constexpr int kPortraitBitmapType = 1;
constexpr int kCompiledScriptType = 1017;
constexpr int kMaxCustomPortraits = 32767;
constexpr int kMaxPortraitSide = 1024;

std::unique_ptr<CTextStringList> ListOfType(int type, bool (*predicate)(CResource*) = nullptr) {
    return std::unique_ptr<CTextStringList>(dimmListResources(type, predicate));
}

// The cast gives null for a null resource too, so a name the catalogue lacks and a resource of
// another class both return false. Sides of 1 to 1024 pass: 1024 by 1 is accepted, 1025 by 1 is
// not.
bool IsBitmapOfPortraitSize(const char* name) {
    CResource* resource = dimmFindResource(CResourceName(name), kPortraitBitmapType, false);
    auto* bitmap = dynamic_cast<CResourceBitmap*>(resource);
    if (bitmap == nullptr || bitmap->Demand() == nullptr) return false;
    int width = 0, height = 0;
    bitmap->GetSize(width, height);
    return width >= 1 && width <= kMaxPortraitSide && height >= 1 && height <= kMaxPortraitSide;
}

bool IsInSoundsFolder(CResource* resource) {
    const char* path = nullptr;
    return dimmGetSearchPath(resource->m_nFolder, &path, nullptr) && path != nullptr &&
           std::strstr(path, "/sounds") != nullptr;
}

}  // namespace

std::unique_ptr<CTextStringList> CVelGame::GetCharacterResourceList() const {
    std::unique_ptr<CTextStringList> names = ListOfType(CCharacterFile::kType);
    if (!m_ruleTables || m_ruleTables->m_tabCAMPAIGN.GetRowCount() == 0) return names;
    // The campaign's characters begin with "1", the others' with "0"; each game offers its own.
    const char leftOut = m_bCampaignSet != 0 ? '0' : '1';
    auto kept = std::make_unique<CTextStringList>(10);
    for (CTextStringList::Position p = names->GetHeadPosition(); p != nullptr;) {
        const CTextString& name = names->GetNext(p);
        // Only the first character is tested, and only against the other game's mark: with a
        // campaign set, "0BOB" goes while "1BOB" and "BOB" both stay.
        if (name.c_str()[0] != leftOut) kept->AddTail(name);
    }
    return kept;
}

std::unique_ptr<CTextStringList> CVelGame::ListCustomPortraits() const {
    auto names = std::make_unique<CTextStringList>(10);
    dimmCreatePath("home:/portraits");
    CFileSearch search;
    if (!search.FindFile(dimmResolvePath("home:/portraits/*.bmp"))) return names;
    int taken = 0;
    for (bool more = true; more && taken < kMaxCustomPortraits;) {
        // False means that no entry follows the current one, which is still handled below before
        // the loop ends.
        more = search.FindNextFile();
        if (search.MatchesAttributes(platform::kAttributeDirectory)) continue;
        const std::string file = search.GetFileName().c_str();
        const std::string name = file.substr(0, file.find('.'));
        if (name.size() < 2 || name.size() > 8) continue;
        // Counted before the size check, so bitmaps that are refused use up the limit too.
        ++taken;
        if (!IsBitmapOfPortraitSize(name.c_str())) continue;
        // Base names throughout: the portrait step adds the size letter, and the small, medium and
        // large pictures of one portrait are listed once.
        const CTextString base(name.substr(0, name.size() - 1).c_str());
        CTextStringList::Position p = names->GetHeadPosition();
        // Keeps the list sorted: with A and C present, B passes A, stops at C and goes in before
        // it. An equal entry stops the walk with order 0 and is skipped.
        int order = 1;
        while (p != nullptr && (order = std::strcmp(names->GetAt(p).c_str(), base.c_str())) < 0) names->GetNext(p);
        if (p != nullptr && order == 0) continue;
        if (p != nullptr) names->InsertBefore(p, base);
        else names->AddTail(base);
    }
    return names;
}

std::unique_ptr<CTextStringList> CVelGame::ListSoundSets() const {
    std::unique_ptr<CTextStringList> sounds = ListOfType(kSoundType, IsInSoundsFolder);
    auto sets = std::make_unique<CTextStringList>(10);
    for (CTextStringList::Position p = sounds->GetHeadPosition(); p != nullptr;) {
        std::string name = sounds->GetNext(p).c_str();
        if (name.empty()) continue;
        // Sounds of one set differ in their last character, so ABCDa and ABCDb both become ABCD.
        name.pop_back();
        for (char& c : name) c = char(std::toupper(uint8_t(c)));
        if (HasDlc(name.c_str()) && !IsDlcEnabled(name.c_str())) continue;
        // Only the tail is compared, so a set is listed once only while its sounds arrive next to
        // each other.
        if (sets->GetCount() > 0 && std::strcmp(sets->GetTail().c_str(), name.c_str()) == 0) continue;
        sets->AddTailText(name.c_str());
    }
    return sets;
}

std::unique_ptr<CTextStringList> CVelGame::ListCompiledScripts() const { return ListOfType(kCompiledScriptType); }
