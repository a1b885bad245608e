/* session_probe: a peer on the system's ENet that speaks the session wire format itself, to show
 * what a host sends and that crafted packets change nothing. Every packet it sends or receives is
 * written to a capture file (byte 'S' or 'R', channel byte, 32-bit little-endian length, bytes) for
 * the independent decoder. Reports on standard output as "@ ..." lines.
 *
 *   session_probe capture-host PORT CAPTURE NONCE_HEX   act as a host and capture one join request
 *   session_probe password PORT CAPTURE                 crafted packets, then three wrong answers
 *   session_probe member PORT CAPTURE                   join, then spoofed and foreign packets
 *   session_probe crowd PORT CAPTURE                    six joins against a session of six ids
 *   session_probe pause PORT CAPTURE                    join, wait for a data packet, ask the host
 *                                                       to pause ("QR"), then wait for two pause
 *                                                       states ("QA")
 *   session_probe travel PORT CAPTURE                   join, wait for a data packet, ask the host
 *                                                       for the world map's journey to SMPLFORD's
 *                                                       "Gate" ("mQ"), answer the host's order
 *                                                       ("ma") with the arrival ("SS" 'S' '3') a
 *                                                       little later, then wait for the host's
 *                                                       close ("SS" 'C' '4')
 */
#include <enet/enet.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum { kData = 0, kControl = 1, kRecord = 136, kWaitMs = 30000 };

static FILE* g_capture;

static void say(const char* text, int value) {
    printf("@ %s %d\n", text, value);
    fflush(stdout);
}

static long now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static void put32(uint8_t* at, uint32_t v) {
    at[0] = (uint8_t)v;
    at[1] = (uint8_t)(v >> 8);
    at[2] = (uint8_t)(v >> 16);
    at[3] = (uint8_t)(v >> 24);
}

static uint32_t get32(const uint8_t* at) {
    return (uint32_t)at[0] | ((uint32_t)at[1] << 8) | ((uint32_t)at[2] << 16) | ((uint32_t)at[3] << 24);
}

static void capture(char direction, int channel, const uint8_t* data, size_t length) {
    uint8_t head[6];
    head[0] = (uint8_t)direction;
    head[1] = (uint8_t)channel;
    put32(head + 2, (uint32_t)length);
    fwrite(head, 1, sizeof head, g_capture);
    fwrite(data, 1, length, g_capture);
    fflush(g_capture);
}

static void send_bytes(ENetPeer* peer, int channel, const uint8_t* data, size_t length) {
    capture('S', channel, data, length);
    enet_peer_send(peer, (enet_uint8)channel, enet_packet_create(data, length, ENET_PACKET_FLAG_RELIABLE));
}

/* A control packet: type, then a payload of the given size whose first word is value. */
static void send_control(ENetPeer* peer, uint16_t type, size_t payload, int32_t value, const char* name, uint32_t flags) {
    uint8_t bytes[2 + kRecord];
    memset(bytes, 0, sizeof bytes);
    bytes[0] = (uint8_t)type;
    bytes[1] = (uint8_t)(type >> 8);
    if (payload >= 4) put32(bytes + 2, (uint32_t)value);
    if (payload == kRecord) {
        if (name) strncpy((char*)bytes + 6, name, 63);
        put32(bytes + 2 + 132, flags);
    }
    send_bytes(peer, kControl, bytes, 2 + payload);
}

static void send_data(ENetPeer* peer, int32_t from, int32_t to, const char* text) {
    uint8_t bytes[256];
    const size_t length = strlen(text);
    put32(bytes, (uint32_t)from);
    put32(bytes + 4, (uint32_t)to);
    memcpy(bytes + 8, text, length);
    send_bytes(peer, kData, bytes, 8 + length);
}

/* An engine message from the player to the host (id 1): 0xFF, the two letters, the payload. */
static void send_message(ENetPeer* peer, int32_t id, char major, char minor, const uint8_t* payload, size_t length) {
    uint8_t bytes[256];
    put32(bytes, (uint32_t)id);
    put32(bytes + 4, 1);
    bytes[8] = 0xFF;
    bytes[9] = (uint8_t)major;
    bytes[10] = (uint8_t)minor;
    memcpy(bytes + 11, payload, length);
    send_bytes(peer, kData, bytes, 11 + length);
}

/* Services until an event of the kind (and, for receives, a control packet of the type) arrives
 * for the peer, capturing every packet on the way. Answers 1 when it came (with the packet's first
 * value for receives), 0 when the wait ran out. */
static int await_value(ENetHost* host, ENetPeer* peer, ENetEventType kind, int type, int32_t* out) {
    const long end = now_ms() + kWaitMs;
    while (now_ms() < end) {
        ENetEvent e;
        if (enet_host_service(host, &e, 50) <= 0) continue;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            const ENetPacket* p = e.packet;
            capture('R', e.channelID, p->data, p->dataLength);
            int32_t value = 0;
            const int got = p->dataLength >= 2 ? (p->data[0] | (p->data[1] << 8)) : -1;
            if (p->dataLength >= 6) value = (int32_t)get32(p->data + 2);
            const int match = kind == ENET_EVENT_TYPE_RECEIVE && e.peer == peer && e.channelID == kControl && got == type;
            enet_packet_destroy(e.packet);
            if (match) {
                *out = value;
                return 1;
            }
            continue;
        }
        if (e.type == kind && (peer == NULL || e.peer == peer)) return 1;
    }
    return 0;
}

/* await_value for the value: the packet's first value, or -1 when nothing came. */
static int32_t wait_for(ENetHost* host, ENetPeer* peer, ENetEventType kind, int type) {
    int32_t value = 0;
    return await_value(host, peer, kind, type, &value) ? value : -1;
}

static int arrived(ENetHost* host, ENetPeer* peer, ENetEventType kind, int type) {
    int32_t value = 0;
    return await_value(host, peer, kind, type, &value);
}

static ENetPeer* connect_to(ENetHost* host, int port) {
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = (enet_uint16)port;
    ENetPeer* peer = enet_host_connect(host, &address, 2, 0);
    if (!peer || !arrived(host, peer, ENET_EVENT_TYPE_CONNECT, 0)) return NULL;
    /* The host's first words: its player list and the metadata. */
    if (!arrived(host, peer, ENET_EVENT_TYPE_RECEIVE, 1)) return NULL;
    return peer;
}

/* Lets the host take what was sent before the next step. */
static void settle(ENetHost* host) {
    ENetEvent e;
    const long end = now_ms() + 300;
    while (now_ms() < end)
        if (enet_host_service(host, &e, 20) > 0 && e.type == ENET_EVENT_TYPE_RECEIVE) {
            capture('R', e.channelID, e.packet->data, e.packet->dataLength);
            enet_packet_destroy(e.packet);
        }
}

static int capture_host(int port, const char* nonceHex) {
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = (enet_uint16)port;
    ENetHost* host = enet_host_create(&address, 1, 2, 0, 0);
    if (!host) return 3;
    say("LISTENING", port);
    const long end = now_ms() + kWaitMs;
    ENetPeer* peer = NULL;
    while (now_ms() < end) {
        ENetEvent e;
        if (enet_host_service(host, &e, 50) <= 0) continue;
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
            peer = e.peer;
            uint8_t meta[2 + kRecord];
            memset(meta, 0, sizeof meta);
            meta[0] = 1;
            for (int i = 0; i < 32; ++i) {
                unsigned byte = 0;
                sscanf(nonceHex + 2 * i, "%2x", &byte);
                meta[2 + i] = (uint8_t)byte;
            }
            put32(meta + 2 + 132, 1);
            send_bytes(peer, kControl, meta, sizeof meta);
        } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
            capture('R', e.channelID, e.packet->data, e.packet->dataLength);
            const int request = e.channelID == kControl && e.packet->dataLength >= 2 && e.packet->data[0] == 2;
            enet_packet_destroy(e.packet);
            if (request) {
                say("REQUEST", 2);
                send_control(peer, 7, 0, 0, NULL, 0);
                enet_host_flush(host);
                enet_peer_disconnect_later(peer, 0);
                settle(host);
                enet_host_destroy(host);
                return 0;
            }
        }
    }
    enet_host_destroy(host);
    return 4;
}

static int password_probe(ENetHost* host, int port) {
    ENetPeer* peer = connect_to(host, port);
    if (!peer) return 4;
    const uint8_t tiny[1] = {2};
    send_bytes(peer, kControl, tiny, 1);
    uint8_t cut[10] = {2, 0, 1};
    send_bytes(peer, kControl, cut, sizeof cut);
    send_control(peer, 1, kRecord, 0, NULL, 0);
    send_control(peer, 3, kRecord, 5, "Usurper", 1);
    send_control(peer, 6, 4, 5, NULL, 0);
    send_data(peer, 1, 1, "spoof-early");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        send_control(peer, 2, kRecord, 1, "guess", 0);
        if (!arrived(host, peer, ENET_EVENT_TYPE_RECEIVE, 7)) return 5;
        say("REFUSED", attempt);
    }
    if (!arrived(host, peer, ENET_EVENT_TYPE_DISCONNECT, 0)) return 6;
    say("DISCONNECTED", 1);
    return 0;
}

static int member_probe(ENetHost* host, int port) {
    ENetPeer* peer = connect_to(host, port);
    if (!peer) return 4;
    send_control(peer, 2, kRecord, 1, "probe", 0);
    const int32_t id = wait_for(host, peer, ENET_EVENT_TYPE_RECEIVE, 6);
    if (id <= 0) return 5;
    say("ACCEPTED", id);
    send_control(peer, 4, kRecord, id, "Probe", 1);
    if (wait_for(host, peer, ENET_EVENT_TYPE_RECEIVE, 5) != id) return 6;
    /* Another player's sender id, the host's, a cut packet, foreign control types, another
     * player's destroy, and a second join from a peer that joined. */
    send_data(peer, 2, 1, "spoof-as-wren");
    send_data(peer, 1, 2, "spoof-as-host");
    const uint8_t cut[5] = {(uint8_t)id, 0, 0, 0, 2};
    send_bytes(peer, kData, cut, sizeof cut);
    send_control(peer, 3, kRecord, 2, "Usurper", 1);
    send_control(peer, 1, kRecord, 0, NULL, 0);
    send_control(peer, 6, 4, 2, NULL, 0);
    send_control(peer, 10, 4, 2, NULL, 0);
    send_control(peer, 10, 4, 1, NULL, 0);
    send_control(peer, 2, kRecord, 1, "again", 0);
    settle(host);
    /* The genuine ones after them go through; the list the update brings shows the host's table. */
    send_data(peer, id, 2, "probe-to-wren");
    send_data(peer, id, 1, "probe-to-host");
    send_control(peer, 4, kRecord, id, "Probe", 0);
    if (wait_for(host, peer, ENET_EVENT_TYPE_RECEIVE, 5) != id) return 7;
    if (!arrived(host, peer, ENET_EVENT_TYPE_RECEIVE, 1)) return 8;
    say("DONE", id);
    settle(host);
    return 0;
}

/* Services until a data packet from the peer arrives (with major 0 any, else only an engine
 * message of the two letters), capturing every packet on the way. */
static int arrived_message(ENetHost* host, ENetPeer* peer, uint8_t major, uint8_t minor) {
    const long end = now_ms() + kWaitMs;
    while (now_ms() < end) {
        ENetEvent e;
        if (enet_host_service(host, &e, 50) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        const ENetPacket* p = e.packet;
        capture('R', e.channelID, p->data, p->dataLength);
        const int data = e.peer == peer && e.channelID == kData &&
                         (major == 0 || (p->dataLength >= 11 && p->data[8] == 0xFF && p->data[9] == major && p->data[10] == minor));
        enet_packet_destroy(e.packet);
        if (data) return 1;
    }
    return 0;
}

static int arrived_data(ENetHost* host, ENetPeer* peer) { return arrived_message(host, peer, 0, 0); }

/* Joins as the player of the name (shown as the other name once accepted): the peer and the id the
 * host gave, or NULL with the probe's status for the step that failed. */
static ENetPeer* join_session(ENetHost* host, int port, const char* name, const char* shown, int32_t* id, int* status) {
    ENetPeer* peer = connect_to(host, port);
    *status = 4;
    if (!peer) return NULL;
    send_control(peer, 2, kRecord, 1, name, 0);
    *id = wait_for(host, peer, ENET_EVENT_TYPE_RECEIVE, 6);
    *status = 5;
    if (*id <= 0) return NULL;
    send_control(peer, 4, kRecord, *id, shown, 1);
    *status = 6;
    if (wait_for(host, peer, ENET_EVENT_TYPE_RECEIVE, 5) != *id) return NULL;
    say("ACCEPTED", *id);
    *status = 0;
    return peer;
}

/* Joins, waits for the host's word, asks the host to pause, and reports each pause state the host sends until the second. */
static int pause_probe(ENetHost* host, int port) {
    int32_t id = 0;
    int status = 0;
    ENetPeer* peer = join_session(host, port, "pauser", "Pauser", &id, &status);
    if (!peer) return status;
    /* The host's first data packet says it counts this player among those its states reach. */
    if (!arrived_data(host, peer)) return 8;
    /* "QR": a player's request (1), to pause (1). */
    static const uint8_t request[] = {1, 1};
    send_message(peer, id, 'Q', 'R', request, sizeof request);
    int states = 0;
    const long end = now_ms() + kWaitMs;
    while (states < 2 && now_ms() < end) {
        ENetEvent e;
        if (enet_host_service(host, &e, 50) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        const ENetPacket* p = e.packet;
        capture('R', e.channelID, p->data, p->dataLength);
        if (e.channelID == kData && p->dataLength >= 11 && p->data[8] == 0xFF && p->data[9] == 'Q' && p->data[10] == 'A')
            say("PAUSE_STATE", ++states);
        enet_packet_destroy(e.packet);
    }
    if (states < 2) return 7;
    settle(host);
    return 0;
}

static int crowd_probe(ENetHost* host, int port) {
    int accepted = 0;
    for (int i = 0; i < 6; ++i) {
        ENetPeer* peer = connect_to(host, port);
        if (!peer) return 4;
        send_control(peer, 2, kRecord, 1, "crowd", 0);
        const long end = now_ms() + kWaitMs;
        int answer = 0;
        while (!answer && now_ms() < end) {
            ENetEvent e;
            if (enet_host_service(host, &e, 50) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            capture('R', e.channelID, e.packet->data, e.packet->dataLength);
            if (e.peer == peer && e.channelID == kControl && e.packet->dataLength >= 2)
                if (e.packet->data[0] == 6 || e.packet->data[0] == 7) answer = e.packet->data[0];
            enet_packet_destroy(e.packet);
        }
        if (answer == 6) say("ACCEPTED", ++accepted);
        else if (answer == 7) say("REFUSED", i + 1);
        else return 5;
    }
    return 0;
}

/* Services for the time, capturing every packet on the way. */
static void linger(ENetHost* host, long ms) {
    const long end = now_ms() + ms;
    while (now_ms() < end) {
        ENetEvent e;
        if (enet_host_service(host, &e, 20) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        capture('R', e.channelID, e.packet->data, e.packet->dataLength);
        enet_packet_destroy(e.packet);
    }
}

/* Joins, waits for the host's word, asks for the world map's journey, reports the host's order
 * ("TRAVEL"), answers it after a while ("ARRIVED") and reports the host's close ("CLOSED"). */
static int travel_probe(ENetHost* host, int port) {
    int32_t id = 0;
    int status = 0;
    ENetPeer* peer = join_session(host, port, "traveller", "Traveller", &id, &status);
    if (!peer) return status;
    /* The host's word, the engine message "Tx". */
    if (!arrived_message(host, peer, 'T', 'x')) return 8;
    /* "mQ": the area "SMPLFORD", link -1, the entry "Gate", direction 0, no encounter, no ticks. */
    static const uint8_t journey[] = {8, 'S', 'M', 'P', 'L', 'F', 'O', 'R', 'D', 0xFF, 0xFF, 0xFF, 0xFF,
                                      4, 'G', 'a', 't', 'e', 0, 0, 0, 0, 0, 0, 0};
    send_message(peer, id, 'm', 'Q', journey, sizeof journey);
    int ordered = 0, closed = 0;
    const long end = now_ms() + kWaitMs;
    while (!closed && now_ms() < end) {
        ENetEvent e;
        if (enet_host_service(host, &e, 50) <= 0 || e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        const ENetPacket* p = e.packet;
        capture('R', e.channelID, p->data, p->dataLength);
        const int data = e.channelID == kData && p->dataLength >= 11 && p->data[8] == 0xFF;
        const int order = data && p->data[9] == 'm' && p->data[10] == 'a';
        closed = data && p->dataLength == 13 && p->data[9] == 'S' && p->data[10] == 'S' && p->data[11] == 'C' &&
                 p->data[12] == '4';
        enet_packet_destroy(e.packet);
        if (order && !ordered) {
            ordered = 1;
            say("TRAVEL", 1);
            /* The host's close must wait for this machine's arrival. */
            linger(host, 400);
            static const uint8_t arrival[] = {'S', '3'};
            send_message(peer, id, 'S', 'S', arrival, sizeof arrival);
            say("ARRIVED", 1);
        }
    }
    if (!ordered) return 7;
    if (!closed) return 9;
    say("CLOSED", 1);
    settle(host);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 4 || enet_initialize() != 0) {
        fprintf(stderr, "usage: session_probe capture-host|password|member|crowd|pause|travel PORT CAPTURE [NONCE_HEX]\n");
        return 2;
    }
    const int port = atoi(argv[2]);
    g_capture = fopen(argv[3], "wb");
    if (!g_capture) return 2;
    int status = 2;
    if (strcmp(argv[1], "capture-host") == 0 && argc == 5 && strlen(argv[4]) == 64) {
        status = capture_host(port, argv[4]);
    } else {
        ENetHost* host = enet_host_create(NULL, 8, 2, 0, 0);
        if (!host) return 3;
        if (strcmp(argv[1], "password") == 0) status = password_probe(host, port);
        else if (strcmp(argv[1], "member") == 0) status = member_probe(host, port);
        else if (strcmp(argv[1], "crowd") == 0) status = crowd_probe(host, port);
        else if (strcmp(argv[1], "pause") == 0) status = pause_probe(host, port);
        else if (strcmp(argv[1], "travel") == 0) status = travel_probe(host, port);
        enet_host_destroy(host);
    }
    fclose(g_capture);
    enet_deinitialize();
    say("STATUS", status);
    return status;
}
