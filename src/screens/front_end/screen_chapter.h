#pragma once

#include <memory>
#include <vector>

#include "screens/base/vastel_engine.h"
#include "resources/names/resource_name.h"

class CFont;
class CSoundSample;
class CTextString;

// Chapter and epilogue texts, dreams and the credits text: a table's paragraphs chosen for the
// party, scrolled by the UI script with their narration, and Done back to where the text began.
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

    // The engine state's table: the text stopped (the dream finished), "CHAPTER" and "EPILOGUE"
    // closed, then the screen the state names, or the waiting menu of a session.
    void OnDoneButtonClick();
    // No replay during a multiplayer session.
    bool IsReplayButtonClickable() const;
    // The scroll and the narration from the start.
    void OnReplayButtonClick();
    // A named text (3 the closing credits "25ecred", 4 "25ecredNORM" from the movie list, else
    // 5): loaded and published, its menu pushed. A text name, not a resource name: "25ecredNORM"
    // is longer than eight characters.
    void StartTextScreen(const CTextString& text);

    // The chapter number's low 8 bits into "CHAPTER", the world stopped, the chapter packet of
    // the host; with a table the text prepared and this screen selected (true).
    bool StartChapter(int32_t chapter, const CTextString& name);
    // The world stopped, the text-screen packet of the host; with a name the text and this screen.
    bool RequestTextScreen(const CTextString& name);
    // The chapter text of the table: chapter "CHAPTER" clamped to 0..31 (20 in the KXJ mode).
    void StartChapterText(const CTextString& name);
    // The index raised to the next number N with a "DRMTXT<N>" table, up to the chapter
    // ("CHAPTER"); -1 when none is left.
    void FindNextDreamText(int32_t& index) const;
    // The dream of "DREAM" (no name) or the named text prepared and its menu pushed; 0 when the
    // table selects nothing.
    int ShowTextScreen(bool atInn, const CTextString& name);
    void ReplayIfLoaded();

    void EngineActivated() override;
    void EngineDeactivated() override;
    void OnGameStarted() override;
    void OnKeyDown(int count) override;
    void OnFrameUpdate() override;
    void OnFrameRender() override;
    void OnLeaveEngine() override;

    // The table's rows for the party: false (nothing kept) when it selects nothing.
    bool LoadText(const CTextString& name);
    // The selection dropped, the narration and the pictures stopped; with sync a session client
    // tells the host it is done ('S' 49).
    void StopText(bool sync);
    // setChapterBackground (number), then the text and its scroll start, narration from 1.
    void Publish(int32_t background);
    // The text as text_CHAPTERSCROLL shows it: paragraphs 2..n with their tokens.
    CTextString JoinedText() const;
    // The song of the music countdown's end by state, engine mode and chapter; -2 leaves it.
    static void ChooseMusic(int state, int mode, int chapter, bool campaign, int& song, int& transition,
                            int& followSong);

    int32_t m_nEngineState = kStatePlay;
    uint8_t m_bCtrl = 0;
    int32_t m_nChapter = 0;
    int32_t m_nBackground = 0;
    CResourceName m_sTable;
    std::vector<int32_t> m_selection;
    std::vector<CResourceName> m_pictures;
    int32_t m_nPicture = 0;
    int32_t m_nPictureFrames = 0;
    int32_t m_nNarration = -1;
    std::unique_ptr<CSoundSample> m_pNarration;
    int32_t m_bFirstFrameDrawn = 0;
    CResourceName m_sSpell;
    int32_t m_nMusicCountdown = -1;
    std::unique_ptr<CFont> m_pFont;
    uint8_t m_bHostSaysContinue = 0;
    int32_t m_nSong = -1;
    uint8_t m_bWaiting = 0;
    CWarp* m_pReturnEngine = nullptr;

private:
    // The table's default value: the background number, or '*' and an epilogue picture.
    void ReadDefault(const CTextString& name, CTextString& value) const;
    // The shared end of ShowTextScreen and StartTextScreen: the background and the menu. A dream
    // whose picture is a mosaic shows it behind the text; any other picture makes an epilogue.
    void ShowLoaded(const CTextString& defaultValue);
};
