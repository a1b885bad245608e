#pragma once

#include "screens/base/vastel_engine.h"

// The journal.
class CScreenJournal : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenJournal();
    ~CScreenJournal() override;
};
