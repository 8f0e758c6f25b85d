/*
 * Turns bison's syntax messages into the diagnostics a user reads and raises them as fatal errors.
 * A message enters through CParserReportSyntaxError, which first looks for an Extern Coq
 * annotation that mixes both forms, then rewords the text with the token table, matches the result
 * against the hint rules and ends in a fatal call. Hints must be added before that call, because
 * control does not come back from it. The Extern Coq flags are process-wide state, so they have to
 * be begun or reset per annotation or the colons of one would count against the next. The
 * remaining functions raise fixed errors in the same wording for grammar actions that detect a
 * mistake themselves.
 */
#include "frontend/parser.h"

#include <cstdlib>
#include <cstring>

#include "common/diag.h"
#include "common/memory.h"

// With `inside` at zero the two note functions change nothing, so colons in ordinary code leave no
// trace here.
ExternCoqFormFlags ExternCoqForms = {0, 0, 0};

namespace {

// Pairs a symbol name as bison prints it with the text shown to the user in its place.
struct TokenDescription {
  const char *name;
  const char *description;
};

// The lookup compares whole names, so row order has no effect on the result. The quotes belong to
// the descriptions, and the hint rules search for them: changing the text of PT_SEMI, for
// instance, would silently disable the rule that looks for "expected ';'". A token without a row
// shows up in messages under its raw PT_ name.
const TokenDescription kTokenDescriptions[] = {
    {"$end", "end of file"},
    {"$undefined", "an unknown token"},
    {"PT_IDENT", "identifier"},
    {"PT_TIDENT", "type name"},
    {"PT_ASM", "'asm'"},
    {"PT_OPERANDS", "'Operands'"},
    {"PT_STRINGLIT", "string literal"},
    {"PT_NATLIT", "integer literal"},
    {"PT_FLOATLIT", "floating-point literal"},
    {"PT_RAW", "raw text"},
    {"PT_LPAREN", "'('"},
    {"PT_RPAREN", "')'"},
    {"PT_LBRACK", "'['"},
    {"PT_RBRACK", "']'"},
    {"PT_LBRACE", "'{'"},
    {"PT_RBRACE", "'}'"},
    {"PT_SEMI", "';'"},
    {"PT_COLON", "':'"},
    {"PT_COMMA", "','"},
    {"PT_DOT", "'.'"},
    {"PT_MINUSGREATER", "'->'"},
    {"PT_EQ", "'='"},
    {"PT_PLUSEQ", "'+='"},
    {"PT_MINUSEQ", "'-='"},
    {"PT_STAREQ", "'*='"},
    {"PT_SLASHEQ", "'/='"},
    {"PT_PERCENTEQ", "'%='"},
    {"PT_ANDEQ", "'&='"},
    {"PT_BAREQ", "'|='"},
    {"PT_CARETEQ", "'^='"},
    {"PT_LESSLESSEQ", "'<<='"},
    {"PT_GREATERGREATEREQ", "'>>='"},
    {"PT_PLUS", "'+'"},
    {"PT_MINUS", "'-'"},
    {"PT_STAR", "'*'"},
    {"PT_SLASH", "'/'"},
    {"PT_PERCENT", "'%'"},
    {"PT_LESS", "'<'"},
    {"PT_LESSEQ", "'<='"},
    {"PT_GREATER", "'>'"},
    {"PT_GREATEREQ", "'>='"},
    {"PT_EQEQ", "'=='"},
    {"PT_EXCLAMEQ", "'!='"},
    {"PT_ANDAND", "'&&'"},
    {"PT_BARBAR", "'||'"},
    {"PT_AND", "'&'"},
    {"PT_BAR", "'|'"},
    {"PT_CARET", "'^'"},
    {"PT_LESSLESS", "'<<'"},
    {"PT_GREATERGREATER", "'>>'"},
    {"PT_EXCLAM", "'!'"},
    {"PT_TLIDE", "'~'"},
    {"PT_QUESTION", "'?'"},
    {"PT_PLUSPLUS", "'++'"},
    {"PT_MINUSMINUS", "'--'"},
    {"PT_IF", "'if'"},
    {"PT_ELSE", "'else'"},
    {"PT_WHILE", "'while'"},
    {"PT_FOR", "'for'"},
    {"PT_DO", "'do'"},
    {"PT_SWITCH", "'switch'"},
    {"PT_CASE", "'case'"},
    {"PT_DEFAULT", "'default'"},
    {"PT_BREAK", "'break'"},
    {"PT_CONTINUE", "'continue'"},
    {"PT_RETURN", "'return'"},
    {"PT_STRUCT", "'struct'"},
    {"PT_UNION", "'union'"},
    {"PT_ENUM", "'enum'"},
    {"PT_TYPEDEF", "'typedef'"},
    {"PT_INT", "'int'"},
    {"PT_VOID", "'void'"},
    {"PT_BOOL", "'_Bool'"},
    {"PT_CHAR", "'char'"},
    {"PT_SHORT", "'short'"},
    {"PT_SIGNED", "'signed'"},
    {"PT_UNSIGNED", "'unsigned'"},
    {"PT_LONG", "'long'"},
    {"PT_DOUBLE", "'double'"},
    {"PT_BITINT", "'_BitInt'"},
    {"PT_INT128", "'__int128'"},
    {"PT_FLOAT", "'float'"},
    {"PT_CONST", "'const'"},
    {"PT_STATIC", "'static'"},
    {"PT_EXTERN", "'extern'"},
    {"PT_REGISTER", "'register'"},
    {"PT_RESTRICT", "'restrict'"},
    {"PT_VOLATILE", "'volatile'"},
    {"PT_INLINE", "'inline'"},
    {"PT_SIZEOF", "'sizeof'"},
    {"PT_SLASHSTARAT", "'/*@'"},
    {"PT_SLASHSTARAT_BY", "'/*@ by'"},
    {"PT_SLASHSLASHAT", "'//@'"},
    {"PT_STARSLASH", "'*/'"},
    {"PT_SLASHSTARPROOF", "'/* Proof'"},
    {"PT_SLASHSLASHPROOF", "'// Proof'"},
    {"PT_NEWLINE", "newline"},
    {"PT_DECLARE", "'Declare'"},
    {"PT_WITH", "'With'"},
    {"PT_REQUIRE", "'Require'"},
    {"PT_ENSURE", "'Ensure'"},
    {"PT_INV", "'Inv'"},
    {"PT_ASSERT", "'Assert'"},
    {"PT_GIVEN", "'Given'"},
    {"PT_FORALL", "'forall'"},
    {"PT_EXISTS", "'exists'"},
    {"PT_LET", "'Let'"},
    {"PT_EMP", "'emp'"},
    {"PT___RETURN", "'__return'"},
    {"PT_DATA_AT", "'data_at'/'store'"},
    {"PT_UNDEF_DATA_AT", "'undef_data_at'/'has_permission'"},
    {"PT_FIELD_ADDR", "'field_addr'"},
    {"PT_POINTER_OFFSET", "'pointer_offset'"},
    {"PT_ARR", "'Arr'"},
    {"PT___TIME_COST", "'__time_cost'"},
    {"PT_EXTERNCOQ", "'Extern Coq'"},
    {"PT_FIELD", "'Field'"},
    {"PT_RECORD", "'Record'"},
    {"PT_WHERE", "'where'"},
    {"PT_OF", "'of'"},
    {"PT_FROM", "'from'"},
    {"PT_WHICHIMPLIES", "'which implies'"},
    {"PT_BY", "'by'"},
    {"PT_BRANCHNAME", "'Branch name'"},
    {"PT_BRANCHCLEAR", "'Branch clear'"},
    {"PT_BRANCHJOIN", "'Branch join'"},
    {"PT_DESTRUCT", "'Destruct'"},
    {"PT_INTO", "'into'"},
    {"PT_SMALL_WITH", "'with'"},
    {"PT_IMPORTCOQ", "'Import Coq'"},
    {"PT_IMPORTLEAN", "'Import Lean'"},
    {"PT_DEFINECOQ", "'Definition Coq'"},
    {"PT_COQ_NAME", "'Printing Coq Name'"},
    {"PT_LEAN_NAME", "'Printing Lean Name'"},
    {"PT_STRATEGY_NAME", "'Printing Strategy Name'"},
    {"PT_STRATEGY_NOAT", "'Printing Strategy No @'"},
    {"PT_INCLUDESTRATEGIES", "'include strategies'"},
    {"PT_ENDPREDDEF", "'End Predicate Def'"},
    {"PT_EQGREATER", "'=>'"},
    {"PT_EQEQGREATER", "'==>'"},
    {"PT_LESSEQGREATER", "'<=>'"},
    {"PT_COLONCOLON", "'::'"},
    {"PT_COLONEQ", "':='"},
    {"PT_AT", "'@'"},
    {"PT_ATMARK", "'@mark'"},
    {"PT_HASH", "'#'"},
    {"PT_DOLLAR", "'$'"},
    {"PT_INCLUDE", "'#include'"},
    {"PT_UNDEF", "'#undef'"},
    {"PT_PPIF", "'#if'"},
    {"PT_IFDEF", "'#ifdef'"},
    {"PT_IFNDEF", "'#ifndef'"},
    {"PT_ELIF", "'#elif'"},
    {"PT_PPELSE", "'#else'"},
    {"PT_ENDIF", "'#endif'"},
    {"PT_DEFINE", "'#define'"},
    {"PT_LINE", "'#line'"},
    {"PT_ERROR", "'#error'"},
    {"PT_PRAGMA", "'#pragma'"},
    {"PT_LINEMARK", "'#line marker'"},
    {"PT_CHECK_OPEN", "'<check>'"},
    {"PT_CHECK_CLOSE", "'</check>'"},
    {"PT_STEP_OPEN", "'<step>'"},
    {"PT_STEP_CLOSE", "'</step>'"},
    {"PT_SYMBOLIC_OPEN", "'<symbolic>'"},
    {"PT_SYMBOLIC_CLOSE", "'</symbolic>'"},
    {"PT_PROOF_OPEN", "'<proof>'"},
    {"PT_PROOF_CLOSE", "'</proof>'"},
    {"PT_END_OPEN", "'<end>'"},
    {"PT_END_CLOSE", "'</end>'"},
    {"PT_FILLININV", "'Fill in invariant'"},
    {"PT_PRINT_INTERNAL_ASSERTION", "'Print internal assertion'"},
    {"PT_PRINT_USER_ASSERTION", "'Print user assertion'"},
};

// AddSyntaxHints recognises this hint by its pointer, not its text, so a rule that wants the
// once-only treatment must use this constant and not a copy of the words.
const char *const kSemicolonHint =
    "The parser was looking for a semicolon before this token; check the end of the previous "
    "statement or declaration.\n";

// The tests are plain substring searches that must all hold together; a null in `also` or
// `lacking` switches that test off.
struct HintRule {
  // Must not be null, since it goes straight to strstr.
  const char *contains;
  const char *also;     // a second text that must be present, or null
  const char *lacking;  // a text that must be absent, or null
  const char *hint;
};

// Tested in this order on the reworded message; every rule that holds adds
// its hint.
const HintRule kHintRules[] = {
    {"expected ';'", nullptr, nullptr, kSemicolonHint},
    {"unexpected token 'return'", nullptr, nullptr, kSemicolonHint},
    {"unexpected token ';'", nullptr, "; expected ",
     "A semicolon appeared where the parser was still expecting an expression. Check the tokens "
     "immediately before `;`; an initializer, return value, argument, or operand may be "
     "missing.\n"},
    {"unexpected token ';'", "expected ')'", nullptr,
     "The parser reached `;` before the matching `)` was closed. Close the parenthesized "
     "expression before the semicolon, for example `return (1);`.\n"},
    {"expected 'Ensure'", nullptr, nullptr,
     "A function specification starts with `Require <pre>` and must then provide `Ensure "
     "<post>`. Do not separate `Require` and `Ensure` with an extra semicolon or close the "
     "annotation before `Ensure`; write `Require emp Ensure emp`.\n"},
    {"unexpected token ')'", nullptr, nullptr,
     "A closing parenthesis appeared where another item was expected; check for a trailing "
     "comma or a missing expression/declaration before `)`.\n"},
    {"unexpected token '{'", "expected ')'", nullptr,
     "The parser reached `{` before the matching `)` was closed. In conditions and parameter "
     "lists, close the parenthesized part before starting the block, for example `if (cond) { "
     "... }`.\n"},
    {"unexpected token 'Ensure'", "expected ')'", nullptr,
     "The Require clause likely has an unclosed parenthesized expression before `Ensure`; add "
     "the missing `)` before the Ensure clause.\n"},
};

// For "Syntax error: unexpected token ';'; expected ')'" the rule lacking "; expected " fails,
// while the rule that also wants "expected ')'" holds, so the user gets the advice about the open
// parenthesis and not the one about a missing expression.
bool HintRuleHolds(const HintRule &rule, const char *message) {
  if (strstr(message, rule.contains) == nullptr) return false;
  if (rule.also != nullptr && strstr(message, rule.also) == nullptr) return false;
  if (rule.lacking != nullptr && strstr(message, rule.lacking) != nullptr) return false;
  return true;
}

// Expects the reworded message. Rules are not exclusive, so one message can collect several hints,
// in table order.
void AddSyntaxHints(const char *message) {
  // "unexpected token 'return'; expected ';'" satisfies both semicolon rules; without this flag
  // the same hint would be added twice.
  bool semicolon_added = false;
  for (const HintRule &rule : kHintRules) {
    if (!HintRuleHolds(rule, message)) continue;
    // The two semicolon tests form one row: its hint is given once.
    if (rule.hint == kSemicolonHint) {
      if (semicolon_added) continue;
      semicolon_added = true;
    }
    // The hint goes in as an argument, not as the format, so a percent sign in its text stays
    // literal.
    AddErrorHint("%s", rule.hint);
  }
}

// Covers the characters used in PT_ names. It excludes '$', which is why the rewording loop
// handles "$end" in a branch of its own.
bool IsNameChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

void ExternCoqFormReset() { ExternCoqForms = {0, 0, 0}; }

// Also clears the two colon flags, so a form seen in an earlier annotation cannot make this one
// look mixed.
void ExternCoqFormBegin() { ExternCoqForms = {1, 0, 0}; }

// Only records that a ':' was seen; the mix is judged later by the error reporter, which needs
// both colon flags set.
void ExternCoqFormNoteColon() {
  if (ExternCoqForms.inside) ExternCoqForms.colon = 1;
}

void ExternCoqFormNoteColonColon() {
  if (ExternCoqForms.inside) ExternCoqForms.colon_colon = 1;
}

// Linear search with full equality, so PT_LESS is not taken for PT_LESSEQ. The result points to
// static text and must not be freed.
const char *CParserTokenDescription(const char *name) {
  for (const TokenDescription &d : kTokenDescriptions) {
    if (strcmp(d.name, name) == 0) return d.description;
  }
  return nullptr;
}

// Scans left to right and replaces the pieces it knows, copying the rest. "syntax error,
// unexpected PT_RBRACE, expecting PT_SEMI" becomes "Syntax error: unexpected token '}'; expected
// ';'". With several alternatives, "expecting PT_COMMA or PT_SEMI" gives "; expected ',' or ';'",
// where the rule for "expected ';'" no longer matches because only the first alternative follows
// that word directly.
char *CParserRewordSyntaxError(const char *message) {
  // These are arrays and not pointers so that sizeof yields the length; the terminator is counted
  // too, hence the `- 1` at each use.
  static const char kPrefix[] = "syntax error";
  static const char kUnexpected[] = ", unexpected ";
  static const char kExpecting[] = ", expecting ";
  StrBuf out = {};
  StrBufAppend(&out, "Syntax error");
  const char *p = message;
  // An empty message takes neither branch and yields just "Syntax error".
  if (strncmp(p, kPrefix, sizeof kPrefix - 1) == 0) {
    p += sizeof kPrefix - 1;
  } else if (*p != '\0') {
    // Not a bison syntax message ("memory exhausted"): keep it readable.
    StrBufAppend(&out, ": ");
  }
  while (*p != '\0') {
    if (strncmp(p, kUnexpected, sizeof kUnexpected - 1) == 0) {
      StrBufAppend(&out, ": unexpected token ");
      p += sizeof kUnexpected - 1;
    } else if (strncmp(p, kExpecting, sizeof kExpecting - 1) == 0) {
      StrBufAppend(&out, "; expected ");
      p += sizeof kExpecting - 1;
    } else if (strncmp(p, "PT_", 3) == 0) {
      char name[128];
      size_t n = 0;
      // Stops at 127 characters to leave room for the terminator. What remains of a longer name is
      // copied unchanged by later passes of the outer loop.
      while (IsNameChar(p[n]) && n < sizeof name - 1) {
        name[n] = p[n];
        ++n;
      }
      name[n] = '\0';
      const char *description = CParserTokenDescription(name);
      // An unknown token keeps its raw name, so the message still says which one it was.
      StrBufAppend(&out, description != nullptr ? description : name);
      // n is at least 3 here, because the matched "PT_" consists of name characters; the outer
      // loop therefore moves forward.
      p += n;
    } else if (strncmp(p, "$end", 4) == 0) {
      // The table has a row for this name, so the lookup cannot yield null here.
      StrBufAppend(&out, CParserTokenDescription("$end"));
      p += 4;
    } else {
      StrBufAppendChar(&out, *p);
      ++p;
    }
  }
  // The caller takes over the string.
  return StrBufDetach(&out);
}

void CParserReportSyntaxError(const TokenLocation *location, const char *message) {
  // Tested before the generic path, since the plain token message would not tell the user that the
  // two forms were mixed. Without a location the case falls through to the generic report.
  if (location != nullptr && ExternCoqForms.inside && ExternCoqForms.colon &&
      ExternCoqForms.colon_colon) {
    AddErrorHint(
        "%s",
        "`Extern Coq` declarations must not mix type/kind declarations written with `::` and "
        "term/type declarations written with `:` in the same annotation. Split them into "
        "separate annotations, for example `/*@ Extern Coq (A :: *) */` followed by `/*@ "
        "Extern Coq (x : A) */`.\n");
    FatalSyntaxErrorAt(CurrentFileName, location->first_line, location->first_column,
                       "Extern Coq declaration mixes kind and term forms");
  }
  // Never released, because both calls that use it as their text end the process.
  char *reworded = CParserRewordSyntaxError(message);
  // Has to run on the reworded text: the rules look for quoted descriptions such as "')'", while
  // the raw message holds PT_RPAREN.
  AddSyntaxHints(reworded);
  if (location != nullptr) {
    FatalSyntaxErrorAt(CurrentFileName, location->first_line, location->first_column, "%s",
                       reworded);
  }
  FatalSyntaxError("%s", reworded);
}

// The fixed text has the shape the rewording gives for PT_RBRACE and PT_SEMI. AddSyntaxHints does
// not run on this path, so the hint is added by hand.
void FatalMissingSemicolon(int32_t line, int32_t column) {
  AddErrorHint("%s", kSemicolonHint);
  FatalSyntaxErrorAt(CurrentFileName, line, column,
                     "Syntax error: unexpected token '}'; expected ';'");
}

// Does more than its name says: after adding the hint it raises the fatal error and does not
// return.
void HintInvNeedsAssertion(int32_t line, int32_t column) {
  AddErrorHint("%s",
               "`Inv` must be followed by a loop invariant assertion, for example `Inv emp` or "
               "`Inv n >= 0 && emp`.\nUse `FillInv` only when you intentionally leave the "
               "invariant as a hole for later synthesis.\n");
  FatalSyntaxErrorAt(CurrentFileName, line, column,
                     "Loop invariant is empty; expected an assertion after 'Inv'");
}

// Fatal as well. line_form picks the wording: nonzero for an annotation that ends with its line,
// zero for one that ends at a closing delimiter.
void HintWhichImpliesNeedsTarget(int32_t line, int32_t column, int32_t line_form) {
  AddErrorHint("%s",
               "`which implies` transforms one assertion into another. Write a target assertion "
               "after it, for example `P which implies Q`, optionally followed by `by "
               "strategy`.\n");
  FatalSyntaxErrorAt(CurrentFileName, line, column, "%s",
                     line_form ? "'which implies' requires a target assertion before the "
                                 "annotation line ends"
                               : "'which implies' requires a target assertion before the "
                                 "annotation closes");
}

// None of the hint rules mentions '&&', so the advice is attached here.
void FatalQuantifierBodyAndAnd(int32_t line, int32_t column) {
  AddErrorHint("%s",
               "After an `exists`/`forall` quantifier comma, the parser expects an assertion "
               "body; write that assertion before `&&`.\n");
  FatalSyntaxErrorAt(CurrentFileName, line, column, "Syntax error: unexpected token '&&'");
}

// The message names ':' as expected because that is what follows the variable names inside the
// brackets, as in `[x y : Z]`.
void FatalBracketBinderComma(int32_t line, int32_t column) {
  AddErrorHint("%s",
               "In a bracketed quantifier variable list, variable names are separated by "
               "spaces, not commas; write `exists [x y : Z]`.\n");
  FatalSyntaxErrorAt(CurrentFileName, line, column,
                     "Syntax error: unexpected token ','; expected ':'");
}
