/*
 * Gives PlayFinale an empty body, so calling it does nothing.
 */
#include "rules/duskmantle.h"

void CDuskmantle::PlayFinale() {}
