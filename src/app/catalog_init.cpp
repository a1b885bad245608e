// The catalog's start-up: roots, languages, the search list, the archive index, the archives of
// downloadable content and mods, and the UI scripts that run once everything is known.
#include <SDL_log.h>
#include <SDL_stdinc.h>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>

#include "core/settings/options_store.h"
#include "core/app/platform_services.h"
#include "core/types/text_string.h"
#include "core/types/text_string_list.h"
#include "core/files/user_folders.h"
#include "platform/folder_listing.h"
#include "platform/name_match.h"
#include "resources/catalog/catalog_state.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/names/resource_helpers.h"
#include "ui/script_calls/catalog_script_calls.h"
#include "ui/script_calls/global_script_functions.h"
#include "ui/script_calls/ui_script_file.h"

using namespace catalog;

namespace catalog {
// Declared in catalog and not in the unnamed namespace below, where it would become a different
// function with internal linkage.
void BuildSearchList(bool withOverrides);
}

namespace {

// Gives the roots one separator, so that C:\Games\X becomes C:/Games/X before virtual paths are
// joined to it.
std::string Slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

void OfferLanguages() {
    // Emptied before the folder is read, so a second run adds no duplicates. If the folder cannot
    // be listed, the list stays empty.
    State().m_languages.clear();
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(RealPath("install:/lang"), entries)) return;
    // A folder listing has no promised order; sorting by name makes the languages appear in the
    // same order on every machine.
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
    for (const platform::FolderEntry& e : entries) {
        if (!e.isFolder || !IsSafeFileName(e.name)) continue;
        // A folder counts as a language only when it holds dialog.tlk. The name is checked first
        // because it becomes part of this path.
        if (!RealFileExists(RealPath("install:/lang/" + e.name + "/dialog.tlk"))) continue;
        State().m_languages.push_back(e.name);
        UIOfferLanguage(e.name.c_str());
    }
}

void ChooseLanguage() {
    SState& s = State();
    char locale[16] = {};
    // The buffer starts as zeros and the call is told of 15 of its 16 bytes, so the last one
    // remains as terminator.
    GetSystemLocale(locale, sizeof locale - 1);
    GetOptionText("Language", "Text", locale, s.m_language, sizeof s.m_language);
    // Needs the list that OfferLanguages built. A stored or system language that is not in it, say
    // fr_FR without its folder, is replaced by en_US.
    if (!UIIsLanguageOffered(s.m_language) || !IsSafeFileName(s.m_language))
        std::snprintf(s.m_language, sizeof s.m_language, "%s", "en_US");
    SetOption("Language", "Text", s.m_language);
}

void SetFontDefaults() {
    SetOptionDefault("Fonts", "ko_KR", "NANUM");
    SetOptionDefault("Fonts", "zh_CN", "SIMSUN");
    SetOptionDefault("Fonts", "ja_JP", "MEIRYO");
    SetOptionDefault("Fonts", "ru_RU", "PTSERIF");
    SetOptionDefault("Fonts", "uk_UA", "PERMIAN");
    struct SReplacement {
        const char* key;
        const char* old;
        const char* now;
    };
    // Moves settings from an earlier default font to the present one. Only an exact match with the
    // old name is replaced, so a font the player chose stays. PERMIAN is replaced for ru_RU but
    // remains the default for uk_UA.
    static constexpr SReplacement kReplaced[] = {
        {"ru_RU", "PERMIAN", "PTSERIF"}, {"ko_KR", "UNBOM", "NANUM"}, {"ja_JP", "MSGOTHIC", "MEIRYO"}};
    for (const SReplacement& r : kReplaced) {
        const char* value = GetOption("Fonts", r.key);
        if (value && std::strcmp(value, r.old) == 0) SetOption("Fonts", r.key, r.now);
    }
}

struct SArchiveFile {
    std::string path;
    std::string fileName;
    std::string title;
};

// The folder must end in a slash, because the file name is appended directly: install:/dlc/ and
// a.zip give install:/dlc/a.zip. A folder that cannot be listed mounts nothing.
void MountPattern(const char* virtualFolder, const char* pattern, bool workshop) {
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(RealPath(virtualFolder), entries)) return;
    std::vector<SArchiveFile> files;
    for (const platform::FolderEntry& e : entries) {
        if (!e.isFile || !platform::MatchesWildcard(pattern, e.name)) continue;
        // Cuts at the last dot, so my.pack.zip has the title my.pack. Without a dot, substr
        // receives npos and keeps the whole name.
        const size_t dot = e.name.rfind('.');
        SArchiveFile f{std::string(virtualFolder) + e.name, e.name, e.name.substr(0, dot)};
        // The default of 1 means that a mod with no entry is mounted; only a stored 0 under its
        // title leaves it out.
        if (workshop && GetOptionInt("Workshop Enabled", f.title.c_str(), 1) == 0) continue;
        files.push_back(std::move(f));
    }
    // Fixes the mounting order by byte value, in which B.zip comes before a.zip.
    std::sort(files.begin(), files.end(), [](const SArchiveFile& a, const SArchiveFile& b) {
        return std::strcmp(a.title.c_str(), b.title.c_str()) < 0;
    });
    for (const SArchiveFile& f : files) dimmMountArchive(f.path.c_str(), f.fileName.c_str(), true);
}

}  // namespace

// Can be repeated, since both roots are simply computed afresh. GameMain needs it before
// engine.lua can be opened, and dimmInit runs it again because engine_name may since have changed
// the title that names the user folder.
void dimmInitRoots() {
    SState& s = State();
    s.m_installRoot = Slashes(GetInstallFolder().c_str());
    s.m_homeRoot = Slashes(GetHomeFolder().c_str());
    if (!s.m_homeRoot.empty()) dimmCreatePath(s.m_homeRoot.c_str());
}

void dimmInit() {
    dimmInitRoots();
    OfferLanguages();
    ChooseLanguage();
    SetFontDefaults();
    BuildSearchList(true);
    dimmLoadKeyFile("install:/hollin.key");
    dimmScanFolders("*", "*");

    CPlatform& platform = PlatformServices();
    // Start-up waits here, running callbacks, until the sync reports that it is done, so the
    // workshop folder is not listed while items are still arriving.
    platform.SyncWorkshopItems();
    while (!platform.IsWorkshopSyncDone()) platform.RunCallbacks();

    MountPattern("home:/", "*.zip", false);
    MountPattern("install:/", "*.zip", false);
    MountPattern("install:/dlc/", "*.zip", false);
    MountPattern("install:/workshop/", "*.mod", true);
    dimmSortAssets();
    // The same scan as before the archives were mounted, repeated now that their contents are
    // known.
    dimmScanFolders("*", "*");

    // For de_DE this looks for the resource L_de_DE. When there is none, a null pointer is passed
    // instead of a language.
    const std::string translation = std::string("L_") + State().m_language;
    UISetTranslationFile(dimmResourceExists(translation.c_str(), 1033) ? State().m_language : nullptr);
    // Comes before the includes script, which could not call these functions otherwise.
    RegisterGlobalScriptFunctions();
    UIRunScriptFile("includes");
}

// Ignores case but returns the list's own spelling. The pointer belongs to the list entry and is
// valid only until m_languages changes.
const char* dimmFindLanguage(const char* code) {
    if (code == nullptr) return nullptr;
    for (const std::string& language : State().m_languages)
        if (SDL_strcasecmp(language.c_str(), code) == 0) return language.c_str();
    return nullptr;
}

// The caller owns the returned list and must delete it. It is never null, only empty when nothing
// matches.
CTextStringList* dimmListResources(int type, bool (*predicate)(CResource*)) {
    CTextStringList* list = new CTextStringList(10);
    const SState& s = State();
    // Relies on m_keys being sorted so that one type forms a single run, and on m_registry having
    // the same order, since one index serves both. The search finds the start of the run and the
    // loop stops at the first other type.
    auto it = std::lower_bound(s.m_keys.begin(), s.m_keys.end(), SRegistryKey{0, type});
    for (size_t i = size_t(it - s.m_keys.begin()); i < s.m_keys.size() && s.m_keys[i].m_nType == type; ++i) {
        CResource* r = s.m_registry[i];
        if (!predicate || predicate(r)) list->AddTailText(r->m_pszName);
    }
    return list;
}
