/*
 * Creates the script runners for areas and for the game, which differ here only in their object
 * kind, and enters them in the object-id table.
 */
#include "world/scripting/script_runner.h"

#include <memory>

#include "game/object_id_table.h"

CScriptRunner* CScriptRunner::Register(uint8_t objectType) {
    std::unique_ptr<CScriptRunner> runner(new CScriptRunner(objectType));
    int32_t id = -1;
    // When Add refuses, the unique_ptr still deletes the runner.
    if (GetObjectIdTable().Add(id, runner.get()) != CObjectIdTable::kDone) return nullptr;
    return runner.release();
}

CScriptRunner* CScriptRunner::CScriptRunnerForArea() { return Register(ObjectKind::kAreaScriptRunner); }

CScriptRunner* CScriptRunner::CScriptRunnerForGame() { return Register(ObjectKind::kGameScriptRunner); }
