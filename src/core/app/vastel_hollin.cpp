#include "core/app/vastel_hollin.h"

// The application object as this product's code sees it, which every layer reaches. What it does is
// in src/app.
CVastelHollin* g_pVastelHollin = nullptr;

CVelGame* Game() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetGame() : nullptr; }
CScreenWorld* EngineWorld() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }
