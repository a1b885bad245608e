#pragma once

#include <string>

// The store platform's services. The platform library is not part of this build, so every
// service answers "not connected": the catalog's workshop sync is done at once, callbacks do
// nothing, and nothing is recorded or uploaded. A local folder can stand in for the remote
// storage of cloud saves (ConnectRemoteFolder); the platform then counts as connected.
class CPlatform {
public:
    CPlatform();
    ~CPlatform();
    CPlatform(const CPlatform&) = delete;
    CPlatform& operator=(const CPlatform&) = delete;

    bool IsPlatformServiceConnected() const { return m_bConnected; }
    void RunCallbacks();
    // Marks the "Workshop Enabled" settings by the subscribed mods; nothing while disconnected.
    void SyncWorkshopItems();
    bool IsWorkshopSyncDone() const;
    // Cloud saves. Disconnected, the sync only sets its state to -1; the others do nothing.
    // Connected, the sync copies every remote ".cloud" file with its time stamp (a ".meta" text)
    // into "home:/cloudsave/" and leaves the state 0; the upload copies that folder's
    // name + ".cloud" to the remote and stamps it; the delete removes the remote copy.
    void SyncCloudSaves();
    // -1 without the library, 0 when a sync has just started, other values while it runs.
    int GetCloudSyncState() const { return m_nCloudSyncState; }
    void DeleteCloudSave(const char* name);
    void UploadCloudSave(const char* name);
    // The folder (a real path) that serves as the remote storage of cloud saves; empty
    // disconnects it.
    void ConnectRemoteFolder(const std::string& folder);

private:
    bool m_bConnected = false;
    int m_nNextSubscribedItem = 0;
    int m_nSubscribedItems = 0;
    int m_nCloudSyncState = -1;
    std::string m_remoteFolder;
};

// The platform services the engine uses: the application object's once it exists, else one of
// their own (disconnected).
CPlatform& PlatformServices();
void SetPlatformServices(CPlatform* platform);
