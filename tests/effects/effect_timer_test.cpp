/*
 * Checks how a timer list scales and cancels a group of timers, and how a single timer works out
 * its starting phase. The list is given raw pointers that the test also keeps, so results are read
 * straight from each timer after the call.
 */
#include <gtest/gtest.h>

#include "effects/effect_timer.h"
#include "effects/effects_fixture.h"

namespace test {
namespace {

using Timers = EffectsTest;

CEffectTimer* MakeTimer(int16_t kind, int16_t type, int16_t count, int16_t amount, int16_t period) {
    auto* t = new CEffectTimer();
    t->m_nKind = kind;
    t->m_nType = type;
    t->m_nCount = count;
    t->m_nAmount = amount;
    t->m_nPeriod = period;
    return t;
}

TEST_F(Timers, ScalingSlowsTheTimersOfTheKindsThatStepPerSecond) {
    CTimerList list;
    CEffectTimer* perSecond = MakeTimer(3, 2, 6, 4, 1);
    CEffectTimer* periodic = MakeTimer(3, 3, 6, 5, 2);
    CEffectTimer* finished = MakeTimer(3, 3, 6, 5, 2);
    finished->m_bFinished = 1;
    CEffectTimer* pulse = MakeTimer(2, 2, 6, 4, 1);
    for (CEffectTimer* t : {perSecond, periodic, finished, pulse}) list.AddTimer(t);

    // Type 2 becomes type 3: the count is shared out, 6 / 3 = 2, and the period stretched, 1 * 3 =
    // 3.
    EXPECT_EQ(list.ScaleTimers(3, 3), 3);
    EXPECT_EQ(perSecond->m_nType, 3);
    EXPECT_EQ(perSecond->m_nCount, 2);
    EXPECT_EQ(perSecond->m_nAmount, 4);
    EXPECT_EQ(perSecond->m_nPeriod, 3);
    // A type 3 timer gives up amount instead, 5 / 3 = 1 in whole numbers.
    EXPECT_EQ(periodic->m_nAmount, 1);
    EXPECT_EQ(periodic->m_nPeriod, 6);
    EXPECT_EQ(finished->m_nPeriod, 2);
    // Kind 2 is not scaled: the answer is the kind.
    EXPECT_EQ(list.ScaleTimers(2, 3), 2);
    EXPECT_EQ(pulse->m_nPeriod, 1);

    list.EndTimersOfKind(3);
    EXPECT_EQ(perSecond->m_bCancelled, 1);
    EXPECT_EQ(periodic->m_bCancelled, 1);
    EXPECT_EQ(pulse->m_bCancelled, 0);
}

TEST_F(Timers, ThePhaseCountsWholeSecondsSinceTheStartWithinThePeriod) {
    CEffectTimer timer;
    timer.m_nPeriod = 4;
    SetTime(1000);
    // 97 ticks have passed: 97 / 15 gives 6 whole seconds, and 6 % 4 leaves phase 2.
    timer.SetPhase(1000 - 15 * 6 - 7);
    EXPECT_EQ(timer.m_nPhase, 2);
    // A period of 0 cannot be divided by, so the phase is 0.
    timer.m_nPeriod = 0;
    timer.SetPhase(0);
    EXPECT_EQ(timer.m_nPhase, 0);
    timer.SetResourceName("spin104");
    EXPECT_STREQ(timer.m_resource.GetText().c_str(), "SPIN104");
    EXPECT_EQ(timer.Copy(), nullptr);
}

}  // namespace
}  // namespace test
