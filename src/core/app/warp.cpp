/*
 * Holds the engine pointers shared by all screens, the key repeat settings and the timer list of a
 * screen. Constructing a screen publishes the application, its sound mixer and its display mode
 * address in static members. AddTimer and RemoveTimer tie a timer to the list through its owner,
 * position and registered flag, and UpdateTimers walks that list and fires what is due.
 */
#include "core/app/warp.h"

#include "core/app/frame_rate.h"
#include "core/app/hollin.h"

CHollin* CWarp::s_pApp = nullptr;
CSoundMixer* CWarp::s_pSoundMixer = nullptr;
CDisplayMode** CWarp::s_ppDisplayMode = nullptr;

CKeyBinding::CKeyBinding(int key, uint8_t delay, uint8_t rate) : m_nKey(key) {
    m_nRepeatDelay = delay != 0 ? delay : DefaultKeyRepeatDelay();
    m_nRepeatRate = rate != 0 ? rate : DefaultKeyRepeatRate();
}

void CKeyBinding::SetRepeat(uint8_t delay, uint8_t rate) {
    m_nRepeatDelay = delay != 0 ? delay : DefaultKeyRepeatDelay();
    m_nRepeatRate = rate != 0 ? rate : DefaultKeyRepeatRate();
    m_nRepeatCount = 0;
}

CWarpTimer::~CWarpTimer() {
    // A screen destroyed first has already cleared the flag and owner, so either side may go
    // first.
    if (m_bRegistered && m_pOwner != nullptr) m_pOwner->RemoveTimer(this);
}

CWarp::CWarp() {
    s_pApp = g_pHollin;
    if (g_pHollin != nullptr) {
        s_pSoundMixer = g_pHollin->GetSoundMixer();
        s_ppDisplayMode = g_pHollin->GetDisplayModeAddress();
    }
}

CWarp::~CWarp() {
    // The timers belong to whoever made them; they only leave this list.
    for (CPointerList::Position p = m_timers.GetHeadPosition(); p != nullptr;) {
        CWarpTimer* timer = static_cast<CWarpTimer*>(m_timers.GetNext(p));
        timer->m_bRegistered = false;
        timer->m_pOwner = nullptr;
        timer->m_position = nullptr;
    }
    m_timers.RemoveAll();
}

void CWarp::SelectEngine(CWarp* engine) {
    if (g_pHollin != nullptr) g_pHollin->SelectEngine(engine);
}

void CWarp::AddTimer(CWarpTimer* timer) {
    if (timer == nullptr || timer->m_bRegistered) return;
    timer->m_pOwner = this;
    timer->m_position = m_timers.AddTail(timer);
    timer->m_bRegistered = true;
}

void CWarp::RemoveTimer(CWarpTimer* timer) {
    if (timer == nullptr || !timer->m_bRegistered || timer->m_pOwner != this) return;
    m_timers.RemoveAt(timer->m_position);
    timer->m_position = nullptr;
    timer->m_bRegistered = false;
}

void CWarp::UpdateTimers() {
    // Integer division drops the rest: at 60 frames per second the step is 166. A timer with
    // period 500 then reaches 664 on its fourth frame, fires and carries 164 over. A period
    // shorter than the step still fires just once per frame.
    const int step = 10000 / int(g_nFrameRate != 0 ? g_nFrameRate : 1);
    for (CPointerList::Position p = m_timers.GetHeadPosition(); p != nullptr;) {
        // GetNext moves p on before the timer fires, so the walk does not depend on the current
        // entry staying listed.
        CWarpTimer* timer = static_cast<CWarpTimer*>(m_timers.GetNext(p));
        bool fired = false;
        if (timer->m_bEveryFrame) {
            fired = true;
        } else {
            timer->m_nAccumulator += step;
            if (timer->m_nAccumulator >= timer->m_nPeriod) {
                // A period of 0 would divide by zero: such a timer fires every frame.
                timer->m_nAccumulator = timer->m_nPeriod > 0 ? timer->m_nAccumulator % timer->m_nPeriod : 0;
                fired = true;
            }
        }
        if (!fired) continue;
        timer->Fire();
        // Fire may have removed the timer itself, hence the second look at the flag.
        if (timer->m_bOneShot && timer->m_bRegistered && timer->m_pOwner != nullptr)
            timer->m_pOwner->RemoveTimer(timer);
    }
}
