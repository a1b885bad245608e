// The journal over a real script state holding the sample UI script's journal functions: entries
// filed by chapter, done-marks, removals, the player's notes and their edits, and the saved records.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "game/game_fixture.h"
#include "game/progress/quest_log.h"
#include "resources/text/string_overrides.h"
#include "resources/text/string_table.h"
#include "resources/names/variable_hash.h"
#include "support/test_paths.h"
#include "ui/script_calls/script_arguments.h"

namespace test {
namespace {

class QuestLogTest : public GameTest {
public:
    using GameTest::Game;
    using GameTest::OpenSession;
    void SetUp() override {
        GameTest::SetUp();
        Start();
        // The sample's journal block, as the UI script defines it.
        std::ifstream file(SourceDir() + "/sample/scripts/includes.lua");
        std::stringstream text;
        text << file.rdbuf();
        const std::string all = text.str();
        const size_t at = all.find("-- The journal's side of the UI");
        ASSERT_NE(at, std::string::npos);
        Script(all.substr(at).c_str());
        RegisterGlobalServiceFunctions(L);
        m_app->GetStringTable().GetOverrides().Load();
        // One member of this machine's: the notes are seen by its slot.
        Game().m_aPartyIds[0] = Game().m_aPortraitIds[0] = NewCreature()->m_id;
        Game().m_nCharacterCount = 1;
    }
    CQuestLog& Log() { return Game().m_questLog; }
    void SetChapter(int chapter) { Game().m_globalVariables->SetInt("CHAPTER", chapter); }
    // Each chapter that holds entries as "c:text/kind,text/kind", chapters joined by spaces.
    std::string Chapters() {
        std::string out;
        for (int c = 0; c < CQuestLog::kChapters; ++c) {
            const CPointerList& list = Log().GetChapter(c);
            if (list.IsEmpty()) continue;
            out += (out.empty() ? "" : " ") + std::to_string(c) + ":";
            bool first = true;
            for (CPointerList::Position p = list.GetHeadPosition(); p != nullptr;) {
                const auto* e = static_cast<const CQuestEntry*>(list.GetNext(p));
                out += (first ? "" : ",") + std::to_string(int32_t(e->m_nText)) + "/" + std::to_string(e->m_nKind);
                first = false;
            }
        }
        return out;
    }
    std::string Eval(const std::string& expression) {
        Script(("evaluated = tostring(" + expression + ")").c_str());
        lua_getglobal(L, "evaluated");
        const std::string out = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return out;
    }
};

// Adds, done-marks and removals against the chapters, each case from an empty journal.
TEST_F(QuestLogTest, EntriesKeepTheirChapterAndOnlyOpenOnesUpToTheCurrentChapterAreMarkedDone) {
    struct Case {
        const char* what;
        void (*act)(QuestLogTest&);
        const char* chapters;
    } cases[] = {
        {"an entry already in an earlier chapter only takes the new kind",
         [](QuestLogTest& t) {
             t.SetChapter(1);
             t.Log().AddEntry(500, 1);
             t.SetChapter(4);
             t.Log().AddEntry(500, 4);
         },
         "1:500/4"},
        {"done-marking finds an open entry of an earlier chapter",
         [](QuestLogTest& t) {
             t.SetChapter(2);
             t.Log().AddEntry(500, 1);
             t.SetChapter(3);
             t.Log().MarkEntryDone(500);
         },
         "2:500/2"},
        {"nor one of a later chapter than the current",
         [](QuestLogTest& t) {
             t.SetChapter(5);
             t.Log().AddEntry(500, 1);
             t.SetChapter(4);
             t.Log().MarkEntryDone(500);
         },
         "5:500/1"},
        {"only open entries become done",
         [](QuestLogTest& t) {
             t.Log().AddEntry(500, 4);
             t.Log().MarkEntryDone(500);
             t.Log().MarkEntryDone(777);
         },
         "0:500/4"},
        {"CHAPTER 40 files into chapter 29", [](QuestLogTest& t) { t.SetChapter(40); t.Log().AddEntry(500, 1); },
         "29:500/1"},
        {"CHAPTER -1 files into chapter 0 and stops the done-marking",
         [](QuestLogTest& t) {
             t.SetChapter(-1);
             t.Log().AddEntry(500, 1);
             t.Log().MarkEntryDone(500);
         },
         "0:500/1"},
        {"two entries of one time swap places at every sort",
         [](QuestLogTest& t) {
             t.Log().AddEntryAt(500, 0, 9000, 1);
             t.Log().AddEntryAt(501, 0, 9000, 1);
             t.Log().AddEntryAt(502, 0, 4500, 1);
             t.Log().SortChapter(0);
         },
         "0:501/1,500/1,502/1"},
        {"newest first; a removal takes only the first of that text",
         [](QuestLogTest& t) {
             t.Log().AddEntryAt(500, 0, 4500, 1);
             t.Log().AddEntryAt(501, 3, 9000, 1);
             t.Log().AddEntryAt(502, 0, 9000, 4);
             t.Log().RemoveEntry(501);
             t.Log().RemoveEntry(999);
         },
         "0:502/4,500/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log().Clear();
        SetChapter(0);
        c.act(*this);
        EXPECT_EQ(Chapters(), c.chapters);
    }
    // The UI heard of the done-mark (time -1 keeps its time) and of the removal.
    Log().Clear();
    SetChapter(0);
    Script("journalEntries = {} journalRead = {}");
    Log().AddEntryAt(600, 0, 4500, 1);
    EXPECT_EQ(Eval("journalEntries[600].time"), "4500");
    Log().MarkEntryDone(600);
    EXPECT_EQ(Eval("journalEntries[600].kind"), "2");
    EXPECT_EQ(Eval("journalEntries[600].time"), "4500");
    Log().RemoveEntry(600);
    EXPECT_EQ(Eval("journalEntries[600]"), "nil");
    EXPECT_EQ(Chapters(), "");
}

// The player's notes through the UI's global functions: at the end of the current chapter without
// a sort, under a new override reference; edited in the chapter the UI shows, and deleted by an
// empty edit.
TEST_F(QuestLogTest, ANoteGoesToTheEndOfTheChapterUnsortedAndAnEmptyEditDeletesIt) {
    const uint8_t mask = Game().GetLocalPartyMask();
    SetChapter(2);
    Log().AddEntryAt(500, 2, 4500, 1);
    Log().AddEntryAt(501, 2, 9000, 1);
    ASSERT_EQ(Chapters(), "2:501/1,500/1");
    Script("Velmora_OnAddUserEntry('') Velmora_OnAddUserEntry('Ask the clerk about the ledger.')");
    const CPointerList& chapter = Log().GetChapter(2);
    ASSERT_EQ(chapter.GetCount(), 3) << "an empty note is refused";
    const auto* note = static_cast<const CQuestEntry*>(chapter.GetTail());
    const int32_t reference = int32_t(note->m_nText);
    EXPECT_GE(reference, CStringOverrides::kFirstAddedReference);
    EXPECT_EQ(note->m_nKind, 0);
    EXPECT_EQ(note->m_nVisibility, mask);
    CTextString text;
    ASSERT_TRUE(m_app->GetStringTable().GetOverrides().Get(reference, text));
    EXPECT_STREQ(text.c_str(), "Ask the clerk about the ledger.");
    EXPECT_EQ(Eval("journalEntries[" + std::to_string(reference) + "].kind"), "0");

    // A note placed among the entries the visibility shares: before the second of them.
    Log().AddUserEntryAt(CTextString("Second thoughts."), 1, 2, 100, 0xFF, 0, -1);
    EXPECT_EQ(static_cast<const CQuestEntry*>(chapter.GetAt(chapter.FindIndex(1)))->m_nKind, 0);

    // The edit looks in the chapter the UI script names.
    Script("chapter = 2");
    Script(("Velmora_OnEditUserEntry(" + std::to_string(reference) + ", 'Ask the clerk twice.')").c_str());
    ASSERT_TRUE(m_app->GetStringTable().GetOverrides().Get(reference, text));
    EXPECT_STREQ(text.c_str(), "Ask the clerk twice.");
    Script("chapter = 3");
    Script(("Velmora_OnEditUserEntry(" + std::to_string(reference) + ", '')").c_str());
    EXPECT_EQ(chapter.GetCount(), 4) << "not in the chapter the UI shows";
    Script("chapter = 2");
    Script(("Velmora_OnEditUserEntry(" + std::to_string(reference) + ", '')").c_str());
    EXPECT_EQ(chapter.GetCount(), 3);
    EXPECT_FALSE(m_app->GetStringTable().GetOverrides().Get(reference, text));
    EXPECT_EQ(Eval("journalEntries[" + std::to_string(reference) + "]"), "nil") << "removeUserEntry was called";

    // Removed from the UI by its reference.
    Script("Velmora_OnRemoveUserEntry(500)");
    EXPECT_EQ(Log().FindVisibleIndex(2, 0xFF, 500), -1);
}

// The journal menu's field and buttons: Add files the typed note, Edit and Delete act on the
// newest note (of one moment, the later reference) in the chapter it was written in.
TEST_F(QuestLogTest, TheJournalsButtonsAddEditAndDeleteTheNewestNote) {
    SetChapter(2);
    Script("chapter = 0 journalNoteEdit = 'First thought.' journalAddNote()"
           " journalNoteEdit = 'Second thought.' journalAddNote()");
    EXPECT_EQ(Eval("journalNoteEdit"), "") << "the field empties";
    const CPointerList& chapter = Log().GetChapter(2);
    ASSERT_EQ(chapter.GetCount(), 2);
    const int32_t first = int32_t(static_cast<const CQuestEntry*>(chapter.GetHead())->m_nText);
    const int32_t second = int32_t(static_cast<const CQuestEntry*>(chapter.GetTail())->m_nText);
    EXPECT_EQ(Eval("journalNewestNote()"), std::to_string(second));
    Script("journalNoteEdit = 'Second, reworded.' journalEditNote()");
    CTextString text;
    ASSERT_TRUE(m_app->GetStringTable().GetOverrides().Get(second, text));
    EXPECT_STREQ(text.c_str(), "Second, reworded.") << "edited in its own chapter, not the page's 0";
    Script("journalDeleteNote()");
    ASSERT_EQ(chapter.GetCount(), 1);
    EXPECT_EQ(Eval("journalNewestNote()"), std::to_string(first));
    Script("journalNoteEdit = '' journalEditNote()");
    EXPECT_EQ(chapter.GetCount(), 0) << "an empty edit deletes";
    EXPECT_EQ(Eval("journalNewestNote()"), "nil");
    Script("journalNoteEdit = '' journalAddNote() journalDeleteNote()");
    EXPECT_EQ(chapter.GetCount(), 0) << "nothing to add, nothing to delete";
}

// Written and read back, the records give the same chapters, notes and kinds.
TEST_F(QuestLogTest, RecordsWrittenAndReadBackGiveTheSameChapters) {
    SetChapter(29);
    Log().AddEntryAt(500, 29, 4500, 1);
    Log().AddEntryAt(501, 0, 9000, 2);
    Log().AddUserEntry(CTextString("A note."), -1, 0);
    const std::string before = Chapters();
    std::vector<gamefile::SJournalEntry> records;
    Log().WriteEntries(records);
    ASSERT_EQ(records.size(), 3u);
    Log().Clear();
    Log().ReadEntries(records, Game().m_worldTimer);
    EXPECT_EQ(Chapters(), before);
}

}  // namespace
}  // namespace test
