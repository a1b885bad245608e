#pragma once

#include <cstdint>
#include <vector>

#include "game/game_fixture.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "resources/objects/resource_types.h"
#include "rules/creature_stats.h"
#include "world/area/game_area.h"
#include "world/objects/game_entity.h"
#include "world/objects/game_marker_layer.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace test {

// A game with one loaded area in slot 0 (the visible one) that holds a tile map, and objects with
// real ids that the object-id table owns, placed through their own AddToArea.
class AreaLayersTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        Start();
        m_area = MakeArea(0, "AR0100");
    }

    CGameArea* MakeArea(int slot, const char* name) {
        CGameArea* area = NewArea(slot, name);
        area->m_pTileMap = &m_tileMap;
        area->m_bLoaded = 1;
        return area;
    }

    // A scripted object that, like a creature, stays alive when it leaves its area: these tests
    // follow the layer lists, not what the kinds do after a removal.
    class CStayingObject : public CGameScriptedObject {
    public:
        explicit CStayingObject(uint8_t kind) : CGameScriptedObject(kind) {}
        void RemoveFromArea() override { CGameEntity::RemoveFromArea(); }
    };

    // A plain object of the kind (a scripted one for odd kinds), or a creature, registered.
    CGameEntity* New(uint8_t kind) {
        CGameEntity* object = kind == ObjectKind::kCreature ? new CGameSprite()
                              : (kind & 1)                 ? new CStayingObject(kind)
                                                           : new CGameEntity(kind);
        int32_t id = -1;
        EXPECT_EQ(GetObjectIdTable().Add(id, object), CObjectIdTable::kDone);
        return object;
    }
    CGameEntity* Put(uint8_t kind, int x, int y, uint8_t layer, CGameArea* area = nullptr) {
        CGameEntity* object = New(kind);
        EXPECT_TRUE(object->AddToArea(area ? area : m_area, CPosition{x, y}, 0, layer));
        return object;
    }
    CGameSprite* DeadCreature(int x, int y) {
        auto* creature = static_cast<CGameSprite*>(Put(ObjectKind::kCreature, x, y, 1));
        creature->GetActiveStats().m_dwStateFlags |= CGameSprite::kStateDead;
        return creature;
    }
    CGameMarkerLayer* Marker(uint8_t layer, CGameArea* area = nullptr) {
        if (!area) area = m_area;
        auto* marker = new CGameMarkerLayer();
        marker->m_bAbove = layer == 2;
        (layer == 2 ? area->m_pMarkersAbove : area->m_pMarkersBelow) = marker;
        EXPECT_TRUE(marker->AddToArea(area, CPosition{-1, -1}, 0, layer));
        return marker;
    }

    std::vector<int32_t> Ids(int layer, CGameArea* area = nullptr) const {
        const CPointerList& list = (area ? area : m_area)->m_lLayer[layer];
        std::vector<int32_t> ids;
        for (CPointerList::Position p = list.GetHeadPosition(); p;) ids.push_back(LayerId(list.GetNext(p)));
        return ids;
    }
    static std::vector<int32_t> IdsOf(std::initializer_list<const CGameEntity*> objects) {
        std::vector<int32_t> ids;
        for (const CGameEntity* object : objects) ids.push_back(object->m_id);
        return ids;
    }
    // Every listed object's node is the one that holds its id.
    void ExpectNodesMatch(CGameArea* area = nullptr) const {
        if (!area) area = m_area;
        for (int layer = 0; layer < CGameArea::kLayers; ++layer)
            for (CPointerList::Position p = area->m_lLayer[layer].GetHeadPosition(); p;) {
                CPointerList::Position at = p;
                CGameEntity* object = FindObjectById(LayerId(area->m_lLayer[layer].GetNext(p)));
                ASSERT_NE(object, nullptr);
                EXPECT_EQ(object->GetListNode(), at);
                EXPECT_EQ(object->m_nDrawLayer, layer);
            }
    }

    CResourceTileMap m_tileMap;
    CGameArea* m_area = nullptr;
};

}  // namespace test
