#pragma once

#include <cstdint>
#include <optional>

#include "core/types/text_string.h"

// The value of a menu or item property: a constant integer, a compiled script expression or a
// constant text.
struct UIValue {
    static constexpr int32_t kInteger = 0;
    static constexpr int32_t kExpression = 1;
    static constexpr int32_t kText = 2;

    int32_t m_nKind = kInteger;
    // The integer (kInteger) or the expression's script reference (kExpression).
    int32_t m_nValue = 0;
    // The owned text (kText).
    CTextString m_szText;
};

// A property's value, absent when the property was not given. Every property owns its own value:
// copying an item copies its values.
using UIValueSlot = std::optional<UIValue>;
