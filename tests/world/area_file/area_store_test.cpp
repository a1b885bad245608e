// An area writing itself back: the image it puts into the save set, what comes back when it is
// loaded from there, and the creatures waiting in the game's transfer queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "animation/animation_factory.h"
#include "animation/animation_types.h"
#include "creature/game_sprite.h"
#include "creature/records/creature_file_header.h"
#include "effects/active_effect.h"
#include "effects/effect_stored_array.h"
#include "game/game_fixture.h"
#include "game/object_id_table.h"
#include "resources/catalog/resource_catalog.h"
#include "resources/objects/resource.h"
#include "rules/item_instance.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_paths.h"
#include "support/tool_run.h"
#include "world/area/area_transfer_queue.h"
#include "world/area/game_area.h"
#include "world/area_file/area_file.h"
#include "world/objects/game_container.h"
#include "world/objects/game_door.h"
#include "writers/area_writer.h"
#include "writers/creature_writer.h"
#include "writers/item_writer.h"

namespace test {
namespace {

// Builds a small area file in memory, lets the game load it, changes the live area and checks what
// it writes back. SetUp installs the resources before Start, so the game finds them when a test
// loads an area. The tests compare live objects, the image as Decoded reads it, and the registered
// resource as Stored copies it. Marshal fills a vector the test passes in, while StoreAsResource
// changes the resource itself. The transfer tests put Entry objects for Traveller creatures into
// the game's two queues, where delayed entries count down by Update and due ones wait until their
// area is loaded.
constexpr uint16_t kStoreAnimation = 0x7F01;
constexpr int kAreaType = 1010;
// Entry puts these two points into every queue entry. In the written effect kArrival comes back as
// the source point and kLeftFrom as the target point.
constexpr CPosition kArrival{600, 480};
constexpr CPosition kLeftFrom{300, 310};

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The hall "STORE" over the sample's maps, the game's master area: a closed door, a strongbox of
// three items and an empty crate, a region, a keeper, a variable, an entrance, a note and one
// explored cell. "FARC" is a second area to send creatures to.
std::vector<uint8_t> StoreArea() {
    CAreaBuilder b("SAMPLE");
    // The four point lists add 3 + 3 + 1 + 2 = 9 vertices to the file, and the region below adds
    // 4. The refused count of 80013 depends on these 13.
    b.AddDoor("HallDoor", "DOORS1", 0, {{576, 640}, {583, 640}, {583, 703}}, {{576, 640}, {639, 640}, {639, 703}},
              {{36, 53}}, {{37, 53}, {38, 53}});
    // Three items here and none in the crate after it let a test tell the start of an item run
    // from its length.
    b.AddContainer("Strongbox", 2, 300, 300, {{290, 290}, {310, 290}, {310, 310}},
                   {MakeStoredItem("GEMA"), MakeStoredItem("GEMB", 5), MakeStoredItem("GEMC")});
    b.AddContainer("EmptyCrate", 2, 400, 300, {{390, 290}, {410, 290}, {410, 310}}, {});
    b.AddRegion("HallMiddle", 0, {{448, 384}, {767, 384}, {767, 511}, {448, 511}});
    SCreatureFile keeper;
    keeper.HitPoints(10, 10).Animation(kStoreAnimation).Identity(255, 0, 0, 2, 0, 1, 0);
    b.AddActor("KEEPER", 320, 320, keeper, 6).m_record.SetName("Keeper");
    b.AddVariable("VISITS", 1);
    b.AddEntrance("Gate", 200, 240, 4);
    b.AddMapNote(100, 120, 3000001, 2);
    // Cell 3 starts out explored. A test later imports cell 1 and expects both, which shows that
    // the import adds to what was known.
    const size_t explored[] = {3};
    b.SetExplored(4, explored);
    return b.Write();
}

class AreaStoreTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        // Areas, items and the table are installed before Start, and the clock is set after it. A
        // time of 4500 gives a stored time of 300, since the file counts in units of 15.
        InstallAreas({"FARC"});
        Install("override/STORE.are", AsText(StoreArea()));
        const std::vector<uint8_t> item = WriteItemFile(SItemFile{});
        for (const char* name : {"GEMA", "GEMB", "GEMC"}) Install(std::string("override/") + name + ".itm", AsText(item));
        // The row labelled STORE makes the hall the master area, which the transfer test asserts
        // before it relies on queued creatures being written.
        Install("override/MASTAREA.2da", "2DA V1.0\n0\n   VALUE\nSTORE 1\n");
        m_oldMaker = SetAnimationTypeMaker(EAnimationType::kMonster, [](uint16_t id, const uint8_t*, uint16_t) {
            return static_cast<CCreatureAnimation*>(new PlainAnimation(id));
        });
        Start();
        Game().m_worldTimer.m_gameTime = 4500;
    }
    void TearDown() override {
        GameTest::TearDown();
        // The maker is set through a free function, not held by the fixture, so the previous one
        // is put back or later tests would go on getting PlainAnimation.
        SetAnimationTypeMaker(EAnimationType::kMonster, m_oldMaker);
    }

    CGameArea* Hall() { return Game().LoadArea(CResourceName("STORE"), 0); }
    static CResource* Resource(const char* name = "STORE") { return dimmFindResource(CResourceName(name), kAreaType, false); }
    // Copies the resource's bytes, so an image taken before a store can still be compared after
    // it. A resource that is missing or yields no data gives an empty vector.
    static std::vector<uint8_t> Stored(const char* name = "STORE") {
        CResource* r = Resource(name);
        const uint8_t* data = r != nullptr ? r->Demand() : nullptr;
        return data != nullptr ? std::vector<uint8_t>(data, data + r->m_nSize) : std::vector<uint8_t>();
    }
    static CAreaFile Decoded(const std::vector<uint8_t>& image) {
        CAreaFile file;
        // EXPECT rather than ASSERT, because a function that returns a value cannot use the fatal
        // form. After a failed read the test goes on with whatever was decoded.
        EXPECT_TRUE(ReadAreaFile(image, "STORE", file));
        return file;
    }
    // Finds an object by way of the area's name table and the object id table. An object of
    // another type gives null through the dynamic_cast, so the tests that need to be sure assert
    // the result first.
    template <class T>
    static T* Named(CGameArea& area, const char* name) {
        return dynamic_cast<T*>(FindObjectById(area.m_cObjectNames.GetInt(name, -1)));
    }
    // A creature in no area, as one the transfer queue holds.
    CGameSprite* Traveller() {
        CGameSprite* c = NewCreature();
        c->m_animation.m_pAnimation = std::make_unique<PlainAnimation>(kStoreAnimation);
        return c;
    }
    // Makes a heap entry that callers hand straight to a queue's Add and do not delete themselves.
    // The delay counts queue updates: 0 is already due, 3 is carried out on the third Update.
    static CAreaTransferEntry* Entry(const CGameSprite& c, const char* area, int32_t delay, uint8_t facing = 6) {
        auto* e = new CAreaTransferEntry;
        e->m_nCreatureId = c.m_id;
        e->m_area = CResourceName(area);
        e->m_destination = kArrival;
        e->m_from = kLeftFrom;
        e->m_nFacing = facing;
        e->m_nDelay = delay;
        return e;
    }
    static std::vector<const CActiveEffect*> MoveEffects(const CGameSprite& c) {
        std::vector<const CActiveEffect*> out;
        // GetNext returns the current element and moves the position on, so the loop has no step
        // of its own. The pointers collected stay owned by the creature's list.
        for (CPointerList::Position p = c.m_timedEffects.GetHeadPosition(); p != nullptr;) {
            const auto* e = static_cast<const CActiveEffect*>(c.m_timedEffects.GetNext(p));
            if (e->m_body.m_nOpcode == CAreaTransferQueue::kMoveToAreaOpcode) out.push_back(e);
        }
        return out;
    }

    AnimationTypeMaker m_oldMaker = nullptr;
};

TEST_F(AreaStoreTest, TheChangesOfAnAreaComeBackFromItsImageInTheSaveSet) {
    CGameArea* hall = Hall();
    ASSERT_NE(hall, nullptr);
    auto* door = Named<CGameDoor>(*hall, "HallDoor");
    auto* box = Named<CGameContainer>(*hall, "Strongbox");
    ASSERT_TRUE(door != nullptr && box != nullptr);
    ASSERT_EQ(box->m_items.size(), 3u);
    door->SetOpen(CObjectSpecifier(), true);
    // Erasing the first item, GEMA, makes GEMB the head of the strongbox's run, so the image must
    // show both the new count and the new order.
    box->m_items.erase(box->m_items.begin());
    hall->m_cVariables.SetInt("VISITS", 2);
    // Each bit stands for a cell, lowest first: 0x02 has bit 1 set, which is cell 1.
    hall->m_cSightMap.ImportExplored(std::vector<uint8_t>{0x02});
    CMapNoteRecord note;
    note.SetField(map_note::kX, 2, 500);
    hall->m_notes.AddNoteRecord(note);
    // Taken after the live changes but before the store, so the difference checked below comes
    // from StoreAsResource alone.
    const std::vector<uint8_t> before = Stored();

    ASSERT_EQ(hall->StoreAsResource(), 1);
    const std::vector<uint8_t> image = Stored();
    ASSERT_NE(image, before);
    EXPECT_EQ(Resource()->m_nFolder, dimmGetSaveSetStamp()) << "stamped with the save set";
    const CAreaFile file = Decoded(image);
    EXPECT_EQ(file.m_header.GetStoredTime(), 4500u / 15);
    ASSERT_EQ(file.m_doors.size(), 1u);
    EXPECT_NE(file.m_doors[0].m_record.GetField(CDoorRecord::kFlagsOffset, 4) & CGameDoor::kFlagOpen, 0u);
    ASSERT_EQ(file.m_containers.size(), 2u);
    EXPECT_EQ(file.m_containers[0].m_items.size(), 2u);
    EXPECT_EQ(file.m_containers[0].m_items[0].m_name.View(), "GEMB");
    ASSERT_EQ(file.m_actors.size(), 1u);
    EXPECT_EQ(file.m_actors[0].m_record.m_nFacing, 6);
    EXPECT_EQ(file.m_regions.size(), 1u);
    ASSERT_EQ(file.m_entrances.size(), 1u);
    EXPECT_EQ(file.m_entrances[0].GetName(), "Gate");
    EXPECT_EQ(file.m_mapNotes.size(), 2u);
    EXPECT_TRUE(IsCellExplored(file.m_explored, 1) && IsCellExplored(file.m_explored, 3));
    const auto visits = std::find_if(file.m_variables.begin(), file.m_variables.end(),
                                     [](const CVariableRecord& v) { return v.GetName() == "VISITS"; });
    ASSERT_NE(visits, file.m_variables.end());
    EXPECT_EQ(visits->m_nValue, 2);

    // The independent reader decodes the same records: laid out again, they give the same bytes.
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir / "stored.are", AsText(image)));
    const std::string tool = "python3 " + SourceDir() + "/tests/world/are_tool.py";
    std::string json;
    ASSERT_EQ(RunCommand(tool + " dump " + dir / "stored.are", json), 0) << json;
    // The time is 4500 / 15 = 300. The bracket after the value 2 also requires VISITS to be the
    // last variable in its list, and the cells are the original 3 and the imported 1.
    for (const char* field : {"\"stored_time\": 300", "\"name\": \"VISITS\"", "\"value\": 2}]", "\"cells\": [1, 3]",
                              "\"creature\": \"*EEPER\"", "\"name\": \"GEMB\"", "\"name\": \"Gate\"", "\"flags\": 1, \"key\""})
        EXPECT_NE(json.find(field), std::string::npos) << field << "\n" << json;
    ASSERT_TRUE(WriteFile(dir / "stored.json", json));
    std::string output;
    ASSERT_EQ(RunCommand(tool + " write " + dir / "stored.json" + " " + dir / "tool.are", output), 0) << output;
    EXPECT_EQ(ReadFile(dir / "tool.are"), AsText(image));

    // Loaded again from the save set, the area holds the changes.
    hall = NewArea(0, "STORE");
    ASSERT_TRUE(hall->LoadFromResource(image, "STORE"));
    door = Named<CGameDoor>(*hall, "HallDoor");
    box = Named<CGameContainer>(*hall, "Strongbox");
    ASSERT_TRUE(door != nullptr && box != nullptr);
    EXPECT_TRUE(door->IsOpen());
    EXPECT_EQ(box->m_items.size(), 2u);
    EXPECT_EQ(hall->m_cVariables.GetInt("VISITS", 0), 2);
    EXPECT_TRUE(hall->m_cSightMap.IsCellExplored(1));
    EXPECT_EQ(hall->m_notes.GetCount(), 2);
}

TEST_F(AreaStoreTest, ItemRunsFollowTheContainersAndTwoStoresDifferOnlyInTheTime) {
    CGameArea* hall = Hall();
    ASSERT_NE(hall, nullptr);
    std::vector<uint8_t> first;
    hall->Marshal(first, false);
    ASSERT_FALSE(first.empty());
    // The crate's record: its items start where the strongbox's three end.
    CAreaFileHeader header;
    ASSERT_TRUE(ReadAreaFileHeader(first, "STORE", header));
    const SAreaSectionRef containers = header.Section(EAreaSection::kContainers);
    ASSERT_EQ(containers.m_nCount, 2u);
    // Reads a run's first index or count from the raw bytes, without the decoder. The place is the
    // section's offset, plus the record number times the record size, plus the field's offset; the
    // bytes are joined lowest first over the field's own width.
    const auto field = [&](size_t record, const SAreaRunField& f, bool count) {
        const size_t at = containers.m_nOffset + record * CContainerRecord::kSize + (count ? f.m_nCountOffset : f.m_nFirstOffset);
        uint32_t v = 0;
        for (size_t i = 0; i < (count ? f.m_nCountWidth : f.m_nFirstWidth); ++i) v |= uint32_t(first[at + i]) << (8 * i);
        return v;
    };
    EXPECT_EQ(field(0, CContainerRecord::kItems, false), 0u);
    EXPECT_EQ(field(0, CContainerRecord::kItems, true), 3u);
    // An empty container still gets a start index, the running total so far: 0 + 3 = 3, with a
    // count of 0.
    EXPECT_EQ(field(1, CContainerRecord::kItems, false), 3u);
    EXPECT_EQ(field(1, CContainerRecord::kItems, true), 0u);
    EXPECT_EQ(header.Section(EAreaSection::kItems).m_nCount, 3u);

    // 150 more time units are 150 / 15 = 10 stored units, so 300 becomes 310. In hex that is 0x12C
    // to 0x136: the upper byte stays 0x01 and only the low byte at 0x10 changes.
    Game().m_worldTimer.m_gameTime += 150;
    std::vector<uint8_t> second;
    hall->Marshal(second, false);
    ASSERT_EQ(second.size(), first.size());
    std::vector<size_t> differ;
    for (size_t i = 0; i < first.size(); ++i)
        if (first[i] != second[i]) differ.push_back(i);
    EXPECT_EQ(differ, (std::vector<size_t>{0x10})) << "the last-stored time alone: 300 then 310";
    EXPECT_EQ(second[0x10], 310 & 0xFF);
    // The area's header copy is indexed 8 lower than the image, so file byte 0x10 is its byte 8.
    // Marshal must therefore update the live area's time as well as the output.
    EXPECT_EQ(hall->m_header[0x10 - 8], 310 & 0xFF) << "the area's own copy";

    // With progress the display counts the whole store as 3,000,000 units (less what the shares of
    // the lists round away); a store into the save set counts nothing.
    CAppWaitState& wait = m_app->m_waitState;
    // Both fields are cleared so that the figures below come from this Marshal alone.
    wait.m_nProgressDone = 0;
    wait.m_bRedraw = 0;
    hall->Marshal(second, true);
    EXPECT_LE(wait.m_nProgressDone, CGameArea::kStoreProgressTotal);
    // The total may fall short by rounding, but by fewer than 100 units: anything from 2,999,901
    // to 3,000,000 passes.
    EXPECT_GT(wait.m_nProgressDone, CGameArea::kStoreProgressTotal - 100);
    EXPECT_EQ(wait.m_bRedraw, 1) << "the first report redraws at once";
    wait.m_nProgressDone = 0;
    EXPECT_EQ(hall->StoreAsResource(), 1);
    EXPECT_EQ(wait.m_nProgressDone, 0);
}

TEST_F(AreaStoreTest, GlobalCreaturesAreWrittenOnlyFromTheUpperLayersAndAMissingResourceIsNotMade) {
    CGameArea* hall = Hall();
    ASSERT_NE(hall, nullptr);
    CGameSprite* member = Traveller();
    // The global flag matters only together with the layer, the last argument of AddToArea. The
    // same creature is left out on layer 0 and written on layer 2, while the keeper, which is not
    // given the flag here, is written both times.
    member->m_bGlobal = 1;
    ASSERT_TRUE(member->AddToArea(hall, CPosition{500, 500}, 0, 0));
    std::vector<uint8_t> image;
    hall->Marshal(image, false);
    EXPECT_EQ(Decoded(image).m_actors.size(), 1u) << "the keeper alone";
    member->RemoveFromArea();
    ASSERT_TRUE(member->AddToArea(hall, CPosition{500, 500}, 0, 2));
    // The vector still holds the earlier image, so Marshal has to replace its contents rather than
    // append to them; Decoded reads from the front.
    hall->Marshal(image, false);
    EXPECT_EQ(Decoded(image).m_actors.size(), 2u);
    // Written while still queued for its layer; the store leaves the queues to the area's update,
    // which may be the one it is called from.
    EXPECT_EQ(hall->m_lPendingAdd[2].GetCount(), 1);

    // An area whose resource is not registered stores nothing, nor does one never built from a
    // file (its image could not be loaded again).
    const std::vector<uint8_t> before = Stored();
    // Only the name is changed, as the store looks its resource up by it. The area itself is still
    // complete and loaded.
    hall->m_resName = CResourceName("NOSUCH");
    EXPECT_EQ(hall->StoreAsResource(), 0);
    EXPECT_EQ(Resource("NOSUCH"), nullptr);
    CGameArea* stray = NewArea(5, "STORE");
    // With a game, the loaded mark and the registered name STORE in place, what the stray still
    // lacks is having been built from a file. Because it shares the hall's name, a wrong store
    // would show up in the final comparison.
    stray->m_pGame = &Game();
    stray->m_bLoaded = 1;
    EXPECT_EQ(stray->StoreAsResource(), 0);
    EXPECT_EQ(Stored(), before);
}

TEST_F(AreaStoreTest, CountsTheFileCannotHoldBuildNoImageAndLeaveTheStoredOneAsItWas) {
    CGameArea* hall = Hall();
    ASSERT_NE(hall, nullptr);
    const std::vector<uint8_t> before = Stored();
    // Two outlines of 40,000 vertices: each run fits its field, the pool does not.
    std::vector<CPosition> outline(40000, CPosition{300, 300});
    for (const char* name : {"Strongbox", "EmptyCrate"}) Named<CGameContainer>(*hall, name)->m_outline = outline;
    // Created before the store, so that the refusal's messages are captured.
    LogCapture log;
    EXPECT_EQ(hall->StoreAsResource(), 0);
    EXPECT_EQ(Stored(), before);
    EXPECT_TRUE(log.Contains("area STORE not stored")) << "the area named";
    // The two outlines give 2 x 40,000 = 80,000, the door 9 and the region 4, together 80,013. The
    // containers' original outlines were replaced and no longer count.
    EXPECT_TRUE(log.Contains("80013 vertices")) << "the refused count";
}

TEST_F(AreaStoreTest, TheMasterAreaWritesTheWaitingCreaturesWithTheirPendingMoves) {
    CGameArea* hall = Hall();
    ASSERT_NE(hall, nullptr);
    ASSERT_EQ(Game().m_masterArea, CResourceName("STORE"));
    CGameSprite* waiting = Traveller();
    CGameSprite* delayed = Traveller();
    CGameSprite* gone = Traveller();
    Game().m_transferWaiting.Add(Entry(*waiting, "FARC", 0, 6));
    Game().m_transferWaiting.Add(Entry(*gone, "FARC", 0));
    Game().m_transferDelayed.Add(Entry(*delayed, "FARC", 40, 9));
    // The entry was made while the creature was alive and keeps only its id. Taking the id out of
    // the table before the delete means a lookup finds nothing instead of a dangling pointer.
    GetObjectIdTable().Remove(gone->m_id);
    delete gone;

    std::vector<uint8_t> image;
    hall->Marshal(image, false);
    const CAreaFile file = Decoded(image);
    ASSERT_EQ(file.m_actors.size(), 3u) << "the keeper and the two creatures that still exist";
    EXPECT_EQ(hall->m_lTransferLeaving.GetCount(), 2);
    EXPECT_EQ(Game().m_transferWaiting.GetCount(), 2) << "the queues themselves are unchanged";
    EXPECT_EQ(Game().m_transferDelayed.GetCount(), 1);
    // The effects go with the image; the live creatures keep none.
    for (const CGameSprite* c : {waiting, delayed}) {
        EXPECT_EQ(c->GetStoredFlags() & CAreaTransferQueue::kTransferFlag, 0u) << "cleared after the image";
        EXPECT_TRUE(MoveEffects(*c).empty());
    }

    // Each leaving creature's image carries its move, which the area it is loaded into applies.
    std::vector<CEffectBody> moves;
    // Goes through the keeper as well, so the total of two also shows that an ordinary actor gets
    // no move effect.
    for (const SAreaActor& actor : file.m_actors) {
        CCreatureFileTables tables;
        std::string error;
        ASSERT_TRUE(tables.Read(actor.m_creatureData, "actor", error)) << error;
        std::vector<CEffectBody> bodies;
        ASSERT_TRUE(ReadEffectBodies(tables.m_effects, bodies));
        for (const CEffectBody& body : bodies)
            if (body.m_nOpcode == CAreaTransferQueue::kMoveToAreaOpcode) moves.push_back(body);
    }
    ASSERT_EQ(moves.size(), 2u);
    // Sorting by facing makes the checks independent of the order in which the actors were
    // written: facing 6 goes with countdown 0, and 9 with 40.
    std::sort(moves.begin(), moves.end(), [](const CEffectBody& a, const CEffectBody& b) { return a.m_nParam2 < b.m_nParam2; });
    const int countdowns[] = {0, 40}, facings[] = {6, 9};
    for (size_t i = 0; i < moves.size(); ++i) {
        const CEffectBody& body = moves[i];
        EXPECT_EQ(body.m_resource, CResourceName("FARC"));
        EXPECT_EQ(body.m_nTiming, 1);
        EXPECT_EQ(body.m_nParam1, countdowns[i]) << "the countdown";
        EXPECT_EQ(body.m_nParam2, facings[i]) << "the facing";
        EXPECT_TRUE(body.m_nSourceX == kArrival.x && body.m_nSourceY == kArrival.y) << "the destination";
        EXPECT_TRUE(body.m_nTargetX == kLeftFrom.x && body.m_nTargetY == kLeftFrom.y) << "the second point";
    }

    // The waiting creature enters its area when that loads; that area is no master, so its store
    // writes it as its own actor and leaves the queued ones alone.
    CGameArea* farc = Game().LoadArea(CResourceName("FARC"), 0);
    ASSERT_NE(farc, nullptr);
    EXPECT_EQ(waiting->m_pArea, farc);
    EXPECT_EQ(waiting->m_nFacing, 6);
    EXPECT_EQ(Game().m_transferWaiting.GetCount(), 1) << "the gone creature's entry";
    // Set by hand, because the master's store has already cleared it. An area that is not the
    // master must leave it set, which the last check confirms.
    delayed->SetStoredFlags(delayed->GetStoredFlags() | CAreaTransferQueue::kTransferFlag);
    farc->Marshal(image, false);
    EXPECT_EQ(farc->m_lTransferLeaving.GetCount(), 0);
    // The one actor is the waiting creature that has just arrived, now written as part of FARC.
    EXPECT_EQ(Decoded(image).m_actors.size(), 1u);
    EXPECT_NE(delayed->GetStoredFlags() & CAreaTransferQueue::kTransferFlag, 0u) << "no master: flags untouched";
}

TEST_F(AreaStoreTest, QueuedCreaturesEnterTheirAreaWithTheirFacing) {
    CGameSprite* twice = Traveller();
    CGameSprite* missing = Traveller();
    CGameSprite* behind = Traveller();
    CGameSprite* delayed = Traveller();
    CAreaTransferQueue& waiting = Game().m_transferWaiting;
    CAreaTransferQueue& later = Game().m_transferDelayed;
    // Two moves of one creature: the later entry stays.
    waiting.Add(Entry(*twice, "FARC", 0, 2));
    // The second entry replaces the first, so the count stays at 1 and the creature later arrives
    // facing 11, not 2.
    waiting.Add(Entry(*twice, "FARC", 0, 11));
    EXPECT_EQ(waiting.GetCount(), 1);
    // A missing creature first, one behind it.
    const int32_t missingId = missing->m_id;
    // Placed ahead of another creature's entry on purpose: if loading the area stopped at an id it
    // cannot resolve, the one behind would never arrive.
    waiting.Add(Entry(*missing, "FARC", 0));
    waiting.Add(Entry(*behind, "FARC", 0, 3));
    GetObjectIdTable().Remove(missingId);
    delete missing;
    // Countdown 3 is carried out on the third update; the area is not loaded, so it waits there.
    later.Add(Entry(*delayed, "FARC", 3, 13));
    for (int update = 1; update <= 3; ++update) {
        // Checked before each update, so the entry must survive the first two and leave during the
        // third.
        EXPECT_EQ(later.GetCount(), 1) << update;
        later.Update();
    }
    EXPECT_EQ(later.GetCount(), 0);
    // The four are the one remaining entry for twice, the missing creature, the one behind it, and
    // the delayed one, which joined at the tail with its countdown at 0.
    ASSERT_EQ(waiting.GetCount(), 4);
    EXPECT_EQ(static_cast<const CAreaTransferEntry*>(waiting.m_entries.GetTail())->m_nDelay, 0);

    CGameArea* farc = Game().LoadArea(CResourceName("FARC"), 0);
    ASSERT_NE(farc, nullptr);
    ASSERT_EQ(waiting.GetCount(), 1) << "the missing creature's entry stays";
    EXPECT_EQ(static_cast<const CAreaTransferEntry*>(waiting.m_entries.GetHead())->m_nCreatureId, missingId);
    const struct {
        const CGameSprite* creature;
        int facing;
    } arrivals[] = {{twice, 11}, {behind, 3}, {delayed, 13}};
    for (const auto& a : arrivals) {
        EXPECT_EQ(a.creature->m_pArea, farc);
        EXPECT_EQ(a.creature->m_nFacing, a.facing);
    }
    // A due entry of a loaded area enters it at once.
    CGameSprite* next = Traveller();
    // A delay of 1 falls due on the next Update. FARC is loaded by now, so the creature is in the
    // area as soon as that call returns, with no further load needed.
    later.Add(Entry(*next, "FARC", 1, 5));
    later.Update();
    EXPECT_EQ(next->m_pArea, farc);
    EXPECT_EQ(next->m_nFacing, 5);
}

}  // namespace
}  // namespace test
