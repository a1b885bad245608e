/*
 * Remembers each requested sequence and passes it on to the owned animation when there is one.
 */
#include "animation/animation_holder.h"

#include "animation/creature_animation.h"

CAnimationHolder::CAnimationHolder() = default;
CAnimationHolder::~CAnimationHolder() = default;

int32_t CAnimationHolder::SetSequence(uint16_t sequence) {
    m_nRequestedSequence = sequence;
    return m_pAnimation ? m_pAnimation->SetSequence(sequence) : sequence;
}
