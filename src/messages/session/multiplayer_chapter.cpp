// The host's chapter and text screens on every machine, its word that the text may end, and a
// client's chapter asked of the host.
#include <string>

#include "core/app/vastel_hollin.h"
#include "core/types/byte_reader.h"
#include "core/types/byte_writer.h"
#include "core/types/text_string.h"
#include "game/vel_game.h"
#include "messages/message_elements.h"
#include "messages/session/multiplayer_messages.h"
#include "net/multiplayer_network.h"
#include "platform/engine_log.h"
#include "resources/names/resource_helpers.h"
#include "resources/names/resource_name.h"
#include "resources/names/variable_hash.h"
#include "screens/front_end/screen_chapter.h"
#include "screens/world/screen_world.h"

namespace {

// False covers both a client and a machine outside a session, so code that needs a client in a
// session can't just negate this and tests the network itself.
bool IsHostOfChapterSession() {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    return network != nullptr && network->IsSessionActive() && network->IsHost();
}

// A text table's name from a peer: the length byte and as many bytes, at most 8 and no path
// pieces. The log line names the packet and the offset where the name failed.
bool ReadTextTableName(CByteReader& reader, const char* code, CTextString& name, const char* from = "the host") {
    // Taken before the read, so that the log points at the name's length byte and not behind the
    // name.
    const size_t at = reader.Offset();
    if (!ReadShortText(reader, name)) {
        EngineLog("%s from %s: %s", code, from, reader.Error().c_str());
        return false;
    }
    // An empty name passes here, since the file-name test is made only for a name with characters;
    // a caller that needs a name must refuse the empty one itself, as ReadMovieName does.
    if (name.GetLength() > CResourceName::kLength || (name.GetLength() > 0 && !IsSafeFileName(name.c_str()))) {
        EngineLog("%s from %s: not a plain resource name at offset %zu", code, from, at);
        return false;
    }
    // The name has to be the last field. A chapter packet with a three-letter name has 1 + 1 + 3 =
    // 5 payload bytes, and a sixth refuses the whole packet.
    if (reader.Remaining() != 0) {
        EngineLog("%s from %s: %zu bytes after the name at offset %zu", code, from, reader.Remaining(), reader.Offset());
        return false;
    }
    return true;
}

// A chapter packet's number and text table's name, its faults logged as from the sender named.
bool ReadChapterPacket(std::span<const uint8_t> packet, const char* code, const char* from, uint8_t& chapter,
                       CTextString& name) {
    CByteReader reader(packet, code);
    if (!reader.Skip(CMultiplayerMessages::kEnvelopeSize) || !reader.U8(chapter)) {
        EngineLog("%s from %s: %s", code, from, reader.Error().c_str());
        return false;
    }
    return ReadTextTableName(reader, code, name, from);
}

CScreenChapter* ChapterScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineChapter() : nullptr; }

}  // namespace

// Writes the chapter byte before the name, the order ReadChapterPacket reads; SendChapterRequest
// uses the same layout, so one reader serves both directions.
bool CMultiplayerMessages::SendChapter(uint8_t chapter, const CTextString& name) {
    if (!IsHostOfChapterSession()) return false;
    CByteWriter writer;
    writer.U8(chapter);
    WriteShortText(writer, name);
    return SendToAll('J', 'a', writer.Data());
}

bool CMultiplayerMessages::SendTextScreen(const CTextString& name) {
    if (!IsHostOfChapterSession()) return false;
    CByteWriter writer;
    WriteShortText(writer, name);
    return SendToAll('t', 'a', writer.Data());
}

bool CMultiplayerMessages::SendTextContinue() {
    if (!IsHostOfChapterSession()) return false;
    // The two letters are the whole message, so the payload is empty and OnTextContinue leaves the
    // packet unread.
    return SendToAll('t', 'c', {});
}

bool CMultiplayerMessages::OnChapter(int slot, std::span<const uint8_t> packet) {
    // The sender is checked before the bytes, so a packet from another player is dropped without
    // being parsed or logged.
    if (!IsFromHost(slot)) return false;
    uint8_t chapter = 0;
    CTextString name;
    if (!ReadChapterPacket(packet, "Ja", "the host", chapter, name)) return false;
    CScreenChapter* screen = ChapterScreen();
    // False can mean that there is no chapter screen or that the screen did not start the chapter.
    return screen != nullptr && screen->StartChapter(chapter, name);
}

bool CMultiplayerMessages::OnTextScreen(int slot, std::span<const uint8_t> packet) {
    if (!IsFromHost(slot)) return false;
    CByteReader reader(packet, "ta");
    CTextString name;
    if (!reader.Skip(kEnvelopeSize)) {
        EngineLog("ta from the host: %s", reader.Error().c_str());
        return false;
    }
    // No sender is named, so the reader's default puts "the host" into its log lines, which the
    // check above has made true.
    if (!ReadTextTableName(reader, "ta", name)) return false;
    CScreenChapter* screen = ChapterScreen();
    return screen != nullptr && screen->RequestTextScreen(name);
}

bool CMultiplayerMessages::OnTextContinue(int slot, std::span<const uint8_t>) {
    // The receiver's role counts as well as the sender's: a machine that hosts the session does
    // not take this word.
    if (!IsFromHost(slot) || IsHostOfChapterSession()) return false;
    CScreenChapter* screen = ChapterScreen();
    if (screen == nullptr) return false;
    // Only the flag is set here; ending the text is left to the chapter screen.
    screen->m_bHostSaysContinue = 1;
    return true;
}

bool CMultiplayerMessages::SendMovie(const CResourceName& name) {
    if (!IsHostOfChapterSession()) return false;
    CByteWriter writer;
    WriteResourceNameText(writer, name);
    return SendToAll('N', 'A', writer.Data());
}

bool CMultiplayerMessages::SendMovieRequest(const CResourceName& name) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // A request needs a running session and a client. Negating IsHostOfChapterSession would also
    // let a machine outside a session through.
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return false;
    CByteWriter writer;
    WriteResourceNameText(writer, name);
    return SendToHost('N', 'R', writer.Data());
}

namespace {

bool ReadMovieName(std::span<const uint8_t> packet, const char* code, CResourceName& movie) {
    CByteReader reader(packet, code);
    CTextString name;
    if (!reader.Skip(CMultiplayerMessages::kEnvelopeSize)) return false;
    // A movie request without a name has nothing to play, so the empty name that ReadTextTableName
    // lets through is refused here. The output is written only on success.
    if (!ReadTextTableName(reader, code, name) || name.IsEmpty()) return false;
    movie = CResourceName(name.c_str());
    return true;
}

CScreenWorld* WorldScreen() { return g_pVastelHollin != nullptr ? g_pVastelHollin->GetEngineWorld() : nullptr; }

}  // namespace

bool CMultiplayerMessages::OnMovie(int slot, std::span<const uint8_t> packet) {
    CResourceName movie;
    // The role tests come first, so the name is parsed, and its faults logged, only on a machine
    // that is not the host and for a packet the host sent.
    if (!IsFromHost(slot) || IsHostOfChapterSession() || !ReadMovieName(packet, "NA", movie)) return false;
    CScreenWorld* world = WorldScreen();
    return world != nullptr && world->PlayGameMovie(movie, true, false);
}

bool CMultiplayerMessages::OnMovieRequest(int slot, std::span<const uint8_t> packet) {
    CResourceName movie;
    if (!IsHostOfChapterSession() || !ReadMovieName(packet, "NR", movie)) return false;
    // These two movies are not started at a client's request; the host's own SendMovie has no such
    // limit.
    if (movie.View() == "NITEDAY" || movie.View() == "DAYNITE") return false;
    CScreenWorld* world = WorldScreen();
    if (world == nullptr) return false;
    // A held world or a conversation keeps it for the host's pending operations.
    if (world->GetHardPaused() || world->IsInDialogState()) {
        // Storing the movie counts as accepting the request: the result is true although nothing
        // plays yet.
        world->SetPendingMovie(movie);
        return true;
    }
    world->StartSynchronisedMovie(movie);
    return true;
}

bool CMultiplayerMessages::SendChapterRequest(uint8_t chapter, const CTextString& name) {
    const CMultiplayerNetwork* network = GetApplicationNetwork();
    // For a client in a running session only; the host announces a chapter with SendChapter
    // instead.
    if (network == nullptr || !network->IsSessionActive() || network->IsHost()) return false;
    CByteWriter writer;
    writer.U8(chapter);
    WriteShortText(writer, name);
    return SendToHost('J', 'r', writer.Data());
}

bool CMultiplayerMessages::OnChapterRequest(int, std::span<const uint8_t> packet) {
    if (!IsHostOfChapterSession()) return false;
    uint8_t chapter = 0;
    CTextString name;
    if (!ReadChapterPacket(packet, "Jr", "a client", chapter, name)) return false;
    // Only a later chapter than the host's own moves the game on.
    const CVelGame* game = g_pVastelHollin->GetGame();
    const CVariableRecord* current =
        game != nullptr && game->m_globalVariables != nullptr ? game->m_globalVariables->Find("CHAPTER") : nullptr;
    // Without a game, a variable table or a CHAPTER variable the host counts as being at chapter
    // 0. With CHAPTER at 3 a request for 3 or less is refused and 4 goes on; with no variable, 1
    // is the first that passes.
    if (int32_t(chapter) <= (current != nullptr ? current->m_nValue : 0)) return false;
    CScreenWorld* world = WorldScreen();
    // A missing world screen does not refuse the request, unlike in OnMovieRequest: nothing can
    // then be held, and the chapter screen is asked at once.
    if (world != nullptr && (world->GetHardPaused() || world->IsInDialogState())) {
        world->SetPendingChapter(chapter, name);
        return true;
    }
    CScreenChapter* screen = ChapterScreen();
    return screen != nullptr && screen->StartChapter(chapter, name);
}
