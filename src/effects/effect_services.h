#pragma once

#include <cstdint>

class CActiveEffect;
class CEngineMessage;
class CGameSprite;
class CResourceName;

// What effects ask of the game around them, each answering sensibly when no game runs.

// The world timer's current tick, 0 without a game.
uint32_t EffectGameTime();
int EffectEngineMode();
// The combat round in ticks: the "Round Length" option.
int EffectRoundLength();
// Whether the target's specifier is the reserved marker (no target at all).
bool EffectTargetIsMarker(CGameSprite* target);
// Whether the id names a party member.
bool EffectIsPartyMember(int32_t id);

// Hands the message to the application's router, which owns it from then on; without an
// application it is deleted unsent.
void EffectSendMessage(CEngineMessage* message);

// The sum of count rolls of RandomBiasedIndex(sides, bias) + 1.
int32_t EffectRollSum(int count, int sides, int bias);

// The hostile part of an effect taking hold: battle music, the hit triggers and the dialogue
// interrupt. False when the effect's source is gone, which ends the add there.
bool EffectMakeHostile(const CActiveEffect& effect, CGameSprite& target);
// Trigger 32 carrying the value, then trigger 2, both naming the source, to the target.
void EffectSendHitTriggers(int32_t sourceId, CGameSprite& target, int32_t hitValue);
// When the source is on the party's side (EA 30 or less) and the target is in a protected action
// or a conversation, the target is told to break its conversation off.
void EffectSendDialogueInterrupt(int32_t sourceId, CGameSprite& target);
// A play-sound message from and to the target.
void EffectSendSound(const char* sound, CGameSprite& target);

// What the script world learns of a death: the killer remembers the dead (General 3) and hears
// of its kill with the kill experience, unless the dead was dead, stone or ice already; the dead
// hears trigger 37, everything within its audible range trigger 74, and a party member's death
// every member trigger 136. Unless the dead was dead, stone or ice, the global kill counts take the
// creature's bytes and the area counter its Gender selects drops by one. A creature that comes
// back (revived) sends no trigger and gives the counts back.
void RecordCreatureDeath(CGameSprite& creature, int32_t killerId, bool revived);
// Adds the amount (negated with negate) to the global variable, creating it when missing, and
// announces the new value.
void AddToGlobalVariable(CGameSprite& creature, const char* name, int32_t amount, bool negate);
