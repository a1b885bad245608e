/*
 * Turns a type number into a new resource object through two fixed tables of constructor
 * functions. The constructor fills both, later registrations add or replace entries, and Create
 * searches them. ResourceFactory picks the factory in use, so another one affects only the
 * resources made after it is installed.
 */
#include "resources/objects/resource_factory.h"

#include <SDL_log.h>

#include "resources/image/cell_animation.h"
#include "resources/media/resource_sound.h"
#include "resources/objects/resource_types.h"

namespace {

template <typename T>
CResource* Make() {
    return new T();
}

CResourceFactory* g_pInstalledFactory = nullptr;

}  // namespace

CResourceFactory::CResourceFactory() {
    RegisterGameType(1001, Make<CResourceTileMap>);
    RegisterGameType(1002, Make<CResourceLayout>);
    RegisterGameType(1005, Make<CResourceItem>);
    RegisterGameType(1006, Make<CResourceSpell>);
    for (int type : {1007, 1008, 1012, 1017, 1026, 1027, 1032, 1033}) RegisterGameType(type, Make<CResourceText>);
    RegisterGameType(1009, Make<CResourceCreature>);
    RegisterGameType(1010, Make<CResourceArea>);
    RegisterGameType(1011, Make<CResourceDialog>);
    RegisterGameType(1013, Make<CResourceGame>);
    RegisterGameType(1014, Make<CResourceStore>);
    RegisterGameType(1015, Make<CResourceWorldMap>);
    RegisterGameType(1016, Make<CResourceEffect>);
    RegisterGameType(1018, Make<CResourceCharacter>);
    for (int type : {1019, 1020}) RegisterGameType(type, Make<CResourceRaw>);
    RegisterGameType(1021, Make<CResourceProjectile>);
    RegisterGameType(1022, Make<CResourceBiography>);
    for (int type : {2050, 2051, 2052}) RegisterGameType(type, Make<CResourceWithValue>);

    RegisterCoreType(4, Make<CResourceSound>);
    RegisterCoreType(5, Make<CResourceRaw>);
    RegisterCoreType(1000, Make<CCellAnimation>);
    RegisterCoreType(1029, Make<CResourceText>);
}

// Takes the first slot that is free or already holds the type, so registering 1001 again replaces
// its constructor instead of using up a second slot.
void CResourceFactory::Put(SEntry (&table)[kSlots], int type, Constructor make) {
    for (SEntry& e : table)
        if (e.make == nullptr || e.type == type) {
            e.type = type;
            e.make = make;
            return;
        }
    SDL_Log("resource factory: no room for type %d", type);
}

// An unused slot has type 0, so the constructor is tested as well; otherwise type 0 would match an
// empty slot.
CResourceFactory::Constructor CResourceFactory::Get(const SEntry (&table)[kSlots], int type) {
    for (const SEntry& e : table)
        if (e.make && e.type == type) return e.make;
    return nullptr;
}

void CResourceFactory::RegisterCoreType(int type, Constructor make) { Put(m_core, type, make); }
void CResourceFactory::RegisterGameType(int type, Constructor make) { Put(m_game, type, make); }

CResource* CResourceFactory::Create(int type) const {
    Constructor make = Get(m_game, type);
    if (!make) make = Get(m_core, type);
    CResource* r = make ? make() : new CResource();
    // Set here because the constructors take no argument and one class can serve several types, as
    // CResourceText does.
    r->m_nType = type;
    return r;
}

CResourceFactory& ResourceFactory() {
    static CResourceFactory builtIn;
    return g_pInstalledFactory ? *g_pInstalledFactory : builtIn;
}

// The pointer is borrowed: the factory must outlive its use. Null brings the built-in one back.
void SetResourceFactory(CResourceFactory* factory) { g_pInstalledFactory = factory; }
