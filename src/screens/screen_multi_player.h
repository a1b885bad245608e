#pragma once

#include "core/app/vastel_engine.h"

// The lobby of a network game, with its chat.
class CScreenMultiPlayer : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMultiPlayer();
    ~CScreenMultiPlayer() override;

    void UpdateChatViewed(int state) { m_nChatViewed = state; }

    int m_nChatViewed = 0;
};
