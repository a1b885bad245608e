#pragma once

#include <cstdint>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/game_fixture.h"
#include "core/types/rectangle.h"
#include "effects/active_effect.h"
#include "effects/effect_block.h"
#include "effects/effect_body.h"

namespace test {

// The class an effect was made as.
inline const std::type_info& ClassOf(const CActiveEffect& effect) { return typeid(effect); }

// A running game (world timer, object ids, message router) for effects to live in.
class EffectsTest : public GameTest {
protected:
    void SetUp() override;
    // Files the test's installation holds, installed before the game starts.
    virtual void InstallFiles() {}
    // An effect resource of the body under override/.
    void InstallEffectFile(const char* name, const CEffectBody& body);

    void SetTime(uint32_t tick) { Game().GetWorldTimer().m_gameTime = tick; }

public:
    // A record of the opcode with the given fields, as a spell or an item would hold it.
    static CEffectBlock Record(uint16_t opcode, uint16_t timing = 0, int32_t duration = 0);
    // The factory on a record, without points, source or originator.
    static CActiveEffect* Make(CEffectBlock record);
    // The body as stored, to compare two effects field by field.
    static std::vector<uint8_t> BodyBytes(const CActiveEffect& effect);

protected:
    static constexpr CPosition kNone{-1, -1};
};

}  // namespace test
