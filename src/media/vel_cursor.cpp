/*
 * Remembers the chosen cursor kind and count for later queries.
 */
#include "media/vel_cursor.h"

int CVelCursor::SetCursor(int kind, bool force, int count) {
    if (!force && kind == m_nKind && count == m_nCount) return kind;
    m_nKind = kind;
    m_nCount = count;
    return kind;
}
