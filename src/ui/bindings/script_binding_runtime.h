#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

struct lua_State;

// The binding runtime: engine classes as typed script objects in the one script state.
//
// A class is a table in the global table under its name; an object is a full userdata holding the
// engine pointer, with its class table as metatable. Classes chain to their base through the class
// table's own metatable, so an object (and a class table) answers the functions and variables of its
// class and of every base. One script value stands for one engine object while the state holds it
// (a weak table keyed by the address); script values own nothing and have no collector. Bound
// classes use single inheritance only, so an engine object has one address under all its classes.
//
// Lua's errors longjmp over C++ frames: everything here that can raise an error keeps no object
// with a destructor alive, and bindings read all their arguments before they make one.

using BindFunction = int (*)(lua_State*);

// ---- registration ----
// Opens the runtime's tables on the state; a second call finds them open.
void BindOpenRuntime(lua_State* L);
// Makes a type name known: its class table exists from now on but is not in the global table
// until BindBeginClass declares it.
void BindRegisterType(lua_State* L, const char* name);
// Enters the root module (the global table), which keeps variables; BindEndModule leaves it.
void BindBeginModule(lua_State* L);
void BindEndModule(lua_State* L);
// Declares a registered class with its base (nullptr for none) in the current module and enters it.
void BindBeginClass(lua_State* L, const char* name, const char* base);
void BindEndClass(lua_State* L);
// Into the class (or module) entered last. A second function of one name replaces the first.
void BindAddFunction(lua_State* L, const char* name, BindFunction function);
struct SBindFunction {
    const char* m_szName;
    BindFunction m_pFunction;
};
// The functions in their order.
void BindAddFunctions(lua_State* L, std::span<const SBindFunction> functions);
// A class with its base and its functions alone: declared, filled and left.
void BindAddClass(lua_State* L, const char* name, const char* base, std::span<const SBindFunction> functions = {});
// A variable with its reader and an optional writer (nullptr: read-only). Both are called with
// the object (or the table the name was read on) as argument 1; the writer gets the value as
// argument 2. Readers and writers made by the templates below find the variable's name as their
// first upvalue.
void BindAddVariable(lua_State* L, const char* name, BindFunction getter, BindFunction setter);
// A read-only variable of a fixed number.
void BindAddFixedVariable(lua_State* L, const char* name, double value);
void BindAddConstant(lua_State* L, const char* name, double value);

// ---- type tests (no errors) ----
// An object of the class or of a class derived from it.
bool BindIsObjectOf(lua_State* L, int index, const char* className);
bool BindIsClassTable(lua_State* L, int index, const char* className);
// Whether class `derived` is `base` or derives from it.
bool BindDerivesFrom(lua_State* L, const char* derived, const char* base);

// ---- conversions ----
// The engine object of a script object of ours, else nullptr (nil, class tables, other values).
void* BindToPointer(lua_State* L, int index);
template <class T>
T* BindToObject(lua_State* L, int index) {
    return static_cast<T*>(BindToPointer(L, index));
}
// Truncated toward zero and saturated (NaN gives 0): no conversion is undefined.
int64_t BindNumberToInt64(double value);
int32_t BindNumberToInt32(double value);
// Truncated toward zero as a 64-bit integer, of which the low 32 bits remain (-1 gives 4294967295).
uint32_t BindNumberToUnsigned(double value);

// ---- pushes ----
// The one script value of the object, typed as the class (nil for nullptr). Returned under a base
// of its present class it keeps its class; under any other class it takes that one.
void BindPushPointer(lua_State* L, void* pointer, const char* className);
template <class T>
void BindPushObject(lua_State* L, T* object, const char* className) {
    BindPushPointer(L, static_cast<void*>(object), className);
}

// ---- errors ----
// What a failed test expected at which argument (0 for a variable's value).
struct SBindFailure {
    int m_nArgument = 0;
    const char* m_szExpected = "";
};
// Raises message as a script error. "#f" and "#v" prefixes are dropped and a line added that
// names the failed argument (or the value), the type given and the type expected.
[[noreturn]] void BindRaise(lua_State* L, const char* message, const SBindFailure* failure);

// One binding's walk over its arguments: each test in order, converted as it passes; the first
// failed test raises "#ferror in function '<name>'." with its record. Trivially destructible, so a
// raised error leaves nothing behind.
class CBindCall {
public:
    CBindCall(lua_State* L, const char* name) : m_L(L), m_szName(name) {}

    // Argument 1 of a method: an object of the class or a derived one, or nil (then nullptr).
    template <class T>
    T* Self(const char* className) {
        return static_cast<T*>(SelfPointer(className));
    }
    // Argument 1 of a static function: the class table itself.
    void ClassTable(const char* className);
    int32_t Integer();
    uint32_t Unsigned();
    double Number();
    // A string or a number; nil reaches the operation as "".
    const char* Text();
    // true, false or nil (false).
    bool Boolean();
    bool OptionalBoolean(bool absent);
    // An object of the class or a derived one; nil fails.
    template <class T>
    T* Object(const char* className) {
        return static_cast<T*>(ObjectPointer(className));
    }
    // An object of the class or a derived one, or nil (then nullptr).
    template <class T>
    T* NullableObject(const char* className) {
        return static_cast<T*>(SelfPointer(className));
    }
    // Any value, present; its stack index.
    int Value();
    // No argument beyond those read.
    void End();
    // "invalid 'self' in function '<name>'" when the method has no engine object.
    void RequireSelf(const void* self) const;

private:
    void* SelfPointer(const char* className);
    void* ObjectPointer(const char* className);
    [[noreturn]] void Fail(const char* expected) const;

    lua_State* m_L;
    const char* m_szName;
    int m_nNext = 1;
};
static_assert(std::is_trivially_destructible_v<CBindCall>);

// ---- common method shapes ----
// A method with no argument beyond the object: the object, tested and required.
template <class T>
T* BindPlainSelf(lua_State* L, const char* className, const char* name) {
    CBindCall call(L, name);
    T* self = call.Self<T>(className);
    call.End();
    call.RequireSelf(self);
    return self;
}

// A method of one integer argument and no result.
template <class T, void (T::*Method)(int)>
int BindIntegerMethod(lua_State* L, const char* className, const char* name) {
    CBindCall call(L, name);
    T* self = call.Self<T>(className);
    const int32_t value = call.Integer();
    call.End();
    call.RequireSelf(self);
    (self->*Method)(value);
    return 0;
}

// ---- class member variables ----
// The object of a member reader or writer; raises "invalid 'self' in accessing variable '<name>'"
// when there is none.
void* BindMemberSelf(lua_State* L);
// The value of a member writer: a number (or a numeric string) truncated toward zero, saturated
// to 64 bits; anything else raises "#vinvalid type in variable assignment.".
int64_t BindMemberInteger(lua_State* L);
// true, false or nil (false); anything else raises the same.
bool BindMemberBoolean(lua_State* L);
void BindPushInteger(lua_State* L, int64_t value);
void BindPushBoolean(lua_State* L, bool value);

// An integer member of 32 or 16 bits: only the low bits of the value remain.
template <auto Member>
struct BindInteger;
template <class T, class V, V T::*Member>
struct BindInteger<Member> {
    static_assert(std::is_integral_v<V> && (sizeof(V) == 4 || sizeof(V) == 2));
    static int Get(lua_State* L) {
        BindPushInteger(L, static_cast<T*>(BindMemberSelf(L))->*Member);
        return 1;
    }
    static int Set(lua_State* L) {
        T* self = static_cast<T*>(BindMemberSelf(L));
        self->*Member = static_cast<V>(static_cast<uint64_t>(BindMemberInteger(L)));
        return 0;
    }
};

// A truth value kept as an integer member: stored as 1 or 0.
template <auto Member>
struct BindBoolean;
template <class T, class V, V T::*Member>
struct BindBoolean<Member> {
    static_assert(std::is_integral_v<V>);
    static int Get(lua_State* L) {
        BindPushBoolean(L, static_cast<T*>(BindMemberSelf(L))->*Member != 0);
        return 1;
    }
    static int Set(lua_State* L) {
        T* self = static_cast<T*>(BindMemberSelf(L));
        self->*Member = BindMemberBoolean(L) ? V(1) : V(0);
        return 0;
    }
};

// A global variable holding an engine object: read as an object of the class, written only with
// an object of the class. nil is refused, since the engine uses the global without testing it.
// The class name is the variable's second upvalue.
void BindPushGlobal(lua_State* L, void* pointer);
void* BindGlobalValue(lua_State* L);
template <class T, T** Global>
struct BindGlobal {
    static int Get(lua_State* L) {
        BindPushGlobal(L, static_cast<void*>(*Global));
        return 1;
    }
    static int Set(lua_State* L) {
        *Global = static_cast<T*>(BindGlobalValue(L));
        return 0;
    }
};
// Adds a global variable of that class to the module (see BindGlobal).
void BindAddGlobal(lua_State* L, const char* name, const char* className, BindFunction getter,
                   BindFunction setter);
