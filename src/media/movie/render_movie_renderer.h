#pragma once

class CMovieRenderer;

// Movies' drawing over the render interface; installed while a back end runs.
CMovieRenderer* RenderMovieRenderer();
