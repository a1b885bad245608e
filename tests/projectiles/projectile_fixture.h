#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "effects/effects_fixture.h"
#include "animation/creature_animation.h"
#include "creature/game_sprite.h"
#include "projectiles/projectile_file.h"
#include "rules/duskmantle.h"
#include "world/area/game_area.h"

class CMissile;
class CMissileBam;

namespace test {

// A creature that keeps every effect handed to it, so that tests see what arrived.
class RecordingCreature : public CGameSprite {
public:
    void AddEffect(CActiveEffect* effect, int, int, int) override { m_received.emplace_back(effect); }
    std::vector<std::unique_ptr<CActiveEffect>> m_received;
};

// An animation with a chosen selection ellipse and direction offset.
class AimAnimation : public CCreatureAnimation {
public:
    CRectangle* GetEllipseRect() override { return &m_ellipse; }
    void GetDirectionOffset(CPosition& offset) override { offset = m_offset; }
    int32_t GetTargetRadius() override { return m_nRadius; }
    CRectangle m_ellipse{0, 0, 0, 0};
    CPosition m_offset{0, 0};
    int32_t m_nRadius = 0;
};

// A running game with one area in slot 0, shown on screen: a search map of kCells x kCells open
// cells (terrain class 1) from a generated terrain bitmap, where the cells of columns kWallLeft and
// kWallRight in the rows above kWallRows carry the sight-blocking class 10, and objects with real
// ids on its layer lists. The test BAM
// "PROANIM" (and the stand-in "SPMAGMIS") has three cycles of 2, 3 and 3 frames; "PROHIT" is a short sound. Whatever the projectiles leave in the area
// (themselves, puffs, particle clouds, visuals) is removed at the end.
class ProjectileTest : public EffectsTest {
protected:
    static constexpr int kCells = 40;
    static constexpr uint8_t kOpen = 1;
    static constexpr uint8_t kWall = 10;
    static constexpr int kWallLeft = 5;
    static constexpr int kWallRight = 30;
    static constexpr int kWallRows = 10;

    void SetUp() override;
    void TearDown() override;
    void InstallFiles() override;

    // The rules object of engine mode 3 (which also switches to that mode).
    void StartRules();

    // Registers the object, places it at the point on the layer (the main layer kept by y) and
    // keeps it until the test ends.
    template <typename T>
    T& Place(std::unique_ptr<T> object, int x, int y, uint8_t layer = 0) {
        T& placed = *object;
        PlaceEntity(placed, x, y, layer);
        m_objects.push_back(std::move(object));
        return placed;
    }
    // A creature that records its effects, with a specifier that is not the default one.
    RecordingCreature& Creature(int x, int y, uint8_t ea = 255, uint8_t classId = 9);

    // A projectile the test launches; it is deleted at the end if it is still there.
    CMissileBam* Bam(const CProjectileFile& pro);
    // The projectile of the id, null when it has gone.
    static CMissile* Live(int32_t id);
    // The objects of the kind waiting to join the layer.
    template <typename T>
    std::vector<T*> Pending(uint8_t layer = 0) const;

    // An effect of the target type, owned by the caller until given away.
    static CActiveEffect* Effect(uint16_t opcode, int32_t targetType);
    // Runs the messages waiting in the local queue.
    void RunMessages();
    int Queued();

    CGameArea* m_area = nullptr;
    std::unique_ptr<CDuskmantle> m_rules;
    std::vector<std::unique_ptr<CGameEntity>> m_objects;

private:
    void PlaceEntity(CGameEntity& object, int x, int y, uint8_t layer);
};

template <typename T>
std::vector<T*> ProjectileTest::Pending(uint8_t layer) const {
    std::vector<T*> found;
    const CPointerList& list = m_area->m_lPendingAdd[layer];
    for (CPointerList::Position p = list.GetHeadPosition(); p;)
        if (auto* object = dynamic_cast<T*>(FindObjectById(LayerId(list.GetNext(p))))) found.push_back(object);
    return found;
}

}  // namespace test
