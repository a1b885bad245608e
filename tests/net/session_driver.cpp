// session_driver: one player of a direct session in a process of its own, for the tests that run
// a host and its clients over real ENet peers on 127.0.0.1. It reports on standard output, one
// "@ ..." line at a time, and ends on SIGTERM (closing the session) or after a bounded time.
//
//   session_driver host PORT [--password TEXT] [--max N] [--close-joining-at PLAYERS]
//   session_driver join ADDRESS NAME [--password TEXT] [--send-when PLAYERS TO TEXT]
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

extern "C" {
#include <lua.h>
}

#include "core/settings/script_state.h"
#include "net/dp_wrapper.h"
#include "ui/script_calls/session_script_calls.h"

namespace {

// The signal handler does no more than set this flag, in the type a handler may safely write; the
// run loops poll it and do the closing themselves.
volatile std::sig_atomic_t g_stop = 0;

void OnTerm(int) { g_stop = 1; }

// Monotonic, so a change of the wall clock can't move a deadline; 5 s and 250000000 ns give 5250.
long NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void Say(const std::string& line) {
    std::printf("@ %s\n", line.c_str());
    // Output to a pipe is buffered in blocks, so without the flush a test waiting for a line would
    // not see it while the process runs.
    std::fflush(stdout);
}

// Each entry brings its own leading space, so "TABLE" takes the text as it is, as in "TABLE 1:Host
// 2:Wren".
std::string Table(const DPWrapper& wrapper) {
    std::string text;
    for (const SSessionPlayer& p : wrapper.GetPlayers()) text += " " + std::to_string(p.m_nId) + ":" + p.m_szName;
    return text;
}

// Players whose name is still empty are left out, so the thresholds in both run loops wait for
// names and not just for table entries.
int NamedPlayers(const DPWrapper& wrapper) {
    int count = 0;
    for (const SSessionPlayer& p : wrapper.GetPlayers()) count += p.m_szName[0] != '\0';
    return count;
}

// One frame of the network object: every event, then the data held for the local player.
void Frame(DPWrapper& wrapper, std::string& lastTable) {
    // The bound lets a steady stream of events delay the data, the table and the caller's stop
    // check by 256 events at most.
    for (int n = 0; n < 256 && wrapper.Service(); ++n) {}
    char buffer[512];
    uint32_t length = sizeof buffer;
    int32_t from = 0, to = 0;
    while (wrapper.ReceiveData(from, to, buffer, length) == DPWrapper::kResultOk) {
        Say("DATA " + std::to_string(from) + " " + std::to_string(to) + " " + std::string(buffer, length));
        // The call takes the buffer's capacity in length and leaves the message's size there, so
        // the capacity must be restored or the next read would be limited to the last size.
        length = sizeof buffer;
    }
    const std::string table = Table(wrapper);
    if (table != lastTable) {
        lastTable = table;
        Say("TABLE" + table);
    }
    usleep(2000);
}

// Zero in m_nCloseJoiningAt or m_nSendWhen means that the step is off.
struct SOptions {
    std::string m_password;
    int m_nMax = 6;
    int m_nCloseJoiningAt = 0;
    int m_nSendWhen = 0;
    int32_t m_nSendTo = 0;
    std::string m_sendText;
};

bool ReadOptions(int first, int argc, char** argv, SOptions& out) {
    for (int i = first; i < argc; ++i) {
        const std::string word = argv[i];
        // Counts the words after this one. An option short of its values falls through to the
        // error, as "--send-when 2 1" at the end does with two left where three are needed.
        const int left = argc - i - 1;
        if (word == "--password" && left >= 1) out.m_password = argv[++i];
        else if (word == "--max" && left >= 1) out.m_nMax = std::atoi(argv[++i]);
        else if (word == "--close-joining-at" && left >= 1) out.m_nCloseJoiningAt = std::atoi(argv[++i]);
        else if (word == "--send-when" && left >= 3) {
            out.m_nSendWhen = std::atoi(argv[++i]);
            out.m_nSendTo = std::atoi(argv[++i]);
            out.m_sendText = argv[++i];
        } else {
            std::fprintf(stderr, "session_driver: unknown option %s\n", word.c_str());
            return false;
        }
    }
    return true;
}

int RunHost(DPWrapper& wrapper, const char* port, const SOptions& options, long deadline) {
    const int index = 1;
    UINewSessionEntry(index);
    UISetSessionText(index, "name", "Ashcrest Hall");
    UISetSessionText(index, "password", options.m_password);
    // Bit 1 is set in either case and bit 2 goes with a password, so the value is 1 or 3.
    const int flags = 1 | (options.m_password.empty() ? 0 : 2);
    UISetSessionNumber(index, "flags", flags);
    UISetSessionNumber(index, "max_players", options.m_nMax);
    UISetSessionNumber(index, "port", std::atoi(port));
    wrapper.Open(-1, "", 2);
    wrapper.Connect(index, 2, "Host");
    if (!wrapper.IsActive()) {
        Say("HOST FAILED");
        return 3;
    }
    int32_t id = 0;
    wrapper.CreatePlayer(id, "Host", nullptr, 1);
    Say(std::string("HOSTING ") + port);
    std::string table;
    bool closed = false;
    while (!g_stop && NowMs() < deadline) {
        Frame(wrapper, table);
        if (options.m_nCloseJoiningAt && !closed && NamedPlayers(wrapper) >= options.m_nCloseJoiningAt) {
            // The new bits are added to the starting flags, so the password bit stays in the
            // value: 0x61 without a password, 0x63 with one.
            wrapper.UpdateRoomFlags(index, flags | 0x20 | 0x40);
            closed = true;
            Say("JOINING CLOSED");
        }
    }
    wrapper.DestroyPlayer(id);
    wrapper.Close();
    Say("CLOSED");
    return 0;
}

// The entry's "name" carries the address to join. Open starts the attempt and Connect is repeated
// while the answer is pending. The outcome is told by the RESULT line and not by the exit status,
// which is 0 for a refused join too; a stop or the deadline during the wait reports the pending
// result.
int RunJoin(DPWrapper& wrapper, const char* address, const char* name, const SOptions& options, long deadline) {
    const int index = 1;
    UINewSessionEntry(index);
    UISetSessionText(index, "name", address);
    UISetSessionText(index, "password", options.m_password);
    int result = wrapper.Open(index, "", 1);
    while (result == DPWrapper::kResultPending && !g_stop && NowMs() < deadline) {
        result = wrapper.Connect(index, 1, name);
        usleep(2000);
    }
    Say("RESULT " + std::to_string(result));
    if (result != DPWrapper::kResultOk) {
        wrapper.Close();
        return 0;
    }
    int32_t id = 0;
    wrapper.CreatePlayer(id, name, nullptr, 0);
    Say("PLAYER " + std::to_string(id));
    std::string table;
    bool sent = false;
    while (!g_stop && NowMs() < deadline) {
        Frame(wrapper, table);
        // The sent flag keeps this to one message, although the condition stays true on later
        // frames.
        if (options.m_nSendWhen && !sent && NamedPlayers(wrapper) >= options.m_nSendWhen) {
            wrapper.SendData(id, options.m_nSendTo, 0, options.m_sendText.data(), options.m_sendText.size());
            sent = true;
            Say("SENT");
        }
        // Tested after Frame, so data and table changes from the last events are reported before
        // "LOST". The break still runs the closing steps, and "CLOSED" follows.
        if (!wrapper.IsActive()) {
            Say("LOST");
            break;
        }
    }
    wrapper.DestroyPlayer(id);
    wrapper.Close();
    Say("CLOSED");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "join") == 0 && argc < 4)) {
        std::fprintf(stderr, "usage: session_driver host PORT [...] | join ADDRESS NAME [...]\n");
        return 2;
    }
    std::signal(SIGTERM, OnTerm);
    // One limit of 120 seconds, counted from here, covers both the joining wait and the session
    // after it.
    const long deadline = NowMs() + 120000;
    lua_State* L = CreateScriptState();
    const bool host = std::strcmp(argv[1], "host") == 0;
    SOptions options;
    if (!ReadOptions(host ? 3 : 4, argc, argv, options)) return 2;
    int status = 0;
    {
        // The inner block destroys the wrapper before lua_close, since the session entries it
        // works from live in the script state.
        DPWrapper wrapper;
        wrapper.SelectTransport(DPWrapper::kTransportDirect);
        status = host ? RunHost(wrapper, argv[2], options, deadline) : RunJoin(wrapper, argv[2], argv[3], options, deadline);
    }
    lua_close(L);
    g_pScriptState = nullptr;
    return status;
}
