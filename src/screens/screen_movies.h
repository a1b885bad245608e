#pragma once

#include "core/app/vastel_engine.h"

// The list of movies seen.
class CScreenMovies : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenMovies();
    ~CScreenMovies() override;
};
