#include "messages/display/message_display_text.h"

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "screens/world/screen_world.h"

namespace {

CScreenWorld* World() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

// The message area's duration value of a line whose fifth flag byte is set.
constexpr int32_t kLineDuration = 52;

}  // namespace

CMessageDisplayText::CMessageDisplayText(const CTextString& name, const CTextString& text, uint32_t nameColour,
                                         uint32_t textColour, int32_t stringRef, int32_t sourceId, int32_t targetId)
    : CEngineMessage(sourceId, targetId),
      m_name(name),
      m_text(text),
      m_nNameColour(nameColour),
      m_nTextColour(textColour),
      m_nStringRef(stringRef) {}

CMessageDisplayText::~CMessageDisplayText() = default;

void CMessageDisplayText::Marshal(std::vector<uint8_t>& payload) const {
    CByteWriter writer;
    WriteTargetReference(writer, m_targetId);
    WriteMessageText(writer, m_name);
    WriteMessageText(writer, m_text);
    writer.U32(m_nNameColour);
    writer.U32(m_nTextColour);
    writer.I32(m_nStringRef);
    writer.U8(m_nFlag);
    writer.U8(m_bOverObject);
    writer.U8(m_bShowInPrivate);
    payload = writer.Take();
}

bool CMessageDisplayText::Unmarshal(std::span<const uint8_t> packet) {
    CByteReader reader(packet, "display-text message");
    if (!reader.Skip(kEnvelopeSize)) return false;
    // A line about an object this machine does not know is still shown.
    ReadTargetReference(reader, m_targetId);
    return !reader.Failed() && ReadMessageText(reader, m_name) && ReadMessageText(reader, m_text) &&
           reader.U32(m_nNameColour) && reader.U32(m_nTextColour) && reader.I32(m_nStringRef) &&
           reader.U8(m_nFlag) && reader.U8(m_bOverObject) && reader.U8(m_bShowInPrivate);
}

void CMessageDisplayText::Run() {
    CScreenWorld* world = World();
    if (world == nullptr) return;
    CVelGame* game = Game();
    const bool privateHidden =
        m_bShowInPrivate == 0 && game != nullptr && game->m_nInterfaceState == kPrivateConversation;
    const bool floatsOnly = m_bOverObject != 0 && game != nullptr && !game->GetOptions().m_bDuplicateFloatingText;
    if (privateHidden || floatsOnly) return;
    world->AddMessageText(m_name, m_text, m_nNameColour, m_nTextColour, m_nStringRef, m_nFlag, 0, 1, 0, m_sourceId,
                          m_nFlag4, m_nFlag5 != 0 ? kLineDuration : 0);
}
