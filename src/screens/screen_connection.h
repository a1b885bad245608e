#pragma once

#include "core/app/vastel_engine.h"

// Joining and hosting network games.
class CScreenConnection : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenConnection();
    ~CScreenConnection() override;
};
