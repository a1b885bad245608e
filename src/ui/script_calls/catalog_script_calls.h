#pragma once

// What the resource catalog's start-up asks of the UI scripts, kept here so that the catalog
// itself needs no script headers.

// Calls the script function setLanguageVisible with a language code.
void UIOfferLanguage(const char* code);
// True when the script table `languages` holds a true value under the code.
bool UIIsLanguageOffered(const char* code);
// Sets the script global `uiTranslationFile` to the code, or to nil for null.
void UISetTranslationFile(const char* code);
