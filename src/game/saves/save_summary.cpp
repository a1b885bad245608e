/*
 * Registers the summary's pictures by address on construction and forgets the same addresses
 * before the members are destroyed.
 */
#include "game/saves/save_summary.h"

#include "ui/bitmap_holders.h"

CSaveSummary::CSaveSummary() {
    UIRegisterBitmapHolder(&m_screenshot);
    for (const CResourceBitmap& portrait : m_portraits) UIRegisterBitmapHolder(&portrait);
}

CSaveSummary::~CSaveSummary() {
    UIForgetBitmapHolder(&m_screenshot);
    for (const CResourceBitmap& portrait : m_portraits) UIForgetBitmapHolder(&portrait);
}
