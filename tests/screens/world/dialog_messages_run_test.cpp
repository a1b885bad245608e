// What the text, conversation and store-screen messages do on the world screen where they arrive:
// the speaker, the message area and the floating text of a line, conversation mode entered and
// ended, and a store visit recorded and closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/engine_mode.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "game/vel_game.h"
#include "messages/display/message_dialog_mode.h"
#include "messages/display/message_dialogue.h"
#include "messages/display/message_display.h"
#include "messages/message_router.h"
#include "projectiles/missile.h"
#include "rules/rule_book.h"
#include "resources/text/string_table.h"
#include "screens/panels/screen_store.h"
#include "screens/world_fixture.h"
#include "screens/world/screen_world_map.h"
#include "media/sound/sound_mixer.h"
#include "world/objects/game_floating_text.h"
#include "support/loopback_device.h"
#include "support/wave_capture.h"
#include "writers/dialogue_writer.h"
#include "writers/projectile_writer.h"
#include "writers/sound_writer.h"
#include "writers/string_table_writer.h"

namespace {

// String references: a name, a plain line, a line with a 1,800 ms voice.
constexpr int32_t kNameRef = 1;
constexpr int32_t kLineRef = 2;
constexpr int32_t kVoicedRef = 3;
constexpr uint32_t kNameColour = 0x4F7DA2;
constexpr uint32_t kTextColour = 0xD7C8A0;

std::string Coloured(uint32_t colour, const std::string& text) {
    char escape[16];
    std::snprintf(escape, sizeof escape, "^0x%08x", unsigned(colour | 0xFF000000u));
    return escape + text + "^-";
}

std::string Line(const std::string& name, const std::string& text) {
    return (name.empty() ? "" : Coloured(kNameColour, name) + ": ") + Coloured(kTextColour, text);
}

class DialogMessagesRunTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        g_nEngineMode = 0;
        m_app->m_pEngineStore = std::make_unique<CScreenStore>();
        ASSERT_TRUE(m_app->GetStringTable().OpenTable(0, "install:/dialog.tlk"));
        m_area = LoadedArea(0, "AR0100");
        Game().m_nVisibleArea = 0;
        Run("worldMessageBoxText = '' worldMessageBoxLength = 0 quickLootToggle = 1");
    }
    void TearDown() override {
        m_app->GetMessageRouter().DeleteQueuedMessages();
        WorldTest::TearDown();
    }
    void InstallFiles() override {
        const std::vector<int16_t> voice = SynthTone(440, 1.8, 22050, 1, 0.5);
        const std::vector<uint8_t> wave = WriteRiffWave(voice, 1, 22050);
        Install("override/VOICE18.wav", std::string(wave.begin(), wave.end()));
        const std::vector<CStringTableSource> sources = {
            {"", "", 0, 0, false},
            {"Maren", "", 0, 0, false},
            {"The bridge is out.", "", 0, 0, false},
            {"Hear me out.", "VOICE18", 0, 0, false},
        };
        const std::vector<uint8_t> table = WriteStringTable(sources);
        Install("dialog.tlk", std::string(table.begin(), table.end()));
        // A projectile whose resource shows its line over the creature that makes it.
        CProjectileFile saying;
        saying.m_nType = CProjectileFile::kTypePlain;
        saying.m_nExtFlags = 0x100000;
        saying.m_nStringRef = kLineRef;
        const std::vector<uint8_t> pro = WriteProjectileFile(saying);
        Install("override/TSAYP.pro", std::string(pro.begin(), pro.end()));
        Install("override/PROJECTL.IDS", "PROJECTL\n3 TSAYP\n");
        // A conversation that always starts, and one that never does.
        Install("override/TRIGGER.IDS", "IDS V1.0\n0x4020 False()\n0x4023 True()\n");
        for (const auto& [name, condition] : {std::pair{"TGREET", "True()"}, std::pair{"TNEVER", "False()"}}) {
            CDialogueBuilder dialogue;
            dialogue.StateTrigger(condition).State(kLineRef, 0);
            const std::vector<uint8_t> bytes = dialogue.Write();
            Install(std::string("override/") + name + ".dlg", std::string(bytes.begin(), bytes.end()));
        }
    }
    // The subtypes of the engine messages sent to the other player, in order; emptied.
    std::vector<int> TakeSent() {
        std::vector<int> subTypes;
        for (CPlayerMessageQueue& queue : Network().m_queues) {
            for (const CMessageRecord& record : queue.m_outgoing)
                if (record.m_data.size() > 2 && record.m_data[1] == 'C') subTypes.push_back(record.m_data[2]);
            queue.m_outgoing.clear();
        }
        m_app->GetMessageRouter().DeleteQueuedMessages();
        return subTypes;
    }
    static bool Has(const std::vector<int>& subTypes, int subType) {
        return std::find(subTypes.begin(), subTypes.end(), subType) != subTypes.end();
    }
    CGameSprite* Stranger(CPosition at = {700, 500}) {
        CGameSprite* c = NewCreature();
        c->AddToArea(m_area, at, 0, 0);
        m_area->UpdateObjectLists();
        c->m_name = "Stranger";
        return c;
    }
    CMessageDisplayStringRef* Display(int32_t speaker, int32_t text, int32_t target, int32_t floatMode,
                                      uint8_t inPrivate = 0) {
        auto* m = new CMessageDisplayStringRef(speaker, text, kNameColour, kTextColour, -1, target, target);
        m->m_nFloatMode = floatMode;
        m->m_bShowInPrivate = inPrivate;
        return m;
    }
    // Runs the message as a receiver does and answers the message area's new lines.
    std::string Shown(CEngineMessage* message) {
        Run("worldMessageBoxText = ''");
        message->Run();
        delete message;
        return Eval("worldMessageBoxText");
    }
    static CGameFloatingText* Floating(const CGameSprite& c) {
        return dynamic_cast<CGameFloatingText*>(FindObjectById(c.m_nFloatingTextId));
    }

    CGameArea* m_area = nullptr;
};

TEST_F(DialogMessagesRunTest, APartySpeakerIsNamedBySlotAndAnyOtherValueIsAStringReference) {
    EXPECT_EQ(Shown(Display(-2, kLineRef, -1, 0)), Line("", "The bridge is out.")) << "no member in slot 0";
    CGameSprite* wren = Member(0, m_area);
    wren->m_storedStats.m_nNameStrRef = 0xFFFFFFFFu;
    wren->m_name = "Wren";
    EXPECT_EQ(Shown(Display(-2, kLineRef, -1, 0)), Line("Wren", "The bridge is out."));
    EXPECT_EQ(Shown(Display(-3, kLineRef, -1, 0)), Line("", "The bridge is out.")) << "slot 1 is empty";
    EXPECT_EQ(Shown(Display(kNameRef, kLineRef, -1, 0)), Line("Maren", "The bridge is out."));
    // Values past the party's slots are string references that name nothing here, never slots.
    for (const int32_t outside : {-1, -8, -1000000, 0x7FFFFFFF})
        EXPECT_EQ(Shown(Display(outside, kLineRef, -1, 0)), Line("", "The bridge is out.")) << outside;
}

// A projectile whose resource carries the show-string flag puts its line in the message area,
// spoken by the creature that makes it, in that creature's colour and the line colour of the
// projectile's text.
TEST_F(DialogMessagesRunTest, AProjectilesStringReachesTheMessageAreaOverItsCaster) {
    Game().GetRuleBook().m_idsProjectl.Load("PROJECTL", false);
    CGameSprite* caster = Stranger();
    caster->m_storedStats.m_nNameStrRef = kNameRef;
    Run("worldMessageBoxText = ''");
    std::unique_ptr<CMissile> missile(CMissile::Create(4, caster, 1));
    ASSERT_NE(missile, nullptr);
    m_app->GetMessageRouter().ProcessMessages();
    std::string expected = Coloured(caster->GetNameColour() & 0xFFFFFF, "Maren") + ": " + Coloured(0xBED7D7, "The bridge is out.");
    EXPECT_EQ(Eval("worldMessageBoxText"), expected);
    // Without a creature to speak it the line stays unsaid.
    Run("worldMessageBoxText = ''");
    std::unique_ptr<CMissile> unsaid(CMissile::Create(4, nullptr, 1));
    m_app->GetMessageRouter().ProcessMessages();
    EXPECT_EQ(Eval("worldMessageBoxText"), "");
}

TEST_F(DialogMessagesRunTest, TheFloatModeTheDuplicateOptionAndAPrivateConversationDecideTheMessageArea) {
    struct SCase {
        int32_t floatMode;
        int32_t duplicate;
        int32_t state;
        uint8_t inPrivate;
        bool inArea;
        bool floats;
    };
    const SCase cases[] = {
        {0, 1, -1, 0, true, false},   {1, 1, -1, 0, true, true},     {1, 0, -1, 0, false, true},
        {2, 1, -1, 0, false, true},   {2, 0, -1, 0, false, true},    {0, 0, -1, 0, true, false},
        {0, 1, 1282, 0, false, false}, {0, 1, 1282, 1, true, false}, {0, 1, 386, 0, true, false},
        {1, 1, 1282, 0, false, true},
    };
    for (const SCase& c : cases) {
        CGameSprite* stranger = Stranger();
        Game().m_options.m_bDuplicateFloatingText = c.duplicate;
        Game().m_nInterfaceState = c.state;
        const std::string shown = Shown(Display(kNameRef, kLineRef, stranger->m_id, c.floatMode, c.inPrivate));
        EXPECT_EQ(shown, c.inArea ? Line("Maren", "The bridge is out.") : "")
            << c.floatMode << " " << c.duplicate << " " << c.state << " " << int(c.inPrivate);
        CGameFloatingText* floating = Floating(*stranger);
        EXPECT_EQ(floating != nullptr, c.floats) << c.floatMode;
        if (floating != nullptr) {
            EXPECT_STREQ(floating->m_sText.c_str(), "The bridge is out.");
            EXPECT_EQ(floating->m_nTicksLeft, 20);
            EXPECT_EQ(floating->m_nOwnerId, stranger->m_id);
            EXPECT_EQ(floating->m_pArea, m_area);
        }
    }
}

TEST_F(DialogMessagesRunTest, AVoicedLineFloatsForItsSoundAndAGoneTargetStillReachesTheMessageArea) {
    CGameSprite* stranger = Stranger();
    EXPECT_EQ(Shown(Display(kNameRef, kVoicedRef, stranger->m_id, 1)), Line("Maren", "Hear me out."));
    CGameFloatingText* floating = Floating(*stranger);
    ASSERT_NE(floating, nullptr);
    EXPECT_EQ(floating->m_nTicksLeft, 1800 / 60 + 15);
    // The next line reuses the text the creature shows.
    const int32_t first = stranger->m_nFloatingTextId;
    Shown(Display(kNameRef, kLineRef, stranger->m_id, 2));
    EXPECT_EQ(stranger->m_nFloatingTextId, first);
    EXPECT_EQ(Floating(*stranger)->m_nTicksLeft, 20);
    EXPECT_STREQ(Floating(*stranger)->m_sText.c_str(), "The bridge is out.");
    // A creature in no area gets no floating text; a gone one still has its line shown.
    CGameSprite* away = NewCreature();
    EXPECT_EQ(Shown(Display(kNameRef, kLineRef, away->m_id, 1)), Line("Maren", "The bridge is out."));
    EXPECT_EQ(away->m_nFloatingTextId, -1);
    EXPECT_EQ(Shown(Display(kNameRef, kLineRef, 0x12340001, 1)), Line("Maren", "The bridge is out."));
}

TEST_F(DialogMessagesRunTest, ADisplayTextOverItsObjectFloatsForTwentyTicks) {
    CGameSprite* stranger = Stranger();
    auto* text = new CMessageDisplayText(CTextString("Maren"), CTextString("Look out!"), kNameColour, kTextColour, -1,
                                         stranger->m_id, stranger->m_id);
    text->m_bOverObject = 1;
    EXPECT_EQ(Shown(text), Line("Maren", "Look out!"));
    ASSERT_NE(Floating(*stranger), nullptr);
    EXPECT_EQ(Floating(*stranger)->m_nTicksLeft, 20);
    EXPECT_STREQ(Floating(*stranger)->m_sText.c_str(), "Look out!");
}

TEST_F(DialogMessagesRunTest, ConversationModeBreaksOffTheOwnConversationStopsTheWorldAndItsEndRestoresIt) {
    CGameSprite* member = Member(0, m_area);
    CGameSprite* stranger = Stranger();
    // This machine's own conversation, between two others.
    World().m_pConversation->m_nInitiatorId = member->m_id;
    World().m_pConversation->m_nSpeakerId = stranger->m_id;
    Game().m_nInterfaceState = CScreenWorld::kStateDialog;
    Game().m_nTempCursor = 0;
    World().m_bContainerPanelOpen = 1;
    m_area->m_cViewport.SetViewPosition(120, 80, true);
    m_area->m_nScrollDirection = 3;
    Game().m_worldTimer.StartTime();
    CMessageEnterDialogMode enter(member->m_id, member->m_id);
    enter.Run();
    CMessageRouter& router = m_app->GetMessageRouter();
    std::vector<int32_t> brokenOff;
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        if (const auto* m = dynamic_cast<const CMessageInterruptDialog*>(router.GetQueued(i))) {
            EXPECT_EQ(m->m_bForced, 1);
            EXPECT_EQ(m->m_sourceId, m->m_targetId);
            brokenOff.push_back(m->m_targetId);
        }
    EXPECT_EQ(brokenOff, (std::vector<int32_t>{member->m_id, stranger->m_id}));
    // The target is this machine's: the private conversation state.
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateDialogB);
    EXPECT_EQ(World().m_bInControlOfDialog, 1);
    EXPECT_FALSE(Game().IsGameTimeRunning());
    EXPECT_TRUE(Game().IsPaused());
    EXPECT_EQ(World().m_bContainerPanelOpen, 0);
    EXPECT_EQ(World().m_ptConversationStart.x, 120);
    EXPECT_EQ(World().m_ptConversationStart.y, 80);
    EXPECT_EQ(World().m_conversationArea, CResourceName("AR0100"));
    EXPECT_EQ(m_area->m_nScrollDirection, 0);
    EXPECT_EQ(Game().m_nTempCursor, CVelGame::kTempCursorOwn);
    EXPECT_EQ(Eval("quickLootToggle"), "0");
    EXPECT_STREQ(m_app->GetStringTable().GetTokens().GetOrAdd("PLAYER1").c_str(), member->GetName().c_str());
    router.DeleteQueuedMessages();

    // Its end: the world runs again, and the end is not sent back to where it came from.
    CMessageEndDialog end(1);
    end.Run();
    EXPECT_EQ(Game().m_nInterfaceState, CScreenWorld::kStateFree);
    EXPECT_TRUE(Game().IsGameTimeRunning());
    EXPECT_FALSE(Game().IsPaused());
    for (int i = 0; i < router.GetQueuedCount(); ++i)
        EXPECT_EQ(dynamic_cast<const CMessageEndDialog*>(router.GetQueued(i)), nullptr);
}

TEST_F(DialogMessagesRunTest, AStoreVisitIsRecordedWhereItIsThisMachinesAndClosedByTheEnd) {
    CGameSprite* customer = Member(0, m_area);
    CObjectSpecifier proprietor;
    CObjectSpecifier buyer = customer->GetObjectSpecifier();
    buyer.m_instanceID = customer->m_id;
    CScreenStore& store = *m_app->GetEngineStore();

    // Outside a session every visit is this machine's own.
    CMessageStartStore start(proprietor, buyer, CResourceName("STO4101"), -1, customer->m_id);
    start.Run();
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(store.m_store, CResourceName("STO4101"));
    EXPECT_EQ(store.m_nCustomerId, customer->m_id);
    EXPECT_EQ(World().m_bStoreVisitOwn, 1);
    // A conversation meanwhile leaves the panels of the store's world alone.
    m_app->m_pActiveEngine = &store;
    World().m_bContainerPanelOpen = 1;
    CMessageEnterDialogMode(customer->m_id, customer->m_id).Run();
    EXPECT_EQ(World().m_bContainerPanelOpen, 1);
    World().m_bContainerPanelOpen = 0;
    Game().m_nInterfaceState = CScreenWorld::kStateFree;
    // The end of the visit brings the world screen back to the front.
    CMessageEndStore end;
    end.Run();
    EXPECT_EQ(m_app->GetActiveEngine(), static_cast<CWarp*>(&World()));
    m_app->m_pActiveEngine = nullptr;
    EXPECT_FALSE(store.IsOpen());
    // Only the customer's in-store marks of the opening and the closing are told.
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 2) << "no shared bag: nothing more to tell";

    // A host whose players share bags: a client's customer opens the bag here too and the host
    // records the visit; this machine's close of its own shared bag tells the others.
    OpenSession(true, 1, 2);
    CMultiplayerSettings& settings = Game().m_multiplayerSettings;
    settings.m_nSharedOption = 1;
    customer->m_ownerPlayerId = 2;
    start.Run();
    EXPECT_TRUE(store.IsOpen());
    EXPECT_EQ(settings.m_bStoreVisit, 1);
    EXPECT_EQ(settings.m_nStoreVisitPlayerId, 2);
    EXPECT_EQ(World().m_bStoreVisitOwn, 0);
    end.Run();
    EXPECT_EQ(settings.m_bStoreVisit, 0);
    EXPECT_EQ(settings.m_nStoreVisitPlayerId, 0);
    EXPECT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 4) << "not this machine's visit: only its in-store marks";

    customer->m_ownerPlayerId = 1;
    World().StartStore(proprietor, buyer, CResourceName("STO4101"), false, true, true);
    EXPECT_EQ(World().m_bStoreVisitOwn, 1);
    World().CloseStore();
    ASSERT_EQ(Network().m_queues[1].m_outgoing.size(), 1u) << "to the other player";
    EXPECT_EQ(Network().m_queues[1].m_outgoing.front().m_data[2], CMessageEndStore::kSubType);
    // A shared bag from a conversation that asks no permission is the game's store check's: with a
    // member in another area it stays shut, the check's reason told.
    CGameSprite* away = Member(1, LoadedArea(1, "AR0200"));
    m_app->GetMessageRouter().DeleteQueuedMessages();
    World().StartStore(proprietor, buyer, CResourceName("STO4101"), true, true, false);
    EXPECT_FALSE(store.IsOpen());
    ASSERT_EQ(m_app->GetMessageRouter().GetQueuedCount(), 1);
    const auto* told = dynamic_cast<const CMessageDisplayStringRef*>(m_app->GetMessageRouter().GetQueued(0));
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(told->m_nTextRef, 0xF0036B);
    m_app->GetMessageRouter().DeleteQueuedMessages();
    away->RemoveFromArea();
    away->AddToArea(m_area, CPosition{520, 500}, 0, 0);
    m_area->UpdateObjectLists();
    World().StartStore(proprietor, buyer, CResourceName("STO4101"), true, true, false);
    EXPECT_TRUE(store.IsOpen()) << "the party together";
    World().CloseStore();
    m_app->GetMessageRouter().DeleteQueuedMessages();
    // Without a customer a session's visit ends at once.
    buyer.m_instanceID = 0x12340001;
    settings.m_bStoreVisit = 1;
    World().StartStore(proprietor, buyer, CResourceName("STO4101"), true, false, true);
    EXPECT_EQ(settings.m_bStoreVisit, 0);
    EXPECT_FALSE(store.IsOpen());
}

// A conversation this machine starts puts the others into conversation mode first, and the end
// of one it controls takes them out again; a player who only watches sends no end.
TEST_F(DialogMessagesRunTest, AConversationsStartAndEndAreAnnouncedByTheMachineThatControlsIt) {
    OpenSession(true, 1, 2);
    CGameSprite* member = Member(0, m_area);
    member->m_ownerPlayerId = 1;
    TakeSent();
    ASSERT_TRUE(World().StartDialog(*member, *member, false, false, CResourceName("TGREET"), 0, -1, 0, 0,
                                        CResourceName(), CTextString()));
    std::vector<int> sent = TakeSent();
    ASSERT_FALSE(sent.empty());
    // Whether it pauses goes first, then the others enter conversation mode.
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[0], 103);
    EXPECT_EQ(sent[1], CMessageEnterDialogMode::kSubType);
    EXPECT_EQ(World().m_bInControlOfDialog, 1);
    World().EndDialog();
    EXPECT_TRUE(Has(TakeSent(), CMessageEndDialog::kSubType));
    EXPECT_EQ(World().m_bConversationShown, 0);

    // No state starts: the mode entered is left again at once.
    EXPECT_FALSE(World().StartDialog(*member, *member, false, false, CResourceName("TNEVER"), 0, -1, 0, 0,
                                         CResourceName(), CTextString()));
    sent = TakeSent();
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[1], CMessageEnterDialogMode::kSubType);
    EXPECT_TRUE(Has(sent, CMessageEndDialog::kSubType));
    EXPECT_EQ(World().m_bInControlOfDialog, 0);

    // About a creature another player controls this machine watches, and its end sends nothing.
    member->m_ownerPlayerId = 2;
    ASSERT_TRUE(World().StartDialog(*member, *member, false, false, CResourceName("TGREET"), 0, -1, 0, 0,
                                        CResourceName(), CTextString()));
    EXPECT_EQ(World().m_bInControlOfDialog, 0);
    TakeSent();
    World().EndDialog();
    EXPECT_FALSE(Has(TakeSent(), CMessageEndDialog::kSubType));
}

// The line's voice through OpenAL Soft's loopback device, rendered by the test.
class DialogVoiceTest : public DialogMessagesRunTest {
protected:
    static constexpr int kSpeechChannel = 7;
    void SetUp() override {
        m_device.ServeTheMixer();
        DialogMessagesRunTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        m_mixer = m_app->GetSoundMixer();
        m_mixer->Init(12, 21);
        ASSERT_TRUE(m_mixer->IsEnabled()) << "the loopback device did not open";
        m_mixer->SetActiveOwner(m_area);
        m_mixer->SetListenerPosition(700, 500, 0);
        Game().m_options.m_bEnvironmentalAudio = 0;
        Hear(kSpeechChannel);
    }
    void TearDown() override {
        m_mixer->Close();
        m_device.Forget();
        test::LoopbackDevice::StopServingTheMixer();
        DialogMessagesRunTest::TearDown();
    }
    // Only the channel is heard.
    void Hear(int heard) {
        for (int channel = 0; channel <= 20; ++channel) {
            m_mixer->SetChannelBaseVolume(channel, 100);
            m_mixer->SetChannelVolume(channel, channel == heard ? 100 : 0);
        }
    }
    // The level of the next half second of the mix.
    double Listen() {
        const double from = m_device.Seconds();
        m_device.RenderUntil(from + 0.5);
        const std::string path = InstallPath("heard.wav");
        EXPECT_TRUE(m_device.Write(path));
        return test::SoxStat(path, from + 0.05, 0.4).rms;
    }

    test::LoopbackDevice m_device;
    CSoundMixer* m_mixer = nullptr;
};

TEST_F(DialogVoiceTest, TheVoiceIsHeardOnTheSpeechChannelOnlyWhenAskedForAndTheTargetIsThere) {
    CGameSprite* stranger = Stranger();
    Shown(Display(kNameRef, kVoicedRef, stranger->m_id, 0));
    EXPECT_GT(Listen(), 0.05) << "on channel 7";
    m_mixer->StopAllSounds();
    EXPECT_LT(Listen(), 0.001);
    // Channel 7 silenced: nothing else carries it.
    Hear(kSpeechChannel + 1);
    Shown(Display(kNameRef, kVoicedRef, stranger->m_id, 0));
    EXPECT_LT(Listen(), 0.001);
    m_mixer->StopAllSounds();
    Hear(kSpeechChannel);
    // Without the play-sound flag, and about a gone object, the line is silent.
    CMessageDisplayStringRef* quiet = Display(kNameRef, kVoicedRef, stranger->m_id, 0);
    quiet->m_bPlaySound = 0;
    EXPECT_EQ(Shown(quiet), Line("Maren", "Hear me out."));
    EXPECT_LT(Listen(), 0.001);
    EXPECT_EQ(Shown(Display(kNameRef, kVoicedRef, 0x12340001, 0)), Line("Maren", "Hear me out."));
    EXPECT_LT(Listen(), 0.001);
}

// The world map's encounter notice: the engine string's words in the message box, its sound on
// the interface's channel 6 and on no other.
TEST_F(DialogVoiceTest, TheEncounterNoticeShowsItsWordsAndPlaysItsSoundOnTheInterfaceChannel) {
    std::vector<int32_t> remap(0x4C6, -1);
    remap[0x4C5] = kVoicedRef;
    m_app->GetStringTable().SetRemap(CStringTable::kEngineStringBase, int(remap.size()), remap.data());
    for (const int heard : {6, kSpeechChannel}) {
        Hear(heard);
        Run("worldMessageBoxText = ''");
        CScreenWorldMap::ShowEncounterNotice();
        EXPECT_NE(Eval("worldMessageBoxText").find("Hear me out."), std::string::npos) << heard;
        if (heard == 6) EXPECT_GT(Listen(), 0.05);
        else EXPECT_LT(Listen(), 0.001) << "heard on channel " << heard;
        m_mixer->StopAllSounds();
    }
}

}  // namespace
