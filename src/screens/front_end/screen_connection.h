#pragma once

#include "screens/base/vastel_engine.h"

// Joining and hosting network games.
class CScreenConnection : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenConnection();
    ~CScreenConnection() override;

    // The wait for a direct session the start screen's multiplayer button begins; it comes with
    // the network sessions and until then only says so, once.
    void BeginWaiting();
    // The info popup with why the session ended: the provider's failure text, the one message a
    // session leaves behind here.
    void ShowProviderError();
};
