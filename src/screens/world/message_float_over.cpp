/*
 * Floats a message above an object, reusing the floating text the object remembers while that one
 * shares its area. FloatMessageOverObject takes the height from FloatHeight and the memory slot
 * from RememberedFloatingText, then either changes the shown text or creates one and stores its id
 * in that slot.
 */
#include "screens/world/message_float_over.h"

#include "animation/creature_animation.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "world/objects/game_entity.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/game_trigger.h"

namespace {

constexpr uint16_t kFloatFont = 7;
constexpr uint32_t kFloatColour = 0xFFFFFF;

// The pointer leads into the object itself, so writing through it changes what the object
// remembers; null means its kind keeps nothing.
int32_t* RememberedFloatingText(CGameEntity& object) {
    switch (object.GetObjectType()) {
    case ObjectKind::kCreature: return &static_cast<CGameSprite&>(object).m_nFloatingTextId;
    case ObjectKind::kTrigger: return &static_cast<CGameTrigger&>(object).m_nFloatingTextId;
    default: return nullptr;
    }
}

int32_t FloatHeight(CGameEntity& object) {
    int32_t height = object.m_posZ;
    if (object.GetObjectType() == ObjectKind::kCreature) {
        CCreatureAnimation* animation = static_cast<CGameSprite&>(object).m_animation.m_pAnimation.get();
        if (animation != nullptr) {
            CRectangle frame;
            CPosition centre;
            // A creature at z 10 with an extent of 60 floats its text at 70. The frame and centre
            // outputs are not used.
            height += animation->GetFrameExtent(frame, centre, object.m_posZ);
        }
    }
    return height;
}

}  // namespace

void FloatMessageOverObject(CGameEntity& object, const CTextString& text, int32_t duration, bool withSound) {
    const int32_t height = FloatHeight(object);
    int32_t* remembered = RememberedFloatingText(object);
    if (remembered != nullptr && *remembered != -1) {
        // The remembered id may be stale; the cast gives null when it names another kind of
        // object.
        auto* shown = dynamic_cast<CGameFloatingText*>(FindObjectById(*remembered));
        if (shown != nullptr && shown->m_pArea == object.m_pArea && object.m_pArea != nullptr) {
            shown->SetText(object.m_pos, height, duration, kFloatFont, text, withSound);
            return;
        }
    }
    if (object.m_pArea == nullptr) return;
    CGameFloatingText* made = CGameFloatingText::Create(object.m_pArea, object.m_pos, height, duration, kFloatFont,
                                                        text, withSound, object.m_id, 0, kFloatColour);
    if (made != nullptr && remembered != nullptr) *remembered = made->m_id;
}
