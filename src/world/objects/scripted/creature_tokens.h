#pragma once

class CGameSprite;

// The string table's tokens that speak of a creature: GABBER (its name), RACE, the gendered
// words and the "TOKENTXT" rows; CLASS too when asked for. Scripts set them (action 249), and so
// does a conversation about to start.
void SetCreatureTokens(CGameSprite& creature, bool withClass);
