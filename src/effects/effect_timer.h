#pragma once

#include <cstdint>
#include <memory>

#include "core/types/pointer_list.h"
#include "core/types/rectangle.h"
#include "resources/names/resource_name.h"

class CActiveEffect;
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

// The four timers that act once per game second (15 ticks) of the time that passed.
class CEffectTimerPerSecond : public CEffectTimer {
public:
    void Update(CGameSprite* creature, int32_t ticks) override;

protected:
    // Acts once with the amount.
    virtual void Act(CGameSprite& creature, int32_t amount) = 0;
    // Whether the timer may act once more in this update.
    virtual bool MayAct(CGameSprite& creature) const;
    // Type 11 and 12 of the affliction.
    virtual void ActOtherType(CGameSprite&) {}
    virtual int StepCounterGrowth() const { return 1; }
    virtual int MaxSteps() const { return 1000; }
    virtual bool RunsWhileGameOver() const { return false; }
    void CopyInto(CEffectTimer& copy) const;
    // A damage effect from the timer's source at the creature, added and applied now.
    void HandDamage(CGameSprite& creature, int32_t amount, int32_t param2, int32_t diceCount, int32_t diceSides);
};

// Kind 3: poison and bleeding, damage every second.
class CEffectTimerRepeatingDamage final : public CEffectTimerPerSecond {
public:
    CEffectTimerRepeatingDamage() { m_nKind = 3; }
    CEffectTimer* Copy() const override;

protected:
    void Act(CGameSprite& creature, int32_t amount) override;
    int StepCounterGrowth() const override { return 2; }
};

// Kind 4: damage, or with types 11 and 12 magic damage and the timer's spell each period.
class CEffectTimerAffliction final : public CEffectTimerPerSecond {
public:
    CEffectTimerAffliction() { m_nKind = 4; }
    CEffectTimer* Copy() const override;

protected:
    void Act(CGameSprite& creature, int32_t amount) override;
    void ActOtherType(CGameSprite& creature) override;
};

// Kind 5: healing every second, until the maximum.
class CEffectTimerRepeatingHealing final : public CEffectTimerPerSecond {
public:
    CEffectTimerRepeatingHealing() { m_nKind = 5; }
    CEffectTimer* Copy() const override;

protected:
    void Act(CGameSprite& creature, int32_t amount) override;
    bool MayAct(CGameSprite& creature) const override;
    bool RunsWhileGameOver() const override { return true; }
};

// Kind 7: the effect of an effect file, again every second.
class CEffectTimerRepeatingResource final : public CEffectTimerPerSecond {
public:
    CEffectTimerRepeatingResource();
    ~CEffectTimerRepeatingResource() override;
    CEffectTimer* Copy() const override;
    // The effect that made the timer: the new effects take its points and ids.
    void SetMakingEffect(const CActiveEffect& effect);

protected:
    void Act(CGameSprite& creature, int32_t amount) override;
    int MaxSteps() const override { return 100; }
    bool MayAct(CGameSprite&) const override { return true; }

private:
    std::unique_ptr<CActiveEffect> m_making;
};

// Kind 2: a tint over every range that brightens over the period and fades back over another.
class CEffectTimerColorPulse final : public CEffectTimer {
public:
    CEffectTimerColorPulse() { m_nKind = 2; }
    void Update(CGameSprite* creature, int32_t ticks) override;
    // The packed tint of the current values.
    uint32_t GetColor() const { return uint32_t(m_current[2]) << 16 | uint32_t(m_current[1]) << 8 | m_current[0]; }

    uint8_t m_start[3] = {};
    uint8_t m_change[3] = {};
    uint8_t m_current[3] = {};
    uint8_t m_nColorKind = 0;
    int32_t m_bClearAtEnd = 0;
};

// Kind 2: the creature's translucency (statistic 60) stepped up or down to its end.
class CEffectTimerFade final : public CEffectTimer {
public:
    CEffectTimerFade() { m_nKind = 2; }
    void Update(CGameSprite* creature, int32_t ticks) override;

    int16_t m_nStep = 1;
};

// Kind 9: a cone before the creature that hands its pulse to the evil creatures standing in it,
// once a period.
class CEffectTimerAuraCone final : public CEffectTimer {
public:
    static constexpr int16_t kAuraPeriod = 75;
    static constexpr uint32_t kAuraColor = 0x10E00000;

    CEffectTimerAuraCone();
    ~CEffectTimerAuraCone() override;
    void Update(CGameSprite* creature, int32_t ticks) override;
    // The making effect: an opcode-9 pulse from the timer's source at the creature, lasting six
    // seconds beyond a period.
    void CreatePulseEffect(CGameSprite& target);
    // The cone's four corners before the creature by its facing.
    void GetConeCorners(const CGameSprite& creature, CPosition (&corners)[4]) const;

    uint32_t m_nColor = kAuraColor;
    int16_t m_nCountdown = 0;
    int16_t m_nReach = 0;
    std::unique_ptr<CActiveEffect> m_making;
};

// Kind 12: a double of its bearer that hops out of it, strikes it while near enough and merges back
// when its time is up. The base's type is the step counter, its count the counter's reload value.
class CEffectTimerClone final : public CEffectTimer {
public:
    static constexpr uint8_t kPhaseMoving = 255;
    static constexpr int16_t kActionApproach = 397;
    static constexpr int16_t kActionStrike = 454;
    static constexpr int16_t kReload = 75;

    CEffectTimerClone();
    // A double still there leaves the game.
    ~CEffectTimerClone() override;
    void Update(CGameSprite* creature, int32_t ticks) override;
    // The double of the target from "CHARBASE" beside it, turned away and hostile, with the strike
    // the timer hands on; the timer finishes at once when no double could be made.
    void CreateDecoyDouble(CGameSprite& target);

    int32_t m_nCloneId = -1;
    std::unique_ptr<CActiveEffect> m_making;
    int32_t m_nCountdown = 0;
    uint8_t m_nPhase = kPhaseMoving;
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
    // Cancels every timer of the kind (cures and deaths): the list's next pass deletes them.
    void EndTimersOfKind(int kind);
    // Scales every running timer of the kind by the factor, for the kinds that step per second
    // (3, 4, 5 and 7); answers the last scaled timer's type, else the kind.
    int ScaleTimers(int kind, int factor);

    // Counts the passes over the list; a list whose timers are made anew steps them by it.
    int32_t m_nTickCounter = 0;
};
