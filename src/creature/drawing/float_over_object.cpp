/*
 * Shows floating text over an object. FloatMessageOverObject works out the height and passes the
 * object's position and id to FloatTextAt, which reuses the text a scripted object already shows
 * or creates a new one. The id remembered in the scripted object links one call to the next.
 */
#include "creature/drawing/float_over_object.h"

#include "animation/creature_animation.h"
#include "core/types/rectangle.h"
#include "creature/game_sprite.h"
#include "game/object_id_table.h"
#include "world/objects/game_entity.h"
#include "world/objects/game_floating_text.h"
#include "world/objects/scripted/game_scripted_object.h"

namespace {

constexpr uint16_t kFloatFont = 7;
constexpr uint32_t kFloatColour = 0xFFFFFF;

int32_t FloatHeight(CGameEntity& object) {
    int32_t height = object.m_posZ;
    if (object.GetObjectType() == ObjectKind::kCreature) {
        // The kind test comes first because the static cast holds only for creatures.
        CCreatureAnimation* animation = static_cast<CGameSprite&>(object).m_animation.m_pAnimation.get();
        if (animation != nullptr) {
            CRectangle frame;
            CPosition centre;
            height += animation->GetFrameExtent(frame, centre, object.m_posZ);
        }
    }
    return height;
}

}  // namespace

void FloatTextAt(CGameEntity& object, const CPosition& point, int32_t height, int32_t owner, const CTextString& text,
                 int32_t duration, bool withSound) {
    auto* scripted = dynamic_cast<CGameScriptedObject*>(&object);
    // Null for objects that are not scripted: nothing is remembered for them, so each call creates
    // a new text.
    int32_t* remembered = scripted != nullptr ? &scripted->m_nFloatingTextId : nullptr;
    if (remembered != nullptr && *remembered != -1) {
        auto* shown = dynamic_cast<CGameFloatingText*>(FindObjectById(*remembered));
        // The remembered id may name an object that is gone or a text left in another area; both
        // lead to a new text.
        if (shown != nullptr && shown->m_pArea == object.m_pArea && object.m_pArea != nullptr) {
            shown->SetText(point, height, duration, kFloatFont, text, withSound);
            return;
        }
    }
    // An object in no area keeps what it showed (or showed nothing) and its remembered id.
    if (object.m_pArea == nullptr) return;
    CGameFloatingText* made =
        CGameFloatingText::Create(object.m_pArea, point, height, duration, kFloatFont, text, withSound, owner, 0,
                                  kFloatColour);
    if (made != nullptr && remembered != nullptr) *remembered = made->m_id;
}

void FloatMessageOverObject(CGameEntity& object, const CTextString& text, int32_t duration, bool withSound) {
    FloatTextAt(object, object.m_pos, FloatHeight(object), object.m_id, text, duration, withSound);
}
