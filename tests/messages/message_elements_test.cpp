// The shared payload elements against the vectors of an independent encoder: read by our readers,
// produced by our writers; and the crafted lengths and references a peer may send.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "game_fixture.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/object_id_table.h"
#include "messages/message_elements.h"
#include "resources/names/resource_name.h"
#include "rules/item_instance.h"
#include "script/object_specifier.h"
#include "script/script_action.h"
#include "messages/element_vectors.h"
#include "writers/item_writer.h"

namespace {

// Holds the shared element writers and readers against bytes from an independent encoder, first
// with a table of matching pairs and then with damaged copies of the same bytes. SetUp installs
// the item file that the item record names and registers a creature under the owner and remote ids
// of the vectors, so that their references resolve to m_nLocal. Guard and FullAction rebuild the
// values behind the vectors, and SameSpecifier and SameAction judge what the readers return. These
// values and the script's output belong together, so a change to one needs the same change in the
// other.
class MessageElementsTest : public test::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // An item file for the record's name, so that the read item keeps it.
        const std::vector<uint8_t> sword = WriteItemFile(SItemFile{});
        Install("override/SWORD1.itm", std::string(sword.begin(), sword.end()));
        Start();
        CGameSprite* creature = NewCreature();
        // Both directions of the mapping are prepared: the creature carries its owner and remote
        // id, and the table added to below leads from that pair back to the local id.
        creature->m_ownerPlayerId = test::kOwner;
        creature->m_ownerObjectId = test::kRemote;
        m_nLocal = creature->m_id;
        Game().m_remoteIds.Add(test::kOwner, test::kRemote, m_nLocal, false);
        m_vectors = test::LoadElementVectors();
        // The first test has thirteen cases and loops over them, not over the vectors. Without
        // this count a new vector that no case names would go unnoticed.
        ASSERT_EQ(m_vectors.size(), 13u);
    }

    CObjectSpecifier Guard() const {
        // The last argument is a local object id. In the record it becomes the pair of owner and
        // remote id, so the bytes do not depend on which id the creature got here.
        CObjectSpecifier s(2, 1, 3, 4, 5, 1, 0x11, m_nLocal);
        s.m_name = "Guard";
        s.m_functions[0] = 1;
        s.m_functions[1] = 2;
        return s;
    }
    CScriptAction FullAction() const {
        CScriptAction a(7, CPosition{100, -50}, 1, -2);
        a.m_parameter3 = 3;
        a.m_actorSpecifier = Guard();
        a.m_text1 = "GLOBAL";
        a.m_text2 = "Var";
        // Set to 1 so that the round trip can show that the flags are not carried: the action that
        // is read back must have 0.
        a.m_internalFlags = 1;
        return a;
    }

    int32_t m_nLocal = -1;
    std::map<std::string, std::vector<uint8_t>> m_vectors;
};

// The name and the function list are compared besides the type and id fields, so a reader that
// loses either is noticed. Making one side a std::string compares the names as text and not as
// pointers.
bool SameSpecifier(const CObjectSpecifier& a, const CObjectSpecifier& b) {
    return a.EqualsTypeAndId(b) && std::string(a.m_name.c_str()) == b.m_name.c_str() &&
           std::equal(std::begin(a.m_functions), std::end(a.m_functions), std::begin(b.m_functions));
}

// The internal flags are left out of the comparison: the action written has 1 and the one read has
// 0, so including them would fail the action case.
bool SameAction(const CScriptAction& a, const CScriptAction& b) {
    return a.m_actionID == b.m_actionID && SameSpecifier(a.m_actorSpecifier, b.m_actorSpecifier) &&
           SameSpecifier(a.m_targetSpecifier, b.m_targetSpecifier) &&
           SameSpecifier(a.m_thirdSpecifier, b.m_thirdSpecifier) && a.m_parameter1 == b.m_parameter1 &&
           a.m_parameter2 == b.m_parameter2 && a.m_parameter3 == b.m_parameter3 &&
           std::string(a.m_text1.c_str()) == b.m_text1.c_str() && std::string(a.m_text2.c_str()) == b.m_text2.c_str() &&
           a.m_point.x == b.m_point.x && a.m_point.y == b.m_point.y;
}

TEST_F(MessageElementsTest, OurWritersProduceTheEncodersBytesAndOurReadersReadThemBack) {
    struct Case {
        const char* vector;
        std::function<void(CByteWriter&)> write;
        // Reads the whole vector; true when what was read is the value written.
        std::function<bool(CByteReader&)> read;
    };
    // The cases hold these locals by reference, so they must live until the loop over the cases is
    // done.
    const CObjectSpecifier guard = Guard();
    const CScriptAction full = FullAction();
    CItemInstance sword;
    sword.ConstructFromRecord(CResourceName("SWORD1"), 3, 0, 1, 0x100, 5);
    CItemInstance empty;
    empty.ConstructFromRecord(CResourceName(), 0, 0, 0, 0, 0);
    const Case cases[] = {
        {"target_ref", [&](CByteWriter& w) { EXPECT_TRUE(WriteTargetReference(w, m_nLocal)); },
         [&](CByteReader& r) { int32_t id = -7; return ReadTargetReference(r, id) && id == m_nLocal; }},
        // An id that names nothing here writes no object, and no object never maps.
        {"target_none", [&](CByteWriter& w) { EXPECT_FALSE(WriteTargetReference(w, -1)); },
         [&](CByteReader& r) { int32_t id = 9; return !ReadTargetReference(r, id) && id == -1 && !r.Failed(); }},
        {"short_text", [](CByteWriter& w) { WriteShortText(w, "Hello"); },
         [](CByteReader& r) { CTextString t; return ReadShortText(r, t) && std::string(t.c_str()) == "Hello"; }},
        {"short_text_empty", [](CByteWriter& w) { WriteShortText(w, ""); },
         [](CByteReader& r) { CTextString t("x"); return ReadShortText(r, t) && t.IsEmpty(); }},
        {"resname_text", [](CByteWriter& w) { WriteResourceNameText(w, CResourceName("sword1")); },
         [](CByteReader& r) { CResourceName n; return ReadResourceNameText(r, n) && n == CResourceName("SWORD1"); }},
        {"resname_field", [](CByteWriter& w) { WriteResourceNameField(w, CResourceName("SWORD1")); },
         [](CByteReader& r) { CResourceName n; return ReadResourceNameField(r, n) && n == CResourceName("SWORD1"); }},
        {"text", [](CByteWriter& w) { WriteMessageText(w, "A line of text"); },
         [](CByteReader& r) {
             CTextString t;
             return ReadMessageText(r, t) && std::string(t.c_str()) == "A line of text";
         }},
        {"specifier", [&](CByteWriter& w) { WriteSpecifierRecord(w, guard); },
         [&](CByteReader& r) { CObjectSpecifier s; return ReadSpecifierRecord(r, s) && SameSpecifier(s, guard); }},
        {"specifier_none", [](CByteWriter& w) { WriteSpecifierRecord(w, CObjectSpecifier()); },
         [](CByteReader& r) {
             // Begins with values other than the defaults, so a reader that leaves a field
             // untouched fails the comparison.
             CObjectSpecifier s(1, 1, 1, 1, 1, 1, 1, 5);
             return ReadSpecifierRecord(r, s) && SameSpecifier(s, CObjectSpecifier());
         }},
        {"action_empty", [](CByteWriter& w) { WriteActionRecord(w, g_emptyAction); },
         [](CByteReader& r) { CScriptAction a(9); return ReadActionRecord(r, a) && SameAction(a, g_emptyAction); }},
        // The internal flags stay here.
        {"action", [&](CByteWriter& w) { WriteActionRecord(w, full); },
         [&](CByteReader& r) {
             CScriptAction a;
             // Starting at 1 shows that the reader resets the flags instead of leaving them as
             // they were.
             a.m_internalFlags = 1;
             return ReadActionRecord(r, a) && SameAction(a, full) && a.m_internalFlags == 0;
         }},
        {"item", [&](CByteWriter& w) { WriteItemRecord(w, sword); },
         [&](CByteReader& r) {
             std::unique_ptr<CItemInstance> item;
             if (!ReadItemRecord(r, item) || item == nullptr) return false;
             // The item is judged by writing it again and comparing with r.Data(), which is the
             // whole input and not just the part still unread.
             CByteWriter again;
             WriteItemRecord(again, *item);
             return again.Data() == std::vector<uint8_t>(r.Data().begin(), r.Data().end());
         }},
        // An empty name gives an item with an empty name.
        {"item_empty", [&](CByteWriter& w) { WriteItemRecord(w, empty); },
         [&](CByteReader& r) {
             std::unique_ptr<CItemInstance> item;
             return ReadItemRecord(r, item) && item != nullptr && !item->GetResRef().IsSet();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vector);
        // Unlike operator[], at() throws for a name the script did not print, instead of adding an
        // empty vector.
        const std::vector<uint8_t>& bytes = m_vectors.at(c.vector);
        CByteWriter writer;
        c.write(writer);
        EXPECT_EQ(writer.Data(), bytes);
        CByteReader reader(bytes, c.vector);
        EXPECT_TRUE(c.read(reader));
        EXPECT_EQ(reader.Remaining(), 0u);
        // Every cut of the bytes fails the read, and no read goes past the cut.
        for (size_t size = 0; size < bytes.size(); ++size) {
            CByteReader cut(std::span(bytes.data(), size), c.vector);
            // For target_none even a complete read makes ReadTargetReference return false, so that
            // case's check of !r.Failed() is what makes a cut count as a failure.
            EXPECT_FALSE(c.read(cut)) << size;
            EXPECT_LE(cut.Offset(), size);
        }
    }
    // The sum is 2 leading bytes, three empty specifiers of 22 bytes each, and 24 bytes for the
    // rest: 2 + 66 + 24 = 92.
    EXPECT_EQ(m_vectors.at("action_empty").size(), 92u);
}

TEST_F(MessageElementsTest, CraftedLengthsAndReferencesFailTheRead) {
    // Patches a copy, so one case cannot affect the next. It overwrites and does not insert, so
    // the offset plus the patch size must stay within the vector.
    auto with = [&](const char* vector, size_t at, std::vector<uint8_t> patch) {
        std::vector<uint8_t> bytes = m_vectors.at(vector);
        std::copy(patch.begin(), patch.end(), bytes.begin() + std::ptrdiff_t(at));
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<bool(CByteReader&)> read;
    };
    auto text = [](CByteReader& r) { CTextString t; return ReadMessageText(r, t); };
    auto name = [](CByteReader& r) { CResourceName n; return ReadResourceNameText(r, n); };
    auto specifier = [](CByteReader& r) { CObjectSpecifier s; return ReadSpecifierRecord(r, s); };
    auto action = [](CByteReader& r) { CScriptAction a; return ReadActionRecord(r, a); };
    auto item = [](CByteReader& r) { std::unique_ptr<CItemInstance> i; return ReadItemRecord(r, i); };
    // Numbers are little-endian. For the text, 0xFFFF reads as -1, and 0x000F asks for 15
    // characters where 14 follow. In the specifier, byte 14 turns owner 5 into 6 and byte 18 turns
    // object id 0x00030001 into 0x00030002. In the action, 2 leading bytes, the 27 of Guard with
    // its five-letter name and the 22 of an empty target come before the third specifier, whose
    // reference follows 9 bytes in, at 60.
    const Case cases[] = {
        {"negative text length", with("text", 0, {0xFF, 0xFF}), text},
        {"text length past the end", with("text", 0, {0x0F, 0x00}), text},
        {"short text past the end", with("short_text", 0, {6}), [](CByteReader& r) {
             CTextString t;
             return ReadShortText(r, t);
         }},
        {"resource name of 9 bytes", {9, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}, name},
        {"item name of 9 bytes", with("item", 0, {9}), item},
        {"specifier name length negative", with("specifier", 0, {0x00, 0x80}), specifier},
        // The instance reference lies at 2 + 5 + 7: owner, then remote id.
        {"specifier of an unknown object", with("specifier", 18, {0x02}), specifier},
        {"specifier of a known object with another owner", with("specifier", 14, {6}), specifier},
        // The third specifier's reference lies at 2 + 27 + 22 + 9.
        {"action whose third specifier is unknown", with("action", 2 + 27 + 22 + 9, {7, 0, 0, 0, 1, 0, 0, 0}), action},
    };
    for (const Case& c : cases) {
        CByteReader reader(c.bytes, c.what);
        EXPECT_FALSE(c.read(reader)) << c.what;
        // A false result alone can also mean a well-formed reference to no object, so the reader
        // itself must report the failure as well.
        EXPECT_TRUE(reader.Failed()) << c.what;
    }
}

}  // namespace
