#pragma once

#include <cstdint>

#include "core/types/pointer_list.h"

class CActiveEffect;
struct CEffectBlock;
class CEffectList;
class CEngineMessage;
class CGameSprite;
class CVelGame;
struct CPosition;

// What the damage, death and hit-point classes share: the game around them and the few ways they
// show what happened. Each answers sensibly without a game.

// Hands the message to the router; without an application it is deleted.
void HitPointSend(CEngineMessage* message);
// The world screen is the active screen.
bool HitPointWorldScreenActive();
// Out of normal play: the party-death countdown runs, or the world screen's special mode is on
// (its flag set and its countdown run out).
bool HitPointOutOfNormalPlay();
// The creature says its sound-set line of the kind (through the play-sound-set message).
void HitPointSoundSet(CGameSprite& creature, int kind);
// Text over the creature for 52 ticks with flags 7, in its area.
void HitPointOverheadText(CGameSprite& creature, const char* text, uint32_t colour, int32_t kind);
// The gain line of string 28895 ("%s %d") in green over a creature of allegiance 2; with
// messageBox also "%s: %s" (name, line) into the world screen's message box.
void HitPointShowGain(CGameSprite& creature, int32_t gain, bool messageBox);
// The list node that holds the effect (null when the list does not hold it): what removals
// spare while the effect runs.
CPointerList::Position HitPointNodeOf(const CEffectList& list, const CActiveEffect* effect);
// Every effect of the timed list but the running one whose timing is not 9, each told first;
// then the timers of kinds 3 and 4 end (in engine mode 3 also 8, 9, 10 and 12 when alsoMode3).
void HitPointClearTimedEffects(CGameSprite& target, const CActiveEffect* running);
void HitPointEndTimers(CGameSprite& target, bool alsoMode3Kinds);
// Outside engine mode 3: every item put on again, the items of slot group 13 destroyed, the
// equipped look renewed.
void HitPointReequip(CGameSprite& target);
// Hit points kept within the 16 bits they are stored in.
int16_t HitPointClamp16(int64_t value);
// A fresh record of the opcode: every field 0, the first probability 100.
CEffectBlock EffectDefaultRecord(uint16_t opcode);
// The kind of death a blow of the damage kind (the second parameter's high word in place) gives
// at these hit points: in engine mode 3 4 for every known kind; otherwise by kind and depth.
int32_t DamageDeathKind(uint32_t damageKind, int32_t hitPoints);
// The sleep (opcode 39) that stunning damage gives instead of death: timing 0 for 1 - hit points
// seconds (so 60 ticks at -3), from the creature itself at its position.
CActiveEffect* DamageMakeStunSleep(const CGameSprite& target, const CPosition& targetPoint);
