#include <gtest/gtest.h>

#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "creature/game_sprite.h"
#include "effects/active_effect.h"
#include "effects/effect_list.h"

namespace {

int g_removed = 0;

class CCountingEffect : public CActiveEffect {
public:
    CCountingEffect(int opcode, int param2, const char* resource) {
        m_body.m_nOpcode = opcode;
        m_body.m_nParam2 = param2;
        m_body.m_resource = CResourceName(resource);
    }
    void OnRemove(CGameSprite*) override { ++g_removed; }
};

}  // namespace

TEST(EffectList, RemoveMatchingFiltersByOpcodeParameterResourceAndSparesOne) {
    CGameSprite owner;
    CEffectList list;
    auto* keep = new CCountingEffect(187, 1, "");
    list.AddTail(keep);
    list.AddTail(new CCountingEffect(187, 1, "A"));
    list.AddTail(new CCountingEffect(187, 2, "A"));
    list.AddTail(new CCountingEffect(187, 2, "B"));
    list.AddTail(new CCountingEffect(12, 2, "B"));
    g_removed = 0;
    list.RemoveMatching(&owner, 187, keep, 2, CResourceName("b"));
    EXPECT_EQ(g_removed, 1);
    EXPECT_EQ(list.GetCount(), 4u);
    list.RemoveMatching(&owner, 187, keep, -1, CResourceName());
    EXPECT_EQ(g_removed, 3);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetEffects().front().get(), keep);
    EXPECT_TRUE(list.ContainsOpcode(12));
    EXPECT_FALSE(list.ContainsOpcode(13));
}

TEST(EffectBody, ResetValuesAndTheStoredForm) {
    CEffectBody body;
    body.m_nOpcode = 99;
    body.Reset();
    EXPECT_EQ(std::string(body.m_signature, 8), "EFF V2.0");
    EXPECT_EQ(body.m_nOpcode, 0);
    EXPECT_EQ(body.m_nProbability1, 100);
    EXPECT_EQ(body.m_nSourceX, -1);
    EXPECT_EQ(body.m_nTargetY, -1);
    EXPECT_EQ(body.m_nSlot, -1);
    EXPECT_EQ(body.m_nFirstApply, 1);
    body.m_nCasterLevel = 7;
    body.m_sourceResource = CResourceName("spwi101");
    CByteWriter w;
    body.Write(w);
    ASSERT_EQ(w.Size(), CEffectBody::kSize);
    EXPECT_EQ(w.Data()[0x24], 100);    // first probability
    EXPECT_EQ(w.Data()[0x78], 0xFF);   // source x = -1
    EXPECT_EQ(w.Data()[0xC0], 7);      // caster level
    EXPECT_EQ(w.Data()[0x8C], 'S');    // source resource, upper case
    CByteReader cut(std::span(w.Data()).first(CEffectBody::kSize - 1), "effect");
    CEffectBody back;
    EXPECT_FALSE(back.Read(cut));
    CByteReader whole(w.Data(), "effect");
    ASSERT_TRUE(back.Read(whole));
    EXPECT_EQ(back.m_nCasterLevel, 7);
    EXPECT_EQ(back.m_sourceResource.View(), "SPWI101");
}
