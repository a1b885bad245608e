/*
 * Runs the resource catalog against real files: a test lays out install and home folders and
 * settings, lets dimmInit scan them, then asks for resources by name and type number and compares
 * the bytes. Layout and settings come first, since dimmInit reads them once and new resource files
 * turn up only with a later scan. Opening a file by virtual path goes to the disk directly and
 * needs no scan. Two tests at the end work without the fixture, one on the sample installation and
 * one on the text store alone.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "resources/catalog_fixture.h"
#include "core/settings/options_store.h"
#include "core/settings/script_state.h"
#include "core/types/text_string_list.h"
#include "resources/catalog/catalog_state.h"
#include "resources/catalog/dlc_registry.h"
#include "resources/catalog/mapped_file.h"
#include "resources/objects/resource.h"
#include "resources/catalog/resource_catalog.h"
#include "support/log_capture.h"
#include "ui/script_calls/ui_script_file.h"

#include "support/test_paths.h"

extern "C" {
#include <lua.h>
}

namespace {

using test::CatalogTest;

// The list holds 18 fixed folders (kinds 0 to 17), one entry for each non-empty OVERRIDES value
// (kinds 20 and 21, as b is empty), and a last entry of kind 999 with an empty path. That makes 21
// entries at indexes 0 to 20. A trailing slash or backslash is cut from the configured folders.
TEST_F(CatalogTest, SearchListOrderAndKinds) {
    SetOption("OVERRIDES", "a", "install:/mods/first/");
    SetOption("OVERRIDES", "b", "");
    SetOption("OVERRIDES", "c", "install:/mods/second\\");
    dimmInit();
    std::vector<int> kinds;
    std::vector<std::string> paths;
    const char* path;
    int kind;
    for (int i = 0; dimmGetSearchPath(i, &path, &kind); ++i) {
        kinds.push_back(kind);
        paths.push_back(path);
    }
    std::vector<int> expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 20, 21, 999};
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(paths[0], "install:/override");
    EXPECT_EQ(paths[1], "install:/lang/en_US/override");
    EXPECT_EQ(paths[11], "install:/lang/en_US/movies");
    EXPECT_EQ(paths[12], "home:/override");
    // In the order the settings store hands them out.
    EXPECT_TRUE((paths[18] == "install:/mods/first" && paths[19] == "install:/mods/second") ||
                (paths[19] == "install:/mods/first" && paths[18] == "install:/mods/second"))
        << paths[18] << " " << paths[19];
    EXPECT_EQ(paths[20], "");
    // The stamp is the index of the last entry, 21 entries minus 1. Resources that belong to a
    // save set carry this number in m_nFolder.
    EXPECT_EQ(dimmGetSaveSetStamp(), 20);
}

// Three names cover three depths: listed is in the archive alone, override is also in the install
// folder, and homeitem is in the archive, install and home. The copy from the latest place wins,
// and the mixed letter case shows that all copies fall on one resource.
TEST_F(CatalogTest, LaterFoldersWinAndLooseFilesBeatTheIndex) {
    test::SKeyFixture::Write(m_install.path(), {"data/base.bif"},
                             {{"listed", 1005, "from the archive"}, {"override", 1005, "archived copy"},
                              {"homeitem", 1005, "archived home item"}});
    Install("override/OVERRIDE.ITM", "loose in install");
    Install("override/HomeItem.itm", "install override");
    Home("override/homeitem.ITM", "home override");
    dimmInit();
    EXPECT_EQ(Loaded("LISTED", 1005), "from the archive");
    EXPECT_EQ(Loaded("override", 1005), "loose in install");
    EXPECT_EQ(Loaded("HOMEITEM", 1005), "home override");
}

TEST_F(CatalogTest, MixedCaseFoldersAndFilesAreFound) {
    Install("OverRide/Sword1.ItM", "sword");
    Install("Scripts/Vastel.BCS", "script");
    Install("Lang/en_US/Sounds/Hello.WAV", "hello");
    dimmInit();
    EXPECT_EQ(Loaded("SWORD1", 1005), "sword");
    EXPECT_EQ(Loaded("vastel", 1007), "script");
    EXPECT_EQ(Loaded("HELLO", 4), "hello");
}

TEST_F(CatalogTest, OverrideSettingFoldersComeAfterHome) {
    SetOption("OVERRIDES", "one", "install:/extra1");
    SetOption("OVERRIDES", "two", "install:/extra2");
    Home("override/thing.itm", "home");
    Install("extra1/thing.itm", "extra one");
    Install("extra2/thing.itm", "extra two");
    Install("extra1/only1.itm", "only in one");
    dimmInit();
    const char* last = nullptr;
    // The last entry is the one with the empty path, so count minus 2 is the last configured
    // folder. The settings store decides whether that is extra1 or extra2, so the winner for THING
    // is worked out from the list and not fixed.
    ASSERT_TRUE(dimmGetSearchPath(dimmGetSearchPathCount() - 2, &last, nullptr));
    EXPECT_EQ(Loaded("THING", 1005), std::string(last) == "install:/extra2" ? "extra two" : "extra one");
    EXPECT_EQ(Loaded("ONLY1", 1005), "only in one");
}

// A language counts as installed when its folder holds dialog.tlk. fr_FR has a folder but no such
// file, so the choice falls back to en_US, and the fallback is also written back to the setting.
TEST_F(CatalogTest, LanguageFromSettingsFallsBackToEnglish) {
    Install("lang/en_US/dialog.tlk", "tlk");
    Install("lang/de_DE/dialog.tlk", "tlk");
    Install("lang/fr_FR/override/notes.txt", "no dialog.tlk here");
    SetOption("Language", "Text", "fr_FR");
    dimmInit();
    EXPECT_STREQ(dimmGetLanguage(), "en_US");
    EXPECT_STREQ(GetOption("Language", "Text"), "en_US");
    lua_getglobal(L, "languages");
    lua_getfield(L, -1, "de_DE");
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 2);
}

// The language's override folder comes after install:/override in the search list, so under de_DE
// its label.2da wins, and under en_US the plain one shows again. The switch acts on a running
// catalog, with no second dimmInit.
TEST_F(CatalogTest, ChosenLanguageAndItsSwitch) {
    Install("lang/en_US/dialog.tlk", "tlk");
    Install("lang/de_DE/dialog.tlk", "tlk");
    Install("lang/en_US/sounds/greet.wav", "hello");
    Install("lang/de_DE/sounds/greet.wav", "hallo");
    Install("lang/de_DE/override/label.2da", "Beschriftung");
    Install("override/label.2da", "label");
    Install("scripts/L_de_DE.lua", "-- translation");
    SetOption("Language", "Text", "en_US");
    dimmInit();
    EXPECT_EQ(Loaded("GREET", 4), "hello");
    EXPECT_EQ(Loaded("LABEL", 1012), "label");
    lua_getglobal(L, "uiTranslationFile");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // The same object is checked before and after the switch: the entry stays registered and only
    // its data goes. The earlier Loaded call left that data in memory.
    CResource* greet = dimmFindResource(CResourceName("GREET"), 4, false);
    ASSERT_NE(greet->m_pData, nullptr);
    dimmSetLanguage("de_DE");
    EXPECT_EQ(greet->m_pData, nullptr) << "sounds are released on a switch";
    EXPECT_EQ(Loaded("GREET", 4), "hallo");
    EXPECT_EQ(Loaded("LABEL", 1012), "Beschriftung");
    dimmSetLanguage("en_US");
    EXPECT_EQ(Loaded("LABEL", 1012), "label");

    test::LogCapture log;
    dimmSetLanguage("../../etc");
    EXPECT_TRUE(log.Contains("refused language code"));
    EXPECT_STREQ(dimmGetLanguage(), "en_US");
}

TEST_F(CatalogTest, TranslationFileIsAnnouncedWhenPresent) {
    Install("lang/de_DE/dialog.tlk", "tlk");
    Install("scripts/L_de_DE.lua", "-- translation");
    SetOption("Language", "Text", "de_DE");
    dimmInit();
    lua_getglobal(L, "uiTranslationFile");
    EXPECT_STREQ(lua_tostring(L, -1), "de_DE");
    lua_pop(L, 1);
}

// Three rules apply at start: an outdated value is replaced (PERMIAN for ru_RU, MSGOTHIC for
// ja_JP), another value such as MINE is kept, and a missing one gets its default. Replacement
// depends on the language as well as the value, since PERMIAN is itself the default for uk_UA.
TEST_F(CatalogTest, FontSettingsGetDefaultsAndOldValuesReplaced) {
    SetOption("Fonts", "ru_RU", "PERMIAN");
    SetOption("Fonts", "ja_JP", "MSGOTHIC");
    SetOption("Fonts", "zh_CN", "MINE");
    dimmInit();
    EXPECT_STREQ(GetOption("Fonts", "ru_RU"), "PTSERIF");
    EXPECT_STREQ(GetOption("Fonts", "ja_JP"), "MEIRYO");
    EXPECT_STREQ(GetOption("Fonts", "zh_CN"), "MINE");
    EXPECT_STREQ(GetOption("Fonts", "ko_KR"), "NANUM");
    EXPECT_STREQ(GetOption("Fonts", "uk_UA"), "PERMIAN");
}

TEST_F(CatalogTest, FindWithoutCreateRegistersNothing) {
    dimmInit();
    const int before = dimmGetRegisteredCount();
    EXPECT_EQ(dimmFindResource(CResourceName("NOSUCH"), 1005, false), nullptr);
    EXPECT_EQ(dimmGetRegisteredCount(), before);
    CResource* made = dimmFindResource(CResourceName("nosuch"), 1005, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(dimmGetRegisteredCount(), before + 1);
    // The stored name is upper case however it was asked for. The three -1 values below mean that
    // no archive, folder or zip holds the resource, so Demand has nothing to load and returns
    // null.
    EXPECT_STREQ(made->m_pszName, "NOSUCH");
    EXPECT_EQ(made->m_nLocator, -1);
    EXPECT_EQ(made->m_nFolder, -1);
    EXPECT_EQ(made->m_nZipEntry, -1);
    EXPECT_EQ(made->Demand(), nullptr);
    EXPECT_EQ(dimmFindResource(CResourceName("NoSuch"), 1005, true), made);
    EXPECT_TRUE(dimmResourceExists("nosuch", 1005));
    EXPECT_FALSE(dimmResourceExists("nosuch", 1006));
    // The result is -1 both for an entry with no archive behind it and for a name that is not
    // registered, so it can't tell the two apart.
    EXPECT_EQ(dimmGetLocator(CResourceName("nosuch"), 1005), -1);
    EXPECT_EQ(dimmGetLocator(CResourceName("other"), 1005), -1);
}

// x.spl is left out because it has another type. _UNDER leads because the comparison folds letters
// to lower case, where the underscore (95) comes before a (97); folded to upper case it would come
// after Z (90). The caller owns each returned list and deletes it.
TEST_F(CatalogTest, ListsRegisteredNamesOfOneTypeInOrder) {
    for (const char* n : {"zeta.itm", "Alpha.itm", "mid.itm", "x.spl", "_under.itm"}) Install(std::string("override/") + n, "i");
    dimmInit();
    CTextStringList* list = dimmListResources(1005, nullptr);
    std::vector<std::string> names;
    for (auto p = list->GetHeadPosition(); p;) names.push_back(list->GetNext(p).c_str());
    delete list;
    // Sorted without regard to case, as the C library's case-insensitive comparison orders them.
    EXPECT_EQ(names, (std::vector<std::string>{"_UNDER", "ALPHA", "MID", "ZETA"}));
    list = dimmListResources(1005, [](CResource* r) { return r->m_pszName[0] == 'M'; });
    EXPECT_EQ(list->GetCount(), 1);
    delete list;
}

TEST_F(CatalogTest, RescanMovesSourcesAndReleasesData) {
    Install("override/moving.itm", "install copy");
    dimmInit();
    CResource* r = dimmFindResource(CResourceName("MOVING"), 1005, false);
    EXPECT_EQ(Loaded("MOVING", 1005), "install copy");
    EXPECT_NE(r->m_pData, nullptr);
    Home("override/moving.itm", "home copy");
    dimmScanFolders("*", "*");
    EXPECT_EQ(r->m_pData, nullptr);
    EXPECT_EQ(Loaded("MOVING", 1005), "home copy");
    // A scan that finds a resource where it already was keeps what is loaded.
    Home("override/stays.itm", "stays");
    // This scan registers STAYS; the one after the load is the one under test.
    dimmScanFolders("*", "*");
    CResource* stays = dimmFindResource(CResourceName("STAYS"), 1005, false);
    const uint8_t* loaded = dimmLoadRaw(stays);
    dimmScanFolders("*", "*");
    EXPECT_EQ(stays->m_pData, loaded);
}

// Once m_bParsed is set, Demand hands back the data it has, so a change on disk goes unseen until
// dimmReleaseData drops the bytes and clears the flag.
TEST_F(CatalogTest, DemandLoadsAndParsesOnce) {
    Install("override/note.2da", "first");
    Install("override/bad.itm", "ITM V1.1 wrong version....");
    dimmInit();
    CResource* note = dimmFindResource(CResourceName("NOTE"), 1012, false);
    const uint8_t* first = note->Demand();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(note->m_bParsed);
    Install("override/note.2da", "second, longer text");
    EXPECT_EQ(note->Demand(), first) << "parsed data is not loaded again";
    EXPECT_EQ(Loaded("NOTE", 1012), "first");
    dimmReleaseData(note);
    EXPECT_FALSE(note->m_bParsed);
    EXPECT_EQ(Loaded("NOTE", 1012), "second, longer text");

    CResource* bad = dimmFindResource(CResourceName("BAD"), 1005, false);
    // A failed parse makes Demand return null but leaves the bytes in m_pData, so a null result
    // does not mean that nothing is loaded.
    EXPECT_EQ(bad->Demand(), nullptr);
    const uint8_t* kept = bad->m_pData;
    ASSERT_NE(kept, nullptr) << "bytes that fail to parse stay loaded";
    Install("override/bad.itm", "ITM V1  now it would parse but is not read again");
    EXPECT_EQ(bad->Demand(), nullptr);
    EXPECT_EQ(bad->m_pData, kept);
}

TEST_F(CatalogTest, BadFilesGiveALogLineAndAFailedLookUp) {
    Install("override/abcdefghijk.itm", "too long");
    Install("override/note.xyz", "unknown extension");
    Install("override/README", "no extension");
    Install("override/gone.itm", "deleted before its demand");
    ASSERT_EQ(mkdir(InstallPath("override/dir.itm").c_str(), 0777), 0);
    test::LogCapture log;
    dimmInit();
    EXPECT_TRUE(log.Contains("abcdefghijk.itm: a resource name has at most eight characters"));
    // The 11-character name is dropped whole, not cut to its first eight.
    EXPECT_EQ(dimmFindResource(CResourceName("ABCDEFGH"), 1005, false), nullptr);
    EXPECT_EQ(dimmFindResource(CResourceName("NOTE"), 0, false), nullptr);
    EXPECT_EQ(dimmFindResource(CResourceName("DIR"), 1005, false), nullptr);
    // The scan records where a file is without holding its bytes, so the loss shows only at the
    // load, as a log line and no data.
    ASSERT_EQ(unlink(InstallPath("override/gone.itm").c_str()), 0);
    log.Clear();
    EXPECT_EQ(Loaded("GONE", 1005), "<none>");
    EXPECT_TRUE(log.Contains("can't read"));
}

TEST_F(CatalogTest, WriteResourceFileRescansAndRefusesPathPieces) {
    dimmInit();
    const std::string bytes = "written";
    // The write itself rescans, so FRESH can be loaded without a call to dimmScanFolders.
    EXPECT_TRUE(dimmWriteResourceFile("home:/override", "fresh", 1012, bytes.data(), int(bytes.size())));
    EXPECT_EQ(test::ReadFile(HomePath("override/fresh.2da")), "written");
    EXPECT_EQ(Loaded("FRESH", 1012), "written");
    test::LogCapture log;
    for (const char* bad : {"../evil", "a/b", "c:d", "x\\y"}) {
        EXPECT_FALSE(dimmWriteResourceFile("home:/override", bad, 1012, bytes.data(), int(bytes.size()))) << bad;
        EXPECT_FALSE(dimmDeleteResourceFile("home:/override", bad, 1012)) << bad;
    }
    EXPECT_TRUE(log.Contains("holds path pieces"));
    // This is where ../evil would land, one level above override.
    EXPECT_FALSE(test::FileExists(HomePath("evil.2da")));
    // A data name that carries path pieces never reaches the file system on load either.
    CResource* r = dimmFindResource(CResourceName("..\\X"), 1012, true);
    // Folder index 0 is install:/override. Setting it by hand gives the entry a place to load
    // from, so that Demand gets as far as the check of the name.
    r->m_nFolder = 0;
    log.Clear();
    EXPECT_EQ(r->Demand(), nullptr);
    EXPECT_TRUE(log.Contains("holds path pieces"));
    EXPECT_TRUE(dimmDeleteResourceFile("home:/override", "fresh", 1012));
    EXPECT_FALSE(test::FileExists(HomePath("override/fresh.2da")));
}

// There is no dimmInit here: these calls need only the install and home roots.
TEST_F(CatalogTest, FilesByVirtualPath) {
    EXPECT_TRUE(dimmCreatePath("home:/a/b\\c"));
    struct stat st;
    EXPECT_EQ(stat(HomePath("a/b/c").c_str(), &st), 0);
    EXPECT_TRUE(dimmCreatePath("home:/a/b/c"));
    Install("plain.txt", "x");
    EXPECT_FALSE(dimmCreatePath("install:/plain.txt/sub"));

    EXPECT_TRUE(dimmDeleteFile("home:/missing.txt"));
    Home("ro.txt", "read only");
    ASSERT_EQ(chmod(HomePath("ro.txt").c_str(), 0444), 0);
    EXPECT_TRUE(dimmDeleteFile("home:/ro.txt"));
    EXPECT_FALSE(test::FileExists(HomePath("ro.txt")));

    Home("saves/one/a.sav", "1");
    Home("saves/one/b.gam", "2");
    EXPECT_TRUE(dimmFileExists("home:/saves/one/*.sav"));
    EXPECT_TRUE(dimmFileExists("home:/saves/one/B.GAM"));
    EXPECT_FALSE(dimmFileExists("home:/saves/one/*.chr"));
    EXPECT_FALSE(dimmFileExists("home:/saves/*"));  // only a folder matches
    EXPECT_TRUE(dimmDeleteFolder("home:/saves/one"));
    EXPECT_FALSE(test::FileExists(HomePath("saves/one")));

    EXPECT_STREQ(dimmResolvePath("install:/x/y"), (m_install.path() + "/x/y").c_str());
    EXPECT_STREQ(dimmResolvePath("home:/z"), (m_home + "/z").c_str());
    // The prefix is matched exactly here: Install: with a capital is not taken as a root and comes
    // back unchanged, as does an absolute path.
    EXPECT_STREQ(dimmResolvePath("Install:/x"), "Install:/x");
    EXPECT_STREQ(dimmResolvePath("/abs/path"), "/abs/path");
}

TEST_F(CatalogTest, OpenFileTriesLanguageEnglishDlcThenInstall) {
    Install("lang/en_US/dialog.tlk", "tlk");
    Install("lang/de_DE/dialog.tlk", "tlk");
    SetOption("Language", "Text", "de_DE");
    dimmInit();
    // Each text names the place it lies in, so the result tells which copy was opened. a.txt is in
    // the German, English and install folders, b.txt lacks the German copy, and c.txt is in
    // install and in the home dlc folder.
    struct SCase {
        const char* file;
        const char* where;
    } cases[] = {{"lang/de_DE/a.txt", "german"}, {"lang/en_US/a.txt", "english"}, {"a.txt", "install"},
                 {"lang/en_US/b.txt", "english"}, {"b.txt", "install"}, {"c.txt", "install"}};
    for (const SCase& c : cases) Install(c.file, c.where);
    Home("dlc/c.txt", "dlc");
    // The bytes are copied into a string while f is still open, since Data points into the
    // mapping. Both returns must be std::string for the lambda's return type to be deduced.
    auto read = [](const char* path) {
        CMappedFile f;
        if (!f.Open(path)) return std::string("<none>");
        return std::string(reinterpret_cast<const char*>(f.Data()), f.Size());
    };
    EXPECT_EQ(read("install:/a.txt"), "german");
    EXPECT_EQ(read("INSTALL:/b.txt"), "english");
    EXPECT_EQ(read("install:/c.txt"), "dlc");
    EXPECT_EQ(read("install:/missing.txt"), "<none>");
}

TEST_F(CatalogTest, ForgettingTheSaveSetAndMazeAreas) {
    dimmInit();
    const int stamp = dimmGetSaveSetStamp();
    // Registers an entry and hands it a malloc block, which the test does not free afterwards. The
    // 4 bytes have no terminator, so the length has to be passed with them.
    auto put = [](const char* name, int type) {
        CResource* r = dimmFindResource(CResourceName(name), type, true);
        char* bytes = static_cast<char*>(malloc(4));
        memcpy(bytes, "AREA", 4);
        dimmSetResourceData(r, bytes, 4, false, true);
        return r;
    };
    CResource* maze = put("AR1301", 1010);
    // AR13FD shares the prefix AR13 with AR1301 but survives dimmForgetMazeAreas, so the prefix
    // alone does not decide what is a maze area.
    CResource* fixed = put("AR13FD", 1010);
    CResource* mazeData = put("MAZE01", 2052);
    CResource* other = put("AR0100", 1010);
    EXPECT_EQ(maze->m_nFolder, stamp);
    dimmForgetMazeAreas();
    EXPECT_EQ(maze->m_pData, nullptr);
    EXPECT_EQ(mazeData->m_pData, nullptr);
    EXPECT_NE(fixed->m_pData, nullptr);
    EXPECT_NE(other->m_pData, nullptr);
    dimmForgetSaveSet();
    EXPECT_EQ(fixed->m_pData, nullptr);
    EXPECT_EQ(other->m_nFolder, -1);
}

TEST_F(CatalogTest, DeviceResetReleasesOnlyDeviceResources) {
    for (const char* f : {"override/pic.bmp", "override/font.ttf", "override/page.mos", "override/table.2da"})
        Install(f, "bytes");
    dimmInit();
    // All 16 pairs of name and type are tried. Twelve are not registered and give null, because
    // the look-up does not create, so four resources end up loaded.
    for (const char* n : {"PIC", "FONT", "PAGE", "TABLE"})
        for (int type : {1, 1034, 1004, 1012})
            if (CResource* r = dimmFindResource(CResourceName(n), type, false)) dimmLoadRaw(r);
    dimmReleaseGpuResources();
    EXPECT_EQ(dimmFindResource(CResourceName("PIC"), 1, false)->m_pData, nullptr);
    EXPECT_EQ(dimmFindResource(CResourceName("FONT"), 1034, false)->m_pData, nullptr);
    EXPECT_EQ(dimmFindResource(CResourceName("PAGE"), 1004, false)->m_pData, nullptr);
    EXPECT_NE(dimmFindResource(CResourceName("TABLE"), 1012, false)->m_pData, nullptr);
}

TEST_F(CatalogTest, IncludesRunsAtTheEndWithTheGlobalFunctions) {
    // Content refers to its pack by a number that counts from 1, so the 1 given for portraitA
    // means Pack1. The script calls these functions, so they must be in the Lua state before it
    // runs.
    Install("scripts/includes.lua",
            "Velmora_AddDLC('Pack1', 'text', 12, 3.9, 'a', 'b')\n"
            "Velmora_AddDLCContent('portraitA', 1)\n"
            "includes_ran = true\n");
    dimmInit();
    lua_getglobal(L, "includes_ran");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    EXPECT_TRUE(HasDlc("pack1"));
    EXPECT_TRUE(IsDlcEnabled("portraitA"));
}

// A script that does not load is logged with Err:, one that fails while running with Error and the
// Lua message. A script that does not exist leaves no line at all.
TEST_F(CatalogTest, ScriptErrorsAreLogged) {
    Install("scripts/includes.lua", "this is not lua");
    Install("scripts/failing.lua", "error('boom')");
    // The length 6 is needed because the text ends in a zero byte, which a constructor without a
    // length would take as the end.
    Install("scripts/binary.lua", std::string("\x1bLua\x52\x00", 6));
    test::LogCapture log;
    dimmInit();
    EXPECT_TRUE(log.Contains("Err: includes.lua"));
    log.Clear();
    UIRunScriptFile("failing");
    EXPECT_TRUE(log.Contains("Error [failing.lua:1: boom] in failing.lua"));
    // Run or not, the script is released and the script stack left as it was.
    EXPECT_EQ(dimmFindResource(CResourceName("failing"), 1033, false)->m_pData, nullptr);
    EXPECT_EQ(lua_gettop(L), 0);
    log.Clear();
    UIRunScriptFile("binary");
    EXPECT_TRUE(log.Contains("Err: "));
    log.Clear();
    UIRunScriptFile("absent");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(CatalogTest, MissingArchiveNamesItsDownloadableContent) {
    test::SKeyFixture::Write(m_install.path(), {"data/base.bif", "dlc/Pack2.bif"},
                             {{"basic", 1005, "ok"}, {"extra", 1005, "gone", 1}});
    ASSERT_EQ(unlink(InstallPath("dlc/Pack2.bif").c_str()), 0);
    dimmInit();
    EXPECT_EQ(dimmMissingArchiveDlc(), 0);
    DlcRegistry().AddDlc("Pack1", "", 0, 0, "", "");
    DlcRegistry().AddDlc("Pack2", "", 0, 0, "", "");
    // A load that fails for want of its archive leaves the number of the pack named like that
    // archive, counted from 1: 2 for Pack2. The next load that succeeds sets it back to 0.
    EXPECT_EQ(Loaded("EXTRA", 1005), "<none>");
    EXPECT_EQ(dimmMissingArchiveDlc(), 2);
    EXPECT_EQ(Loaded("BASIC", 1005), "ok");
    EXPECT_EQ(dimmMissingArchiveDlc(), 0);
}

}  // namespace

namespace {

// The sample installation ships its resources packed by tools/pack_archive.
TEST(SampleInstallation, UiScriptsComeFromItsArchive) {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // dimmInit takes no path, so the working folder picks the installation. It belongs to the
    // whole process and is put back at the end for later tests.
    ASSERT_EQ(chdir(test::BinaryPath("/sample").c_str()), 0);
    // The script state must exist before dimmInit, after which functions such as printIni are
    // found in it.
    lua_State* L = CreateScriptState();
    dimmInit();
    CResource* includes = dimmFindResource(CResourceName("INCLUDES"), 1033, false);
    ASSERT_NE(includes, nullptr);
    // A locator without a folder means that the resource comes from an archive and no loose file
    // has replaced it.
    EXPECT_NE(includes->m_nLocator, -1);
    EXPECT_EQ(includes->m_nFolder, -1);
    lua_getglobal(L, "printIni");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
    // The catalog shuts down while the Lua state is still open, and the global is cleared after
    // lua_close so that no later test finds a closed state.
    dimmShutdown();
    lua_close(L);
    g_pScriptState = nullptr;
    ASSERT_EQ(chdir(cwd), 0);
}

}  // namespace

namespace {

// The catalog's text store across its growth: texts enough to fill several blocks and to grow the
// table many times, and one too long to share a block; each text keeps its one copy.
TEST(CatalogTextStore, InternedTextsKeepOneCopyThroughGrowth) {
    catalog::CTextStore store;
    std::vector<std::string> texts;
    for (int i = 0; i < 40000; ++i) texts.push_back("name" + std::to_string(i));
    texts.push_back(std::string(40000, 'x'));
    texts.push_back(std::string());
    std::vector<const char*> first;
    for (const std::string& t : texts) first.push_back(store.Intern(t));
    // This second pass runs after all the growth. Equal pointers show that each text was found
    // again at its old address, and the string compare shows that its bytes are intact.
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(store.Intern(texts[i]), first[i]) << texts[i].substr(0, 16);
        ASSERT_EQ(std::string(first[i]), texts[i]);
    }
    // Copy makes a separate string even for a text already interned and does not take its place in
    // the table, so the next Intern still returns first[7], the pointer for name7.
    const char* copy = store.Copy("name7");
    EXPECT_NE(copy, first[7]);
    EXPECT_STREQ(copy, "name7");
    EXPECT_EQ(store.Intern("name7"), first[7]);
}

}  // namespace
