#pragma once

#include "core/app/vastel_engine.h"

// Chapter and epilogue texts.
class CScreenChapter : public CKeyedEngine<kBasicKeyBindings> {
public:
    CScreenChapter();
    ~CScreenChapter() override;
};
