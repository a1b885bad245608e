/*
 * Joins an optional speaker name and a text into one coloured line for the dialog message call,
 * sending nothing when both are empty.
 */
#include <string>

#include "rules/duskmantle.h"
#include "ui/script_calls/message_script_calls.h"

void CDuskmantle::AddDialogMessage(const char* name, const char* text, uint32_t nameColour, uint32_t textColour,
                                   int32_t marker, bool dialogFlag) {
    const bool hasName = name != nullptr && *name != '\0';
    const bool hasText = text != nullptr && *text != '\0';
    std::string line;
    if (hasName) {
        const std::string colouredText = UIColourText(textColour, text);
        // Marker -1 gives "Name - text"; any other gives an indented "Name. text", and the marker
        // itself travels separately.
        if (marker == -1)
            line = UIColourText(nameColour, name) + " - " + colouredText;
        else
            line = "    " + UIColourText(nameColour, name) + ". " + colouredText;
    } else if (hasText) {
        line = UIColourText(textColour, text);
    } else {
        return;
    }
    UICallAddDialogMessage(line.c_str(), marker, dialogFlag);
}
