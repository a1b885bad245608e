#pragma once

#include <vector>

#include "screens/base/vastel_engine.h"
#include "core/types/text_string.h"

// The list of movies seen.
class CScreenMovies : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMovies();
    ~CScreenMovies() override;

    void OnMovieItemSelect(const CTextString& name);
    // The selected name is one of the list's, compared exactly.
    bool IsPlayButtonClickable() const;
    void OnPlayButtonClick();
    // The credits movie, or the credits text in the expansion outside engine modes 2 and 3.
    void OnCreditsButtonClick();
    // Back to the options screen with the written options read again.
    void OnDoneButtonClick();

    std::vector<CTextString> m_aMovies;
    CTextString m_sSelectedMovie;
};
