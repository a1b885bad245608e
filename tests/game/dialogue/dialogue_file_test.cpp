// The dialogue resource's layout: the writer's fixtures read back whole, agree with an independent
// Python reader, and damaged resources are refused naming the resource and the byte offset.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tool_run.h"
#include "game/dialogue/dialogue_file.h"
#include "writers/dialogue_writer.h"
#include "support/test_paths.h"

namespace {

// Checks that dialogue resources survive writing and reading, and that broken bytes are turned
// away with a located error. One shared fixture is written to bytes, parsed by CDialogueFileLayout
// and flattened by Dump into text, so that layouts and the Python reader's report compare as plain
// strings. The damage test patches or cuts a copy of those bytes, so its values depend on the
// fixture's 3 states and 5 transitions. Changing the fixture means checking that table again.
std::string Hex(const std::string& text) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // Unsigned, because a plain char of 0x80 or more may be negative and c >> 4 would then index
    // before the digits. Byte 0xE9 gives 14 and 9, so "e9".
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The lines the independent reader prints.
std::string Dump(const dialoguefile::CDialogueFileLayout& d) {
    // Of the header only the flags are printed. Table positions and counts stay out, so two
    // layouts that place their tables differently still compare equal.
    std::ostringstream o;
    o << "flags=" << d.m_header.m_nFlags << "\n";
    for (size_t i = 0; i < d.m_states.size(); ++i) {
        const dialoguefile::SState& s = d.m_states[i];
        o << "state " << i << " text=" << s.m_nText << " first=" << s.m_nFirstTransition
          << " count=" << s.m_nTransitionCount << " trigger=" << s.m_nTrigger << "\n";
    }
    for (size_t i = 0; i < d.m_transitions.size(); ++i) {
        const dialoguefile::STransition& t = d.m_transitions[i];
        o << "transition " << i << " flags=" << t.m_nFlags << " text=" << t.m_nText << " journal=" << t.m_nJournalText
          << " trigger=" << t.m_nTrigger << " action=" << t.m_nAction << " next=" << t.m_nextDialogue.View()
          << " state=" << t.m_nNextState << "\n";
    }
    // The labels and their order are part of the format: the Python report must match this text
    // exactly.
    const std::pair<const char*, const std::vector<std::string>*> tables[] = {
        {"state_trigger", &d.m_stateTriggers}, {"transition_trigger", &d.m_transitionTriggers}, {"action", &d.m_actions}};
    // Hex keeps each text on one line even when it holds a line break, as the first transition
    // trigger does, and an empty text still prints its label and index.
    for (const auto& [label, texts] : tables)
        for (size_t i = 0; i < texts->size(); ++i) o << label << " " << i << " " << Hex((*texts)[i]) << "\n";
    return o.str();
}

// Every field differs from its neighbours; the texts have no terminator and one is empty.
CDialogueBuilder Fixture() {
    CDialogueBuilder b;
    b.Flags(0x5);
    b.StateTrigger("True()").StateTrigger("  \tFalse()").StateTrigger("");
    b.TransitionTrigger("False()\r\nTrue()").TransitionTrigger("True()");
    b.Action("SetVariable(\"A\",\"GLOBAL\",1,0,0)");
    // Transitions belong to the state before them, so the states start at transitions 0, 2 and 2
    // with counts 2, 0 and 3.
    b.State(100, 2).Transition(0x13, 101, 102, 0, dialoguefile::kNone, "NEXTDLG", 3).Transition(0x8, 103);
    b.State(104, dialoguefile::kNone);
    b.State(105, 0)
        .Transition(0x6, dialoguefile::kNone, dialoguefile::kNone, 1, 0, "SECOND", 7)
        .Transition(0x21, 106)
        .Transition(0x400, 107);
    return b;
}

// Overwrites four bytes in the machine's byte order. There is no bounds check: at + 4 must not
// exceed d.size(). memcpy allows any alignment.
void PutU32(std::vector<uint8_t>& d, size_t at, uint32_t v) { std::memcpy(d.data() + at, &v, 4); }

}  // namespace

TEST(DialogueFile, WrittenResourcesReadBackWholeWithEitherHeader) {
    const CDialogueBuilder fixture = Fixture();
    for (bool old : {false, true}) {
        SCOPED_TRACE(old ? "48-byte header" : "52-byte header");
        const std::vector<uint8_t> bytes = fixture.Write(old);
        EXPECT_EQ(test::U32At(bytes, 12), old ? 48u : 52u);
        dialoguefile::CDialogueFileLayout read;
        std::string error;
        ASSERT_TRUE(read.Read(bytes, "FIXTURE.DLG", error)) << error;
        // The older header has no flags: the word at 48 is the first state's text.
        EXPECT_EQ(test::U32At(bytes, 48), old ? 100u : 5u);
        EXPECT_EQ(read.m_header.m_nFlags, old ? 0u : 5u);
        // The expectation comes from the builder, not from the bytes. The flags are set by hand
        // because the 48-byte header cannot carry the fixture's 5.
        dialoguefile::CDialogueFileLayout expected = fixture.Layout();
        expected.m_header.m_nFlags = old ? 0 : 5;
        EXPECT_EQ(Dump(read), Dump(expected));
        ASSERT_EQ(read.m_stateTriggers.size(), 3u);
        EXPECT_EQ(read.m_stateTriggers[1], "  \tFalse()");
        EXPECT_EQ(read.m_stateTriggers[2], "");
        EXPECT_EQ(read.m_transitions[0].m_nextDialogue.View(), "NEXTDLG");
        // The canonical layout of the reader's own writer reads back to the same parts.
        dialoguefile::CDialogueFileLayout again;
        ASSERT_TRUE(again.Read(read.Write(), "AGAIN.DLG", error)) << error;
        EXPECT_EQ(Dump(again), Dump(read));
        // The bytes are compared with a second write, not with the builder's, whose tables may be
        // placed differently. Writing what was just read must change nothing.
        EXPECT_EQ(again.Write(), read.Write());
    }
}

TEST(DialogueFile, AnIndependentReaderAgrees) {
    if (!test::HavePython()) GTEST_SKIP() << "python3 missing";
    test::TempDir dir;
    for (bool old : {false, true}) {
        const std::vector<uint8_t> bytes = Fixture().Write(old);
        const std::string file = dir / (old ? "old.dlg" : "new.dlg");
        // Built from the byte range, since a C string would stop at the first zero byte.
        ASSERT_TRUE(test::WriteFile(file, std::string(bytes.begin(), bytes.end())));
        dialoguefile::CDialogueFileLayout read;
        std::string error;
        ASSERT_TRUE(read.Read(bytes, "FIXTURE.DLG", error)) << error;
        std::string report;
        ASSERT_EQ(test::RunCommand("python3 " + test::SourcePath("/tests/game/dialogue/dlg_reader.py dump ") + file, report), 0);
        EXPECT_EQ(report, Dump(read));
    }
}

TEST(DialogueFile, TheHeaderFlagsAreReadOnlyWhereTheHeaderHoldsThem) {
    std::vector<uint8_t> bytes = Fixture().Write(false);
    EXPECT_EQ(dialoguefile::ReadHeaderFlags(bytes), 5u);
    // Here the state table starts at 48, so the flags word would overlap it. Reading it anyway
    // would give 100, the first state's text.
    EXPECT_EQ(dialoguefile::ReadHeaderFlags(Fixture().Write(true)), 0u);
    // The state table at 51: the word at 48 is not the header's.
    PutU32(bytes, 12, 51);
    EXPECT_EQ(dialoguefile::ReadHeaderFlags(bytes), 0u);
    // A bare header cut before the flags word.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 50);
    // The copy inherited 51 from the patch above. Putting 52 back leaves the length as the sole
    // reason for 0: only two of the four flag bytes remain.
    PutU32(cut, 12, 52);
    EXPECT_EQ(dialoguefile::ReadHeaderFlags(cut), 0u);
    EXPECT_EQ(dialoguefile::ReadHeaderFlags({}), 0u);
}

TEST(DialogueFile, DamagedResourcesAreRefusedNamingTheOffset) {
    const std::vector<uint8_t> good = Fixture().Write(false);
    dialoguefile::CDialogueFileLayout parsed;
    std::string error;
    ASSERT_TRUE(parsed.Read(good, "GOOD.DLG", error));
    // Table positions are taken from the sound header, so the patches below follow the tables
    // wherever the writer puts them.
    const uint32_t stateTable = test::U32At(good, 12);
    const uint32_t actionEntries = test::U32At(good, 40);
    // Some values would look harmless if the reader's arithmetic wrapped at 32 bits: 0x10000000
    // states of 16 bytes make 2^32, which wraps to 0, and a first transition of 0xFFFFFFFF plus a
    // count of 2 wraps to 1, inside the table of 5. A count that is too large is reported at the
    // field holding its table's position, so damage at 8 is named at 12. State 2 starts at
    // transition 2, so a count of 4 would reach 6.
    struct SCase {
        const char* what;
        size_t keep;  // bytes kept, 0 all
        size_t at;
        uint32_t value;
        size_t offset;  // named by the refusal
    } cases[] = {
        {"seven bytes", 7, 0, 0, 0},
        {"another signature", 0, 0, 0x20474C44 + 1, 0},
        {"another version", 0, 4, 0x312E3256, 0},
        {"a header cut at 30", 30, 0, 0, 28},
        {"the state count beyond the data", 0, 8, 0x10000000, 12},
        {"the state table past the end", 0, 12, uint32_t(good.size()), 12},
        {"the transition table wrapping 32 bits", 0, 20, 0xFFFFFFF0, 20},
        {"the state-trigger count beyond the data", 0, 28, 0x01000000, 24},
        {"the transition-trigger table past the end", 0, 32, 0xFFFFFFFF, 32},
        {"the action count beyond the data", 0, 44, 0x20000000, 40},
        {"a state's transitions past the table", 0, stateTable + 2 * 16 + 8, 4, stateTable + 2 * 16 + 4},
        {"a state's first transition wrapping", 0, stateTable + 4, 0xFFFFFFFF, stateTable + 4},
        {"an action text longer than the data", 0, actionEntries + 4, 0x7FFFFFFF, actionEntries},
        {"an action text at the end of 32 bits", 0, actionEntries, 0xFFFFFFFF, actionEntries},
        {"the resource cut in half", good.size() / 2, 0, 0, size_t(-1)},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        // A case either cuts or patches, never both: with keep set, at and value are ignored.
        if (c.keep != 0) bytes.resize(c.keep);
        else PutU32(bytes, c.at, c.value);
        dialoguefile::CDialogueFileLayout read;
        EXPECT_FALSE(read.Read(bytes, "DAMAGED.DLG", error));
        EXPECT_EQ(error.rfind("DAMAGED.DLG: ", 0), 0u) << error;
        // size_t(-1) marks the halved resource, where the first table found broken depends on the
        // layout, so any named offset will do.
        if (c.offset != size_t(-1))
            EXPECT_NE(error.find(" at byte offset " + std::to_string(c.offset)), std::string::npos) << error;
        else
            EXPECT_NE(error.find(" at byte offset "), std::string::npos) << error;
        // A refusal must leave no partial result, even when the damage sits in an action entry and
        // the states themselves are sound.
        EXPECT_TRUE(read.m_states.empty() && read.m_transitions.empty() && read.m_actions.empty());
    }
}
