/*
 * Builds a screen on the keyed engine with the default key bindings.
 */
#pragma once

#include "core/app/vastel_engine.h"

// Character generation and level-up.
class CScreenCreateChar : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenCreateChar();
    ~CScreenCreateChar() override;
};
