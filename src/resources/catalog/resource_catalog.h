#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CResource;
class CResourceName;
class CTextStringList;
struct CFileRecord;
struct CViewRecord;
namespace saveset {
struct SStagedSet;
}

// The resource catalog: every resource by name and type, where its bytes come from (a folder of
// the search list, an entry of a mounted ZIP or mod archive, an archive the index lists, or the
// in-memory save set), and the virtual roots "install:/" and "home:/". Module state on the main
// thread; nothing is freed before the process ends (dimmShutdown aside).

// Start-up.
void dimmInitRoots();
void dimmInit();
void dimmSetLanguage(const char* code);
const char* dimmGetLanguage();
// The language folder start-up found for the code (letter case aside), or null: the only codes a
// switch of language may take.
const char* dimmFindLanguage(const char* code);
// The search-list entry at index (0..dimmGetSearchPathCount()-1); false outside.
bool dimmGetSearchPath(int index, const char** path, int* kind);
int dimmGetSearchPathCount();
const char* dimmGetInstallRoot();
const char* dimmGetHomeRoot();
// Forgets every resource, archive, folder and root: the state before dimmInitRoots. For tests and
// an orderly end; the registry's objects are destroyed.
void dimmShutdown();

// "home:/..." and "install:/..." to file-system paths (case-sensitive prefixes); any other path
// as it is. The result lives in the formatting scratch ring.
const char* dimmResolvePath(const char* path);

// Look-up.
CResource* dimmFindResource(const CResourceName& name, int type, bool create);
bool dimmResourceExists(const char* name, int type);
int dimmGetLocator(const CResourceName& name, int type);
// The names of the registered resources of a type the predicate accepts; the caller owns the list.
CTextStringList* dimmListResources(int type, bool (*predicate)(CResource*));
int dimmGetRegisteredCount();

// Loading and releasing.
const uint8_t* dimmLoadRaw(CResource* resource);
// How often dimmLoadRaw was asked for a resource's bytes since the process started: every load,
// and every demand that parses bytes already loaded. Tests use it to show a path touches no file.
uint64_t dimmGetLoadCount();
// Why the last dimmLoadRaw that found no bytes failed (the file or archive and what is wrong with
// it); empty before any failure.
const char* dimmGetLoadError();
bool dimmLoadFileIntoResource(CResource* resource, const char* virtualPath, int folderIndex, bool stamp);
// Takes the bytes: copied when copy is set, else taken over (they must come from malloc).
void dimmSetResourceData(CResource* resource, void* bytes, int size, bool copy, bool stamp);
void dimmReleaseData(CResource* resource);
int dimmGetSaveSetStamp();

// Scanning and forgetting.
void dimmScanFolders(const char* namePattern, const char* extensionPattern);
void dimmForgetFolder(int folderIndex);
void dimmForgetSaveSet();
void dimmForgetMazeAreas();
void dimmReleaseGpuResources();

// Files by virtual path.
bool dimmOpenFile(const char* path, CFileRecord& out);
bool dimmFileExists(const char* pathOrPattern);
bool dimmCreatePath(const char* path);
bool dimmDeleteFile(const char* path);
bool dimmDeleteFolder(const char* path);
// Writes folder/name.ext and rescans that name; false when the name is unsafe or the write fails.
bool dimmWriteResourceFile(const char* folder, const char* name, int type, const void* bytes, int size);
bool dimmDeleteResourceFile(const char* folder, const char* name, int type);
// The error number (errno) of the last file write or folder creation that failed since the last
// clear, 0 for none: what a player is told of a save that could not be written.
int dimmLastWriteError();
void dimmClearLastWriteError();
int dimmMissingArchiveDlc();

// The archive index and its archives.
void dimmLoadKeyFile(const char* virtualPath);
// Why the main archive index gave no resources ("can't open ...", or the index and what is wrong
// with it); empty when it was read.
const char* dimmGetKeyFileProblem();
bool dimmAppendKeyFile(const uint8_t* bytes, size_t size, int archiveIndex);
const uint8_t* dimmMapArchiveEntry(uint32_t locator, uint32_t* offset, int* size, int* count, CViewRecord* view);
int dimmGetKeyArchiveCount();

// ZIP and mod archives.
void dimmMountArchive(const char* path, const char* displayName, bool takePrefix);
void dimmOnArchiveEntry(int archiveIndex, const char* entryName, uint64_t dataOffset, uint64_t size);
// Sorts the asset list (directory, name, extension) after mounts.
void dimmSortAssets();
int dimmGetAssetCount();
bool dimmUnzipToFolder(const char* archivePath, const char* folder);
// The archive handle of the recursion is the minizip writer (a zipFile); pass null at the top.
bool dimmZipFolder(const char* folder, const char* archivePath, const char* subPath, const char* pattern,
                   int method, int level, void* archive);

// The saved-resource set and cloud copies.
bool dimmWriteSaveSet(const char* virtualPath);
// Reads a save set file whole and takes its resources; a set that does not read whole is refused
// (logged) and nothing of it is taken.
bool dimmReadSaveSet(const char* virtualPath);
// The save set of a file read and checked whole, apart from the catalog, which it leaves as it is:
// false with the reason, naming the file (name, else its path) and the byte offset. A file larger
// than any set is refused before it is read, and every record's declared sizes are checked
// against the file and the limits before anything is allocated for it.
bool dimmReadSaveSetImage(const char* virtualPath, saveset::SStagedSet& out, std::string& error,
                          const char* name = nullptr);
// Takes a set read so into the catalog, as the save set's resources.
void dimmTakeSaveSet(saveset::SStagedSet&& set);
void dimmCopyFromCloud();
uint64_t dimmReadMetaVersion(const char* path);
