#pragma once

// The crash handler: the fatal signals (segmentation fault, bus error, illegal instruction,
// arithmetic fault, abort, bad system call, trap) run a handler on an alternate stack, so that a
// stack overflow is caught too. It writes a crash file of our own (signal, fault address, thread,
// instruction pointer, backtrace and memory map) as <folder>/crash/dump.3.1.3.0.NNNN.dmp, the
// first free number from 0000, tells the user where it is when asked to, and ends the process
// with status 128 + the signal number.
namespace platform {

// folder: where the "crash" folder goes (made when missing). reporter: the program to run to show
// the message to the user, as "<reporter> --crash-report <crash file or empty> <error code>", or
// null for none (headless). Call once from the main thread; false when the signals could not be
// taken over.
bool InstallCrashHandler(const char* folder, const char* reporter);

// The contact sentence's address in the message to the user.
void SetCrashSupportAddress(const char* address);

// The switch the reporter is started with, and its work: shows the message for the crash file
// named in argv[2] (or the error code in argv[3] when no file was written). Returns 0.
inline constexpr const char kCrashReportSwitch[] = "--crash-report";
int ShowCrashReport(int argc, char** argv);

}  // namespace platform
