/*
 * Sets the ground for creature tests on top of the sprite fixture. Set-up changes the engine mode
 * only after the base has run, and tear-down empties the message queue before the base takes its
 * world apart, so no queued message outlives the creatures it names.
 */
#pragma once

#include "core/app/engine_mode.h"
#include "creature/actions/sprite_fixture.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "game/vel_game.h"
#include "messages/message_router.h"

namespace test {

// The creature fixture outside engine mode 3, with party places given by hand and effects made
// from records.
class StateTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        g_nEngineMode = 0;
    }
    void TearDown() override {
        Router().DeleteQueuedMessages();
        SpriteTest::TearDown();
    }
    // Both party tables get the same id at the same place, so a lookup through either one finds
    // the creature.
    void MakeMember(CGameSprite& c, int place) {
        Game().m_aPortraitIds[place] = c.m_id;
        Game().m_aPartyIds[place] = c.m_id;
    }
    // The source name goes into the finished effect's body, after the factory has built it from
    // the record.
    static CActiveEffect* Effect(uint16_t opcode, uint16_t timing, int32_t duration, const char* source = "") {
        CEffectBlock record;
        InitEffectRecord(record, opcode);
        record.m_nTiming = timing;
        record.m_nDuration = duration;
        CActiveEffect* effect = CActiveEffect::Create(record, CPosition{-1, -1}, -1, CPosition{-1, -1}, -1);
        effect->m_body.m_sourceResource = CResourceName(source);
        return effect;
    }
};

}  // namespace test
