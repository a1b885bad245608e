/*
 * Formats the numbers in kVersionNumbers as text after a leading "v", either all four parts or the
 * first three.
 */
#include "platform/version.h"

#include "core/types/text_string.h"

CTextString GetVersionString() {
    CTextString text;
    text.Format("v%d.%d.%d.%d", kVersionNumbers[0], kVersionNumbers[1], kVersionNumbers[2], kVersionNumbers[3]);
    return text;
}

CTextString FormatShortVersion() {
    CTextString text;
    text.Format("v%d.%d.%d", kVersionNumbers[0], kVersionNumbers[1], kVersionNumbers[2]);
    return text;
}
