/*
 * Turns a fatal signal into a dump file and a message for the user. InstallCrashHandler prepares
 * paths, an alternate stack and the signal actions while the process is still healthy. On a crash,
 * OnFatalSignal writes the report, prints a note to standard error, starts the reporter program
 * and ends the process. ShowCrashReport is the other end: it reads the arguments that RunReporter
 * passes and shows the message box.
 */
#include "platform/crash_handler.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/version.h"
#include "platform/message_box.h"

extern char** environ;

namespace platform {

namespace {

// Everything the handler needs is prepared before a crash: it may only make system calls.
constexpr size_t kPathSize = 4096;
char g_folder[kPathSize];
char g_crashFolder[kPathSize];
// Empty means that no reporter is started and the note on standard error is all the user gets.
char g_reporter[kPathSize];
char g_supportAddress[256] = "the Velmora developers";
int g_nCounter = 0;  // the next dump number to try; it lives for the process
// The handler has three SText buffers of over 4 KB each alive at once, plus a 4 KB read chunk and
// whatever the unwinder uses.
constexpr size_t kAltStackSize = 256 * 1024;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS, SIGTRAP};

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGSYS: return "SIGSYS";
    case SIGTRAP: return "SIGTRAP";
    default: return "signal";
    }
}

// A small append-only text buffer on the handler's stack.
struct SText {
    // Not initialized, so it is a valid string only after the first Add call.
    char data[kPathSize + 256];
    size_t length = 0;

    // Text that does not fit is cut, with one byte always kept for the terminator.
    void Add(const char* text) {
        while (*text != '\0' && length + 1 < sizeof data) data[length++] = *text++;
        data[length] = '\0';
    }
    // Digits come out lowest first, are padded with zeros and then copied in reverse: 42 with four
    // digits is collected as 2, 4, 0, 0 and written as 0042.
    void AddDecimal(unsigned long value, int minDigits = 1) {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value != 0 && n < 24);
        while (n < minDigits && n < 24) digits[n++] = '0';
        while (n > 0 && length + 1 < sizeof data) data[length++] = digits[--n];
        data[length] = '\0';
    }
    void AddSigned(long value) {
        if (value < 0) {
            Add("-");
            // Negating in unsigned arithmetic also works for the smallest long, whose positive
            // counterpart does not fit in a long.
            AddDecimal(0UL - static_cast<unsigned long>(value));
        } else {
            AddDecimal(static_cast<unsigned long>(value));
        }
    }
    void AddHex(unsigned long value) {
        static const char kHex[] = "0123456789abcdef";
        Add("0x");
        // Leading zeros are kept, so a 64-bit value always takes 16 digits, starting at shift 60.
        for (int shift = int(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
            if (length + 1 >= sizeof data) break;
            data[length++] = kHex[(value >> shift) & 0xF];
        }
        data[length] = '\0';
    }
};

// A write may take only part of the data, so the loop advances by what was accepted. An error
// other than an interruption drops the rest.
void WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        length -= size_t(n);
    }
}

void WriteText(int fd, const SText& text) { WriteAll(fd, text.data, text.length); }

void WriteLine(int fd, const char* text) {
    WriteAll(fd, text, std::strlen(text));
    WriteAll(fd, "\n", 1);
}

// Creates only the last component of the path; its parent must exist. A folder that is already
// there counts as success.
bool MakeFolder(const char* path) { return ::mkdir(path, 0777) == 0 || errno == EEXIST; }

// Creates the next free dump file; -1 with the error code when that fails.
int CreateCrashFile(SText& path, int& error) {
    if (!MakeFolder(g_folder) || !MakeFolder(g_crashFolder)) {
        error = errno;
        return -1;
    }
    // The counter starts at 0 in each process and steps past the numbers that earlier dumps have
    // taken.
    for (int attempt = 0; attempt < 100000; ++attempt, ++g_nCounter) {
        path.length = 0;
        path.Add(g_crashFolder);
        path.Add("/dump.");
        for (int i = 0; i < 4; ++i) {
            path.AddDecimal(unsigned(kVersionNumbers[i]));
            path.Add(".");
        }
        // With version numbers 1, 2, 3, 4 and counter 7 the name is dump.1.2.3.4.0007.dmp.
        path.AddDecimal(unsigned(g_nCounter), 4);
        path.Add(".dmp");
        // O_EXCL makes the open fail with EEXIST when the file exists, so an older dump is never
        // overwritten. Any other error would recur with the next number, so it ends the search.
        const int fd = ::open(path.data, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

void WriteReport(int fd, int sig, const siginfo_t* info, const void* context) {
    SText t;
    t.Add("Velmora crash report\nversion ");
    for (int i = 0; i < 4; ++i) {
        if (i > 0) t.Add(".");
        t.AddDecimal(unsigned(kVersionNumbers[i]));
    }
    t.Add("\nsignal ");
    t.AddDecimal(unsigned(sig));
    t.Add(" (");
    t.Add(SignalName(sig));
    t.Add(") code ");
    t.AddSigned(info != nullptr ? info->si_code : 0);
    t.Add("\naddress ");
    // For memory faults such as SIGSEGV this is the address that was accessed; for a signal sent
    // by a process it carries no such meaning.
    t.AddHex(info != nullptr ? reinterpret_cast<unsigned long>(info->si_addr) : 0UL);
    t.Add("\nprocess ");
    t.AddDecimal(unsigned(::getpid()));
    t.Add(" thread ");
    t.AddDecimal(static_cast<unsigned long>(::syscall(SYS_gettid)));
#if defined(__x86_64__)
    if (context != nullptr) {
        const ucontext_t* uc = static_cast<const ucontext_t*>(context);
        t.Add("\ninstruction ");
        t.AddHex(static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_RIP]));
        t.Add("\nstack ");
        t.AddHex(static_cast<unsigned long>(uc->uc_mcontext.gregs[REG_RSP]));
    }
#endif
    t.Add("\n\nbacktrace:\n");
    // Written out before unwinding starts, so these facts are in the file even if walking a
    // damaged stack faults again.
    WriteText(fd, t);
    void* frames[128];
    const int count = ::backtrace(frames, 128);
    ::backtrace_symbols_fd(frames, count, fd);

    WriteLine(fd, "\nmemory map:");
    // Modules load at varying addresses; the map lets a maintainer relate the raw addresses above
    // to a module and an offset.
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps >= 0) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::read(maps, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            WriteAll(fd, chunk, size_t(n));
        }
        ::close(maps);
    }
}

// Shows the message through a fresh process of our own, so that nothing of the crashed one
// (its locks, its heap) is needed; waits until the user has read it.
void RunReporter(const char* crashFile, int error) {
    SText code;
    code.AddDecimal(unsigned(error));
    // The order is a contract with ShowCrashReport, which reads the file from argv[2], the error
    // from argv[3] and the support contact from argv[4].
    char* const argv[] = {g_reporter, const_cast<char*>(kCrashReportSwitch), const_cast<char*>(crashFile),
                          code.data, g_supportAddress, nullptr};
    const pid_t child = ::fork();
    // If execve fails, the child leaves through _exit, which skips the exit handlers and stream
    // flushing it inherited from the crashed process.
    if (child == 0) {
        ::execve(g_reporter, argv, environ);
        ::_exit(127);
    }
    if (child < 0) return;
    int status = 0;
    // An interrupted wait is repeated. The child's status is not used.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

// Leaves through _exit without returning to the faulting code. The exit status follows the shell
// convention, so SIGSEGV, number 11, gives 139.
void OnFatalSignal(int sig, siginfo_t* info, void* context) {
    SText path;
    int error = 0;
    const int fd = CreateCrashFile(path, error);
    SText note;
    if (fd >= 0) {
        WriteReport(fd, sig, info, context);
        ::close(fd);
        note.Add("Crash: ");
        note.Add(SignalName(sig));
        note.Add(", written to ");
        note.Add(path.data);
        note.Add("\n");
    } else {
        // A failed attempt may have left a file name here or nothing at all; the empty string
        // tells the reporter that no dump exists.
        path.length = 0;
        path.data[0] = '\0';
        note.Add("Crash: ");
        note.Add(SignalName(sig));
        note.Add(", no crash file (error ");
        note.AddDecimal(unsigned(error));
        note.Add(")\n");
    }
    WriteText(STDERR_FILENO, note);
    // The dump is complete and closed by now, so the user can open it while the message is
    // showing.
    if (g_reporter[0] != '\0') RunReporter(path.data, error);
    ::_exit(128 + sig);
}

bool CopyText(char* target, size_t size, const char* text) {
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    // Refuses a text that does not fit and leaves the target as it was: 256 bytes hold at most 255
    // characters.
    if (length + 1 > size) return false;
    std::memcpy(target, text != nullptr ? text : "", length + 1);
    return true;
}

}  // namespace

bool InstallCrashHandler(const char* folder, const char* reporter) {
    if (folder == nullptr || *folder == '\0') return false;
    if (!CopyText(g_folder, sizeof g_folder, folder)) return false;
    // This buffer is larger than the target, so an overlong path is noticed rather than cut: a
    // 4095-character folder becomes 4101 with the suffix, and CopyText refuses it.
    SText crash;
    crash.Add(folder);
    crash.Add("/crash");
    if (!CopyText(g_crashFolder, sizeof g_crashFolder, crash.data)) return false;
    // A reporter path that is null or too long does not stop the installation; it only turns the
    // message box off.
    if (!CopyText(g_reporter, sizeof g_reporter, reporter)) g_reporter[0] = '\0';

    // backtrace loads its unwinder on first use; that must not happen inside the handler.
    void* warm[4];
    ::backtrace(warm, 4);

    static void* s_altStack = nullptr;
    // The mapping is made once and kept for the life of the process, so a repeated call reuses it.
    if (s_altStack == nullptr) {
        void* memory = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) return false;
        s_altStack = memory;
    }
    stack_t stack{};
    stack.ss_sp = s_altStack;
    stack.ss_size = kAltStackSize;
    // After a stack overflow the normal stack has no room for a handler. The registration applies
    // to the calling thread.
    if (::sigaltstack(&stack, nullptr) != 0) return false;

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    // SA_RESETHAND restores the default action on entry, so the same signal raised again inside
    // the handler ends the process instead of recursing.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    bool ok = true;
    // sigaction stands before ok, so the remaining signals are still installed after one has
    // failed.
    for (int sig : kSignals) ok = ::sigaction(sig, &action, nullptr) == 0 && ok;
    return ok;
}

void SetCrashSupportAddress(const char* address) {
    // A null, empty or overlong address keeps the previous text.
    if (address != nullptr && *address != '\0') CopyText(g_supportAddress, sizeof g_supportAddress, address);
}

int ShowCrashReport(int argc, char** argv) {
    const char* file = argc > 2 ? argv[2] : "";
    // The code arrives in decimal and is shown in hexadecimal: 13 appears as 0xD.
    const unsigned code = argc > 3 ? unsigned(std::strtoul(argv[3], nullptr, 10)) : 0;
    const char* support = argc > 4 ? argv[4] : "the Velmora developers";
    char text[1100];
    if (file != nullptr && *file != '\0') {
        SDL_snprintf(text, sizeof text,
                     "The application has encountered a problem and must close. There will be a log of this "
                     "error in %s.\n\nPlease contact %s for help.",
                     file, support);
    } else {
        SDL_snprintf(text, sizeof text, "There was an error, no info was save.msg (code:0x%X).", code);
    }
    ShowMessageBox(MessageBoxKind::Warning, "Error", text);
    return 0;
}

}  // namespace platform
