#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"
#include "resources/resource_name.h"

class CGameSprite;

// A repeating helper of an effect: damage every second, a colour pulse, an aura. Each kind of timer
// is a class of its own; this base holds what they share.
class CEffectTimer {
public:
    CEffectTimer();
    virtual ~CEffectTimer();
    CEffectTimer(const CEffectTimer&) = delete;
    CEffectTimer& operator=(const CEffectTimer&) = delete;

    virtual void Update(CGameSprite* creature, int32_t ticks);
    // A new timer of the same class with every member, or null for classes that are not copied.
    virtual CEffectTimer* Copy() const;

    // Slows the timer by the factor: a type-2 timer becomes type 3 with its count divided (at least
    // 1), any other keeps its type and has its amount divided; the period grows by the factor.
    // Answers the type afterwards.
    int ScaleRate(int factor);
    // The phase within the period from the start tick (0 when there is no period).
    void SetPhase(uint32_t startTick);
    void SetResourceName(const char* text) { m_resource = CResourceName(text); }

    int32_t m_bFinished = 0;
    int32_t m_bCancelled = 0;
    int16_t m_nStepLength = 0;
    int16_t m_nKind = 0;
    int32_t m_nSourceId = -1;
    int16_t m_nPeriod = 1;
    int16_t m_nSecondCounter = 0;
    int32_t m_nStepCounter = 0;
    int16_t m_nType = 0;
    int16_t m_nCount = -1;
    // The per-second stepping timers' amount and remaining ticks.
    int16_t m_nAmount = 1;
    int32_t m_nRemainingTicks = 0;
    int16_t m_nPhase = 0;
    CResourceName m_resource;
};

// A creature's timers (or those of its derived block); the list owns them.
class CTimerList : public CPointerList {
public:
    CTimerList();
    ~CTimerList() override;

    void AddTimer(CEffectTimer* timer) {
        if (timer) AddTail(timer);
    }
    void DeleteAll();
    // Ends every timer of the kind (cures and deaths).
    void EndTimersOfKind(int kind);
    // Scales every running timer of the kind by the factor, for the kinds that step per second
    // (3, 4, 5 and 7); answers the last scaled timer's type, else the kind.
    int ScaleTimers(int kind, int factor);
};
