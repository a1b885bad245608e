#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/types/pointer_list.h"

class CActiveEffect;
class CGameSprite;
class CResourceName;

// A creature's list of effects, which it owns. A walk keeps its place in the list's own members,
// since effects that run inside the walk remove others from the same list: each removal repairs
// the next position (or clears it, ending the walk after the running effect).
class CEffectList : public CPointerList {
public:
    CEffectList();
    ~CEffectList() override;

    // Takes ownership.
    void AddTail(CActiveEffect* effect) {
        if (effect) CPointerList::AddTail(effect);
    }
    size_t GetCount() const { return size_t(CPointerList::GetCount()); }
    // A snapshot of the effects in order.
    std::vector<CActiveEffect*> GetEffects() const;
    // Deletes every effect without its removal hook.
    void DeleteAll();

    // Runs every effect's timing step for the creature; true when every processed effect answered
    // true. A creature not active in an area runs only opcodes 212, 213 and 233.
    bool ProcessEffects(CGameSprite* creature);

    CActiveEffect* FindByOpcode(int opcode, int param2 = -1) const;
    bool ContainsOpcode(int opcode, int param2 = -1) const;
    bool SetParameterOfOpcode(int opcode, int32_t value, bool add, int32_t param2, bool matchParam2,
                              bool timing9Only);
    void SetSpecialOfOpcode(int opcode, Position except, int32_t value);

    // Takes out the first effect equal to the given one (opcode, both parameters, timing, target
    // type, probabilities, power, duration unless the timing ignores it; strict adds source point,
    // source id, source type and source resource); true when one was.
    bool RemoveEquivalent(const CActiveEffect& effect, CGameSprite* creature, bool strict);
    void DispelMagic(CGameSprite* creature, Position except, bool magicalOnly, bool levelTest, int roll,
                     int dispelLevel);
    void Dispel(CGameSprite* creature, Position except, bool magicalOnly, bool levelTest, int roll,
                int dispelLevel);
    void RemoveBySourceResource(CGameSprite* creature, Position except, const CResourceName& resource);
    bool RemoveBySchool(CGameSprite* creature, int school, Position except, int highestPower, bool& removed);
    bool RemoveBySecondaryType(CGameSprite* creature, int type, Position except, int highestPower,
                               bool& removed);
    bool RemoveStrongestBySchool(CGameSprite* creature, int school, Position except, int highestPower,
                                 bool& removed);
    bool RemoveStrongestBySecondaryType(CGameSprite* creature, int type, Position except, int highestPower,
                                        bool& removed);
    // Every effect of the opcode whose second parameter is param2 (-1: any) and whose resource is
    // the name (empty: any), also through the effect file of an opcode-177 effect.
    void RemoveMatching(CGameSprite* creature, int opcode, Position except, int param2,
                        const CResourceName& resource, bool skipTiming9 = false);
    bool RemoveMatchingEffect(CGameSprite* creature, int opcode, Position except, int param2,
                              const CResourceName& resource);
    // Every delayed (timing 6) and absolute-time effect that starts by the game time plus the
    // ticks; the limit saturates, so ticks before time 0 remove nothing.
    void RemoveExpiring(CGameSprite* creature, int32_t ticksAhead);
    // Every effect but the except node whose timing is not 9 (a death, a full restore).
    void RemoveAllButTiming9(CGameSprite* creature, Position except);
    bool MakeDurationsAbsolute();

    // The effects' bodies, 264 bytes each, in list order; empty when none is written.
    std::vector<uint8_t> WriteBodies(bool timing9Only, bool skipTiming2) const;
    // Appends effects rebuilt from 264-byte bodies (bodies set) or from 48-byte records, which then
    // re-apply to the creature when one is given. Only whole items are read; a trailing part is
    // refused and logged with its offset. False when something was refused.
    bool UnmarshalBodies(std::span<const uint8_t> data, CGameSprite* creature, bool bodies);

    // The walk's place: the node it visits next, the node it runs, and whether an effect asked for
    // another pass.
    Position m_posNext = nullptr;
    Position m_posCurrent = nullptr;
    bool m_bRerun = false;

private:
    // Node out, removal hook, delete.
    void RemoveNode(Position node, CGameSprite* creature);
    // Removes every effect but the except node that the test picks, then repairs the next position
    // (to the node after the except node when it was met).
    template <class TTest>
    bool RemoveWhere(CGameSprite* creature, Position except, TTest test);
    void DispelWith(CGameSprite* creature, Position except, bool magicalOnly, bool levelTest, int roll,
                    int dispelLevel, bool importRule);
    bool RemoveByGroup(CGameSprite* creature, int value, bool secondary, Position except, int highestPower,
                       bool& removed);
    bool RemoveStrongestByGroup(CGameSprite* creature, int value, bool secondary, Position except,
                                int highestPower, bool& removed);
};
