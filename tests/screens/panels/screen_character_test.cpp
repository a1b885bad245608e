// The character record through its script class over a real game, world screen and script state:
// the tests by panel and menu stack, the party-AI settings, the export name with its overwrite
// question (the file read back by an independent reader), the voice previews heard through OpenAL
// Soft's wave driver, and the record's global script functions.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/app/engine_mode.h"
#include "core/app/vastel_hollin.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_list.h"
#include "game/party/character_file.h"
#include "game/vel_game.h"
#include "media/sound/sound_mixer.h"
#include "messages/message_router.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "screens/create_char/screen_create_char.h"
#include "script/compiled_script.h"
#include "screens/panels/screen_character.h"
#include "screens/world_fixture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/wave_capture.h"
#include "ui/bindings/script_binding_runtime.h"
#include "ui/bindings/script_package.h"
#include "ui/menus/menu_stack.h"
#include "ui/menus/menu_table.h"
#include "writers/sound_writer.h"
#include "writers/string_table_writer.h"

namespace test {

namespace {

// The popup's question recorded with its two labels and the accept action.
constexpr const char* kRecordScript = R"(
function t(key) return 'T:' .. key end
function popup2Button(reference, first, accept, second, cancel)
    calls[#calls + 1] = string.format("popup2Button %d %s %s", reference, first, second)
    popupAccept, popupCancel = accept, cancel
end
)";

// References 1-13 are the lines whose sounds are VMSND0 .. VMSND12.
std::string EntrySound(int entry) { return "VMSND" + std::to_string(entry); }

}  // namespace

class RecordTest : public WorldTest {
protected:
    void InstallFiles() override {
        const std::vector<int16_t> tone(2205, 4000);
        const std::vector<uint8_t> wave = WriteRiffWave(tone, 1, 22050);
        std::vector<CStringTableSource> sources(1);
        for (int entry = 0; entry < CVelGame::kVoicePreviewSlots; ++entry) {
            Install("override/" + EntrySound(entry) + ".wav", Text(wave));
            sources.push_back({"Line " + std::to_string(entry), EntrySound(entry), 0, 0, false});
        }
        Install("dialog.tlk", Text(WriteStringTable(sources)));
        // A voice set of two samples, the letters between them missing.
        Install("sounds/VMV01a.wav", Text(wave));
        Install("sounds/VMV01b.wav", Text(wave));
        // The party's AI scripts: "none" offers the fixed entries; two described, one not, and one
        // that is no compiled script at all. The voice entries of "DEFAULT" by gender.
        for (const char* name : {"ZULU", "NONE", "PLAIN", "ALPHA"}) Install(std::string("override/") + name + ".bs", "SC\nSC\n");
        Install("override/BROKEN.bs", "not a script");
        Install("override/ScrpDesc.2da", "2DA V1.0\n-1\n      TITLE DESCRIPTION\nZULU  2     3\nALPHA 4     5\n");
        // The default voice's lines: the male row's kinds 0-12 name references 1-13.
        Install("override/CHARSND.2da", "2DA V1.0\n-1\n        0  1  2  3  4  5  6  7  8  9  10 11 12 75\n"
                                        "MALE    1  2  3  4  5  6  7  8  9  10 11 12 13 9\nFEMALE  10 11 12 1  1  1  1  1  1  1  1  1  1  12\n");
        // Dual classes: a human fighter may become a cleric or a mage, an elf none; the minimums.
        Install("override/CLASTEXT.2da", "2DA V1.0\n-1\n        CLASSID\nMAGE    1\nFIGHTER 2\nCLERIC  3\nTHIEF   4\n"
                                         "DRUID   11\nRANGER  12\n");
        Install("override/CLSRCREQ.2da", "2DA V1.0\n0\n          HUMAN ELF\nMAGE      1     1\nFIGHTER   1     1\n"
                                         "CLERIC    1     1\nDUALCLASS 1     0\n");
        Install("override/Alignmnt.2da", "2DA V1.0\n0\n        L_G N_N\nMAGE    1   1\nFIGHTER 1   1\nCLERIC  0   1\n");
        Install("override/DualClas.2da", "2DA V1.0\n0\n        FIGHTER CLERIC MAGE\nFIGHTER 0       1      1\n");
        Install("override/AbDCScRq.2da", "2DA V1.0\n0\n        MIN_STR MIN_DEX MIN_CON MIN_INT MIN_WIS MIN_CHR\n"
                                         "FIGHTER 15      0       0       0       0       0\n");
        Install("override/AbDCDsRq.2da", "2DA V1.0\n0\n        MIN_STR MIN_DEX MIN_CON MIN_INT MIN_WIS MIN_CHR\n"
                                         "CLERIC  0       0       0       0       17      0\nMAGE    0       0       0       17      0       0\n");
    }
    void SetUp() override {
        m_wave = std::make_unique<WaveCapture>(m_output);
        WorldTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        g_nEngineMode = 0;
        m_app->m_pEngineCharacter = std::make_unique<CScreenCharacter>();
        for (const char* name : {"CHARACTER_EXPORT", "CHARACTER_SOUND", "CHARACTER_CUSTOMIZE", "CHARACTER_SCRIPT",
                                 "CHARACTER_BIOGRAPHY", "CHARACTER_COLOR", "CHARGEN", "POPUP_2BUTTON"}) {
            g_uiStagingMenu.m_szName = name;
            ASSERT_TRUE(UIFinishMenu());
        }
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        OpenScriptPackage(L);
        BindPushObject(L, &Record(), "CScreenCharacter");
        lua_setglobal(L, "characterScreen");
        ASSERT_EQ(luaL_dostring(L, kRecordScript), LUA_OK) << lua_tostring(L, -1);
        m_area = LoadedArea(0, "AR0100");
        m_hero = Member(0, m_area);
        m_hero->m_name = "Orwen";
        m_hero->m_storedStats.m_nFlags |= CScreenCharacter::kExportableFlag;
        for (int entry = 0; entry < CVelGame::kVoicePreviewSlots; ++entry)
            m_hero->m_storedStats.m_soundSet[entry] = uint32_t(entry + 1);
        m_plain = Member(1, m_area);
        Record().OnPortraitLClick(0);
        Calls();
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        WorldTest::TearDown();
    }
    CScreenCharacter& Record() { return *m_app->GetEngineCharacter(); }
    std::string ExportFile(const std::string& name) { return HomePath("characters/" + name + ".chr"); }

    TempDir m_output;
    std::unique_ptr<WaveCapture> m_wave;
    CGameArea* m_area = nullptr;
    CGameSprite* m_hero = nullptr;
    CGameSprite* m_plain = nullptr;
};

TEST_F(RecordTest, TheTestsAnswerByPanelMenuStackAndFlag) {
    const std::string id = std::to_string(m_hero->m_id);
    struct SCase {
        const char* setup;
        const char* expression;
        const char* expected;
    };
    const SCase cases[] = {
        {"currentPanelID = 0", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 12", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 17", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 18", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 23", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 24", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 99", "IsDoneButtonClickable(ID)", "false"},
        {"currentPanelID = 11", "IsDoneButtonClickable(ID)", "false"},
        {"currentPanelID = 11 Velmora_OnScriptItemSelect(-1)", "IsDoneButtonClickable(ID)", "false"},
        {"currentPanelID = 11 Velmora_OnScriptItemSelect(0)", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 13 characterExportCharacterEdit = '  \t '", "IsDoneButtonClickable(ID)", "false"},
        {"currentPanelID = 13 characterExportCharacterEdit = ' Ada '", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 20", "IsDoneButtonClickable(ID)", "false"},
        {"currentPanelID = 20 Velmora_OnSoundItemSelect(0)", "IsDoneButtonClickable(ID)", "true"},
        {"currentPanelID = 0", "IsDoneButtonClickable(-7)", "false"},
        {"characterScreen:SetTempSmartScriptLocal(3, true)", "GetTempSmartScriptLocal(3)", "true"},
        {"characterScreen:SetTempSmartScriptLocal(3, false)", "GetTempSmartScriptLocal(3)", "false"},
        // Outside the table nothing is written and nothing is read.
        {"characterScreen:SetTempSmartScriptLocal(0, true)", "GetTempSmartScriptLocal(0)", "false"},
        {"characterScreen:SetTempSmartScriptLocal(12, true)", "GetTempSmartScriptLocal(12)", "false"},
        {"characterScreen:SetTempSmartScriptLocal(-1, true)", "GetTempSmartScriptLocal(-1)", "false"},
        {"", "IsAppearanceButtonClickable()", "true"},
        {"", "IsInGame()", "true"},
    };
    for (const SCase& c : cases) {
        Run(c.setup);
        std::string call = std::string("characterScreen:") + c.expression;
        if (const size_t at = call.find("ID"); at != std::string::npos) call.replace(at, 2, id);
        EXPECT_EQ(Eval(call), c.expected) << c.setup << " / " << call;
    }
    EXPECT_EQ(Record().m_abAiOptions[0], 0);

    Record().OnPortraitLClick(1);
    EXPECT_EQ(Eval("characterScreen:IsAppearanceButtonClickable()"), "false") << "no exportable flag";
    UIPushMenu("CHARGEN");
    EXPECT_EQ(Eval("characterScreen:IsInGame()"), "false");
    UIPopMenu("CHARGEN");
    EXPECT_EQ(Eval("characterScreen:IsInGame()"), "true");
}

// The customisation reads the settings from the character's variables and writes them back by
// their kinds: a mode switched off that the variable does not hold keeps the variable.
TEST_F(RecordTest, TheSmartScriptSettingsComeFromAndGoBackToTheCharactersVariables) {
    m_hero->m_localVariables = std::make_unique<CVariableHash>(16);
    CVariableHash& locals = *m_hero->m_localVariables;
    locals.SetInt("QFAI_ATTACK_MODE", 2);
    locals.SetInt("QFAI_DISABLE_ITEMS", 1);
    locals.SetInt("QFAI_SKILL_MODE", 4);
    Run("characterScreen:OnCustomizeButtonClick()");
    EXPECT_NE(Stack().find("CHARACTER_CUSTOMIZE"), std::string::npos);
    std::string read;
    for (int k = 1; k <= CScreenCharacter::kAiOptions; ++k)
        read += Eval("characterScreen:GetTempSmartScriptLocal(" + std::to_string(k) + ")") == "true" ? '1' : '0';
    EXPECT_EQ(read, "10101110001");
    // Attack mode 1 on, items allowed again, skill mode 2 off (the variable holds 4).
    Run("characterScreen:SetTempSmartScriptLocal(2, true) characterScreen:SetTempSmartScriptLocal(3, false)"
        " characterScreen:SetTempSmartScriptLocal(4, true) characterScreen:SetTempSmartScriptLocal(11, false)"
        " characterScreen:SetTempSmartScriptLocal(1, false)");
    Run("currentPanelID = 17 characterScreen:OnDoneButtonClick()");
    EXPECT_EQ(locals.GetInt("QFAI_DISABLE_ATTACK", -1), 1);
    EXPECT_EQ(locals.GetInt("QFAI_ATTACK_MODE", -1), 1);
    EXPECT_EQ(locals.GetInt("QFAI_DISABLE_ITEMS", -1), 0);
    EXPECT_EQ(locals.GetInt("QFAI_SKILL_MODE", -1), 0) << "switched off while it held that mode";
    // Attack mode 1 held: option 3 (mode 2) switched off keeps it.
    Run("characterScreen:OnCustomizeButtonClick() characterScreen:SetTempSmartScriptLocal(3, false)"
        " currentPanelID = 17 characterScreen:OnDoneButtonClick()");
    EXPECT_EQ(locals.GetInt("QFAI_ATTACK_MODE", -1), 1);

    // Cancel puts back what the customisation changed; the biography panel edits the member's text.
    m_hero->m_storedStats.m_resLargePortrait = CResourceName("HEROL");
    Run("characterScreen:OnCustomizeButtonClick()");
    m_hero->m_storedStats.m_resLargePortrait = CResourceName("OTHERL");
    m_hero->m_colors[2] = 77;
    Run("currentPanelID = 17 characterScreen:OnCancelButtonClick()");
    EXPECT_EQ(m_hero->m_storedStats.m_resLargePortrait, CResourceName("HEROL"));
    EXPECT_EQ(m_hero->m_colors[2], 0);
    m_hero->m_storedStats.m_soundSet[CScreenCharacter::kBiographyEntry] = 3;
    Run("characterScreen:OnCusomizeBiographyButtonClick()");
    EXPECT_NE(Stack().find("CHARACTER_BIOGRAPHY"), std::string::npos);
    EXPECT_EQ(Eval("recBioEdit"), "Line 2");
}

// The typed name made safe: trimmed, eight characters, the reserved characters and the device
// names; a name of the list asks first and its cancel leaves the file as it was.
TEST_F(RecordTest, TheExportNameIsMadeSafeAndAnExistingFileIsOverwrittenOnlyOnTheAnswer) {
    struct SName {
        const char* typed;
        const char* file;
    };
    for (const SName& n : {SName{"Con", "Con_"}, SName{"a:b", "a_b"}, SName{"TENLETTERS", "TENLETTE"},
                           SName{"  prn ", "prn_"}, SName{"q\"?*<>|/", "q_______"}, SName{"a.b\\c", "a_b_c"},
                           SName{"Aux", "Aux_"}, SName{"console", "console"}})
        EXPECT_EQ(std::string(CScreenCreateChar::MakeExportFileName(CTextString(n.typed)).c_str()), n.file) << n.typed;

    Run("characterScreen:OnExportButtonClick()");
    EXPECT_NE(Stack().find("CHARACTER_EXPORT"), std::string::npos);
    EXPECT_EQ(Eval("characterExportCharacterEdit"), "");
    Run("currentPanelID = 13 characterExportCharacterEdit = '  a:b  ' characterScreen:OnDoneButtonClick()");
    EXPECT_EQ(Stack().find("CHARACTER_EXPORT"), std::string::npos);
    EXPECT_EQ(Eval("currentPanelID"), "0");
    std::string report;
    ASSERT_EQ(RunCommand("python3 " + SourcePath("/tests/game/character_file.py '") + ExportFile("a_b") + "'", report), 0)
        << report;
    EXPECT_NE(report.find("name 'Orwen'"), std::string::npos) << report;

    // The file is listed now; the same name asks, and cancel leaves it.
    m_hero->m_name = "Changed";
    Run("characterScreen:OnExportButtonClick()");
    EXPECT_EQ(Eval("list_GUIREC_13_0[1]"), "A_B") << "the catalog's name";
    Run("Velmora_OnCharacterItemSelect(0)");
    EXPECT_EQ(Eval("characterExportCharacterEdit"), "A_B");
    Run("currentPanelID = 13 characterExportCharacterEdit = 'a_b' characterScreen:OnDoneButtonClick()");
    EXPECT_EQ(Calls(), "popup2Button " + std::to_string(CScreenCharacter::kOverwriteQuestion) +
                           " OVERWRITE_BUTTON CANCEL_BUTTON");
    const std::string before = ReadFile(ExportFile("a_b"));
    Run("popupCancel()");
    EXPECT_NE(Stack().find("CHARACTER_EXPORT"), std::string::npos);
    EXPECT_EQ(ReadFile(ExportFile("a_b")), before) << "cancelled";
    Run("popupAccept()");
    EXPECT_EQ(Stack().find("CHARACTER_EXPORT"), std::string::npos);
    EXPECT_EQ(Eval("currentPanelID"), "0");
    ASSERT_EQ(RunCommand("python3 " + SourcePath("/tests/game/character_file.py '") + ExportFile("a_b") + "'", report), 0);
    EXPECT_NE(report.find("name 'Changed'"), std::string::npos) << "overwritten: " << report;

    // A character without the flag never opens the panel.
    Record().OnPortraitLClick(1);
    Run("characterScreen:OnExportButtonClick()");
    EXPECT_EQ(Stack().find("CHARACTER_EXPORT"), std::string::npos);
}

// The voice previews as the mixer started them: "DEFAULT" plays the character's own lines of the
// letters a to m and comes round to a; a named set plays the samples it has and skips the rest.
TEST_F(RecordTest, ThePlayButtonPlaysTheDefaultSlotsInTurnAndTheNamedSetsSamples) {
    ASSERT_TRUE(OpenFullVolumeMixer()) << "the wave device did not open";
    CSoundMixer& mixer = *m_app->GetSoundMixer();
    const auto started = [&] {
        std::string names;
        for (const CSoundMixer::SVoiceRecord& voice : mixer.GetVoiceRecords()) names += voice.m_name + ",";
        return names;
    };
    Run("characterScreen:OnSoundsButtonClick()");
    EXPECT_NE(Stack().find("CHARACTER_SOUND"), std::string::npos);
    EXPECT_EQ(Eval("list_GUIREC_20_5[1] .. ' ' .. list_GUIREC_20_5[2] .. ' ' .. tostring(list_GUIREC_20_5[3])"),
              "DEFAULT VMV01 nil");
    EXPECT_EQ(Eval("list_GUIREC_20_5_idx"), "1");
    Run("characterScreen:OnPlayButtonClick()");
    EXPECT_EQ(started(), "") << "no voice chosen";

    Run("Velmora_OnSoundItemSelect(0)");
    // The default voice's lines come from the voice table, not from the member's own entries.
    for (int entry = 0; entry < CVelGame::kVoicePreviewSlots; ++entry) m_hero->m_storedStats.m_soundSet[entry] = 0;
    for (int press = 0; press < 14; ++press) {
        Run("characterScreen:OnPlayButtonClick()");
        EXPECT_EQ(started(), EntrySound(CVelGame::kVoicePreviewEntries[press % 13]) + ",") << "press " << press;
    }
    Run("Velmora_OnSoundItemSelect(1)");
    for (const char* expected : {"VMV01A,", "VMV01B,", "VMV01A,"}) {
        Run("characterScreen:OnPlayButtonClick()");
        EXPECT_EQ(started(), expected);
    }
    Run("currentPanelID = 20 characterScreen:OnDoneButtonClick()");
    EXPECT_EQ(std::string(m_hero->m_savedFields.m_soundSet.GetText().c_str()), "VMV01");
    mixer.ServiceVoices();
    EXPECT_EQ(started(), "") << "Done stops the preview";
    mixer.Close();
}

// The record's global functions: the level-up test of a slot (nothing for an empty one), the
// record shown for a slot, the export entry forgotten.
TEST_F(RecordTest, TheRecordsGlobalFunctionsTakeTheirSlots) {
    EXPECT_EQ(Eval("select('#', Velmora_CanLevelUp(5))"), "0");
    EXPECT_EQ(Eval("Velmora_CanLevelUp(0)"), "1") << "its experience gives it a level it has not taken";
    m_hero->GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
    EXPECT_EQ(Eval("Velmora_CanLevelUp(0)"), "0") << "dead";
    Run("Velmora_ActivateRecord(1)");
    EXPECT_EQ(Record().m_nSelectedCharacter, 1);
    Run("Velmora_ActivateRecord(4)");
    EXPECT_EQ(Record().m_nSelectedCharacter, 1) << "no member in that slot";
    Record().OnPortraitLClick(0);
    Run("characterScreen:OnExportButtonClick() Velmora_OnCharacterItemSelect(3)");
    EXPECT_EQ(Record().m_nExportChoice, 3);
    Run("Velmora_UpdateCharacterRecordExportPanel()");
    EXPECT_EQ(Record().m_nExportChoice, -1);
}

}  // namespace test

namespace test {

// The record over the paused world: its activation pauses a running world and its leaving lifts
// only that pause; a member with spells still to choose can level up whatever else holds it back,
// and the record asks about them on opening: the answer hands the first level's picks to character
// generation, whose return leaves the pause alone.
TEST_F(RecordTest, TheRecordPausesAsksAboutPendingPicksAndHandsThemToGeneration) {
    m_app->m_pEngineCreateChar = std::make_unique<CScreenCreateChar>();
    for (const char* name : {"CHARACTER", "CHARGEN_CHOOSE_SPELLS", "CHARGEN_PROFICIENCIES"}) {
        g_uiStagingMenu.m_szName = name;
        ASSERT_TRUE(UIFinishMenu());
    }
    ASSERT_FALSE(World().CheckIfPaused());
    Record().EngineActivated();
    for (const auto& font : Record().m_fonts) EXPECT_NE(font, nullptr) << "the record's fonts load as it opens";
    EXPECT_NE(Stack().find("CHARACTER"), std::string::npos);
    EXPECT_TRUE(World().CheckIfPaused());
    EXPECT_EQ(Calls(), "") << "no picks pending";
    Record().EngineDeactivated();
    EXPECT_EQ(Stack().find("CHARACTER"), std::string::npos);
    EXPECT_FALSE(World().CheckIfPaused()) << "the record's own pause is lifted";

    // Dead, and owning picks at spell level index 2.
    m_hero->GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
    m_hero->m_aPendingSpellPicks[2] = 3;
    m_hero->m_aPendingSpellPicks[5] = 1;
    EXPECT_EQ(Eval("characterScreen:IsLevelUpButtonClickable()"), "true");
    Record().EngineActivated();
    EXPECT_EQ(Calls(), "popup2Button " + std::to_string(CScreenCharacter::kSpellPicksQuestion) + " YES_BUTTON NO_BUTTON");
    EXPECT_EQ(Record().m_nErrorState, CScreenCharacter::kErrorSpellPicks);
    Run("popupCancel()");
    EXPECT_EQ(m_hero->m_aPendingSpellPicks[2], 3) << "no: nothing changes";
    Record().m_nErrorState = CScreenCharacter::kErrorSpellPicks;
    Run("popupAccept()");
    const CScreenCreateChar& create = *m_app->GetEngineCreateChar();
    EXPECT_EQ(m_app->GetActiveEngine(), m_app->GetEngineCreateChar());
    EXPECT_EQ(create.m_nCurrentStep, 11);
    EXPECT_EQ(create.m_nSpellsToChoose, 3);
    EXPECT_EQ(create.m_nCharacterId, m_hero->m_id);
    EXPECT_EQ(m_hero->m_aPendingSpellPicks[2], 0);
    EXPECT_EQ(m_hero->m_aPendingSpellPicks[5], 1) << "the next level waits for the next press";
    EXPECT_EQ(Record().m_bReturning, 1);
    Record().EngineDeactivated();
    EXPECT_TRUE(World().CheckIfPaused()) << "the member is away: the pause stays";
    Record().EngineActivated();
    EXPECT_EQ(Record().m_bReturning, 0);
    EXPECT_EQ(Record().m_bPausedOnEntry, 0) << "the pause on entry is the one before the hand-over";

    // With nothing pending any more a dead member's press does nothing.
    std::fill(std::begin(m_hero->m_aPendingSpellPicks), std::end(m_hero->m_aPendingSpellPicks), uint8_t(0));
    // Character generation's run built the statistics afresh.
    m_hero->GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
    EXPECT_EQ(Eval("characterScreen:IsLevelUpButtonClickable()"), "false") << "dead";
    Run("Velmora_LevelUp()");
    EXPECT_EQ(Record().m_bReturning, 0);
}

// The keys of the record: Ctrl+8 inverts the application's debug flag and does nothing else; the
// record's own key goes back to the world; the world's level-up question is the record's.
TEST_F(RecordTest, TheRecordsKeysAndTheWorldsLevelUpQuestion) {
    for (const auto& [key, slot] : {std::pair{int('c'), 1}, std::pair{int('8'), 43}}) m_app->GetGame()->SetKeyBinding(key, slot);
    m_app->SelectEngine(&Record());
    const auto press = [&](int key, int ctrl) {
        Record().OnCtrl(ctrl);
        Record().GetVirtualKeyBuffer()[0] = key;
        Record().OnKeyDown(1);
    };
    m_app->m_bDebugFlag = 0;
    press('8', 1);
    EXPECT_EQ(m_app->m_bDebugFlag, 0xFF);
    EXPECT_EQ(m_app->GetActiveEngine(), &Record());
    press('8', 1);
    EXPECT_EQ(m_app->m_bDebugFlag, 0);
    press('c', 0);
    EXPECT_EQ(m_app->GetActiveEngine(), &World()) << "the record's own key";

    World().SetSelectedCharacter(0);
    Record().m_bCanModify = 0;
    EXPECT_TRUE(World().SelectedReadyToLevelUp()) << "the record need not have been opened first";
    CEffectBlock drain;
    InitEffectRecord(drain, 216);
    m_hero->m_timedEffects.AddTail(CActiveEffect::Create(drain, m_hero->m_pos, m_hero->m_id, CPosition{-1, -1}, -1));
    EXPECT_FALSE(World().SelectedReadyToLevelUp()) << "drained";
}

}  // namespace test

namespace test {

// The script panel: the fixed entries first when "none" is offered, the described scripts by name,
// the others in their own order; the entry of the member's script, 2 when absent. Only a compiled
// script becomes the member's AI script: another leaves it as it was, and Cancel reads the script
// the customisation began with.
TEST_F(RecordTest, TheScriptPanelOrdersItsEntriesAndReadsOnlyACompiledScript) {
    // The rule book's texts come from the game's string table.
    m_app->GetGame()->m_pStringTable = &m_app->GetStringTable();
    Run("characterScreen:OnScriptButtonClick()");
    EXPECT_NE(Stack().find("CHARACTER_SCRIPT"), std::string::npos);
    std::string rows;
    for (int row = 1; row <= 8; ++row) rows += Eval("tostring(scriptList[" + std::to_string(row) + "])") + "|";
    EXPECT_EQ(rows, "T:CHARACTER_SCRIPT_NONE|T:CHARACTER_SCRIPT_SMART_SCRIPT|T:CHARACTER_SCRIPT_BLANK_SCRIPT|Line 3|"
                    "Line 1|BROKEN|PLAIN|nil|")
        << "ALPHA's and ZULU's titles by their names, then the undescribed in the catalog's order";
    EXPECT_EQ(Eval("scriptList_idx"), "2") << "no script: the smart-script entry";
    for (const auto& [index, text] : {std::pair{0, "T:CHARACTER_SCRIPT_NONE"}, std::pair{1, "T:CHARACTER_SCRIPT_SMART_SCRIPT_DESCRIPTION"},
                                      std::pair{2, ""}, std::pair{3, "Line 3 Line 4"}}) {
        Run("Velmora_OnScriptItemSelect(" + std::to_string(index) + ")");
        EXPECT_EQ(Eval("scriptDescription"), text) << index;
    }

    // ZULU chosen: read into slot 4 by Done on the customisation.
    Run("characterScreen:OnCustomizeButtonClick()");
    Run("characterScreen:OnScriptButtonClick() Velmora_OnScriptItemSelect(4) currentPanelID = 11 characterScreen:OnDoneButtonClick()");
    EXPECT_EQ(std::string(Record().m_sPendingScript.c_str()), "ZULU");
    Run("currentPanelID = 17 characterScreen:OnDoneButtonClick()");
    ASSERT_NE(m_hero->GetScript(4), nullptr);
    EXPECT_EQ(m_hero->GetScript(4)->m_resourceName, CResourceName("ZULU"));
    Run("characterScreen:OnScriptButtonClick()");
    EXPECT_EQ(Eval("scriptList_idx"), "5") << "the member's own script";

    // A resource that is no compiled script leaves slot 4 alone.
    const CCompiledScript* zulu = m_hero->GetScript(4);
    EXPECT_FALSE(CScreenCharacter::ReadAiScript(*m_hero, CTextString("BROKEN")));
    EXPECT_FALSE(CScreenCharacter::ReadAiScript(*m_hero, CTextString("../../etc")));
    EXPECT_EQ(m_hero->GetScript(4), zulu);

    // Changed and cancelled: the script of the snapshot comes back.
    Run("characterScreen:OnCustomizeButtonClick()");
    ASSERT_TRUE(CScreenCharacter::ReadAiScript(*m_hero, CTextString("PLAIN")));
    Run("currentPanelID = 17 characterScreen:OnCancelButtonClick()");
    EXPECT_EQ(m_hero->GetScript(4)->m_resourceName, CResourceName("ZULU"));
}

// The voice panel's Done: the set's entries from the voice table by the member's gender, the
// biography's entry kept; Cancel on the customisation puts the colours back on the animation's
// record as well.
TEST_F(RecordTest, TheVoiceDoneTakesTheEntriesOfTheSetAndKeepsTheBiography) {
    m_hero->m_objectSpecifier.m_gender = 2;
    m_hero->m_storedStats.m_soundSet[CScreenCharacter::kBiographyEntry] = 3;
    Run("characterScreen:OnCustomizeButtonClick() characterScreen:OnSoundsButtonClick() Velmora_OnSoundItemSelect(0)");
    Run("currentPanelID = 20 characterScreen:OnDoneButtonClick()");
    EXPECT_EQ(m_hero->m_storedStats.m_soundSet[0], 10u);
    EXPECT_EQ(m_hero->m_storedStats.m_soundSet[1], 11u);
    EXPECT_EQ(m_hero->m_storedStats.m_soundSet[CScreenCharacter::kBiographyEntry], 3u) << "the biography stays";

    m_hero->m_storedStats.m_colors[6] = 40;
    m_hero->m_colors[6] = 40;
    Run("characterScreen:OnCustomizeButtonClick()");
    m_hero->m_storedStats.m_colors[6] = 90;
    m_hero->m_colors[6] = 90;
    Run("currentPanelID = 17 characterScreen:OnCancelButtonClick()");
    EXPECT_EQ(m_hero->m_storedStats.m_colors[6], 40);
    EXPECT_EQ(m_hero->m_colors[6], 40);
}

// Forming the party anew from the record alone: the world takes the record's pause on entry as its
// saved pause and opens the pick-party panel.
TEST_F(RecordTest, TheReformButtonOpensThePickPartyPanelWithTheRecordsPause) {
    g_uiStagingMenu.m_szName = "WORLD_PICKPARTY";
    ASSERT_TRUE(UIFinishMenu());
    m_app->SelectEngine(&Record());
    Record().m_bPausedOnEntry = 1;
    ASSERT_EQ(Eval("characterScreen:IsReformPartyButtonClickable()"), "true");
    Run("characterScreen:OnReformPartyButtonClick()");
    EXPECT_EQ(m_app->GetActiveEngine(), &World());
    EXPECT_EQ(World().m_bPickPartyOpen, 1);
    EXPECT_EQ(World().m_bSavedPause, 1);
}

}  // namespace test

namespace test {

// The dual-class test: race, level, class, drain, the targets by alignment, race and minimums, and
// the source minimums of the current class.
TEST_F(RecordTest, TheDualClassButtonScansTheTargetsAndTheSource) {
    struct SCase {
        const char* what;
        int race, level, strength, intelligence, wisdom, alignment;
        bool drained;
        bool expected;
    };
    const SCase cases[] = {
        {"a human fighter of level 2 with the mind of a mage", 1, 2, 16, 17, 10, 0x11, false, true},
        {"level 1", 1, 1, 16, 17, 10, 0x11, false, false},
        {"an elf may not dual-class", 2, 2, 16, 17, 10, 0x11, false, false},
        {"too weak for the fighter's source minimum", 1, 2, 14, 17, 10, 0x11, false, false},
        {"no target's minimum reached", 1, 2, 16, 16, 16, 0x11, false, false},
        {"a neutral cleric by wisdom", 1, 2, 16, 10, 17, 0x22, false, true},
        {"a lawful good cleric is refused by the alignment table", 1, 2, 16, 10, 17, 0x11, false, false},
        {"drained", 1, 2, 16, 17, 10, 0x11, true, false},
    };
    for (const SCase& c : cases) {
        for (CObjectSpecifier* specifier : {&m_hero->m_objectSpecifier, &m_hero->m_storedSpecifier}) {
            specifier->m_class = 2;
            specifier->m_race = uint8_t(c.race);
            specifier->m_alignment = uint8_t(c.alignment);
        }
        m_hero->GetActiveStats().m_nLevel1 = uint8_t(c.level);
        m_hero->m_storedStats.m_nSTR = uint8_t(c.strength);
        m_hero->m_storedStats.m_nINT = uint8_t(c.intelligence);
        m_hero->m_storedStats.m_nWIS = uint8_t(c.wisdom);
        m_hero->m_timedEffects.DeleteAll();
        if (c.drained) {
            CEffectBlock drain;
            InitEffectRecord(drain, 216);
            m_hero->m_timedEffects.AddTail(CActiveEffect::Create(drain, m_hero->m_pos, m_hero->m_id, CPosition{-1, -1}, -1));
        }
        EXPECT_EQ(Record().IsDualClassButtonClickable(), c.expected) << c.what;
    }
}

}  // namespace test
