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

    // The index raised to the next number N with a "DRMTXT<N>" table, up to the chapter
    // ("CHAPTER"); -1 when none is left.
    void FindNextDreamText(int32_t& index) const;
    // The dream of "DREAM" (no name) or the named text prepared: its paragraphs published as
    // text_CHAPTERSCROLL and "CHAPTER" pushed. 0 when the table selects nothing.
    int ShowTextScreen(bool atInn, const CTextString& name);

    // The host's text screen for everybody: empty names nothing (false); otherwise the text
    // screen starts here and this screen is selected.
    bool RequestTextScreen(const CTextString& name);

    int32_t m_nEngineState = kStatePlay;
};
