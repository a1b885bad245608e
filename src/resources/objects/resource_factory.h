#pragma once

class CResource;

// Makes the resource object for a type number whenever the catalog registers a name. The game's
// table is asked first, then the core's; a type in neither gets a plain CResource. Subsystems that
// bring a typed class register it here (the application object owns the factory in use).
class CResourceFactory {
public:
    using Constructor = CResource* (*)();

    // With the built-in core and game tables.
    CResourceFactory();

    void RegisterCoreType(int type, Constructor make);
    void RegisterGameType(int type, Constructor make);
    CResource* Create(int type) const;

private:
    static constexpr int kSlots = 64;
    struct SEntry {
        int type = 0;
        Constructor make = nullptr;
    };
    static void Put(SEntry (&table)[kSlots], int type, Constructor make);
    static Constructor Get(const SEntry (&table)[kSlots], int type);

    SEntry m_game[kSlots];
    SEntry m_core[kSlots];
};

// The factory the catalog uses: the one installed, else a built-in one.
CResourceFactory& ResourceFactory();
void SetResourceFactory(CResourceFactory* factory);
