#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "resources/catalog_fixture.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "resources/catalog/resource_catalog.h"
#include "world/area/game_area.h"
#include "world/objects/game_door.h"
#include "world/objects/scripted/game_scripted_object.h"
#include "writers/image_writers.h"

namespace test {

// A real area: a search map of kCells x kCells open cells (terrain class 1) made from a generated
// 8-bit terrain bitmap, where the cells given to Build() carry the sight-blocking class 10, and
// objects with real ids on its layer lists (the main layer kept by y, as the area keeps it).
class AreaTest : public CatalogTest {
protected:
    static constexpr int kCells = 40;
    static constexpr uint8_t kOpen = 1;
    static constexpr uint8_t kWall = 10;

    void SetUp() override {
        CatalogTest::SetUp();
        m_area = std::make_unique<CGameArea>();
    }
    void TearDown() override {
        RemoveObjects();
        m_area.reset();
        CatalogTest::TearDown();
    }
    // Takes every placed object out of the id table and deletes it.
    void RemoveObjects() {
        for (const std::unique_ptr<CGameEntity>& object : m_objects) GetObjectIdTable().Remove(object->m_id);
        m_objects.clear();
    }

    // The terrain bitmap "TESTSR" with the wall cells, then the catalog and the area's maps.
    void Build(const std::vector<std::pair<int, int>>& walls = {}) {
        CBitmapSource bitmap;
        bitmap.m_nBits = 8;
        bitmap.m_nWidth = bitmap.m_nHeight = kCells;
        bitmap.m_palette.assign(256 * 4, 0);
        bitmap.m_pixels.assign(size_t(kCells) * kCells, uint8_t(kOpen << 4));
        for (const auto& [x, y] : walls) bitmap.m_pixels[size_t(y) * kCells + size_t(x)] = uint8_t(kWall << 4);
        const std::vector<uint8_t> bytes = WriteBitmap(bitmap);
        Install("override/TESTSR.bmp", std::string(bytes.begin(), bytes.end()));
        dimmInit();
        m_area->m_cSearchMap.Initialize(m_area.get(), "TESTSR");
        m_area->m_cViewport.m_nAreaWidth = kCells * 16;
        m_area->m_cViewport.m_nAreaHeight = kCells * 12;
    }

    // Registers the object, places it at the point on the layer and keeps it until the test ends.
    template <typename T>
    T& Place(std::unique_ptr<T> object, int x, int y, uint8_t layer = 0, CGameArea* area = nullptr) {
        T& placed = *object;
        int32_t id = -1;
        GetObjectIdTable().Add(id, &placed);
        if (!area) area = m_area.get();
        placed.m_pArea = area;
        placed.m_pos = CPosition{x, y};
        placed.m_nDrawLayer = layer;
        CPointerList& list = area->m_lLayer[layer];
        CPointerList::Position before = nullptr;
        if (layer == 0)
            for (CPointerList::Position p = list.GetHeadPosition(); p && !before;) {
                CPointerList::Position at = p;
                CGameEntity* other = nullptr;
                GetObjectIdTable().Lookup(LayerId(list.GetNext(p)), other);
                if (other && other->m_pos.y > y) before = at;
            }
        placed.m_posLayerNode = before ? list.InsertBefore(before, LayerEntry(placed.m_id))
                                       : list.AddTail(LayerEntry(placed.m_id));
        m_objects.push_back(std::move(object));
        return placed;
    }

    // A creature of an allegiance and class; the rest of its type values are 0.
    CGameSprite& Creature(int x, int y, uint8_t ea, uint8_t classId = 2, uint8_t layer = 0) {
        CGameSprite& c = Place(std::make_unique<CGameSprite>(), x, y, layer);
        c.m_objectSpecifier.m_EA = ea;
        c.m_objectSpecifier.m_class = classId;
        return c;
    }
    CGameDoor& Door(int x, int y, uint32_t flags) {
        CGameDoor& d = Place(std::make_unique<CGameDoor>(), x, y, 0);
        d.m_dwFlags = flags;
        return d;
    }
    CGameScriptedObject& Scripted(uint8_t type, int x, int y, uint8_t layer) {
        return Place(std::make_unique<CGameScriptedObject>(type), x, y, layer);
    }

    std::unique_ptr<CGameArea> m_area;
    std::vector<std::unique_ptr<CGameEntity>> m_objects;
};

}  // namespace test
