#pragma once

#include <cstddef>
#include <cstdint>

// Read-only files mapped copy-on-write: views may be written to (parsers patch bytes in place)
// without the file ever changing. Our stand-in for the system's file-mapping objects.
namespace platform {

// Opens a file for reading (the path is used as given: resolve it first). Returns the handle, or
// -1 with the system error in *error. *size gets the file's size.
int OpenFileForMapping(const char* path, uint64_t* size, int* error);
void CloseMappedFile(int handle);

// Views start at a multiple of this.
size_t MappingGranularity();

// Maps length bytes at offset (a multiple of the granularity) copy-on-write. The caller keeps the
// range inside the file: pages past its end fault when touched. False with the system error.
bool MapFileView(int handle, uint64_t offset, size_t length, void** base, int* error);
void UnmapFileView(void* base, size_t length);

}  // namespace platform
