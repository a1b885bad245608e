#pragma once

// Base of objects kept in a CPointerList whose owner destroys them with DeleteAllObjects: the list
// holds void*, so the destructor it calls must be reachable through this one base. Store the
// CObjectBase* itself (or derive from CObjectBase first) so that the address is the base's.
class CObjectBase {
public:
    virtual ~CObjectBase() = default;
};
