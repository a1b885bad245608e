// The screen bases' timers and key tables, the launch-option parser and the small records of the
// application object.
#include <gtest/gtest.h>

#include <vector>

#include "core/app/chat_history.h"
#include "core/app/frame_rate.h"
#include "core/app/launch_options.h"
#include "core/app/player_slot_states.h"
#include "screens/base/vastel_engine.h"
#include "messages/message_router.h"

namespace {

// Checks timers, key tables, launch options, player slots, packet filtering and chat history by
// calling them directly, with no window or game running. The timer tests share the global
// g_nFrameRate, which a scoped guard sets and puts back to 30, and a recording timer notes the
// accumulator at each firing, so a test can check both the frame and the remainder. The other
// tests build their own objects and compare fields after a few calls, with limits and refused
// input next to the accepted cases.
class CRecordingTimer : public CWarpTimer {
public:
    void Fire() override { m_fired.push_back(m_nAccumulator); }
    std::vector<int> m_fired;  // the accumulator left after each firing
};

// The rate is global, so the guard must live in the scope of the frames it governs. It puts back a
// fixed 30, not the rate it found, so guards must not be nested.
struct SFrameRate {
    explicit SFrameRate(unsigned rate) { g_nFrameRate = rate; }
    ~SFrameRate() { g_nFrameRate = 30; }
};

// A frame number for each firing of a timer over some frames.
std::vector<int> FiringFrames(CWarp& engine, CRecordingTimer& timer, int frames) {
    std::vector<int> result;
    for (int frame = 1; frame <= frames; ++frame) {
        // Compares the count around one update, so a frame is listed once however often the timer
        // fired in it. Frames are numbered from 1 in each call.
        const size_t before = timer.m_fired.size();
        engine.UpdateTimers();
        if (timer.m_fired.size() > before) result.push_back(frame);
    }
    return result;
}

}  // namespace

TEST(Timers, FireByTheFrameTimeAndKeepTheRemainder) {
    CWarp engine;
    {
        SFrameRate rate(40);
        CRecordingTimer timer;
        timer.m_nPeriod = 1000;
        engine.AddTimer(&timer);
        // Fits a step of 250 a frame at rate 40: the fourth frame reaches exactly 1000, so
        // reaching the period is enough to fire and nothing is left over.
        EXPECT_EQ(FiringFrames(engine, timer, 12), (std::vector<int>{4, 8, 12}));
        engine.RemoveTimer(&timer);
    }
    {
        SFrameRate rate(30);
        CRecordingTimer timer;
        timer.m_nPeriod = 1000;
        engine.AddTimer(&timer);
        EXPECT_EQ(FiringFrames(engine, timer, 10), (std::vector<int>{4, 7, 10}));
        // Fits a step of 333: four frames give 1332, leaving 332; three more give 1331, leaving
        // 331, then 330. A timer reset to zero on firing would need four frames each time.
        EXPECT_EQ(timer.m_fired, (std::vector<int>{332, 331, 330}));
    }
}

TEST(Timers, EveryFrameOneShotAndZeroPeriod) {
    SFrameRate rate(40);
    CWarp engine;
    CRecordingTimer every, once, zero;
    every.m_bEveryFrame = true;
    once.m_bOneShot = true;
    once.m_nPeriod = 500;
    engine.AddTimer(&every);
    engine.AddTimer(&once);
    engine.AddTimer(&zero);  // period 0: every frame, never a division by zero
    // At 250 a frame the one-shot's 500 is reached on frame 2, and six frames would let a
    // repeating timer fire three times, so a count of 1 shows that it stopped.
    for (int i = 0; i < 6; ++i) engine.UpdateTimers();
    EXPECT_EQ(every.m_fired.size(), 6u);
    EXPECT_EQ(once.m_fired.size(), 1u);
    EXPECT_FALSE(once.m_bRegistered);
    EXPECT_EQ(zero.m_fired.size(), 6u);
    // The one-shot took itself off the list when it fired; the other two stay registered.
    EXPECT_EQ(engine.m_timers.GetCount(), 2);
}

TEST(Timers, ATimerDestroyedFirstLeavesItsList) {
    CWarp engine;
    {
        CRecordingTimer timer;
        engine.AddTimer(&timer);
        EXPECT_EQ(engine.m_timers.GetCount(), 1);
    }
    EXPECT_EQ(engine.m_timers.GetCount(), 0);
    // Has no expectation of its own: walking the list after the timer's destruction must not reach
    // the dead object.
    engine.UpdateTimers();
}

TEST(KeyBindings, ZeroDelayAndRateTakeTheDefaults) {
    SFrameRate rate(30);
    CKeyBinding b('a');
    EXPECT_EQ(b.m_nRepeatDelay, 4);  // "Repeat Delay" 1 x 2 + 2
    EXPECT_EQ(b.m_nRepeatRate, 1);   // 30 / (31 + 1) + 1
    // Seeded with a value other than zero, so the 0 expected below can only come from SetRepeat.
    b.m_nRepeatCount = 9;
    // Delay and rate fall back separately: the 7 is kept while the zero rate becomes 1 again.
    b.SetRepeat(7, 0);
    EXPECT_EQ(b.m_nRepeatDelay, 7);
    EXPECT_EQ(b.m_nRepeatRate, 1);
    EXPECT_EQ(b.m_nRepeatCount, 0);
}

TEST(KeyBindings, TheDefaultTable) {
    std::vector<CKeyBinding> t(kDefaultKeyBindings);
    // The table is filled through a bare pointer, so the vector must already hold
    // kDefaultKeyBindings entries.
    InitDefaultKeyBindings(t.data());
    // A sample of the entries, looked up by index because a key may occur twice: 0x40000058 has
    // delay 255 at entry 95 and 4 at entry 102. Inserting a binding shifts the entries after it
    // and breaks these rows.
    const struct {
        int entry;
        int key;
        int delay;
    } cases[] = {
        {0, 27, 255},          {1, '1', 4},           {9, '9', 4},           {10, ' ', 255},
        {11, 'a', 4},          {36, 'z', 4},          {37, '0', 4},          {38, 8, 4},
        {39, 0x4000004D, 255}, {41, 0x40000050, 4},   {44, 0x40000051, 4},   {45, 0x40000046, 255},
        {47, 127, 4},          {48, 0x40000062, 255}, {57, 0x40000061, 255}, {58, '*', 255},
        {59, '+', 4},          {61, '-', 4},          {64, 0x4000003A, 255}, {75, 0x40000045, 255},
        {76, 0x40000053, 255}, {77, 13, 255},         {78, 96, 4},           {92, 61, 4},
        {93, 9, 1},            {94, 0xE5, 255},       {95, 0x40000058, 255}, {96, 0x4000004E, 4},
        {98, 0x40000054, 4},   {102, 0x40000058, 4},  {103, 0x40000063, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(t[size_t(c.entry)].m_nKey, c.key);
        EXPECT_EQ(t[size_t(c.entry)].m_nRepeatDelay, c.delay);
    }
    EXPECT_EQ(t[93].m_nRepeatRate, 1);
}

TEST(KeyBindings, TheBasicTable) {
    std::vector<CKeyBinding> t(kBasicKeyBindings);
    InitBasicKeyBindings(t.data());
    // The loop below indexes both arrays up to kBasicKeyBindings, so they must grow with it.
    const int keys[] = {27, 13, 0x40000046, '8', 9};
    const int delays[] = {255, 255, 255, 4, 1};
    for (int i = 0; i < kBasicKeyBindings; ++i) {
        EXPECT_EQ(t[size_t(i)].m_nKey, keys[i]);
        EXPECT_EQ(t[size_t(i)].m_nRepeatDelay, delays[i]);
    }
}

TEST(LaunchOptions, Switches) {
    SLaunchOptions o;
    const CTextString rest = ParseLaunchOptions(
        "  +host 5000 +connect 1.2.3.4:99 +name \"Ann Lee\" +password pw +loadgame +newgame +hostname Hall "
        "+location \"Keep Gate\" +maxplayers 4 +zul other  words",
        o);
    EXPECT_EQ(o.m_bHost, 1);
    EXPECT_STREQ(o.m_sPort.c_str(), "5000");
    EXPECT_EQ(o.m_bConnect, 0) << "+connect after +host is ignored";
    EXPECT_TRUE(o.m_sAddress.IsEmpty());
    EXPECT_STREQ(o.m_sPlayerName.c_str(), "Ann Lee");
    EXPECT_STREQ(o.m_sPassword.c_str(), "pw");
    EXPECT_EQ(o.m_bLoadGame, 1);
    // +newgame comes after +loadgame in the text and has no effect.
    EXPECT_EQ(o.m_bNewGame, 0);
    EXPECT_STREQ(o.m_sHostName.c_str(), "Hall");
    EXPECT_EQ(o.m_bLocation, 1);
    EXPECT_STREQ(o.m_sLocation.c_str(), "Keep Gate");
    EXPECT_EQ(o.m_nMaxPlayers, 4);
    EXPECT_EQ(o.m_bExpansion, 1);
    // Words that belong to no switch come back, each with one space before it, so the double space
    // in the input is gone. The address after the ignored +connect is not among them: it was still
    // consumed.
    EXPECT_STREQ(rest.c_str(), " other words");
}

TEST(LaunchOptions, ConnectSplitsAtTheColonAndHostNameNeedsHost) {
    SLaunchOptions o;
    ParseLaunchOptions("+hostname Early +connect example.org:47630 +host 1", o);
    EXPECT_EQ(o.m_bConnect, 1);
    EXPECT_STREQ(o.m_sAddress.c_str(), "example.org");
    // The later +host 1 is ignored together with its value, otherwise the port would read 1.
    EXPECT_STREQ(o.m_sPort.c_str(), "47630");
    EXPECT_EQ(o.m_bHost, 0);
    EXPECT_TRUE(o.m_sHostName.IsEmpty());
}

TEST(LaunchOptions, AnOpenQuoteOrAMissingValueDropsTheSwitch) {
    SLaunchOptions o;
    // The unclosed quote swallows everything to the end, so +zul is neither obeyed nor returned as
    // a leftover word.
    EXPECT_STREQ(ParseLaunchOptions("+name \"Ann +zul", o).c_str(), "");
    EXPECT_TRUE(o.m_sPlayerName.IsEmpty());
    EXPECT_EQ(o.m_bExpansion, 0);
    SLaunchOptions p;
    ParseLaunchOptions("+maxplayers", p);
    // With no value after the switch, the default of 6 stays.
    EXPECT_EQ(p.m_nMaxPlayers, 6);
    EXPECT_STREQ(ParseLaunchOptions("", p).c_str(), "");
}

TEST(LaunchOptions, CommandLineWordsKeepTheirSpaces) {
    const char* words[] = {"+name", "Ann Lee", "+zul"};
    // Only the word containing a space gets quotes; without them the parser would take Ann as the
    // name and Lee as a leftover.
    const CTextString text = JoinLaunchWords(3, words);
    EXPECT_STREQ(text.c_str(), "+name \"Ann Lee\" +zul");
    SLaunchOptions o;
    ParseLaunchOptions(text.c_str(), o);
    EXPECT_STREQ(o.m_sPlayerName.c_str(), "Ann Lee");
}

TEST(PlayerSlotStates, SlotsFromPeersOutside0To5AreRefused) {
    CPlayerSlotStates s;
    EXPECT_EQ(s.m_nLocalSlot, 255);
    EXPECT_TRUE(s.SetFirst(0, 11));
    EXPECT_TRUE(s.SetThird(5, 33));
    EXPECT_TRUE(s.SetFlag(5, 1));
    // The neighbours of the valid range, 255 as the local slot's initial value, and the lowest
    // int16_t.
    for (int16_t bad : {int16_t(-1), int16_t(6), int16_t(255), int16_t(-32768)}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(s.SetFirst(bad, 1));
        EXPECT_FALSE(s.SetSecond(bad, 1));
        EXPECT_FALSE(s.SetFlag(bad, 1));
        EXPECT_FALSE(s.SetThird(bad, 1));
    }
    // The refused calls all passed 1, so 11 and 33 still standing shows that no bad slot was
    // clamped or wrapped onto these two.
    EXPECT_EQ(s.m_slots[0].m_nFirst, 11);
    EXPECT_EQ(s.m_slots[5].m_nThird, 33);
    EXPECT_EQ(s.m_slots[5].m_nFlag, 1);
}

TEST(MessageRouter, HandedOverPackets) {
    const uint8_t kinds[] = {0, 1, 5, 8, 12, 18, 27, 28, 39, 40, 44, 45, 52, 57, 58};
    // Tries each kind from 0 to 63, so a kind wrongly added to the filter fails as surely as a
    // missing one.
    for (uint8_t k = 0; k < 64; ++k) {
        const uint8_t packet[] = {0xFF, 'C', k};
        const bool expected = std::find(std::begin(kinds), std::end(kinds), k) != std::end(kinds);
        EXPECT_EQ(CMessageRouter::IsHandOverMessage(packet), expected) << int(k);
    }
    // Kind 0 is on the accepted list, so only the wrong letter, or the wrong mark below, can cause
    // the refusal.
    const uint8_t wrongLetter[] = {0xFF, 'D', 0};
    const uint8_t wrongMark[] = {0xFE, 'C', 0};
    const uint8_t twoLetter[] = {0xFF, 'M', 'S'};
    EXPECT_FALSE(CMessageRouter::IsHandOverMessage(wrongLetter));
    EXPECT_FALSE(CMessageRouter::IsHandOverMessage(wrongMark));
    EXPECT_FALSE(CMessageRouter::IsHandOverMessage(std::span<const uint8_t>(wrongMark, 2)));
    EXPECT_FALSE(CMessageRouter::IsHandOverMessage({}));
    EXPECT_FALSE(CMessageRouter::IsHandOverMessage(twoLetter));
}

TEST(ChatHistory, KeepsTheNewestThirty) {
    CChatHistory chat;
    for (int i = 0; i < 35; ++i) chat.AddLine(("p" + std::to_string(i)).c_str(), ("m" + std::to_string(i)).c_str());
    EXPECT_EQ(chat.GetCount(), 30);
    // 35 lines against a limit of 30 drop the oldest five, 0 to 4. Senders and messages are
    // separate lists and must drop together, or names would slide onto other people's lines.
    EXPECT_STREQ(chat.m_messages.GetHead().c_str(), "m5");
    EXPECT_STREQ(chat.m_senders.GetHead().c_str(), "p5");
    EXPECT_STREQ(chat.m_messages.GetTail().c_str(), "m34");
    chat.Clear();
    EXPECT_EQ(chat.GetCount(), 0);
    EXPECT_EQ(chat.m_senders.GetCount(), 0);
}
