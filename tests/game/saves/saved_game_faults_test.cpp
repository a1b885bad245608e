// Saved games made by the game's own save from a game of the sample installation, then damaged,
// killed in the middle of a replacement and written to a full disk: a load checks the save before
// the running game ends, a save never costs a slot, and each failure says why.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "creature/game_sprite.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "game/saves/game_file_layout.h"
#include "platform/fault_points.h"
#include "resources/catalog/resource_catalog.h"
#include "rules/creature_stats.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kGood = "000000007-Good";
constexpr const char* kDamaged = "000000008-Damaged";

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

// A fault handler that a test points somewhere: the point it acts at, what it does there.
const char* g_faultPoint = nullptr;
int g_faultError = 0;
bool g_faultKills = false;
const char* g_refusedExchange = nullptr;

int FaultHandler(const char* point, const char*) {
    if (g_refusedExchange != nullptr && std::strcmp(point, platform::kFaultSlotExchange) == 0) return EINVAL;
    if (g_faultPoint == nullptr || std::strcmp(point, g_faultPoint) != 0) return 0;
    if (g_faultKills) ::raise(SIGKILL);
    return g_faultError;
}

// A game of the sample: its exported character in the party at the start of the hall, wounded,
// and saved once under kGood by the game's own save.
class SavedGameFaultsTest : public SampleGameTest {
protected:
    void SetUp() override {
        SampleGameTest::SetUp();
        CVelGame& game = *m_app->GetGame();
        game.NewGame(false, false);
        uint8_t version = 0;
        const int32_t id = game.ImportCharacter(CTextString("SMPLIDRS"), version, 0);
        ASSERT_NE(FindCreatureById(id), nullptr);
        game.AddCharacterToParty(id, 0);
        game.PlacePartyAtStart(false);
        m_member = FindCreatureById(game.GetCharacterIdBySlot(0));
        ASSERT_NE(m_member, nullptr);
        ASSERT_NE(game.GetVisibleArea(), nullptr);
        m_nMaximum = m_member->GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints);
        ASSERT_GT(m_nMaximum, 6);
        m_member->SetStoredHitPoints(int16_t(m_nMaximum - 5));
        m_saves = dimmResolvePath("home:/save");
        Save(kGood);
    }
    void TearDown() override {
        platform::SetFaultHandler(nullptr);
        g_faultPoint = nullptr;
        g_refusedExchange = nullptr;
        g_faultKills = false;
        SampleGameTest::TearDown();
    }

    CVelGame& Game() { return *m_app->GetGame(); }
    void Save(const char* name) {
        Game().m_sSaveName = name;
        ASSERT_TRUE(Game().SaveGame(false, false, false, false)) << name << ": " << Game().m_sSaveFailure.c_str();
    }
    bool Load(const char* name) {
        Game().m_sSaveName = name;
        return Game().LoadGame(false, false);
    }
    fs::path Folder(const char* name) const { return fs::path(m_saves) / name; }
    // The save's file of that name, found without regard to letter case as the engine finds it.
    fs::path FileOf(const char* save, const std::string& name) const {
        for (const auto& entry : fs::directory_iterator(Folder(save)))
            if (strcasecmp(entry.path().filename().c_str(), name.c_str()) == 0) return entry.path();
        return Folder(save) / name;
    }
    // The save's files as they stand, by name.
    std::vector<std::pair<std::string, std::string>> Files(const char* name) const {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::directory_iterator(Folder(name)))
            files.emplace_back(entry.path().filename().string(), ReadFile(entry.path().string()));
        std::sort(files.begin(), files.end());
        return files;
    }
    CGameSprite* Member() { return FindCreatureById(Game().GetCharacterIdBySlot(0)); }

    CGameSprite* m_member = nullptr;
    int m_nMaximum = 0;
    std::string m_saves;
};

// A member saved five below its maximum comes back so after a clean load, late in the game and
// whatever its constitution: before, the loaded member's first refresh healed it for all the game
// time since 0, and a constitution bonus below zero (which the written hit points lack) was taken
// off the maximum alone, the hit points then cut to that maximum.
TEST_F(SavedGameFaultsTest, AWoundedMemberKeepsItsHitPointsAcrossASaveAndALoad) {
    Game().m_worldTimer.m_gameTime += 90000;
    for (int constitution : {3, 10, 18}) {
        SCOPED_TRACE(constitution);
        m_member = Member();
        m_member->m_storedStats.m_nCON = uint8_t(constitution);
        m_member->m_bEffectsChanged = 1;
        m_member->RefreshState(1);
        const int most = m_member->GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints);
        ASSERT_GT(most, 6);
        m_member->SetStoredHitPoints(int16_t(most - 5));
        Save(kDamaged);
        ASSERT_TRUE(Load(kDamaged)) << Game().m_sLoadFailure.c_str();
        ASSERT_NE(Member(), nullptr);
        EXPECT_EQ(Member()->GetStoredHitPoints(), most - 5);
        EXPECT_EQ(Member()->GetActiveStats().GetStat(CCreatureStats::kStatMaxHitPoints), most);
        Member()->m_bEffectsChanged = 1;
        Member()->RefreshState(1);
        EXPECT_EQ(Member()->GetStoredHitPoints(), most - 5) << "after a refresh";
    }
}

// Copies of the good save, each damaged one way, are refused while the running game stands: the
// same member object, hit points, clock and area as before, the reason naming the file.
TEST_F(SavedGameFaultsTest, DamagedSavesAreRefusedWithTheRunningGameAsItWas) {
    const std::string set = ReadFile(FileOf(kGood, "VASTEL.SAV").string());
    const std::string gameFile = ReadFile(FileOf(kGood, "VASTEL.GAM").string());
    ASSERT_GT(set.size(), 64u);
    ASSERT_GT(gameFile.size(), gamefile::kHeaderSize);
    gamefile::CGameFileLayout layout;
    std::string error;
    ASSERT_TRUE(layout.Read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(gameFile.data()), gameFile.size()),
                            "VASTEL.GAM", error))
        << error;
    ASSERT_EQ(layout.m_party.size(), 1u);
    const uint32_t creatureAt = layout.m_party[0].m_record.m_nCreatureOffset;
    ASSERT_GT(creatureAt, 0u);
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The first record's zlib stream begins after its name length, name and two sizes.
    uint32_t nameLength = 0;
    std::memcpy(&nameLength, set.data() + 8, 4);
    const size_t streamAt = 8 + 4 + nameLength + 8;

    struct SCase {
        std::string what;
        const char* file;  // replaced by bytes, or removed when bytes is null
        std::string bytes;
        bool remove;
        const char* why;
    };
    std::vector<SCase> cases = {
        {"no save set", "VASTEL.SAV", "", true, "VASTEL.SAV: missing"},
        {"save set flipped", "VASTEL.SAV", set, false, "does not inflate"},
        {"100 MiB member", "VASTEL.SAV", set + u32(6) + "A.itm" + std::string(1, '\0') + u32(100u << 20) + u32(4) + "junk",
         false, "over the limit"},
        {"no game file", "VASTEL.GAM", "", true, "VASTEL.GAM: missing"},
        {"clock below zero", "VASTEL.GAM", gameFile, false, "game clock of 4294967295 seconds out of range at byte offset 8"},
        {"member's image", "VASTEL.GAM", gameFile, false, "not a creature file"},
        {"world map cut", "WORLDMAP.WMP", "WMAPV1.0", false, "WORLDMAP.WMP"},
    };
    cases[1].bytes[streamAt + 6] = char(cases[1].bytes[streamAt + 6] ^ 0x5A);
    PutU32(cases[4].bytes, gamefile::kGameSecondsOffset, 0xFFFFFFFFu);
    cases[5].bytes.replace(creatureAt, 4, "XRE ");
    // (Cut at a record's end, a set reads as a shorter whole one: the format has no count.)
    for (size_t cut : {size_t(0), size_t(5), size_t(9), size_t(13), streamAt + 3, set.size() / 2, set.size() - 1})
        cases.push_back({"save set cut at " + std::to_string(cut), "VASTEL.SAV", set.substr(0, cut), false,
                         cut < 8 ? "its signature is missing" : "VASTEL.SAV: "});
    for (size_t cut : {size_t(0), size_t(100), gamefile::kHeaderSize - 1, gamefile::kHeaderSize, gameFile.size() / 2,
                       gameFile.size() - 1})
        cases.push_back({"game file cut at " + std::to_string(cut), "VASTEL.GAM", gameFile.substr(0, cut), false,
                         "VASTEL.GAM: "});

    // The game as it runs now differs from the save.
    Game().m_worldTimer.m_gameTime += 4000;
    m_member->SetStoredHitPoints(int16_t(m_nMaximum - 2));
    const uint32_t clock = Game().m_worldTimer.m_gameTime;
    const CGameArea* area = Game().GetVisibleArea();
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(Folder(kDamaged));
        fs::copy(Folder(kGood), Folder(kDamaged));
        if (c.remove)
            fs::remove(FileOf(kDamaged, c.file));
        else
            WriteBytes(FileOf(kDamaged, c.file), c.bytes);
        LogCapture log;
        EXPECT_FALSE(Load(kDamaged));
        EXPECT_EQ(Game().m_bLoadChangedNothing, 1);
        const std::string why = Game().m_sLoadFailure.c_str();
        EXPECT_EQ(why.rfind(std::string(kDamaged) + "/", 0), 0u) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_TRUE(log.Contains(std::string("load game ") + kDamaged + " refused: " + why));
        EXPECT_EQ(Game().m_bGameInProgress, 1);
        EXPECT_EQ(Member(), m_member);
        EXPECT_EQ(m_member->GetStoredHitPoints(), m_nMaximum - 2);
        EXPECT_EQ(Game().m_worldTimer.m_gameTime, clock);
        EXPECT_EQ(Game().GetVisibleArea(), area);
    }
    // The good one loads, and the game is the saved one.
    ASSERT_TRUE(Load(kGood)) << Game().m_sLoadFailure.c_str();
    EXPECT_NE(Member(), m_member);
    EXPECT_EQ(Member()->GetStoredHitPoints(), m_nMaximum - 5);
}

// Header values out of their range load clamped, each with a log line naming the file and the
// offset: the zoom into 50..1000 percent (a huge one overflowed the view's conversion), the gold to 0.
TEST_F(SavedGameFaultsTest, HeaderValuesOutOfRangeAreClamped) {
    const std::string gameFile = ReadFile(FileOf(kGood, "VASTEL.GAM").string());
    struct SCase {
        size_t at;
        uint32_t value;
        const char* log;
    } cases[] = {
        {gamefile::kZoomOffset, 0xFFFFFFF0u, "zoom 4294967280 out of range at byte offset 128; taken as 1000"},
        {gamefile::kZoomOffset, 2000000000u, "zoom 2000000000 out of range at byte offset 128; taken as 1000"},
        {gamefile::kZoomOffset, 3u, "zoom 3 out of range at byte offset 128; taken as 50"},
        {gamefile::kZoomOffset, 120u, nullptr},
        {gamefile::kPartyGoldOffset, 0xFFFFFFFFu, "party gold -1 out of range at byte offset 24; taken as 0"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.value);
        std::string bytes = gameFile;
        PutU32(bytes, c.at, c.value);
        fs::remove_all(Folder(kDamaged));
        fs::copy(Folder(kGood), Folder(kDamaged));
        WriteBytes(FileOf(kDamaged, "VASTEL.GAM"), bytes);
        LogCapture log;
        ASSERT_TRUE(Load(kDamaged)) << Game().m_sLoadFailure.c_str();
        // The view may take the zoom on from there (to its own steps), inside the range.
        if (c.at == gamefile::kZoomOffset) {
            EXPECT_GE(Game().m_nZoomValue, 50);
            EXPECT_LE(Game().m_nZoomValue, 1000);
        } else {
            EXPECT_EQ(Game().m_nPartyGold, 0);
        }
        if (c.log != nullptr) EXPECT_TRUE(log.Contains(std::string(kDamaged) + "/VASTEL.GAM: " + c.log));
        else EXPECT_FALSE(log.Contains("out of range"));
    }
}

// A save whose area cannot be built fails after the reset: the game is ended rather than left
// empty, a save of what is left is refused, and the good slot stays as it was and loads.
TEST_F(SavedGameFaultsTest, ALoadThatFailsAfterTheResetEndsTheGameAndSavesNothing) {
    std::string gameFile = ReadFile(FileOf(kGood, "VASTEL.GAM").string());
    gameFile.replace(0x58, 8, std::string("NOWHERE\0", 8));
    fs::copy(Folder(kGood), Folder(kDamaged));
    WriteBytes(FileOf(kDamaged, "VASTEL.GAM"), gameFile);
    const auto good = Files(kGood);
    EXPECT_FALSE(Load(kDamaged));
    EXPECT_EQ(Game().m_bLoadChangedNothing, 0);
    EXPECT_EQ(Game().m_bGameInProgress, 0);
    EXPECT_NE(std::string(Game().m_sLoadFailure.c_str()).find("its area NOWHERE could not be built"), std::string::npos)
        << Game().m_sLoadFailure.c_str();
    Game().m_sSaveName = kGood;
    EXPECT_FALSE(Game().SaveGame(false, false, false, false));
    EXPECT_STREQ(Game().m_sSaveFailure.c_str(), "no game runs");
    EXPECT_EQ(Files(kGood), good);
    ASSERT_TRUE(Load(kGood)) << Game().m_sLoadFailure.c_str();
    EXPECT_EQ(Member()->GetStoredHitPoints(), m_nMaximum - 5);
}

// A full disk: every write into the save folder fails as a full disk does. The save is refused
// with the system's reason, the old slot keeps every byte, nothing staged is left behind.
TEST_F(SavedGameFaultsTest, AFullDiskRefusesTheSaveAndKeepsEverySlot) {
    const auto good = Files(kGood);
    platform::SetFaultHandler(FaultHandler);
    g_faultPoint = platform::kFaultWrite;
    g_faultError = ENOSPC;
    Game().m_nPartyGold = 4321;
    Game().m_sSaveName = kGood;
    EXPECT_FALSE(Game().SaveGame(false, false, false, false));
    EXPECT_STREQ(Game().m_sSaveFailure.c_str(), std::strerror(ENOSPC));
    Game().m_sSaveName = "000000009-New";
    EXPECT_FALSE(Game().SaveGame(false, false, false, false));
    g_faultPoint = nullptr;
    EXPECT_EQ(Files(kGood), good);
    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(m_saves)) folders.push_back(entry.path().filename().string());
    EXPECT_EQ(folders, std::vector<std::string>{kGood}) << "no new slot and nothing staged";
    ASSERT_TRUE(Load(kGood));
    EXPECT_NE(Game().m_nPartyGold, 4321);
}

// The engine killed between the steps that put a save in its slot, in a child process at the
// fault point: where folders trade places, after the trade (the slot holds the new save); where
// they cannot, after the old slot was moved aside (the next look at the folder puts it back). No
// slot is lost either way, and the next save goes through.
TEST_F(SavedGameFaultsTest, AKillBetweenTheReplacementsStepsLosesNoSlot) {
    struct SCase {
        const char* point;
        bool exchangeRefused;
        int32_t goldAfter;  // the slot's gold once the folder was looked at again
    } cases[] = {
        {platform::kFaultSlotExchanged, false, 777},
        {platform::kFaultSlotMovedAside, true, -1},
    };
    const int32_t goldBefore = Game().m_nPartyGold;
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.point);
        Save(kGood);
        const auto good = Files(kGood);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            platform::SetFaultHandler(FaultHandler);
            g_faultPoint = c.point;
            g_faultKills = true;
            g_refusedExchange = c.exchangeRefused ? c.point : nullptr;
            Game().m_nPartyGold = 777;
            Game().m_sSaveName = kGood;
            Game().SaveGame(false, false, false, false);
            ::_exit(3);  // the point was never reached
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

        const std::vector<CTextString> listed = Game().GetSaveGameList(false, false, false, true, true, false);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_STREQ(listed[0].c_str(), kGood);
        for (const auto& entry : fs::directory_iterator(m_saves))
            EXPECT_EQ(entry.path().filename().string().rfind(".replaced", 0), std::string::npos) << entry.path();
        if (c.goldAfter < 0) EXPECT_EQ(Files(kGood), good) << "the old copy back in its slot, whole";
        ASSERT_TRUE(Load(kGood)) << Game().m_sLoadFailure.c_str();
        EXPECT_EQ(Game().m_nPartyGold, c.goldAfter < 0 ? goldBefore : c.goldAfter);
        Game().m_nPartyGold = goldBefore;
        Save(kGood);
        for (const auto& entry : fs::directory_iterator(m_saves))
            EXPECT_EQ(entry.path().filename().string(), kGood) << "nothing staged or put aside is left";
    }
}

}  // namespace
}  // namespace test

