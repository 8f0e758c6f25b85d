// Storage atoms of new objects: the separation atoms that describe a fresh
// scalar, array, struct or union at an address, undefined or initialized.
//
// A struct is held by its generated record predicate (or its undefined
// predicate), an array of scalars by a built-in array predicate over the
// address, the declared length and a list, an array of records by the
// record's array predicate, and a struct reached field by field by one atom
// per field at its field address. Every record used is marked used and has
// its definitions generated first; every built-in array element type used is
// marked triggered so that its generated strategies get loaded later.
//
// Addresses handed in are borrowed unless said otherwise; atoms go in front
// of the assertion's separation list. Every failure is a fatal symexec error.
#pragma once

#include <cstdint>

struct Assertion;
struct CType;
struct ExprVal;
struct FieldInfo;
struct Nimbratype;
struct RecordInfo;
struct Sep;
struct SymbolEnv;

// The atom for an object of C type `type` at `addr` (taken over). A struct or
// union is always its record predicate. `value` (taken over) is required when
// initialized and ignored (freed) otherwise; `reason` goes with the
// triggered mark of a built-in array element type (null: the default text).
Sep *StoragePredNew(ExprVal *addr, CType *type, int32_t initialized, ExprVal *value,
                    const char *reason, SymbolEnv *env);

// The record predicate of a struct or union over (addr) or, initialized,
// (addr, value); both taken over.
Sep *RecordPredNew(RecordInfo *record, ExprVal *addr, int32_t initialized, ExprVal *value,
                   SymbolEnv *env);

// Undefined storage of a struct or union at addr; a plain-variable address is
// declared existential first. A struct is its single undefined record
// predicate; a union is its first member's undefined storage.
void RecordUndefStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                           SymbolEnv *env);
// Undefined storage of the record's fields at their field addresses (only the
// first one for a union): records recursively, arrays of scalars by their
// built-in undefined predicate, any other field by undef_data_at.
void RecordFieldsUndefAdd(Assertion *assertion, const ExprVal *addr, RecordInfo *record,
                          int32_t is_union, SymbolEnv *env);
// Undefined storage of an array at addr: record arrays by the record's
// "undef_full" predicate, nested arrays element by element at
// addr + i * sizeof(element), scalars by the built-in undefined predicate.
void ArrayUndefStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                          SymbolEnv *env);
// The built-in undefined array predicate id (101-110) of an element type.
int32_t UndefArrayPredIdOfNimbratype(const Nimbratype *element);
// 1 for an array and for a struct with a field that has one (recursively).
int32_t NimbratypeHasArray(const Nimbratype *type, SymbolEnv *env);
// The bit-field member an object of the type holds, through array elements
// (see RecordInfo::bitfield_member); null when there is none.
FieldInfo *NimbratypeBitFieldMember(const Nimbratype *type, SymbolEnv *env);
// Ends the run when an object of the type holds a bit-field member: use
// names the operation (such as "this copy of a record") that would read or
// write it through a model without its width.
void StopAtBitFieldMember(const Nimbratype *type, const char *use, SymbolEnv *env);
// 1 when the assertion has the record's undefined predicate at addr.
int32_t RecordUndefPredAt(const Assertion *assertion, const ExprVal *addr, RecordInfo *record,
                          SymbolEnv *env);
// For a field address: the nearest enclosing record whose undefined predicate
// is held at its base is replaced by undefined storage of its fields; 1 when
// one was split, 0 otherwise (also for an address that is no field address).
int32_t FieldWriteSplitRecord(Assertion *assertion, const ExprVal *addr, SymbolEnv *env);

// ---- Initialized storage ------------------------------------------------------
// The value is taken over by all of these.

// An array initialized with the list value: records by the record's "full"
// array predicate, scalars by the built-in full predicate.
void FullArrayStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                         ExprVal *value, SymbolEnv *env);
// An array partially initialized: the "mixed_full" shape over a list of options.
void MixedArrayStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                          ExprVal *value, SymbolEnv *env);
// The struct's record predicate over (addr, value); the element types of its
// array fields are marked triggered first.
void RecordWholeStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                           ExprVal *value, SymbolEnv *env);
// The struct field by field, each with the field's projection of the value.
void RecordFieldStorageAdd(Assertion *assertion, const ExprVal *addr, const Nimbratype *type,
                           ExprVal *value, SymbolEnv *env);

// The id of the shape predicate (a shape word such as "full" or "mixed_full")
// of arrays of that element: the record's array predicate for a record
// element, else "%sArray.%s" of the built-in element type name.
int32_t ArrayShapePredId(const Nimbratype *element, SymbolEnv *env, const char *shape);
int32_t RecordArrayShapePredId(const Nimbratype *record, SymbolEnv *env, const char *shape);
// Marks triggered the element types of every array inside the type.
void RecordMarkArrayFieldsTriggered(const Nimbratype *type, SymbolEnv *env);
