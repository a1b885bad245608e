#pragma once

// Named points of the file layer where a test makes the engine fail or stop: a write that finds
// the disk full, a kill between the steps that put a saved game in its slot. Outside tests no
// handler is installed and every point goes on.
namespace platform {

inline constexpr const char* kFaultWrite = "write";
// Before the staged save and its slot trade places: an error here is the file system's refusal to
// (a test takes the road of file systems that cannot).
inline constexpr const char* kFaultSlotExchange = "slot exchange";
// After the staged save and its slot have traded places, before the old copy is removed.
inline constexpr const char* kFaultSlotExchanged = "slot exchanged";
// Where the folder cannot trade places: after the old slot was moved aside, before the staged
// save takes its name.
inline constexpr const char* kFaultSlotMovedAside = "slot moved aside";

// Answers the error number (errno) the point fails with, or 0 to go on; it may also end the
// process there, as a kill would.
using FaultHandler = int (*)(const char* point, const char* path);

// The handler for every point; null removes it.
void SetFaultHandler(FaultHandler handler);
// The handler's answer for the point and path; 0 without a handler.
int CheckFaultPoint(const char* point, const char* path);

}  // namespace platform
