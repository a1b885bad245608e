#pragma once

#include "core/vastel_engine.h"

// Chapter and epilogue texts.
class CScreenChapter : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenChapter();
    ~CScreenChapter() override;
};
