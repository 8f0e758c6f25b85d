// Token kinds, token values and token locations of the C scanner.
//
// The numbers are shared with the parser, which maps token n to grammar
// symbol n - 255, so the enumerators keep this exact order and these values.
// 0 is the end of input; 256 and 257 belong to the parser's error and
// undefined symbols and are never returned by the scanner.
#pragma once

#include <cstdint>

enum TokenKind : int32_t {
  PT_END_OF_INPUT = 0,
  PT_ASM = 258,
  PT_OPERANDS = 259,
  PT_ASM_OPERAND = 260,
  PT_EXTERN = 261,
  PT_REGISTER = 262,
  PT_STATIC = 263,
  PT_CONST = 264,
  PT_RESTRICT = 265,
  PT_VOLATILE = 266,
  PT_INLINE = 267,
  PT_STRUCT = 268,
  PT_UNION = 269,
  PT_ENUM = 270,
  PT_INT = 271,
  PT_VOID = 272,
  PT_BOOL = 273,
  PT_CHAR = 274,
  PT_SHORT = 275,
  PT_SIGNED = 276,
  PT_UNSIGNED = 277,
  PT_LONG = 278,
  PT_DOUBLE = 279,
  PT_FLOAT = 280,
  PT_BITINT = 281,
  PT_INT128 = 282,
  PT_IF = 283,
  PT_ELSE = 284,
  PT_VIRTUAL_ELSE = 285,
  PT_VIRTUAL_ELSE_END = 286,
  PT_WHILE = 287,
  PT_FOR = 288,
  PT_BREAK = 289,
  PT_GOTO = 290,
  PT_CONTINUE = 291,
  PT_RETURN = 292,
  PT_DO = 293,
  PT_SWITCH = 294,
  PT_CASE = 295,
  PT_DEFAULT = 296,
  PT_SIZEOF = 297,
  PT_TYPEDEF = 298,
  PT_DECLARE = 299,
  PT_WITH = 300,
  PT_REQUIRE = 301,
  PT_ENSURE = 302,
  PT_INV = 303,
  PT_FORALL = 304,
  PT_EXISTS = 305,
  PT_LET = 306,
  PT_EMP = 307,
  PT___RETURN = 308,
  PT_ATMARK = 309,
  PT_DATA_AT = 310,
  PT_UNDEF_DATA_AT = 311,
  PT_FIELD_ADDR = 312,
  PT_POINTER_OFFSET = 313,
  PT_ARR = 314,
  PT___TIME_COST = 315,
  PT_EXTERNCOQ = 316,
  PT_FIELD = 317,
  PT_RECORD = 318,
  PT_WHERE = 319,
  PT_OF = 320,
  PT_FROM = 321,
  PT_WHICHIMPLIES = 322,
  PT_BY = 323,
  PT_BRANCHNAME = 324,
  PT_BRANCHCLEAR = 325,
  PT_BRANCHJOIN = 326,
  PT_DESTRUCT = 327,
  PT_INTO = 328,
  PT_SMALL_WITH = 329,
  PT_IMPORTCOQ = 330,
  PT_IMPORTLEAN = 331,
  PT_DEFINECOQ = 332,
  PT_COQ_NAME = 333,
  PT_LEAN_NAME = 334,
  PT_ISABELLE_NAME = 335,
  PT_IMPORTISABELLE = 336,
  PT_STRATEGY_NAME = 337,
  PT_STRATEGY_NOAT = 338,
  PT_INCLUDESTRATEGIES = 339,
  PT_ENDPREDDEF = 340,
  PT_CHECK_OPEN = 341,
  PT_CHECK_CLOSE = 342,
  PT_STEP_OPEN = 343,
  PT_STEP_CLOSE = 344,
  PT_SYMBOLIC_OPEN = 345,
  PT_SYMBOLIC_CLOSE = 346,
  PT_PROOF_OPEN = 347,
  PT_PROOF_CLOSE = 348,
  PT_END_OPEN = 349,
  PT_END_CLOSE = 350,
  PT_INCLUDE = 351,
  PT_UNDEF = 352,
  PT_PPIF = 353,
  PT_IFDEF = 354,
  PT_IFNDEF = 355,
  PT_ELIF = 356,
  PT_PPELSE = 357,
  PT_ENDIF = 358,
  PT_DEFINE = 359,
  PT_LINE = 360,
  PT_ERROR = 361,
  PT_PRAGMA = 362,
  PT_LINEMARK = 363,
  PT_LPAREN = 364,
  PT_RPAREN = 365,
  PT_LBRACK = 366,
  PT_RBRACK = 367,
  PT_LBRACE = 368,
  PT_RBRACE = 369,
  PT_PLUS = 370,
  PT_MINUS = 371,
  PT_STAR = 372,
  PT_SLASH = 373,
  PT_PERCENT = 374,
  PT_LESS = 375,
  PT_LESSEQ = 376,
  PT_GREATER = 377,
  PT_GREATEREQ = 378,
  PT_EQEQ = 379,
  PT_EXCLAMEQ = 380,
  PT_ANDAND = 381,
  PT_BARBAR = 382,
  PT_AND = 383,
  PT_BAR = 384,
  PT_CARET = 385,
  PT_LESSLESS = 386,
  PT_GREATERGREATER = 387,
  PT_EXCLAM = 388,
  PT_TLIDE = 389,
  PT_DOT = 390,
  PT_MINUSGREATER = 391,
  PT_EQ = 392,
  PT_PLUSEQ = 393,
  PT_MINUSEQ = 394,
  PT_STAREQ = 395,
  PT_SLASHEQ = 396,
  PT_PERCENTEQ = 397,
  PT_ANDEQ = 398,
  PT_BAREQ = 399,
  PT_CARETEQ = 400,
  PT_LESSLESSEQ = 401,
  PT_GREATERGREATEREQ = 402,
  PT_QUESTION = 403,
  PT_PLUSPLUS = 404,
  PT_MINUSMINUS = 405,
  PT_SEMI = 406,
  PT_COLON = 407,
  PT_STARSLASH = 408,
  UNANNOTATED_CALL = 409,
  PT_SLASHSTARAT = 410,
  PT_SLASHSTARAT_BY = 411,
  PT_SLASHSLASHAT = 412,
  PT_SLASHSTARPROOF = 413,
  PT_SLASHSLASHPROOF = 414,
  PT_FILLININV = 415,
  PT_PRINT_INTERNAL_ASSERTION = 416,
  PT_PRINT_USER_ASSERTION = 417,
  PT_COMMA = 418,
  PT_EQGREATER = 419,
  PT_EQEQGREATER = 420,
  PT_LESSEQGREATER = 421,
  PT_COLONCOLON = 422,
  PT_COLONEQ = 423,
  PT_ASSERT = 424,
  PT_GIVEN = 425,
  PT_NEWLINE = 426,
  PT_AT = 427,
  PT_HASH = 428,
  PT_DOLLAR = 429,
  PT_NATLIT = 430,
  PT_FLOATLIT = 431,
  PT_RAW = 432,
  PT_TIDENT = 433,
  PT_IDENT = 434,
  PT_STRINGLIT = 435,
};

constexpr int32_t kTokenKindFirst = PT_ASM;
constexpr int32_t kTokenKindLast = PT_STRINGLIT;

// The value a token carries. Which member is meaningful depends on the kind:
// PT_IDENT, PT_TIDENT, PT_STRINGLIT, PT_FLOATLIT, PT_RAW, PT_ASM_OPERAND,
// PT_PRINT_INTERNAL_ASSERTION and PT_PRINT_USER_ASSERTION carry text, a new
// string owned by the receiver except the PT_RAW text of a verbatim
// definition, which stays in the scanner's raw text buffer; PT_NATLIT carries
// number, the three flags and negated; PT_LINEMARK carries the line number in
// number.
// Other kinds leave the value untouched.
struct TokenValue {
  union {
    char *text;
    uint64_t number;
  };
  // An integer literal written in octal or hexadecimal; for the header name
  // of an #include, the <...> form; for a string literal, a text that is not
  // its spelling (an escape, a literal joined to the next).
  int32_t non_decimal;
  int32_t is_unsigned;  // the suffix holds u or U
  int32_t long_count;   // number of l or L letters in the suffix (0-2)
  // The literal stands for minus number: a character constant whose char is
  // negative. Only character constants set it.
  int32_t negated;
};
static_assert(sizeof(TokenValue) == 24);

// Lines count from 1 and columns from 0; the last position is just past the
// token, so a text ending in a line feed ends at column 0 of the next line.
struct TokenLocation {
  int32_t first_line;
  int32_t first_column;
  int32_t last_line;
  int32_t last_column;
};

// The enumerator's name ("PT_IDENT") for token numbers 258-435, "PT_END_OF_INPUT"
// for 0 and null for every other number.
const char *TokenKindName(int32_t kind);

// 1 for the token numbers whose value holds an owned text (also PT_FLOATLIT
// and the two assertion-printing tokens, so that copies never share a text).
int32_t TokenCarriesText(int32_t number);
