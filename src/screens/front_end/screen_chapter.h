#pragma once

#include "screens/base/vastel_engine.h"

class CTextString;

// Chapter and epilogue texts, dreams and the credits text.
class CScreenChapter : public CKeyedEngine<kBasicKeyBindings> {
public:
    // Why a text is shown (m_nEngineState): where Done goes.
    enum EngineState : int {
        kStatePlay = 0,
        kStateDream = 1,
        kStateInnDream = 2,
        kStateEndCredits = 3,
        kStateMovieCredits = 4,
        kStateChapter = 5,
    };

    CScreenChapter();
    ~CScreenChapter() override;

    int GetScreenMode() override { return m_nEngineState; }

    // "CHAPTER" and "EPILOGUE" closed, then the screen the engine state names.
    void OnDoneButtonClick();
    // No replay during a multiplayer session.
    bool IsReplayButtonClickable() const;
    void OnReplayButtonClick();
    // The engine state for the text: 3 the closing credits, 4 the credits from the movie list,
    // else 5. A text name, not a resource name: "25ecredNORM" is longer than eight characters.
    void StartTextScreen(const CTextString& text);

    int32_t m_nEngineState = kStatePlay;
};
