/*
 * Gives projectile tests a small world made in memory and takes it apart again afterwards. The
 * generated terrain, animations and sound are installed as override resources, and SetUp opens an
 * area whose search map is read from that terrain. Placed objects are entered in the global id
 * table and on the area's layer lists, and the other helpers find them again by id. The fixture
 * owns what tests place, while projectiles belong to the area, so TearDown treats the two groups
 * differently.
 */
#include "projectiles/projectile_fixture.h"

#include <algorithm>

#include "core/app/engine_mode.h"
#include "game/object_id_table.h"
#include "messages/message_router.h"
#include "projectiles/missile_bam.h"
#include "resources/catalog/resource_catalog.h"
#include "writers/image_writers.h"
#include "writers/sound_writer.h"

namespace test {

void ProjectileTest::InstallFiles() {
    CBitmapSource bitmap;
    bitmap.m_nBits = 8;
    bitmap.m_nWidth = bitmap.m_nHeight = kCells;
    bitmap.m_palette.assign(256 * 4, 0);
    // The terrain class sits in the high four bits of a pixel: open class 1 is stored as 0x10,
    // wall class 10 as 0xA0.
    bitmap.m_pixels.assign(size_t(kCells) * kCells, uint8_t(kOpen << 4));
    for (int row = 0; row < kWallRows; ++row)
        for (int column : {kWallLeft, kWallRight}) bitmap.m_pixels[size_t(row) * kCells + size_t(column)] = uint8_t(kWall << 4);
    const std::vector<uint8_t> terrain = WriteBitmap(bitmap);
    Install("override/TESTSR.bmp", Text(terrain));

    CCellAnimationSource cells;
    cells.m_palette.assign(1024, 0);
    for (int count : {2, 3, 3}) {
        std::vector<uint16_t> lookup;
        for (int f = 0; f < count; ++f) {
            CCellFrameSource frame;
            frame.m_nWidth = frame.m_nHeight = 4;
            frame.m_nCenterX = 2;
            frame.m_nCenterY = 3;
            frame.m_pixels.assign(16, uint8_t(2 + f));
            // Taking the size before the push gives the frame its own index, so the cycles list
            // frames 0-1, 2-4 and 5-7 and share none.
            lookup.push_back(uint16_t(cells.m_frames.size()));
            cells.m_frames.push_back(frame);
        }
        cells.m_cycles.push_back(lookup);
    }
    Install("override/PROANIM.bam", Text(WriteCellAnimation(cells)));
    Install("override/SPMAGMIS.bam", Text(WriteCellAnimation(cells)));
    const std::vector<int16_t> tone = SynthTone(440, 0.05, 22050, 1, 0.5);
    Install("override/PROHIT.wav", Text(WriteRiffWave(tone, 1, 22050)));
}

void ProjectileTest::SetUp() {
    EffectsTest::SetUp();
    m_area = NewArea(0, "PROAREA");
    m_area->m_cSearchMap.Initialize(m_area, "TESTSR");
    // A search cell covers 16 by 12 pixels, which makes the 40-cell area 640 by 480.
    m_area->m_cViewport.m_nAreaWidth = kCells * 16;
    m_area->m_cViewport.m_nAreaHeight = kCells * 12;
    Game().SetVisibleArea(0);
}

void ProjectileTest::TearDown() {
    // Everything the projectiles placed (themselves included), then the test's own objects.
    std::vector<int32_t> ids;
    // Ids are gathered before anything is deleted, because removal may change the lists being
    // walked.
    for (int layer = 0; layer < CGameArea::kLayers; ++layer)
        for (CPointerList* list : {&m_area->m_lPendingAdd[layer], &m_area->m_lLayer[layer]})
            for (CPointerList::Position p = list->GetHeadPosition(); p;) ids.push_back(LayerId(list->GetNext(p)));
    for (int32_t id : ids) {
        CGameEntity* object = FindObjectById(id);
        const bool own = std::any_of(m_objects.begin(), m_objects.end(),
                                     [&](const std::unique_ptr<CGameEntity>& o) { return o.get() == object; });
        // Objects in m_objects are skipped because their unique_ptr would delete them a second
        // time.
        if (object != nullptr && !own) object->RemoveAndDelete();
    }
    // The ids are read from the objects, so they leave the table before clear() frees them.
    for (const std::unique_ptr<CGameEntity>& object : m_objects) GetObjectIdTable().Remove(object->m_id);
    m_objects.clear();
    m_rules.reset();
    EffectsTest::TearDown();
}

void ProjectileTest::StartRules() {
    g_nEngineMode = 3;
    m_rules.reset(CreateGameRules(&Game().GetRuleBook()));
    ASSERT_NE(m_rules, nullptr);
}

void ProjectileTest::PlaceEntity(CGameEntity& placed, int x, int y, uint8_t layer) {
    int32_t id = -1;
    ASSERT_EQ(GetObjectIdTable().Add(id, &placed), CObjectIdTable::kDone);
    placed.m_pArea = m_area;
    placed.m_pos = CPosition{x, y};
    placed.m_nDrawLayer = layer;
    CPointerList& list = m_area->m_lLayer[layer];
    CPointerList::Position before = nullptr;
    // Layer 0 stays sorted by rising y. Among 200 and 240, a new 212 goes before 240, while a
    // second 200 goes after the first.
    if (layer == 0)
        for (CPointerList::Position p = list.GetHeadPosition(); p && !before;) {
            // GetNext moves p on, so the insertion point must be saved first.
            CPointerList::Position at = p;
            CGameEntity* other = FindObjectById(LayerId(list.GetNext(p)));
            if (other && other->m_pos.y > y) before = at;
        }
    placed.m_posLayerNode = before ? list.InsertBefore(before, LayerEntry(placed.m_id)) : list.AddTail(LayerEntry(placed.m_id));
}

RecordingCreature& ProjectileTest::Creature(int x, int y, uint8_t ea, uint8_t classId) {
    RecordingCreature& c = Place(std::make_unique<RecordingCreature>(), x, y);
    // The specifier includes the object's id, which exists only after Place has registered it.
    c.m_objectSpecifier = CObjectSpecifier(ea, 1, 1, classId, 0, 0, 0, c.m_id);
    return c;
}

CMissileBam* ProjectileTest::Bam(const CProjectileFile& pro) { return new CMissileBam(pro); }

// Gives null for a missing id and also for an object that is not a missile.
CMissile* ProjectileTest::Live(int32_t id) { return dynamic_cast<CMissile*>(FindObjectById(id)); }

CActiveEffect* ProjectileTest::Effect(uint16_t opcode, int32_t targetType) {
    CEffectBlock record = Record(opcode);
    record.m_nTargetType = uint8_t(targetType);
    return Make(record);
}

void ProjectileTest::RunMessages() { m_app->GetMessageRouter().ProcessMessages(); }

int ProjectileTest::Queued() { return m_app->GetMessageRouter().GetQueuedCount(); }

}  // namespace test
