/*
 * Holds the single process-wide pointer to the renderer movies draw through, unowned.
 */
#include "media/movie/movie_render_hooks.h"

namespace {
CMovieRenderer* g_pMovieRenderer = nullptr;
}

CMovieRenderer* MovieRenderer() { return g_pMovieRenderer; }
void SetMovieRenderer(CMovieRenderer* renderer) { g_pMovieRenderer = renderer; }
