// Writers of C parse trees, logic types, binders, specifications and
// annotation statement parts, and the public stream printers built on them.
#include "frontend/parse_print.h"

#include <cstdarg>
#include <cstdlib>

#include "common/list.h"
#include "compiler/logic_type.h"
#include "frontend/literal.h"
#include "frontend/parse_print_core.h"
#include "frontend/parse_render.h"
#include "semantics/ctype.h"
#include "semantics/env.h"

// Turns parse trees into text by walking them recursively, each writer calling the writers of the
// parts it holds. The writers take a PrintOut, and OutPuts and OutPrintf decide whether the text
// goes to a stream or is appended to a string buffer. Some writers also choose different text for
// the string form, such as leaving out placeholders. The public printers at the end wrap a FILE in
// a temporary PrintOut and hand over to the matching writer. The one piece of mutable state they
// share is this indentation, a number of spaces that OutIndent reads and that callers raise and
// lower around nested output.
int32_t PrintIndentLevel = 0;

// ---------------------------------------------------------------------------
// Output

void OutPuts(PrintOut *out, const char *text) {
  // Null writes nothing. The writers lean on this: the operator and type name lookups return null
  // for an unknown code, and names are often passed on unchecked.
  if (text == nullptr) return;
  // The buffer wins whenever it is set, so file is used only when buf is null.
  if (out->buf != nullptr) {
    StrBufAppend(out->buf, text);
  } else {
    fputs(text, out->file);
  }
}

// Unlike OutPuts, this has no null check for its arguments. A string that may be null has to go
// through Or before it is given to a %s.
void OutPrintf(PrintOut *out, const char *format, ...) {
  va_list args;
  va_start(args, format);
  // Just one branch runs, so args is walked once and needs no va_copy. Writing to both
  // destinations here would need a second copy.
  if (out->buf != nullptr) {
    StrBufAppendV(out->buf, format, args);
  } else {
    vfprintf(out->file, format, args);
  }
  va_end(args);
}

// A count of zero or less writes nothing.
void OutSpaces(PrintOut *out, int32_t count) {
  for (int32_t i = 0; i < count; i++) OutPuts(out, " ");
}

// The level is counted in spaces, not in nesting steps: a level of 4 writes four spaces.
void OutIndent(PrintOut *out) { OutSpaces(out, PrintIndentLevel); }

namespace {

// Stands in for null where a name goes to a %s, since a null there is undefined behaviour in
// printf-style functions. Direct OutPuts calls don't need it.
const char *Or(const char *text) { return text != nullptr ? text : ""; }

// The prefix and postfix forms share one text, so the caller must place it on the right side of
// the operand. An unknown operator gives null, which OutPuts skips.
const char *StreamUnOp(int32_t op) {
  switch (op) {
    case PUO_NEG: return "-";
    case PUO_PLUS: return "+";
    case PUO_NOT: return "!";
    case PUO_BNOT: return "~";
    case PUO_PRE_INC:
    case PUO_POST_INC: return "++";
    case PUO_PRE_DEC:
    case PUO_POST_DEC: return "--";
    default: return nullptr;
  }
}

const char *StreamBinOp(int32_t op) {
  // Indexed by the operator code, so the order must follow the PBO_ numbering, with PBO_SHR as the
  // last entry. A new operator needs its text here and, if it comes after PBO_SHR, a new bound in
  // the check below.
  static const char *const kNames[] = {"+",  "-",  "*",  "/",  "%", "<", ">", "<=", ">=",
                                       "==", "!=", "&&", "||", "&", "|", "^", "<<", ">>"};
  if (op < 0 || op > PBO_SHR) return nullptr;
  return kNames[op];
}

const char *AssignOpText(int32_t op) {
  // Indexed by the PAO_ code, up to PAO_SHR. The blanks on both sides belong to the text, so
  // WriteCommand adds none of its own.
  static const char *const kNames[] = {" = ",  " += ", " -= ", " *= ",  " /= ", " %= ",
                                       " &= ", " |= ", " ^= ", " <<= ", " >>= "};
  if (op < 0 || op > PAO_SHR) return nullptr;
  return kNames[op];
}

// Codes 0 and 1 increment, 2 and 3 decrement. The even code of each pair is the prefix form and
// the odd one the postfix form, which WriteCommand uses to place the text.
const char *IncDecText(int32_t code) {
  if (code == 0 || code == 1) return "++";
  if (code == 2 || code == 3) return "--";
  return nullptr;
}

const char *BasicTypeName(int32_t code) {
  // Indexed by the PBT_ code, so entries must stay in that order, ending at PBT_LONGDOUBLE. Codes
  // outside the range give null and print nothing.
  static const char *const kNames[] = {
      "void",          "_Bool",          "char",      "unsigned char",        "short",
      "unsigned short", "int",           "unsigned int", "long",              "unsigned long",
      "long long",     "unsigned long long", "_BitInt(128)", "unsigned _BitInt(128)", "float",
      "double",        "long double"};
  if (code < 0 || code > PBT_LONGDOUBLE) return nullptr;
  return kNames[code];
}

// True for the empty identifier at the core of an abstract type such as the one in a cast. Only
// the outermost declarator is looked at, so a pointer around an empty identifier is not nameless.
bool IsNamelessIdent(const ParsedDeclarator *d) {
  return d != nullptr && d->kind == PD_IDENT && d->ident.name == nullptr;
}

// A symbolic name takes precedence over the number. Otherwise the sign comes from the flag and not
// from value: negative with value 3 prints " = -3". The caller checks has_value first.
void WriteEnumeratorValue(PrintOut *out, const ParsedEnumerator *e) {
  if (e->value_name != nullptr) {
    OutPrintf(out, " = %s", e->value_name);
  } else if (e->negative) {
    OutPrintf(out, " = -%lld", static_cast<long long>(e->value));
  } else {
    OutPrintf(out, " = %lld", static_cast<long long>(e->value));
  }
}

}  // namespace

// The string form takes its spelling from BinOpSpelling, the stream form from the table above, so
// a new operator has to be known to both. On a stream an unknown code prints nothing, leaving "(a
// b)" with two blanks.
void OutBinOp(PrintOut *out, int32_t op) {
  OutPuts(out, PrintOutIsString(out) ? BinOpSpelling(op) : StreamBinOp(op));
}

void OutUnOp(PrintOut *out, int32_t op) {
  OutPuts(out, PrintOutIsString(out) ? UnOpSpelling(op) : StreamUnOp(op));
}

// ---------------------------------------------------------------------------
// Expressions

void WriteArgList(PrintOut *out, const ParsedArg *list, const char *separator) {
  // An empty list writes nothing, and the separator goes before each item but the first, so none
  // trails. The other list writers that take a separator work the same way.
  for (const ParsedArg *a = list; a != nullptr; a = a->next) {
    if (a != list) OutPuts(out, separator);
    WriteExpr(out, a->expr);
  }
}

// Every compound form but the compound literal puts parentheses around itself, so the writer needs
// no precedence rules: a + b * c, parsed in the usual way, reads "(a + (b * c))". Literals and
// names stay bare.
void WriteExpr(PrintOut *out, const ParsedExpr *e) {
  if (e == nullptr) {
    // Only the string form marks a missing expression; on a stream it leaves no trace.
    if (PrintOutIsString(out)) OutPuts(out, "<missing expression>");
    return;
  }
  switch (e->kind) {
    case PE_INT_LIT: {
      // Rebuilds the suffix from the counted parts, not from the source spelling: the length comes
      // first, then "u". Value 255 with hex, one long and unsigned gives "0xfflu"; any long_count
      // of 2 or more gives "ll".
      const char *suffix = e->int_lit.long_count >= 2 ? "ll" : e->int_lit.long_count == 1 ? "l" : "";
      // Both formats take the same three arguments in the same order, and have to go on doing so
      // because one argument list serves both.
      OutPrintf(out, e->int_lit.hex ? "0x%llx%s%s" : "%llu%s%s",
                static_cast<unsigned long long>(e->int_lit.value), suffix,
                e->int_lit.is_unsigned ? "u" : "");
      return;
    }
    case PE_FLOAT_LIT:
      // Written from the stored text and not from a number, so no digits are lost or changed by
      // formatting.
      OutPuts(out, e->text.text);
      return;
    case PE_STRING_LIT:
      // A literal without text is kept apart from an empty one on a stream, where it reads <null>;
      // in the string form both read as a pair of quotes.
      if (e->text.text == nullptr) {
        OutPuts(out, PrintOutIsString(out) ? "\"\"" : "<null>");
      } else {
        // The escaped copy is heap memory owned by this case, so it must be freed after printing.
        char *escaped = CStringEscape(e->text.text);
        OutPrintf(out, "\"%s\"", escaped);
        free(escaped);
      }
      return;
    case PE_VAR:
      OutPuts(out, e->var.name);
      return;
    case PE_ENUMERATOR:
      OutPuts(out, e->enumerator.name);
      return;
    case PE_BINOP:
      OutPuts(out, "(");
      WriteExpr(out, e->binop.left);
      OutPuts(out, " ");
      OutBinOp(out, e->binop.op);
      OutPuts(out, " ");
      WriteExpr(out, e->binop.right);
      OutPuts(out, ")");
      return;
    case PE_UNOP:
      OutPuts(out, "(");
      // OutUnOp gives the same text for both increments on a stream, so the order here is what
      // tells them apart: operand i gives "(i++)" for PUO_POST_INC and "(++i)" for PUO_PRE_INC.
      if (e->unop.op == PUO_POST_INC || e->unop.op == PUO_POST_DEC) {
        WriteExpr(out, e->unop.operand);
        OutUnOp(out, e->unop.op);
      } else {
        OutUnOp(out, e->unop.op);
        WriteExpr(out, e->unop.operand);
      }
      OutPuts(out, ")");
      return;
    case PE_CAST:
      // Two parentheses open here: the inner one closes after the type, the outer one after the
      // operand, as in "((int)x)".
      OutPuts(out, "((");
      WriteTypeName(out, e->cast.type_name);
      OutPuts(out, ")");
      WriteExpr(out, e->cast.operand);
      OutPuts(out, ")");
      return;
    case PE_CALL:
      OutPuts(out, "(");
      WriteExpr(out, e->call.callee);
      OutPuts(out, "(");
      WriteArgList(out, e->call.args, ", ");
      OutPuts(out, ")");
      if (e->call.annot != nullptr) {
        OutPuts(out, "/*@ ");
        WriteCallAnnotation(out, e->call.annot);
        OutPuts(out, " */");
      }
      OutPuts(out, ")");
      return;
    case PE_DEREF:
      OutPuts(out, "(*");
      WriteExpr(out, e->operand.operand);
      OutPuts(out, ")");
      return;
    case PE_ADDRESS_OF:
      OutPuts(out, "(&");
      WriteExpr(out, e->operand.operand);
      OutPuts(out, ")");
      return;
    case PE_SIZEOF_TYPE:
      // A type operand needs its own parentheses in C, giving "(sizeof(int))"; the expression form
      // below does without them and gives "(sizeof x)".
      OutPuts(out, "(sizeof(");
      WriteTypeName(out, e->sizeof_type.type_name);
      OutPuts(out, "))");
      return;
    case PE_SIZEOF_EXPR:
      OutPuts(out, "(sizeof ");
      WriteExpr(out, e->operand.operand);
      OutPuts(out, ")");
      return;
    case PE_INDEX:
      OutPuts(out, "(");
      WriteExpr(out, e->index.array);
      OutPuts(out, "[");
      WriteExpr(out, e->index.index);
      OutPuts(out, "])");
      return;
    case PE_DOT:
    case PE_ARROW:
      OutPuts(out, "(");
      WriteExpr(out, e->member.operand);
      // The closing parenthesis of the group is part of the format, so nothing follows:
      // "(p->next)" or "(s.next)".
      OutPrintf(out, e->kind == PE_DOT ? ".%s)" : "->%s)", Or(e->member.member));
      return;
    case PE_CONDITIONAL:
      OutPuts(out, "(");
      WriteExpr(out, e->conditional.cond);
      OutPuts(out, " ? ");
      WriteExpr(out, e->conditional.then_expr);
      OutPuts(out, " : ");
      WriteExpr(out, e->conditional.else_expr);
      OutPuts(out, ")");
      return;
    case PE_COMPOUND_LIT:
      OutPuts(out, "(");
      WriteTypeName(out, e->compound.type_name);
      OutPuts(out, ")");
      // The string form cuts the contents short, so two compound literals of the same type give
      // equal strings whatever their initializers hold. On a stream the braces come from
      // WriteInitializer when the initializer is a list.
      if (PrintOutIsString(out)) {
        OutPuts(out, "{...}");
      } else {
        WriteInitializer(out, e->compound.init);
      }
      return;
  }
  // Kinds outside the table write nothing (the string form gives null at the top).
}

// ---------------------------------------------------------------------------
// Types

void WriteTypeSpec(PrintOut *out, const ParsedTypeSpec *spec) {
  if (spec == nullptr) return;
  switch (spec->kind) {
    case PTS_BASIC:
      OutPuts(out, BasicTypeName(spec->basic.code));
      return;
    case PTS_STRUCT:
      OutPrintf(out, "struct %s", Or(spec->named.name));
      return;
    case PTS_UNION:
      OutPrintf(out, "union %s", Or(spec->named.name));
      return;
    case PTS_ENUM:
      OutPrintf(out, "enum %s", Or(spec->named.name));
      return;
    case PTS_STRUCT_DEF:
    case PTS_UNION_DEF:
      OutPuts(out, spec->kind == PTS_STRUCT_DEF ? "struct " : "union ");
      if (spec->record.tag != nullptr) OutPrintf(out, "%s ", spec->record.tag);
      // Only a struct definition with strategy 1 shows the annotation; any other value, and a
      // union, is printed without it.
      if (spec->kind == PTS_STRUCT_DEF && spec->record.field_strategy == 1) {
        OutPuts(out, "/*@ field_strategy update */ ");
      }
      OutPuts(out, "{");
      // WriteVarDeclList puts "; " only between fields, so the last one gets its own here. Two
      // fields give "struct s {int a; char c; }", while an empty record gives "struct s {}" with
      // no stray semicolon.
      WriteVarDeclList(out, spec->record.fields, "; ");
      if (spec->record.fields != nullptr) OutPuts(out, "; ");
      OutPuts(out, "}");
      return;
    case PTS_ENUM_DEF:
      OutPuts(out, "enum ");
      if (spec->enum_def.tag != nullptr) OutPrintf(out, "%s ", spec->enum_def.tag);
      OutPuts(out, "{");
      WriteEnumeratorList(out, spec->enum_def.enumerators);
      OutPuts(out, "}");
      return;
    case PTS_TYPEDEF_NAME:
      OutPuts(out, spec->named.name);
      return;
  }
}

// Works from the outside in, and pointers and arrays put parentheses around themselves, so the
// nesting stays visible. An array whose inner part is a pointer to p reads "((*p)[3])", and a
// pointer whose inner part is the array reads "(*(p[3]))".
void WriteDeclarator(PrintOut *out, const ParsedDeclarator *d) {
  if (d == nullptr) return;
  switch (d->kind) {
    case PD_IDENT:
      OutPuts(out, d->ident.name);
      return;
    case PD_POINTER:
      OutPuts(out, "(*");
      WriteDeclarator(out, d->pointer.inner);
      OutPuts(out, ")");
      return;
    case PD_ARRAY:
      OutPuts(out, "(");
      WriteDeclarator(out, d->array.inner);
      OutPuts(out, "[");
      // An array without a size keeps its empty brackets, as in "(a[])". The check matters in the
      // string form, where WriteExpr would otherwise write its marker for a missing expression.
      if (d->array.size != nullptr) WriteExpr(out, d->array.size);
      OutPuts(out, "])");
      return;
    case PD_FUNCTION:
      // A function adds no parentheses around itself; an inner pointer brings its own, so a
      // pointer to a function reads "(*f)(int x)".
      WriteDeclarator(out, d->function.inner);
      OutPuts(out, "(");
      WriteVarDeclList(out, d->function.params, ", ");
      OutPuts(out, ")");
      return;
  }
}

void WriteTypeName(PrintOut *out, const ParsedTypeName *type_name) {
  if (type_name == nullptr) return;
  // Without a specifier the declarator is dropped too: the placeholder is all that is written.
  if (type_name->spec == nullptr) {
    OutPuts(out, "<implicit>");
    return;
  }
  WriteTypeSpec(out, type_name->spec);
  // Skipping the empty identifier avoids a trailing blank: a plain type reads "int", not "int ". A
  // pointer around an empty identifier still prints, as "int (*)".
  if (type_name->declarator != nullptr && !IsNamelessIdent(type_name->declarator)) {
    OutPuts(out, " ");
    WriteDeclarator(out, type_name->declarator);
  }
}

// Serves both record fields and function parameters; the caller picks the separator. Names appear
// because they are part of each type name's declarator.
void WriteVarDeclList(PrintOut *out, const ParsedVarDeclList *list, const char *separator) {
  for (const ParsedVarDeclList *l = list; l != nullptr; l = l->next) {
    if (l != list) OutPuts(out, separator);
    // An entry without a declaration still gets its separator, so the positions of the others can
    // be read off the output.
    if (l->decl != nullptr) WriteTypeName(out, l->decl->type_name);
  }
}

void WriteEnumeratorList(PrintOut *out, const ParsedEnumerator *list) {
  for (const ParsedEnumerator *e = list; e != nullptr; e = e->next) {
    if (e != list) OutPuts(out, ", ");
    OutPuts(out, e->name);
    if (e->has_value) WriteEnumeratorValue(out, e);
  }
}

// ---------------------------------------------------------------------------
// Initializers and commands

void WriteInitializer(PrintOut *out, const ParsedInitializer *init) {
  // A missing initializer writes nothing, so a caller that prints " = " must check for null first,
  // as WriteInitDeclarators does.
  if (init == nullptr) return;
  switch (init->kind) {
    case PI_EXPR:
      WriteExpr(out, init->expr);
      return;
    case PI_LIST:
      OutPuts(out, "{");
      WriteInitItemList(out, init->items);
      OutPuts(out, "}");
      return;
  }
}

// Designators follow one another without a separator, as C writes them: index 2 and then field x
// gives "[2].x". The " = " after them is added by WriteInitItemList.
void WriteDesignatorList(PrintOut *out, const ParsedDesignator *list) {
  for (const ParsedDesignator *d = list; d != nullptr; d = d->next) {
    switch (d->kind) {
      case PDS_INDEX:
        OutPuts(out, "[");
        WriteExpr(out, d->index);
        OutPuts(out, "]");
        break;
      case PDS_FIELD:
        OutPrintf(out, ".%s", Or(d->field));
        break;
    }
  }
}

void WriteInitItemList(PrintOut *out, const ParsedInitItem *list) {
  for (const ParsedInitItem *item = list; item != nullptr; item = item->next) {
    // The comma has no blank after it: the value 1 followed by a designated 5 reads "{1,[2].x =
    // 5}" once WriteInitializer adds the braces.
    if (item != list) OutPuts(out, ",");
    if (item->kind == PII_DESIGNATED) {
      WriteDesignatorList(out, item->designators);
      OutPuts(out, " = ");
    }
    WriteInitializer(out, item->init);
  }
}

// Writes no semicolon and no newline, so the same text fits a statement and a for header; the
// caller adds what its place needs.
void WriteCommand(PrintOut *out, const ParsedCommand *command) {
  if (command == nullptr) return;
  switch (command->kind) {
    case PC_EXPR:
      WriteExpr(out, command->expr.expr);
      return;
    case PC_ASSIGN:
      WriteExpr(out, command->assign.left);
      OutPuts(out, AssignOpText(command->assign.op));
      WriteExpr(out, command->assign.right);
      return;
    case PC_INCDEC:
      // Even codes are the prefix forms: for operand i, code 0 gives "++i", 1 gives "i++", 2 gives
      // "--i" and 3 gives "i--".
      if (command->incdec.code == 0 || command->incdec.code == 2) {
        OutPuts(out, IncDecText(command->incdec.code));
        WriteExpr(out, command->incdec.operand);
      } else {
        WriteExpr(out, command->incdec.operand);
        OutPuts(out, IncDecText(command->incdec.code));
      }
      return;
  }
}

// Writes only what follows the specifier, as in "x = 1, (*p)". The caller has to print the shared
// type before it.
void WriteInitDeclarators(PrintOut *out, const ParsedInitDeclarator *list) {
  for (const ParsedInitDeclarator *d = list; d != nullptr; d = d->next) {
    if (d != list) OutPuts(out, ", ");
    WriteDeclarator(out, d->declarator);
    if (d->init != nullptr) {
      OutPuts(out, " = ");
      WriteInitializer(out, d->init);
    }
  }
}

// ---------------------------------------------------------------------------
// Logic types, kinds and binders

void WriteAtype(PrintOut *out, const Atype *type) {
  // Placeholders for missing types and names appear only on a stream; the string form leaves those
  // places empty.
  bool string = PrintOutIsString(out);
  if (type == nullptr) {
    if (!string) OutPuts(out, "<unknown type>");
    return;
  }
  switch (static_cast<AtypeTag>(type->tag)) {
    case ATYPE_CONST:
      if (type->cn.decl != nullptr && type->cn.decl->name != nullptr) {
        OutPuts(out, type->cn.decl->name);
      } else if (!string) {
        OutPuts(out, "<unknown atom>");
      }
      return;
    case ATYPE_ARROW:
      // Each arrow and each application has its own parentheses, so grouping never rests on a
      // convention: a function of two arguments reads "(A -> (B -> C))", and a constructor applied
      // to two types reads "((F A) B)".
      OutPuts(out, "(");
      WriteAtype(out, type->arrow.from);
      OutPuts(out, " -> ");
      WriteAtype(out, type->arrow.to);
      OutPuts(out, ")");
      return;
    case ATYPE_APP:
      OutPuts(out, "(");
      WriteAtype(out, type->app.function);
      OutPuts(out, " ");
      WriteAtype(out, type->app.argument);
      OutPuts(out, ")");
      return;
    case ATYPE_QVAR:
    // Both kinds of variable print just their name, so the output does not show which of the two a
    // name is.
    case ATYPE_UVAR:
      if (type->var.name != nullptr) {
        OutPuts(out, type->var.name);
      } else if (!string) {
        OutPuts(out, "_");
      }
      return;
    case ATYPE_BOUND:
      // A bound variable has no name here and is shown by its index, such as "#0". The cast makes
      // the argument match %zu whatever the field's integer type is.
      OutPrintf(out, "#%zu", static_cast<size_t>(type->bound.index));
      return;
  }
}

void WriteKind(PrintOut *out, const Kind *kind) {
  bool string = PrintOutIsString(out);
  if (kind == nullptr) {
    if (!string) OutPuts(out, "<unknown kind>");
    return;
  }
  switch (static_cast<KindTag>(kind->tag)) {
    case KIND_STAR:
      OutPuts(out, "*");
      return;
    case KIND_ARROW:
      OutPuts(out, "(");
      WriteKind(out, kind->arrow.from);
      OutPuts(out, " => ");
      WriteKind(out, kind->arrow.to);
      OutPuts(out, ")");
      return;
    case KIND_VAR:
      // The stream form shows what a bound variable stands for; the string
      // form names the variable itself.
      if (!string && kind->var.binding != nullptr) {
        // Follows a chain of bindings until it reaches an unbound variable or another kind, so
        // bindings must not form a cycle, or this would never end.
        WriteKind(out, kind->var.binding);
        return;
      }
      // An unnamed variable is "_" in both forms, unlike in WriteAtype, whose string form leaves
      // it empty.
      OutPuts(out, kind->var.name != nullptr ? kind->var.name : "_");
      return;
  }
}

void WriteTypeBinders(PrintOut *out, const ParsedTypeBinder *list, const char *prefix,
                      const char *suffix, const char *separator) {
  for (const ParsedTypeBinder *b = list; b != nullptr; b = b->next) {
    if (b != list) OutPuts(out, separator);
    // Prefix and suffix surround each binder, the separator stands between binders. With "{", "}"
    // and a blank, two binders read "{A :: *} {F :: (* => *)}"; without a kind only the name is
    // inside.
    OutPrintf(out, "%s%s", Or(prefix), Or(b->name));
    if (b->kind != nullptr) {
      OutPuts(out, " :: ");
      WriteKind(out, b->kind);
    }
    OutPuts(out, suffix);
  }
}

void WriteTermBinders(PrintOut *out, const ParsedBinder *list, const char *prefix,
                      const char *suffix, const char *separator) {
  for (const ParsedBinder *b = list; b != nullptr; b = b->next) {
    if (b != list) OutPuts(out, separator);
    // Only a typed binder gets the prefix and suffix; an untyped one is its bare name. With
    // parentheses and a blank the result can read "(x : Z) n".
    if (b->type != nullptr) {
      OutPrintf(out, "%s%s : ", Or(prefix), Or(b->name));
      WriteAtype(out, b->type);
      OutPuts(out, suffix);
    } else {
      OutPuts(out, b->name);
    }
  }
}

void WriteExternTerms(PrintOut *out, const ParsedExternTerm *list) {
  for (const ParsedExternTerm *t = list; t != nullptr; t = t->next) {
    if (t != list) OutPuts(out, " ");
    OutPrintf(out, "(%s", Or(t->name));
    // The type binders are written only along with a type, since they quantify over it: "(map : {A
    // :: *} {B :: *} -> (A -> B))". Without a type just "(map)" is left.
    if (t->type != nullptr) {
      OutPuts(out, " : ");
      if (t->binders != nullptr) {
        for (const ParsedTypeBinder *b = t->binders; b != nullptr; b = b->next) {
          if (b != t->binders) OutPuts(out, " ");
          OutPrintf(out, "{%s", Or(b->name));
          if (b->kind != nullptr) {
            OutPuts(out, " :: ");
            WriteKind(out, b->kind);
          }
          OutPuts(out, "}");
        }
        OutPuts(out, " -> ");
      }
      WriteAtype(out, t->type);
    }
    OutPuts(out, ")");
  }
}

void WriteTypeArgBindings(PrintOut *out, const ParsedTypeArg *list) {
  for (const ParsedTypeArg *a = list; a != nullptr; a = a->next) {
    if (a != list) OutPuts(out, ", ");
    OutPrintf(out, "%s = ", Or(a->name));
    WriteAtype(out, a->type);
  }
}

void WriteTermBindings(PrintOut *out, const ParsedTermBinding *list) {
  for (const ParsedTermBinding *b = list; b != nullptr; b = b->next) {
    if (b != list) OutPuts(out, ", ");
    OutPrintf(out, "%s = ", Or(b->name));
    // The value is an assertion, not a C expression, so it goes through WriteAssertion.
    WriteAssertion(out, b->value, kBare);
  }
}

void WriteTypeArgList(PrintOut *out, const TypeParamList *list) {
  // The braces are written even for an empty list, which reads "{}". A caller that wants nothing
  // in that case has to test the list itself.
  OutPuts(out, "{");
  for (const TypeParamList *t = list; t != nullptr; t = t->next) {
    if (t != list) OutPuts(out, ",");
    WriteAtype(out, t->type);
  }
  OutPuts(out, "}");
}

// ---------------------------------------------------------------------------
// Specifications and call annotations

void WriteFuncSpec(PrintOut *out, const ParsedFuncSpec *spec, bool in_comment,
                   bool final_newline) {
  if (spec == nullptr) return;
  if (in_comment) {
    OutIndent(out);
    OutPuts(out, "/*@");
  }
  if (spec->name != nullptr) {
    OutIndent(out);
    OutPrintf(out, in_comment ? " %s" : "%s", spec->name);
    if (spec->derived_from != nullptr) OutPrintf(out, " : %s", spec->derived_from);
    if (spec->require == nullptr) {
      if (in_comment) OutPuts(out, " */ ");
      return;
    }
    OutPuts(out, in_comment ? "\n   " : "\n");
  }
  if (spec->type_binders != nullptr || spec->binders != nullptr) {
    if (in_comment) {
      OutPuts(out, " With");
    } else {
      OutIndent(out);
      OutPuts(out, "With");
    }
    if (spec->type_binders != nullptr) {
      // Type binders come before term binders, in braces and parentheses respectively, each group
      // bringing its own leading blank so that either may be absent.
      OutPuts(out, " ");
      WriteTypeBinders(out, spec->type_binders, "{", "}", " ");
    }
    if (spec->binders != nullptr) {
      OutPuts(out, " ");
      WriteTermBinders(out, spec->binders, "(", ")", " ");
    }
    OutPuts(out, "\n");
  } else if (in_comment) {
    // With no With clause the comment opener still has to end its line before Require. The bare
    // form has nothing on the line yet and needs no break.
    OutPuts(out, "\n");
  }
  OutIndent(out);
  OutPuts(out, in_comment ? "    Require " : "Require ");
  WriteAssertion(out, spec->require, kBare);
  OutPuts(out, "\n");
  OutIndent(out);
  OutPuts(out, in_comment ? "    Ensure " : "Ensure ");
  WriteAssertion(out, spec->ensure, kBare);
  if (in_comment) {
    // In a comment final_newline decides only about the break after the closing mark, which itself
    // is always written here.
    OutPuts(out, final_newline ? " */\n" : " */");
  } else if (final_newline) {
    OutPuts(out, "\n");
  }
}

void WriteCallAnnotation(PrintOut *out, const ParsedCallAnnotation *chain) {
  for (const ParsedCallAnnotation *a = chain; a != nullptr; a = a->next) {
    OutPuts(out, "where ");
    // The name carries its own trailing blank, so it can be left out without leaving a gap: "where
    // s {A = Z} x = ..." becomes "where {A = Z} x = ...".
    if (a->spec_name != nullptr) OutPrintf(out, "%s ", a->spec_name);
    if (a->type_args != nullptr) {
      OutPuts(out, "{");
      WriteTypeArgBindings(out, a->type_args);
      OutPuts(out, "}");
      // The blank is needed only when term bindings follow the closing brace; WriteByNames and the
      // parts after it start with their own.
      if (a->bindings != nullptr) OutPuts(out, " ");
    }
    WriteTermBindings(out, a->bindings);
    WriteByNames(out, a->by_names);
    // The string renderings leave the mark out: they compare annotations.
    if (a->mark_name != nullptr && !PrintOutIsString(out)) {
      OutPrintf(out, " @mark %s", a->mark_name);
    }
    // Unlike the mark, the selectors are written in both forms, so renderings of annotations that
    // differ only in them differ too.
    if (NamesPresent(a->branch_selectors)) {
      OutPuts(out, " $ ");
      WriteNames(out, a->branch_selectors, " ");
    }
  }
}

// ---------------------------------------------------------------------------
// Names and annotation statement parts

bool NamesPresent(const StringList *list) { return list != nullptr && list->head != nullptr; }

void WriteNames(PrintOut *out, const StringList *list, const char *separator) {
  if (list == nullptr) return;
  for (const StringListNode *n = list->head; n != nullptr; n = n->next) {
    if (n != list->head) OutPuts(out, separator);
    OutPuts(out, n->str);
  }
}

void WriteByNames(PrintOut *out, const StringList *list) {
  if (!NamesPresent(list)) return;
  // Starts with a blank so that it can be appended straight after an assertion, as in " by h1 h2";
  // an empty list adds nothing at all.
  OutPuts(out, " by");
  for (const StringListNode *n = list->head; n != nullptr; n = n->next) {
    OutPrintf(out, " %s", Or(n->str));
  }
}

void WriteAssertItems(PrintOut *out, const ParsedAssertItem *list) {
  for (const ParsedAssertItem *item = list; item != nullptr; item = item->next) {
    if (item != list) OutPuts(out, " ");
    // The case names are a prefix of the item, closed by a colon. An item for cases a and b that
    // is not plain reads "a b: Assert P by h;", and a plain one leaves out the word Assert.
    if (NamesPresent(item->case_names)) {
      WriteNames(out, item->case_names, " ");
      OutPuts(out, ": ");
    }
    if (!item->plain) OutPuts(out, "Assert ");
    WriteAssertion(out, item->assertion, kBare);
    WriteByNames(out, item->by_names);
    OutPuts(out, ";");
  }
}

void WriteCaseTransitions(PrintOut *out, const ParsedCaseTransition *list) {
  for (const ParsedCaseTransition *t = list; t != nullptr; t = t->next) {
    if (t != list) OutPuts(out, " ");
    WriteNames(out, t->sources, " ");
    // Several sources can lead to one target: "a b ==> c". Transitions are separated by a single
    // blank.
    OutPrintf(out, " ==> %s", Or(t->target));
  }
}

void WriteBranchCases(PrintOut *out, const ParsedBranchCase *list) {
  for (const ParsedBranchCase *c = list; c != nullptr; c = c->next) {
    // Each case opens its own line, the first included, so the caller should not end its line
    // beforehand. No break follows the last case.
    OutPuts(out, "\n");
    OutIndent(out);
    WriteNames(out, c->names, " ");
    if (c->assertion != nullptr) {
      OutPuts(out, " : ");
      WriteAssertion(out, c->assertion, kBare);
    }
    OutPuts(out, ";");
  }
}

void WriteGivenList(PrintOut *out, const ParsedGiven *list) {
  for (const ParsedGiven *g = list; g != nullptr; g = g->next) {
    if (g != list) OutPuts(out, " ");
    OutPuts(out, g->name);
    // The source is optional: a first entry x with source y and a second entry z without one read
    // "x from y z".
    if (g->source != nullptr) OutPrintf(out, " from %s", g->source);
  }
}

// ---------------------------------------------------------------------------
// Public stream printers

namespace {

// A null buffer is what sends OutPuts and OutPrintf to the file. The FILE is only borrowed: it is
// neither flushed nor closed by these printers.
PrintOut Stream(FILE *file) { return PrintOut{file, nullptr}; }

}  // namespace

void PrintIndent(FILE *out) {
  PrintOut o = Stream(out);
  OutIndent(&o);
}
void PrintIndentStdout() { PrintIndent(stdout); }

void ParsedExprPrint(FILE *out, const ParsedExpr *e) {
  PrintOut o = Stream(out);
  WriteExpr(&o, e);
}
void ParsedExprPrintStdout(const ParsedExpr *e) { ParsedExprPrint(stdout, e); }

void ParsedExprListPrint(FILE *out, const ParsedArg *list, const char *separator) {
  PrintOut o = Stream(out);
  WriteArgList(&o, list, separator);
}
void ParsedExprListPrintStdout(const ParsedArg *list, const char *separator) {
  ParsedExprListPrint(stdout, list, separator);
}

void ParsedTypeSpecPrint(FILE *out, const ParsedTypeSpec *spec) {
  PrintOut o = Stream(out);
  WriteTypeSpec(&o, spec);
}

void ParsedDeclaratorPrint(FILE *out, const ParsedDeclarator *d) {
  PrintOut o = Stream(out);
  WriteDeclarator(&o, d);
}
void ParsedDeclaratorPrintStdout(const ParsedDeclarator *d) { ParsedDeclaratorPrint(stdout, d); }

void ParsedTypeNamePrint(FILE *out, const ParsedTypeName *type_name) {
  PrintOut o = Stream(out);
  WriteTypeName(&o, type_name);
}
void ParsedTypeNamePrintStdout(const ParsedTypeName *type_name) {
  ParsedTypeNamePrint(stdout, type_name);
}

void ParsedVarDeclTypePrint(FILE *out, const ParsedVarDecl *decl) {
  // The declaration is checked here because its type_name is read before any writer gets the
  // chance to test for null.
  if (decl != nullptr) ParsedTypeNamePrint(out, decl->type_name);
}
void ParsedVarDeclTypePrintStdout(const ParsedVarDecl *decl) {
  ParsedVarDeclTypePrint(stdout, decl);
}

void ParsedVarDeclListPrint(FILE *out, const ParsedVarDeclList *list, const char *separator) {
  PrintOut o = Stream(out);
  WriteVarDeclList(&o, list, separator);
}
void ParsedVarDeclListPrintStdout(const ParsedVarDeclList *list, const char *separator) {
  ParsedVarDeclListPrint(stdout, list, separator);
}

void EnumeratorListPrint(FILE *out, const ParsedEnumerator *list) {
  PrintOut o = Stream(out);
  WriteEnumeratorList(&o, list);
}
void EnumeratorListPrintStdout(const ParsedEnumerator *list) { EnumeratorListPrint(stdout, list); }

void ParsedInitializerPrint(FILE *out, const ParsedInitializer *init) {
  PrintOut o = Stream(out);
  WriteInitializer(&o, init);
}
void ParsedInitializerPrintStdout(const ParsedInitializer *init) {
  ParsedInitializerPrint(stdout, init);
}

void ParsedInitItemListPrint(FILE *out, const ParsedInitItem *list) {
  PrintOut o = Stream(out);
  WriteInitItemList(&o, list);
}
void ParsedInitItemListPrintStdout(const ParsedInitItem *list) {
  ParsedInitItemListPrint(stdout, list);
}

void ParsedDesignatorListPrint(FILE *out, const ParsedDesignator *list) {
  PrintOut o = Stream(out);
  WriteDesignatorList(&o, list);
}
void ParsedDesignatorListPrintStdout(const ParsedDesignator *list) {
  ParsedDesignatorListPrint(stdout, list);
}

void ParsedCommandPrint(FILE *out, const ParsedCommand *command) {
  PrintOut o = Stream(out);
  WriteCommand(&o, command);
}
void ParsedCommandPrintStdout(const ParsedCommand *command) { ParsedCommandPrint(stdout, command); }

void ParsedFuncSpecPrint(FILE *out, const ParsedFuncSpec *spec, bool in_comment,
                         bool final_newline) {
  PrintOut o = Stream(out);
  WriteFuncSpec(&o, spec, in_comment, final_newline);
}
void ParsedFuncSpecPrintComment(FILE *out, const ParsedFuncSpec *spec) {
  // The comment form asks for a final newline, the bare form below does not, so bare output can go
  // on the same line.
  ParsedFuncSpecPrint(out, spec, true, true);
}
void ParsedFuncSpecPrintBare(FILE *out, const ParsedFuncSpec *spec) {
  ParsedFuncSpecPrint(out, spec, false, false);
}
void ParsedFuncSpecListPrint(FILE *out, const ParsedFuncSpecList *list) {
  for (const ParsedFuncSpecList *l = list; l != nullptr; l = l->next) {
    // No separator is needed, because a full specification ends with its own newline. Ones that
    // are only a name end with a blank instead and stay on one line.
    ParsedFuncSpecPrintComment(out, l->spec);
  }
}
void ParsedFuncSpecPrintStdout(const ParsedFuncSpec *spec) {
  ParsedFuncSpecPrintComment(stdout, spec);
}

void ParsedCallAnnotationPrint(FILE *out, const ParsedCallAnnotation *chain) {
  PrintOut o = Stream(out);
  WriteCallAnnotation(&o, chain);
}

void AtypePrint(FILE *out, const Atype *type) {
  PrintOut o = Stream(out);
  WriteAtype(&o, type);
}
void AtypePrintStdout(const Atype *type) { AtypePrint(stdout, type); }

void KindPrint(FILE *out, const Kind *kind) {
  PrintOut o = Stream(out);
  WriteKind(&o, kind);
}
void KindPrintStdout(const Kind *kind) { KindPrint(stdout, kind); }

void TypeBinderListPrint(FILE *out, const ParsedTypeBinder *list, const char *prefix,
                         const char *suffix, const char *separator) {
  PrintOut o = Stream(out);
  WriteTypeBinders(&o, list, prefix, suffix, separator);
}
void TypeBinderListPrintStdout(const ParsedTypeBinder *list, const char *prefix,
                               const char *suffix, const char *separator) {
  TypeBinderListPrint(stdout, list, prefix, suffix, separator);
}

void TermBinderListPrint(FILE *out, const ParsedBinder *list, const char *prefix,
                         const char *suffix, const char *separator) {
  PrintOut o = Stream(out);
  WriteTermBinders(&o, list, prefix, suffix, separator);
}
void TermBinderListPrintStdout(const ParsedBinder *list, const char *prefix, const char *suffix,
                               const char *separator) {
  TermBinderListPrint(stdout, list, prefix, suffix, separator);
}

void ExternCoqDeclListPrint(FILE *out, const ParsedExternTerm *list) {
  PrintOut o = Stream(out);
  WriteExternTerms(&o, list);
}
void ExternCoqDeclListPrintStdout(const ParsedExternTerm *list) {
  ExternCoqDeclListPrint(stdout, list);
}

void TypeArgBindingsPrint(FILE *out, const ParsedTypeArg *list) {
  PrintOut o = Stream(out);
  WriteTypeArgBindings(&o, list);
}
void TypeArgBindingsPrintStdout(const ParsedTypeArg *list) { TypeArgBindingsPrint(stdout, list); }

void TermBindingsPrint(FILE *out, const ParsedTermBinding *list) {
  PrintOut o = Stream(out);
  WriteTermBindings(&o, list);
}
void TermBindingsPrintStdout(const ParsedTermBinding *list) { TermBindingsPrint(stdout, list); }

void ParsedAssertItemListPrint(FILE *out, const ParsedAssertItem *list) {
  PrintOut o = Stream(out);
  WriteAssertItems(&o, list);
}
void CaseTransitionListPrint(FILE *out, const ParsedCaseTransition *list) {
  PrintOut o = Stream(out);
  WriteCaseTransitions(&o, list);
}
void ParsedBranchCaseListPrint(FILE *out, const ParsedBranchCase *list) {
  PrintOut o = Stream(out);
  WriteBranchCases(&o, list);
}
void ParsedGivenListPrint(FILE *out, const ParsedGiven *list) {
  PrintOut o = Stream(out);
  WriteGivenList(&o, list);
}

void NameListPrint(FILE *out, const StringList *list) { StringListPrintSep(out, list, " "); }
void StringListPrintSep(FILE *out, const StringList *list, const char *separator) {
  PrintOut o = Stream(out);
  WriteNames(&o, list, separator);
}
void StringListPrintSepStdout(const StringList *list, const char *separator) {
  StringListPrintSep(stdout, list, separator);
}
void ByNamesPrint(FILE *out, const StringList *list) {
  PrintOut o = Stream(out);
  WriteByNames(&o, list);
}
void ByNamesPrintStdout(const StringList *list) { ByNamesPrint(stdout, list); }

// Writes the stream spelling, the same text for prefix and postfix, so the caller decides on which
// side of the operand to call it.
void PrintUnOp(FILE *out, int32_t op) {
  const char *text = StreamUnOp(op);
  // These printers call fputs directly and not OutPuts, so they must do the null check for unknown
  // codes themselves.
  if (text != nullptr) fputs(text, out);
}
void PrintUnOpStdout(int32_t op) { PrintUnOp(stdout, op); }
void PrintBinOp(FILE *out, int32_t op) {
  const char *text = StreamBinOp(op);
  if (text != nullptr) fputs(text, out);
}
void PrintBinOpStdout(int32_t op) { PrintBinOp(stdout, op); }
void PrintAssignOp(FILE *out, int32_t op) {
  const char *text = AssignOpText(op);
  // The text already has a blank on each side, so callers should not add more.
  if (text != nullptr) fputs(text, out);
}
void PrintAssignOpStdout(int32_t op) { PrintAssignOp(stdout, op); }
void IncDecPrint(FILE *out, int32_t code) {
  const char *text = IncDecText(code);
  if (text != nullptr) fputs(text, out);
}

void PtrCellListFree(PtrCell *list) {
  while (list != nullptr) {
    // The link has to be read before the cell is freed. Only the cells are released; what their
    // value fields point to stays with its owner.
    PtrCell *next = list->next;
    free(list);
    list = next;
  }
}

void NamedCellListFree(PtrCell *list) {
  if (list != nullptr) free(list->value);
  PtrCellListFree(list);
}

// The writers here only read the level, so each caller that raises it must lower it again. This
// puts it back to column zero whatever state it was left in.
void PrintIndentReset() { PrintIndentLevel = 0; }
