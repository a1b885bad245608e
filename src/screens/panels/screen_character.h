#pragma once

#include "screens/base/vastel_engine.h"

// The character record.
class CScreenCharacter : public CKeyedEngine<kDefaultKeyBindings> {
public:
    CScreenCharacter();
    ~CScreenCharacter() override;

    // The script global "currentID" becomes the selected member's id (-1 none); a member's
    // characters table is built again and the script's "updateAttrTable()" runs.
    void RefreshAttributes(int flag);
    // Every item slot of the selected member checked again after its class or alignment changed;
    // the slots' re-check comes with the record's item handling.
    void CheckAllItemSlots() {}
};
