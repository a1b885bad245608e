// The crash handler in child processes: genuine faults, the crash file's name and contents, and the
// reporter it starts.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/crash_handler.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

// Runs the crash in a child process with the handler installed; the child's wait status.
int CrashChild(const std::string& folder, const char* reporter, const std::function<void()>& crash) {
    // Forking keeps the handler and the crash out of the test process, which only reads the wait
    // status.
    const pid_t pid = fork();
    if (pid == 0) {
        // The exit codes 2 and 0 differ from every 128 + signal value the tests expect, so a
        // failed install or a crash that simply returns cannot pass for a handled crash. _exit
        // also skips the exit handlers and stdio buffers inherited from the parent.
        if (!platform::InstallCrashHandler(folder.c_str(), reporter)) _exit(2);
        crash();
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A page that may not be touched: writing to it is a genuine segmentation fault at a known address.
char* ForbiddenPage() {
    // The page is mapped once per process. A child forked after the first call inherits it at the
    // same address, which lets the parent predict the fault address. A failed mmap yields
    // MAP_FAILED, not null.
    static char* page = static_cast<char*>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    return page;
}

void WriteToForbiddenPage() {
    // volatile keeps the compiler from dropping the store, and the offset of 16 tells the exact
    // fault address apart from the start of the page.
    volatile char* pointer = ForbiddenPage() + 16;
    *pointer = 1;
}

std::string Hex(const void* address) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016lx", reinterpret_cast<unsigned long>(address));
    return text;
}

// Deep enough to run into the guard page; the compiler cannot turn it into a loop.
int Recurse(int depth, volatile int* stop) {
    // Adding frame[0] after the inner call returns keeps each frame alive, and the volatile read
    // of *stop hides from the compiler that the recursion has no end.
    volatile char frame[512];
    frame[0] = char(depth);
    if (*stop != 0) return 0;
    return Recurse(depth + 1, stop) + frame[0];
}

// The leading slash lets the result be appended straight to a folder: 2 gives
// "/crash/dump.3.1.3.0.0002.dmp".
std::string DumpName(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "/crash/dump.3.1.3.0.%04d.dmp", n);
    return name;
}

}  // namespace

TEST(CrashHandler, AFaultLeavesACrashFileAndExitsNonZero) {
    test::TempDir dir;
    const std::string folder = dir / "Velmora Engine - Ashcrest";
    ASSERT_NE(ForbiddenPage(), MAP_FAILED);  // mapped here, so the child's fault address is known
    const int status = CrashChild(folder, nullptr, WriteToForbiddenPage);
    ASSERT_TRUE(WIFEXITED(status));
    // SIGSEGV is 11, so the expected code is 139. The child has to exit by itself; death by the
    // signal would already fail WIFEXITED.
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
    const std::string report = test::ReadFile(folder + DumpName(0));
    // Code 2 is SEGV_ACCERR, a mapped page whose protection forbids the access; an unmapped
    // address would give code 1.
    EXPECT_NE(report.find("signal 11 (SIGSEGV) code 2"), std::string::npos) << report;
    EXPECT_NE(report.find("address " + Hex(ForbiddenPage() + 16)), std::string::npos);
    EXPECT_NE(report.find("instruction 0x"), std::string::npos);
    EXPECT_NE(report.find("backtrace:\n"), std::string::npos);
    EXPECT_NE(report.find("test_platform"), std::string::npos) << "the backtrace names the program";
    EXPECT_NE(report.find("memory map:\n"), std::string::npos);
    EXPECT_NE(report.find("[stack]"), std::string::npos);
}

TEST(CrashHandler, TheFirstFreeNumberIsTaken) {
    test::TempDir dir;
    // Numbers 0 and 1 are occupied beforehand, so the report has to land in number 2 and leave
    // both old files unchanged.
    ASSERT_TRUE(test::WriteFile(dir.path() + DumpName(0), "old"));
    ASSERT_TRUE(test::WriteFile(dir.path() + DumpName(1), "old"));
    const int status = CrashChild(dir.path(), nullptr, WriteToForbiddenPage);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(test::ReadFile(dir.path() + DumpName(0)), "old");
    EXPECT_EQ(test::ReadFile(dir.path() + DumpName(1)), "old");
    EXPECT_NE(test::ReadFile(dir.path() + DumpName(2)).find("SIGSEGV"), std::string::npos);
}

TEST(CrashHandler, AStackOverflowIsCaughtOnTheAlternateStack) {
    test::TempDir dir;
    // With the normal stack used up, a handler running on it could not start, and the kernel would
    // kill the child with SIGSEGV instead of letting it exit.
    const int status = CrashChild(dir.path(), nullptr, [] {
        volatile int stop = 0;
        Recurse(0, &stop);
    });
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
    EXPECT_NE(test::ReadFile(dir.path() + DumpName(0)).find("SIGSEGV"), std::string::npos);
}

TEST(CrashHandler, AbortIsACrashToo) {
    test::TempDir dir;
    const int status = CrashChild(dir.path(), nullptr, [] { std::abort(); });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGABRT);
    EXPECT_NE(test::ReadFile(dir.path() + DumpName(0)).find("signal 6 (SIGABRT)"), std::string::npos);
}

TEST(CrashHandler, WithoutAFolderTheProcessStillEndsNonZero) {
    test::TempDir dir;
    // A regular file sits where the folder should be, so no crash folder can be made beneath it.
    // Installing must still succeed, or the child would exit with 2.
    ASSERT_TRUE(test::WriteFile(dir / "file", "in the way"));
    const int status = CrashChild(dir / "file", nullptr, WriteToForbiddenPage);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
}

TEST(CrashHandler, TheReporterIsToldWhereTheFileIs) {
    test::TempDir dir;
    const std::string reporter = dir / "reporter.sh";
    // The script joins its arguments with spaces into one line, so the check below covers their
    // text and order but not where one ends and the next begins.
    ASSERT_TRUE(test::WriteFile(reporter, "#!/bin/sh\necho \"$@\" > \"" + dir.path() + "/told\"\n"));
    ASSERT_EQ(chmod(reporter.c_str(), 0755), 0);
    const int status = CrashChild(dir / "dumps", reporter.c_str(), WriteToForbiddenPage);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGSEGV);
    // The file is read as soon as the child has been reaped, so the reporter must have finished
    // before the child exits.
    EXPECT_EQ(test::ReadFile(dir / "told"),
              "--crash-report " + dir.path() + "/dumps" + DumpName(0) + " 0 the Velmora developers\n");
}

TEST(CrashHandler, TheReportTextsWithoutADisplayGoToTheLog) {
    // Both variables must be gone before ShowCrashReport runs, and they stay unset for the rest of
    // this test process.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    test::LogCapture log;
    char program[] = "velmora", flag[] = "--crash-report", file[] = "/home/u/crash/dump.3.1.3.0.0000.dmp",
         none[] = "", code[] = "20", support[] = "help@example.org";
    char* written[] = {program, flag, file, code, support, nullptr};
    EXPECT_EQ(platform::ShowCrashReport(5, written), 0);
    EXPECT_TRUE(log.Contains("Error: The application has encountered a problem and must close. There will be a "
                             "log of this error in /home/u/crash/dump.3.1.3.0.0000.dmp.\n\nPlease contact "
                             "help@example.org for help."));
    // The decimal argument "20" appears in hexadecimal in this text: 20 = 1 * 16 + 4, hence 0x14.
    char* failed[] = {program, flag, none, code, support, nullptr};
    platform::ShowCrashReport(5, failed);
    EXPECT_TRUE(log.Contains("Error: There was an error, no info was save.msg (code:0x14)."));
}
