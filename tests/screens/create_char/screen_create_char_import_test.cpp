// Importing characters into character generation over a real game, a real script state and files
// written by the creature writer: the import kinds, the experience brought to the campaign's start
// values and the old version's conversions; the list of character files; a saved game's party
// handed over by the load screen; the custom portraits of the carousel; the voice preview as the
// mixer started it.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/settings/options_store.h"
#include "creature/game_sprite.h"
#include "game/party/character_file.h"
#include "game/saves/game_file_layout.h"
#include "game/object_id_table.h"
#include "game/saves/save_summary.h"
#include "media/sound/sound_mixer.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "rules/creature_stats.h"
#include "screens/create_char/screen_create_char.h"
#include "screens/create_char/screen_create_party.h"
#include "screens/front_end/screen_load.h"
#include "screens/world_fixture.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/wave_capture.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "writers/creature_writer.h"
#include "writers/game_file_writer.h"
#include "writers/image_writers.h"
#include "writers/sound_writer.h"
#include "writers/string_table_writer.h"

namespace test {

namespace {

// The sound-set table's default voice: entry n of a male character is reference n + 1, whose
// sound is PRVSND<n>.
std::string PreviewSound(int entry) { return "PRVSND" + std::to_string(entry); }

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

struct SCharacter {
    const char* m_version = "V2.0";
    uint8_t m_nClass = 2;
    uint32_t m_nXP = 0;
    uint32_t m_nFlags = 0;
    uint8_t m_aLevels[3] = {1, 0, 0};
    uint32_t m_nKit = 0x4000;
};

class ImportTest : public WorldTest {
protected:
    void InstallFiles() override {
        for (const char* table : {"XPLEVEL", "CLASTEXT"})
            Install(std::string("override/") + table + ".2da", ReadFile(SourcePath("/sample/override/") + table + ".2da"));
        std::string charsnd = "2DA V1.0\n0\n     ";
        for (int entry = 0; entry < CVelGame::kVoicePreviewSlots; ++entry) charsnd += " " + std::to_string(entry);
        charsnd += "\nMALE ";
        std::vector<CStringTableSource> sources(1);
        const std::vector<uint8_t> wave = WriteRiffWave(std::vector<int16_t>(2205, 4000), 1, 22050);
        for (int entry = 0; entry < CVelGame::kVoicePreviewSlots; ++entry) {
            charsnd += " " + std::to_string(entry + 1);
            sources.push_back({"Line " + std::to_string(entry), PreviewSound(entry), 0, 0, false});
            Install("override/" + PreviewSound(entry) + ".wav", Text(wave));
        }
        Install("override/CHARSND.2da", charsnd + "\n");
        Install("dialog.tlk", Text(WriteStringTable(sources)));
        // A voice set with the samples a and c only.
        Install("sounds/PRVOICEa.wav", Text(wave));
        Install("sounds/PRVOICEc.wav", Text(wave));
        SCreatureFile base;
        base.HitPoints(10, 10).Identity(2, 1, 1, 2, 0, 1, 0x22);
        Install("override/CHARBASE.cre", Text(WriteCreatureFileImage(base)));
    }
    void SetUp() override {
        m_wave = std::make_unique<WaveCapture>(m_output);
        WorldTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        g_nEngineMode = 0;
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
        m_app->m_pEngineCreateParty = std::make_unique<CScreenCreateParty>();
        m_app->m_pEngineLoad = std::make_unique<CScreenLoad>();
        for (const char* name : {"CHARGEN", "CHARGEN_IMPORT", "CHARACTER_SELECT", "CHARGEN_PORTRAIT", "LOAD",
                                 "CHARGEN_HATEDRACE", "CHARGEN_KIT"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        OpenScriptPackage(L);
        Run("chargen = { ability = { {}, {}, {}, {}, {}, {} } } function sortSaves() end");
    }
    void TearDown() override {
        m_app->m_pEngineCreateChar.reset();
        WorldTest::TearDown();
    }
    CScreenCreateChar& Screen() { return *m_app->GetEngineCreateChar(); }
    CGameSprite* Character() { return FindCreatureById(Screen().m_nCharacterId); }

    static std::vector<uint8_t> CreatureImage(const SCharacter& c) {
        SCreatureFile creature;
        creature.Abilities(18, 13, 14, 10, 12, 11)
            .HitPoints(20, 30)
            .Identity(2, 1, 1, c.m_nClass, 0, 1, 0x22)
            .Portraits("IMPM", "IMPL");
        CCreatureBaseStats& s = creature.m_header.m_storedStats;
        s.m_nSTRExtra = 5;
        s.m_nNameStrRef = uint32_t(-1);
        s.m_nXP = c.m_nXP;
        s.m_nFlags = c.m_nFlags;
        s.m_nGold = 300;
        s.m_nLevel1 = c.m_aLevels[0], s.m_nLevel2 = c.m_aLevels[1], s.m_nLevel3 = c.m_aLevels[2];
        s.m_nPickPockets = 40;
        // The stored kit keeps its halves swapped.
        s.m_nKit = (c.m_nKit >> 16) | (c.m_nKit << 16);
        return WriteCreatureFileImage(creature);
    }
    static void WriteCharacter(const char* name, const SCharacter& c) {
        CCharacterFile file;
        std::copy_n(c.m_version, 4, file.m_version);
        file.SetName(name);
        const std::vector<uint8_t> bytes = file.Write(CreatureImage(c));
        ASSERT_TRUE(dimmWriteResourceFile("home:/characters", name, CCharacterFile::kType, bytes.data(), int(bytes.size())));
    }
    // A run in engine state 1 for slot 0, the character file imported.
    CGameSprite* Import(const char* name) {
        Screen().StartNewCharacter(0, 1);
        Screen().m_nImportState = 0;
        Screen().ImportCharacterFile(CTextString(name));
        return Character();
    }
    // A saved game in "home:/save/<folder>" whose party has those members of the experience; a
    // member named "Broken" has a creature cut short.
    void WriteSave(const std::string& folder, std::initializer_list<const char*> names, uint32_t experience) {
        gamefile::CGameFileLayout previous;
        std::copy_n("V2.0", 4, previous.m_header.m_version);
        for (const char* name : names) {
            gamefile::SCharacter c;
            c.m_record.SetName(name);
            c.m_record.SetCreatureResRef((std::string("*") + name).c_str());
            c.m_record.m_wPortraitSlot = uint16_t(previous.m_party.size());
            c.m_creatureData = CreatureImage({"V2.0", 2, experience});
            if (std::string(name) == "Broken") c.m_creatureData.resize(40);
            previous.m_party.push_back(std::move(c));
        }
        const std::string path = HomePath("save/" + folder);
        std::filesystem::create_directories(path);
        ASSERT_TRUE(WriteFile(path + "/Vastel.gam", Text(WriteGameFile(previous))));
    }
    // A 24-bit picture of that size in "home:/portraits".
    static bool WritePortrait(const char* name, uint32_t width, uint32_t height) {
        CBitmapSource b;
        b.m_nBits = 24;
        b.m_nWidth = width, b.m_nHeight = height;
        b.m_pixels.assign(size_t((width * 3 + 3) & ~3u) * height, 90);
        const std::vector<uint8_t> bytes = WriteBitmap(b);
        return dimmWriteResourceFile("home:/portraits", name, 1, bytes.data(), int(bytes.size()));
    }
    std::string Started() {
        std::string names;
        for (const CSoundMixer::SVoiceRecord& voice : m_app->GetSoundMixer()->GetVoiceRecords()) names += voice.m_name + ",";
        return names;
    }

    TempDir m_output;
    std::unique_ptr<WaveCapture> m_wave;
};

// The import kind, the step the generation goes on from and the experience for the version, the
// class and the experience of the file, at the boundaries of the campaign's four start values
// (89000, 161000, 2500000, 2950000).
TEST_F(ImportTest, TheKindStepAndExperienceFollowTheVersionAndTheStartValues) {
    struct Case {
        const char* what;
        SCharacter character;
        int kind;
        int step;
        uint32_t experience;
    };
    const Case cases[] = {
        {"2.1 keeps a high experience", {"V2.1", 2, 2000000}, 0x21, 15, 2000000},
        {"2.1 is raised to the start", {"V2.1", 2, 1000}, 0x21, 15, 89000},
        {"2.1 is held to the multiplayer cap", {"V2.1", 2, 2950001}, 0x21, 15, 2950000},
        {"2.0 at the multiplayer cap", {"V2.0", 2, 2950000}, 0x20, 15, 161000},
        {"2.0 above the multiplayer cap is 2.1", {"V2.0", 2, 2950001}, 0x21, 15, 2950000},
        {"2.0 below the start", {"V2.0", 2, 88999}, 0x20, 15, 89000},
        {"2.0 at the cap", {"V2.0", 2, 161000}, 0x20, 15, 161000},
        {"2.0 above the cap", {"V2.0", 2, 161001}, 0x20, 15, 161000},
        {"1.0 at the start fits", {"V1.0", 2, 89000}, 0x10, 9, 89000},
        {"1.0 of a low level fits and is cut to the start", {"V1.0", 2, 89001}, 0x10, 9, 89000},
        {"1.0 of level 9 does not fit, cut to the cap", {"V1.0", 2, 300000, 0, {9, 0, 0}}, 0x11, 9, 161000},
        {"1.0 of level 9 at the cap", {"V1.0", 2, 161000, 0, {9, 0, 0}}, 0x11, 9, 161000},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The catalog keeps what it read of a name: each case has a file of its own.
        const std::string name = "CASE" + std::to_string(n++);
        WriteCharacter(name.c_str(), k.character);
        CGameSprite* creature = Import(name.c_str());
        ASSERT_NE(creature, nullptr);
        EXPECT_EQ(Screen().m_importedCharacter.m_nImportKind, k.kind);
        EXPECT_EQ(Screen().m_nCurrentStep, k.step);
        EXPECT_EQ(Screen().m_nFirstStep, k.step);
        EXPECT_EQ(creature->m_storedStats.m_nXP, k.experience);
        EXPECT_EQ(creature->GetActiveStats().m_nExperience, k.experience);
        EXPECT_EQ(Screen().m_importedCharacter.m_nMaxHitPoints, 30);
        EXPECT_EQ(creature->m_storedStats.m_nHitPoints, 30) << "current hit points are the maximum";
        EXPECT_EQ(Screen().m_nImportedFileVersion, k.character.m_version[1] == '2' ? (k.character.m_version[3] == '1' ? 0x21 : 0x20)
                                                   : k.character.m_version[3] == '2' ? 0x12 : 0x10);
    }
}

// The old version's conversions: a fighter fallen from the paladins comes back a paladin, one
// fallen from the rangers a ranger, a specialist mage's kit the class's own, the skills and the
// levels cut; the newer file keeps its levels and skills.
TEST_F(ImportTest, AnOldCharacterIsConvertedAndANewOneKept) {
    SCharacter fallenPaladin{"V1.0", 2, 1000, 0x200, {3, 0, 0}};
    WriteCharacter("FALLENP", fallenPaladin);
    CGameSprite* paladin = Import("FALLENP");
    ASSERT_NE(paladin, nullptr);
    EXPECT_EQ(paladin->m_objectSpecifier.m_class, 6);
    EXPECT_EQ(paladin->m_storedStats.m_nLevel1, 1);
    EXPECT_EQ(paladin->m_storedStats.m_nPickPockets, 0);
    EXPECT_EQ(Screen().m_importedCharacter.m_nKit, CScreenCreateChar::kNoKit);

    WriteCharacter("FALLENR", {"V1.0", 2, 1000, 0x400});
    ASSERT_NE(Import("FALLENR"), nullptr);
    EXPECT_EQ(Character()->m_objectSpecifier.m_class, 12);

    WriteCharacter("SPECIAL", {"V1.0", 1, 1000, 0, {1, 0, 0}, 0x40});
    ASSERT_NE(Import("SPECIAL"), nullptr);
    // The class's own kit as the file stores it: no kit once read back.
    EXPECT_EQ(Character()->m_storedStats.m_nKit, CScreenCreateChar::kStoredClassOwnKit);
    EXPECT_EQ(Character()->GetKit(), CScreenCreateChar::kNoKit);
    WriteCharacter("FIGHTKIT", {"V1.0", 2, 1000, 0, {1, 0, 0}, 0x40});
    ASSERT_NE(Import("FIGHTKIT"), nullptr);
    EXPECT_EQ(Character()->m_storedStats.m_nKit, 0x00400000u) << "only a mage's school is taken back";

    WriteCharacter("NEWER", {"V2.0", 2, 100000, 0x200, {3, 0, 0}});
    ASSERT_NE(Import("NEWER"), nullptr);
    EXPECT_EQ(Character()->m_objectSpecifier.m_class, 2) << "only the old version is converted";
    EXPECT_EQ(Character()->m_storedStats.m_nLevel1, 3);
    EXPECT_EQ(Character()->m_storedStats.m_nPickPockets, 40);
}

// With the expansion the import notes how far the character is below the multiplayer start
// (2500000), and a 2.0 file goes on at the skills.
TEST_F(ImportTest, TheExpansionTransferCountsUpToTheMultiplayerStart) {
    Game().m_bExpansionActive = 1;
    struct Case {
        const char* name;
        SCharacter character;
        int32_t transfer;
        int step;
    };
    const Case cases[] = {
        {"EXPBELOW", {"V2.1", 2, 2400000}, 100000, 15},
        {"EXPAT", {"V2.1", 2, 2500000}, 0, 15},
        {"EXPABOVE", {"V2.1", 2, 2600000}, 0, 15},
        {"EXPTWO", {"V2.0", 2, 100000}, 2500000 - 100000, 9},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WriteCharacter(k.name, k.character);
        Screen().m_bExpansionTransfer = 0;
        ASSERT_NE(Import(k.name), nullptr);
        EXPECT_EQ(Screen().m_nExpansionTransferNumber, k.transfer);
        EXPECT_EQ(Screen().m_bExpansionTransfer, 1);
        EXPECT_EQ(Screen().m_nCurrentStep, k.step);
    }
}

// A session importing statistics only: the items and the gold go, the experience is the start's
// and the skills are made again from step 9.
TEST_F(ImportTest, AnImportOfStatisticsOnlyStripsTheGoldAndRedoesTheSkills) {
    OpenSession(true);
    Game().m_multiplayerSettings.m_nImportSetting = 1;
    WriteCharacter("STATS", {"V2.1", 2, 2000000, 0x10});
    CGameSprite* creature = Import("STATS");
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->m_storedStats.m_nGold, 0u);
    EXPECT_EQ(Screen().m_nCurrentStep, 9);
    EXPECT_EQ(creature->m_storedStats.m_nXP, uint32_t(Game().m_nStartXP)) << "a new character's experience";
    EXPECT_EQ(creature->m_storedStats.m_nFlags & 0x1F8, 0u) << "the dual-class bits cleared";
    EXPECT_EQ(creature->m_storedStats.m_nSTR, 18) << "the statistics are what is imported";
    EXPECT_EQ(creature->m_storedStats.m_nSTRExtra, 5);
    EXPECT_EQ(creature->m_storedStats.m_nCHR, 11);

    Game().m_multiplayerSettings.m_nImportSetting = 7;
    creature = Import("STATS");
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->m_storedStats.m_nGold, 300u);
    EXPECT_EQ(Screen().m_nCurrentStep, 15);
    // Statistics and experience without the items: the class choices end, and in a session they
    // strip the items and the gold.
    Game().m_multiplayerSettings.m_nImportSetting = 3;
    creature = Import("STATS");
    ASSERT_NE(creature, nullptr);
    EXPECT_EQ(creature->m_storedStats.m_nGold, 0u);
    EXPECT_EQ(Screen().m_nCurrentStep, 15);
}

// A single class, a multi-class and a dual class against the start experience, and the dual-class
// flags turned back into the class they name.
TEST_F(ImportTest, TheOldKindAndTheDualClassFlagsFollowTheClasses) {
    struct Case {
        const char* what;
        SCharacter character;
        int kind;
    };
    const Case cases[] = {
        {"a fighter of level 1 ahead of its level", {"V1.0", 2, 100000, 0, {1, 0, 0}}, 0x10},
        {"a fighter of level 8 past the start", {"V1.0", 2, 140000, 0, {8, 0, 0}}, 0x11},
        {"a fighter/mage sharing what suits level 5 each", {"V1.0", 7, 100000, 0, {5, 5, 0}}, 0x10},
        {"a fighter/mage of levels 8 and 8", {"V1.0", 7, 300000, 0, {8, 8, 0}}, 0x11},
        // Fighter 7 (67200) dual-classed to mage 1: 67200 + 20000 fits.
        {"a dual class within the start", {"V1.0", 7, 20000, 0x8, {1, 7, 0}}, 0x10},
        {"a dual class past the start", {"V1.0", 7, 60000, 0x8, {8, 8, 0}}, 0x11},
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string name = "CLASS" + std::to_string(n++);
        WriteCharacter(name.c_str(), k.character);
        uint8_t version = 0;
        const int32_t id = Game().ImportCharacter(CTextString(name.c_str()), version, 0);
        CGameSprite* creature = FindCreatureById(id);
        ASSERT_NE(creature, nullptr);
        creature->RefreshState();
        EXPECT_EQ(Screen().ClassifyImportedCharacter(*creature), k.kind);
        creature->RemoveAndDelete();
    }

    const struct {
        uint8_t classId;
        uint32_t flags;
        int expected;
    } flags[] = {{7, 0x10, 1}, {7, 0x08, 2}, {8, 0x20, 3}, {13, 0x40, 4}, {16, 0x80, 11}, {18, 0x100, 12},
                 {18, 0x20, 3}, {2, 0x08, 2}, {7, 0x100, 7}};
    for (const auto& k : flags) {
        SCOPED_TRACE(int(k.classId) * 1000 + int(k.flags));
        CGameSprite* creature = NewCreature();
        creature->m_objectSpecifier.m_class = k.classId;
        creature->m_storedStats.m_nFlags = k.flags | 0x1;
        Screen().ConvertDualClassFlags(*creature);
        EXPECT_EQ(creature->m_objectSpecifier.m_class, k.expected);
        EXPECT_EQ(creature->m_storedStats.m_nFlags, 0x1u);
    }
}

// The file list: a refused file leaves no entry and the ids stay positions in the list that is
// kept; the long description starts with the scores, exceptional strength after a backslash; the
// refused files are named with their offsets.
TEST_F(ImportTest, TheCharacterListKeepsOnlyTheFilesThatImport) {
    const std::string truncated = "CHR V2.0";
    ASSERT_TRUE(dimmWriteResourceFile("home:/characters", "AAFIRST", CCharacterFile::kType, truncated.data(),
                                      int(truncated.size())));
    WriteCharacter("BBGOOD", {"V2.0", 2, 100000});
    // A header whose creature lies past the end of the file.
    CCharacterFile crafted;
    std::vector<uint8_t> bytes = crafted.Write(CreatureImage({}));
    bytes[44] = 0xF0, bytes[45] = 0xFF, bytes[46] = 0xFF, bytes[47] = 0x7F;
    ASSERT_TRUE(dimmWriteResourceFile("home:/characters", "CCPAST", CCharacterFile::kType, bytes.data(), int(bytes.size())));
    SetOption("Program Options", "Short Pregen Description", "0");
    Screen().StartNewCharacter(0, 1);
    LogCapture log;
    Screen().OnImportCharacterFileButtonClick();
    EXPECT_NE(Stack().find("CHARACTER_SELECT"), std::string::npos);
    EXPECT_EQ(Eval("#character_select"), "1");
    EXPECT_EQ(Eval("character_select[1].id"), "0");
    EXPECT_EQ(Eval("character_select[1].portrait"), "IMPM");
    EXPECT_EQ(Eval("string.match(character_select[1].name, '^BBGOOD %- ') ~= nil"), "true") << Eval("character_select[1].name");
    EXPECT_EQ(Eval("string.find(character_select[1].desc, '18\\\\5, ', 1, true) ~= nil"), "true")
        << Eval("character_select[1].desc");
    EXPECT_TRUE(log.Contains("AAFIRST.CHR")) << Joined(log.Lines());
    EXPECT_TRUE(log.Contains("CCPAST.CHR: creature data past the end at byte offset 40")) << Joined(log.Lines());
    EXPECT_EQ(Screen().m_pImportFiles->GetCount(), 1);

    // The pick imports the entry of the kept list.
    Screen().OnPrerollCharacterPick(0);
    ASSERT_NE(Character(), nullptr);
    EXPECT_STREQ(Character()->GetName().c_str(), "BBGOOD");
    EXPECT_EQ(Screen().m_nImportSelection, 0);
    EXPECT_EQ(Eval("chargen.name"), "BBGOOD");
    const int32_t before = Screen().m_nCharacterId;
    Screen().OnPrerollCharacterPick(1);
    EXPECT_EQ(Screen().m_nCharacterId, before) << "an index past the kept list imports nothing";

    SetOption("Program Options", "Short Pregen Description", "1");
    Screen().BuildCharacterFileList();
    EXPECT_EQ(Eval("string.find(character_select[1].desc, '18\\\\5', 1, true) == nil"), "true");
}

// The load screen in its import state hands the chosen save to generation, which lists the save's
// party; the second press on the first member imports it.
TEST_F(ImportTest, TheLoadScreenHandsTheSaveToTheImportOfItsFirstMember) {
    // A member whose creature does not build is not offered.
    WriteSave("000000007-Before the ford", {"Maren", "Corvin", "Broken"}, 200000);
    Game().m_bCampaignSet = 1;
    Screen().StartNewCharacter(0, 1);
    Screen().OnImportSaveButtonClick();
    EXPECT_EQ(Screen().GetImportState(), 1);
    EXPECT_EQ(Screen().m_nCurrentStep, CScreenCreateChar::kStepImport);
    CScreenLoad& load = *m_app->GetEngineLoad();
    EXPECT_EQ(load.m_nEngineState, 4);
    EXPECT_EQ(m_app->GetActiveEngine(), &load);
    const std::string stack = Stack();
    EXPECT_NE(stack.find("LOAD"), std::string::npos);
    EXPECT_EQ(stack.find("LOAD"), stack.rfind("LOAD")) << stack;
    ASSERT_EQ(load.m_nNumSaves, 1);
    EXPECT_FALSE(load.LoadGame(CTextString("elsewhere/000000007-Before the ford"))) << "only a listed save";
    ASSERT_TRUE(load.LoadGame(load.GetSave(0)->m_sFileName));
    EXPECT_EQ(Screen().GetImportState(), 2);
    EXPECT_EQ(m_app->GetActiveEngine(), &Screen());
    EXPECT_EQ(Stack().find("LOAD"), std::string::npos) << Stack();
    EXPECT_NE(Stack().find("CHARGEN_IMPORT"), std::string::npos);
    EXPECT_LT(Stack().find("CHARGEN,"), Stack().find("CHARGEN_IMPORT")) << "the list over the main page: " << Stack();
    EXPECT_EQ(Eval("table.concat(list_GUICG_20_2, ',')"), "Corvin,Maren");
    Run("Velmora_OnCharacterImportItemSelect(1)");
    EXPECT_EQ(Screen().m_nImportSelection, 1);
    Run("Velmora_OnCharacterImportItemSelect(1)");
    ASSERT_NE(Character(), nullptr);
    EXPECT_STREQ(Character()->GetName().c_str(), "Maren");
    EXPECT_EQ(Screen().m_sLastImportFile, CTextString("Maren"));
    EXPECT_EQ(Stack().find("CHARGEN_IMPORT"), std::string::npos);
    EXPECT_EQ(Character()->m_storedStats.m_nXP, 161000u) << "held to the start cap";
}

// Engine mode 2 lists the files at once; Done at step 19 imports the chosen one: an old file's
// large "L" portrait becomes its "M" twin and the carousel opens, a newer ranger goes to its enemy.
TEST_F(ImportTest, DoneAtTheImportListMendsAnOldPortraitAndSendsARangerToItsEnemy) {
    // Both pictures exist, so the game keeps the file's "L" name.
    ASSERT_TRUE(WritePortrait("IMPM", 8, 12));
    ASSERT_TRUE(WritePortrait("IMPL", 8, 12));
    WriteCharacter("AOLD", {"V1.0", 2, 1000});
    WriteCharacter("BRANGER", {"V2.0", 12, 100000});
    // A file the reader refuses is not offered.
    ASSERT_TRUE(dimmWriteResourceFile("home:/characters", "ABAD", CCharacterFile::kType, "CHR V2.0", 8));
    g_nEngineMode = 2;
    Screen().StartNewCharacter(0, 1);
    Screen().OnImportCharacterButtonClick();
    EXPECT_EQ(Screen().m_nCurrentStep, CScreenCreateChar::kStepImport);
    EXPECT_EQ(Screen().GetImportState(), 0);
    EXPECT_NE(Stack().find("CHARGEN_IMPORT"), std::string::npos);
    EXPECT_EQ(Eval("table.concat(list_GUICG_20_2, ',')"), "AOLD,BRANGER");
    EXPECT_FALSE(Screen().IsDoneButtonClickable()) << "nothing chosen";
    Screen().OnImportListDoubleClick(0);
    Screen().OnDoneButtonClick();
    ASSERT_NE(Character(), nullptr);
    EXPECT_EQ(Screen().m_sLastImportFile, CTextString("AOLD"));
    EXPECT_EQ(Character()->m_storedStats.m_resLargePortrait, CResourceName("IMPM"));
    EXPECT_EQ(Eval("chargen.portrait"), "IMPL") << "the summary shows the large twin";
    EXPECT_EQ(Screen().m_nCurrentStep, CScreenCreateChar::kStepPortrait);
    EXPECT_NE(Stack().find("CHARGEN_PORTRAIT"), std::string::npos);
    EXPECT_EQ(Stack().find("CHARGEN_IMPORT"), std::string::npos);

    UIPopMenu("CHARGEN_PORTRAIT");
    Screen().OnImportCharacterButtonClick();
    Screen().OnImportListDoubleClick(1);
    Screen().OnImportListDoubleClick(1);
    ASSERT_NE(Character(), nullptr);
    EXPECT_EQ(Character()->m_objectSpecifier.m_class, 12);
    EXPECT_EQ(Character()->m_storedStats.m_resLargePortrait, CResourceName("IMPL")) << "a newer file keeps its portrait";
    EXPECT_EQ(Screen().m_nCurrentStep, 10);
    EXPECT_NE(Stack().find("CHARGEN_HATEDRACE"), std::string::npos);

    // Cancel at the enemy imports the same character again, a fresh creature in the old one's place.
    const int32_t before = Screen().m_nCharacterId;
    Character()->m_storedStats.m_nHatedRace = 7;
    Screen().OnCancelButtonClick();
    EXPECT_EQ(FindCreatureById(before), nullptr);
    ASSERT_NE(Character(), nullptr);
    EXPECT_NE(Character()->m_storedStats.m_nHatedRace, 7);
    EXPECT_EQ(Character()->m_objectSpecifier.m_class, 12);
    EXPECT_EQ(Screen().m_nCurrentStep, 9);
    EXPECT_EQ(Screen().m_importedCharacter.m_nMaxHitPoints, 30) << "imported again";
}

// A saved game's whole party goes to party creation, the character being made gone.
TEST_F(ImportTest, AWholePartyGoesToPartyCreation) {
    WriteSave("000000008-Three", {"Maren", "Corvin", "Tamsin"}, 100000);
    // From the start screen's import (state 7) with a named campaign, the save's party is taken whole.
    Game().m_sCampaign = "SAMPLE";
    Game().m_bCampaignSet = 1;
    Screen().StartNewCharacter(0, 7);
    const int32_t made = Screen().m_nCharacterId;
    Screen().ImportFromSavedGame(CTextString("home:/save/000000008-Three"));
    EXPECT_EQ(FindCreatureById(made), nullptr);
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineCreateParty());
    EXPECT_EQ(Game().GetPartyCount(), 3);

    // Party creation's own import (state 5) takes the saved game the screen holds.
    Game().m_sCampaign = "";
    Game().m_bCampaignSet = 0;
    Game().DestroyGame(true, false);
    Game().NewGame(true, false);
    m_app->GetEngineCreateChar()->SelectEngine(m_app->GetEngineWorld());
    Screen().StartNewCharacter(1, 5);
    Screen().ImportWholeParty();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineCreateParty());
    EXPECT_EQ(Game().GetPartyCount(), 3);

    // A save that can't be read changes nothing.
    Screen().StartNewCharacter(0, 5);
    const int32_t kept = Screen().m_nCharacterId;
    LogCapture log;
    Screen().ImportFromSavedGame(CTextString("home:/save/000000009-Missing"));
    EXPECT_NE(FindCreatureById(kept), nullptr);
    EXPECT_TRUE(log.Contains("import: the party of \"home:/save/000000009-Missing\" can't be read"));
}

// The sample's two character files, as its tools write them: both listed under their names, the
// old one at the skills with its levels cut to the first, the newer one at the looks.
TEST_F(ImportTest, TheSamplesCharacterFilesImport) {
    for (const char* name : {"SMPLBRIS", "SMPLIDRS"}) {
        const std::string bytes = ReadFile(BinaryDir() + "/sample/characters/" + name + ".chr");
        ASSERT_FALSE(bytes.empty()) << name;
        ASSERT_TRUE(dimmWriteResourceFile("home:/characters", name, CCharacterFile::kType, bytes.data(), int(bytes.size())));
    }
    Screen().StartNewCharacter(0, 1);
    Screen().OnImportCharacterFileButtonClick();
    ASSERT_EQ(Eval("#character_select"), "2");
    EXPECT_EQ(Eval("string.match(character_select[1].name, '^Brisa Thornwell %- ') ~= nil"), "true")
        << Eval("character_select[1].name");
    EXPECT_EQ(Eval("string.match(character_select[2].name, '^Idris Fenwood %- ') ~= nil"), "true")
        << Eval("character_select[2].name");
    Screen().OnPrerollCharacterPick(0);
    ASSERT_NE(Character(), nullptr);
    EXPECT_EQ(Character()->m_storedStats.m_nLevel1, 1);
    EXPECT_EQ(Screen().m_nImportedFileVersion, 0x10);
    EXPECT_EQ(Screen().m_nCurrentStep, 9);
    Screen().OnPrerollCharacterPick(1);
    ASSERT_NE(Character(), nullptr);
    EXPECT_EQ(Screen().m_nImportedFileVersion, 0x20);
    EXPECT_EQ(Screen().m_nCurrentStep, 15);
    EXPECT_EQ(Eval("chargen.name"), "Idris Fenwood");
}

// The mended fault: the load screen refuses DEL in a name as the save screen does.
TEST_F(ImportTest, ASaveNameWithDelIsRefused) {
    EXPECT_TRUE(CScreenLoad::IsSafeSaveName("000000007-Before"));
    EXPECT_FALSE(CScreenLoad::IsSafeSaveName("000000007-Be\x7F" "fore"));
    EXPECT_FALSE(CScreenLoad::IsSafeSaveName("000000007-Be\x1F" "fore"));
}

// The carousel offers the user's own portrait after the stock ones, as one entry for its pair,
// and never the picture wider than 1024 pixels.
TEST_F(ImportTest, TheCarouselOffersTheCustomPortraitThatFits) {
    for (const auto& [name, width] : {std::pair{"MINEL", 60u}, {"MINEM", 40u}, {"WIDEL", 1025u}})
        ASSERT_TRUE(WritePortrait(name, width, 8));
    Run("portraits = { {'STOCK', 1} }");
    CGameSprite& creature = *(Screen().StartNewCharacter(0, 1), Character());
    creature.m_objectSpecifier.m_gender = 1;
    Screen().OpenPortraitStep();
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        seen.push_back(Screen().GetCurrentPortrait('L').c_str());
        Screen().IncCurrentPortrait();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"STOCK", "MINEL", "STOCK", "MINEL"}));
}

// "DEFAULT" plays the sound-set table's lines of the letters a to m in turn and comes round to a;
// a named set plays the samples it has, skipping the letters it lacks.
TEST_F(ImportTest, ThePreviewPlaysTheDefaultLinesInTurnAndTheSetsOwnSamples) {
    ASSERT_TRUE(OpenFullVolumeMixer()) << "the wave device did not open";
    Screen().StartNewCharacter(0, 1);
    Character()->m_objectSpecifier.m_gender = 1;
    Screen().PrepareVoiceList();
    for (int press = 0; press < 14; ++press) {
        Screen().OnPlayButtonClick();
        EXPECT_EQ(Started(), PreviewSound(CVelGame::kVoicePreviewEntries[press % 13]) + ",") << "press " << press;
    }
    CTextString voice;
    int index = -1;
    for (int i = 0; i < Screen().m_pSoundSets->GetCount(); ++i)
        if (Screen().m_pSoundSets->GetAt(Screen().m_pSoundSets->FindIndex(i)) == CTextString("PRVOICE")) index = i;
    ASSERT_GT(index, 0);
    Screen().OnSoundItemSelect(index);
    std::string heard;
    for (int press = 0; press < 3; ++press) {
        Screen().OnPlayButtonClick();
        heard += Started();
    }
    EXPECT_EQ(heard, "PRVOICEA,PRVOICEC,PRVOICEA,");
}

}  // namespace

}  // namespace test
