/*
 * Joins sections and pairs into one string unescaped, so a line feed inside a value splits its
 * line.
 */
#include "writers/ini_writer.h"

std::string WriteIniText(const std::vector<SIniSection>& sections) {
    std::string text;
    for (const SIniSection& section : sections) {
        text += "[" + section.m_name + "]\n";
        for (const auto& [key, value] : section.m_pairs) text += key + "=" + value + "\n";
    }
    return text;
}
