/*
 * Runs the area's layer lists against a small independent model. One random sequence of additions,
 * removals, moves, deaths and deletions goes to real objects and to the model alike, with list
 * updates at random steps in between. After each update the lists must hold the same ids in the
 * same order, and an object must hold the node of its latest entry. A change made to an object
 * must also be made in the model, or the two drift apart.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "world/area_layers_fixture.h"

namespace test {
namespace {

// A model of the layer lists written from the rules alone: entries are (id, node token), queued
// removals name tokens, and every object is known by its registry entry rather than looked up.
class CLayerModel {
public:
    enum Kind { kPlain, kContainer, kCreature };
    struct SObject {
        bool alive = true;
        bool placed = false;
        int token = 0;  // the node the object holds; 0 none
        uint8_t layer = 0;
        int y = 0;
        Kind kind = kPlain;
        bool dead = false;
    };
    struct SEntry {
        int32_t id;
        int token;
    };

    std::map<int32_t, SObject> m_objects;
    std::vector<SEntry> m_layers[CGameArea::kLayers];
    std::vector<int32_t> m_pendingAdd[CGameArea::kLayers];
    std::vector<int> m_pendingRemove[CGameArea::kLayers];
    int m_nextToken = 1;

    bool Add(int32_t id, uint8_t layer, int y) {
        SObject& o = m_objects[id];
        // An unplaced object can still own a node: if it is removed while its addition is only
        // queued, it has no token to queue for removal, and the next update inserts it all the
        // same. From then on it is refused here.
        if (o.placed || o.token != 0) return false;
        o.placed = true;
        o.layer = layer;
        o.y = y;
        m_pendingAdd[layer].push_back(id);
        return true;
    }
    void Remove(int32_t id) {
        SObject& o = m_objects[id];
        if (!o.placed) return;
        if (o.token != 0) m_pendingRemove[o.layer].push_back(o.token);
        o.token = 0;
        o.placed = false;
        o.y = -1;  // an unplaced object stands at (-1, -1)
    }
    void Delete(int32_t id) {
        Remove(id);
        m_objects[id].alive = false;
    }
    const SObject* Find(int32_t id) const {
        auto it = m_objects.find(id);
        return it != m_objects.end() && it->second.alive ? &it->second : nullptr;
    }
    bool Living(int32_t id) const {
        const SObject* o = Find(id);
        return o && o->kind == kCreature && !o->dead;
    }

    // Layer 0 is collected first but inserted last. The order matters for an object queued in
    // several layers, since it keeps the token and layer of its last insertion.
    void Update(bool resort) {
        // Main layer, new objects: each goes before the first one already taken whose y is not
        // smaller than its own.
        std::vector<int32_t> incoming;
        if (resort) {
            for (int32_t id : m_pendingAdd[0]) {
                const SObject* o = Find(id);
                if (!o) continue;
                // On equal y the later arrival goes first: a, b, c queued with y 5, 9, 5 end up as
                // c, a, b.
                auto at = std::find_if(incoming.begin(), incoming.end(), [&](int32_t other) { return Find(other)->y >= o->y; });
                incoming.insert(at, id);
            }
            m_pendingAdd[0].clear();
        }
        // Back layer: removals, then each addition by kind.
        RemoveTokens(1);
        for (int32_t id : m_pendingAdd[1]) {
            const SObject* o = Find(id);
            if (!o) continue;
            std::vector<SEntry>& back = m_layers[1];
            size_t at;
            if (back.empty()) {
                at = 0;
            } else if (o->kind == kContainer) {
                at = Behind(back, [&](int32_t other) { return Living(other); });
            } else if (o->kind == kCreature && o->dead) {
                // A dead creature passes containers and living creatures, and lands just after the
                // first other entry met, such as a plain object or an earlier dead creature.
                at = Behind(back, [&](int32_t other) {
                    const SObject* p = Find(other);
                    return p && (p->kind == kContainer || Living(other));
                });
            } else if (o->kind == kCreature) {
                at = back.size() - 1;
            } else {
                at = 0;
            }
            Insert(1, at, id);
        }
        m_pendingAdd[1].clear();
        for (int layer = 2; layer <= 3; ++layer) {
            RemoveTokens(layer);
            // The first entry stays at the end and later ones go in just before it: adding A, B, C
            // to an empty list gives B, C, A.
            for (int32_t id : m_pendingAdd[layer])
                if (Find(id)) Insert(layer, m_layers[layer].empty() ? 0 : m_layers[layer].size() - 1, id);
            m_pendingAdd[layer].clear();
        }
        // Runs with or without a re-sort, and before the rebuild below, which gives the kept
        // entries new tokens that the queued removals would not match.
        RemoveTokens(0);
        if (!resort) return;
        std::vector<int32_t> kept;
        for (const SEntry& e : m_layers[0])
            if (Find(e.id)) kept.push_back(e.id);
        m_layers[0].clear();
        std::stable_sort(kept.begin(), kept.end(), [&](int32_t a, int32_t b) { return Find(a)->y < Find(b)->y; });
        size_t a = 0, k = 0;
        while (a < incoming.size() || k < kept.size()) {
            // On a tie the new object goes first: new y 3, 8 and kept y 3, 5 merge to new 3, kept
            // 3, kept 5, new 8.
            const bool takeNew = k >= kept.size() || (a < incoming.size() && Find(incoming[a])->y <= Find(kept[k])->y);
            Insert(0, m_layers[0].size(), takeNew ? incoming[a++] : kept[k++]);
        }
    }

private:
    // Each insertion uses up a new token, even when layer 0 is only rebuilt, so an older entry of
    // the same id can be told from the latest.
    void Insert(int layer, size_t at, int32_t id) {
        const int token = m_nextToken++;
        m_layers[layer].insert(m_layers[layer].begin() + ptrdiff_t(at), SEntry{id, token});
        m_objects[id].token = token;
        m_objects[id].layer = uint8_t(layer);
    }
    void RemoveTokens(int layer) {
        for (int token : m_pendingRemove[layer]) {
            auto it = std::find_if(m_layers[layer].begin(), m_layers[layer].end(), [&](const SEntry& e) { return e.token == token; });
            ASSERT_NE(it, m_layers[layer].end());
            m_layers[layer].erase(it);
        }
        m_pendingRemove[layer].clear();
    }
    // From the entry before the last backward over the entries `passes` accepts: the index after
    // the first one not passed, else the head.
    template <typename TPasses>
    static size_t Behind(const std::vector<SEntry>& list, TPasses passes) {
        // The list must not be empty, or size() - 1 wraps around. The last entry is never tested,
        // so a list of one returns 0. With C, L, X where only L passes, i is 1, then 0, and
        // stopping at C gives index 1.
        for (size_t i = list.size() - 1; i-- > 0;)
            if (!passes(list[i].id)) return i + 1;
        return 0;
    }
};

class AreaLayersModel : public AreaLayersTest {
protected:
    CGameEntity* Make(CLayerModel::Kind kind) {
        return New(kind == CLayerModel::kCreature    ? ObjectKind::kCreature
                   : kind == CLayerModel::kContainer ? ObjectKind::kContainer
                                                     : ObjectKind::kAmbientSound);
    }

    // The real lists hold the model's ids in its order, and each listed object's node is the
    // one of its latest entry.
    void Compare(const CLayerModel& model) {
        for (int layer = 0; layer < CGameArea::kLayers; ++layer) {
            SCOPED_TRACE(layer);
            std::vector<int32_t> expected;
            for (const CLayerModel::SEntry& e : model.m_layers[layer]) expected.push_back(e.id);
            // A mismatch has to stop the check here, as the walk below steps through the real
            // nodes and the model's entries in pairs.
            ASSERT_EQ(Ids(layer), expected);
            EXPECT_TRUE(m_area->m_lPendingAdd[layer].IsEmpty());
            EXPECT_TRUE(m_area->m_lPendingRemove[layer].IsEmpty());
            CPointerList::Position p = m_area->m_lLayer[layer].GetHeadPosition();
            for (const CLayerModel::SEntry& e : model.m_layers[layer]) {
                CPointerList::Position at = p;
                m_area->m_lLayer[layer].GetNext(p);
                const CLayerModel::SObject* o = model.Find(e.id);
                // Only the latest entry is checked: an id can be listed twice, and a deleted one
                // has no object to ask.
                if (o && o->token == e.token) EXPECT_EQ(FindObjectById(e.id)->GetListNode(), at);
            }
        }
    }
};

TEST_F(AreaLayersModel, AddsMovesRemovalsAndDeletionsOverManyUpdatesMatchTheModel) {
    for (uint32_t seed : {1u, 7u, 2026u}) {
        SCOPED_TRACE(seed);
        CGameArea* area = m_area = MakeArea(1, "AR0900");
        Game().SetVisibleArea(1);
        std::mt19937 random(seed);
        // Plain modulo keeps a seed's sequence the same with every standard library, which the
        // standard distributions do not promise. n must not be zero.
        auto below = [&](int n) { return int(random() % uint32_t(n)); };
        CLayerModel model;
        std::vector<CGameEntity*> alive;
        uint32_t time = 0;
        for (int step = 0; step < 600; ++step) {
            const int choice = below(100);
            // Out of 100 choices, 30 create, 15 add back, 17 remove, 13 move, 7 set or clear death
            // and 18 delete. With nothing alive a step always creates.
            if (choice < 30 || alive.empty()) {
                const auto kind = CLayerModel::Kind(below(3));
                CGameEntity* object = Make(kind);
                model.m_objects[object->m_id].kind = kind;
                alive.push_back(object);
                const uint8_t layer = kind == CLayerModel::kContainer ? 1 : uint8_t(below(CGameArea::kLayers));
                const int y = below(40);
                EXPECT_EQ(object->AddToArea(area, CPosition{below(600), y}, 0, layer), model.Add(object->m_id, layer, y));
            } else {
                CGameEntity* object = alive[size_t(below(int(alive.size())))];
                const int32_t id = object->m_id;
                if (choice < 45) {
                    // Back in, wherever the model allows it (an unplaced object without a node).
                    const uint8_t layer = uint8_t(below(CGameArea::kLayers));
                    const int y = below(40);
                    EXPECT_EQ(object->AddToArea(area, CPosition{5, y}, 0, layer), model.Add(id, layer, y));
                } else if (choice < 62) {
                    object->RemoveFromArea();
                    model.Remove(id);
                } else if (choice < 75) {
                    // The y is written directly, without a call to the area, so a listed object
                    // can be out of order until the next re-sort.
                    object->m_pos.y = below(40);
                    model.m_objects[id].y = object->m_pos.y;
                } else if (choice < 82) {
                    if (object->GetObjectType() == ObjectKind::kCreature) {
                        const bool dead = below(2) == 0;
                        auto* creature = static_cast<CGameSprite*>(object);
                        uint32_t& state = creature->GetActiveStats().m_dwStateFlags;
                        // Only the dead bit changes. The model looks at it when it places
                        // additions in the back layer; entries already listed there do not move.
                        state = dead ? state | CGameSprite::kStateDead : state & ~CGameSprite::kStateDead;
                        model.m_objects[id].dead = dead;
                    }
                } else {
                    GetObjectIdTable().Remove(id);
                    delete object;  // the destructor takes it out of the area
                    model.Delete(id);
                    alive.erase(std::find(alive.begin(), alive.end(), object));
                }
            }
            if (below(6) == 0) {
                time += uint32_t(1 + below(3));
                Game().m_worldTimer.m_gameTime = time;
                // Has to be worked out before model.Update clears the queue. Waiting additions to
                // layer 0 force a re-sort; otherwise only game times divisible by 5 do.
                const bool resort = !model.m_pendingAdd[0].empty() || time % 5 == 0;
                area->UpdateObjectLists();
                model.Update(resort);
                Compare(model);
                // A failed assertion returns only from the helper it is in, so this check is what
                // ends the run at the first mismatch.
                if (HasFatalFailure()) return;
            }
        }
        Game().m_worldTimer.m_gameTime = (time / 5 + 1) * 5;  // a re-sorting tick
        area->UpdateObjectLists();
        model.Update(true);
        Compare(model);
        area->Unload();
        // The objects outlive the area's contents, so after unloading none may still point to it.
        for (CGameEntity* object : alive) EXPECT_NE(object->m_pArea, area);
        Game().SetVisibleArea(0);
    }
}

}  // namespace
}  // namespace test
