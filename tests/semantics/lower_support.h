// The shared lowering routine of the tests: C text is parsed with the real
// parser, file-scope items go through the dispatcher, and every item of a
// function body is lowered into statement pieces, which are printed with
// PartialStmtToString, indented by the block depth.
//
// After each piece a line "  - ps K at L:C-L:C" gives its range, its
// selectors ("spec(...)", "branch(...)") and the initializer a declaration
// kept ("init ..."); a for-statement lists its inner pieces the same way.
// Aggregate items give a "  # ..." line with what the environment now
// holds for the tag in the innermost scope.
//
// Blocks (and switch bodies) push and pop scopes, and typedef pieces are declared right away,
// standing in for the statement checks, so that later items see the names.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "SymExec/Paras.h"
#include "common/list.h"
#include "frontend/parse_print.h"
#include "frontend/partial_program.h"
#include "frontend/partial_stmt.h"
#include "semantics/declarations.h"
#include "semantics/dispatch.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "semantics/stmt_lower.h"
#include "tests/frontend/parser_support.h"

namespace lower_test {

inline std::string Take(char *s) {
  std::string out = s != nullptr ? s : "<null>";
  free(s);
  return out;
}

inline std::string Names(const StringList *list) {
  std::string out;
  for (const StringListNode *n = list->head; n != nullptr; n = n->next) {
    out += (out.empty() ? "" : " ") + std::string(n->str != nullptr ? n->str : "<null>");
  }
  return out;
}

inline std::string InitializerText(const ParsedInitializer *init) {
  char *buf = nullptr;
  size_t size = 0;
  FILE *out = open_memstream(&buf, &size);
  ParsedInitializerPrint(out, init);
  fclose(out);
  return Take(buf);
}

inline std::string Range(const PartialStmt *s) {
  auto at = [](const SourceLocation *loc) {
    return loc == nullptr ? std::string("?")
                          : std::to_string(loc->line) + ":" + std::to_string(loc->column);
  };
  return at(s->start_loc) + "-" + at(s->end_loc);
}

// The detail line of a piece (and of the inner pieces of a for-statement).
inline std::string Detail(const PartialStmt *s) {
  if (s == nullptr) return "  - no piece\n";
  std::string line = "  - ps " + std::to_string(s->kind) + " at " + Range(s);
  if (s->spec_selectors != nullptr) line += " spec(" + Names(s->spec_selectors) + ")";
  if (s->branch_selectors != nullptr) line += " branch(" + Names(s->branch_selectors) + ")";
  if (s->kind == PS_LOCAL_DECL) {
    for (const PartialDeclList *d = s->decls.list; d != nullptr; d = d->next) {
      if (d->decl->init != nullptr) line += " init " + InitializerText(d->decl->init);
    }
  }
  if (s->kind == PS_FOR_COND_STEP && s->cond_step.step != nullptr &&
      s->cond_step.step->expr.command == nullptr) {
    line += " (step without command)";
  }
  line += "\n";
  if (s->kind == PS_FOR) {
    if (s->for_stmt.init != nullptr) {
      for (const PartialStmtListNode *n = s->for_stmt.init->head; n != nullptr; n = n->next) {
        line += "  " + Detail(n->stmt);
      }
    }
    line += "  " + Detail(s->for_stmt.cond_step);
    if (s->for_stmt.cond_step != nullptr) line += "  " + Detail(s->for_stmt.cond_step->cond_step.step);
  }
  return line;
}

class LowerRun {
 public:
  LowerRun() : saved_syntax_only_(ParasSyntaxOnly) {
    PlainOutput = 1;
    ParasSyntaxOnly = 1;
    EnvInitBuiltin(&env);
  }
  ~LowerRun() {
    EnvFree(&env);
    ParasSyntaxOnly = saved_syntax_only_;
    PrintIndentLevel = 0;
  }
  LowerRun(const LowerRun &) = delete;
  LowerRun &operator=(const LowerRun &) = delete;

  // The printed pieces of every function body of the text.
  std::string Run(const std::string &text) {
    parser_test::Recorder rec;
    parser_test::ParseOk(text, &rec);
    for (const parser_test::Received &r : rec.items) Item(r.item);
    return out_;
  }

  SymbolEnv env{};

 private:
  void Aggregate(const PartialProgram *item) {
    switch (item->kind) {
      case PP_STRUCT_DEF:
      case PP_UNION_DEF:
      case PP_STRUCT_DECL:
      case PP_UNION_DECL: {
        bool def = item->kind == PP_STRUCT_DEF || item->kind == PP_UNION_DEF;
        const char *tag = def ? item->record.tag : item->tag;
        EphemeralEnv *level = env.ephemeral;
        RecordInfo *r = EnvLookupRecordTagInnermost(tag, &level);
        out_ += "  # ";
        if (r == nullptr) {
          out_ += std::string("no tag ") + tag + "\n";
          return;
        }
        out_ += std::string(r->is_union ? "union " : "struct ") + r->name +
                (r->defined ? " defined, fields" : " not defined") + "";
        for (const FieldInfo *f = r->fields; f != nullptr; f = f->next) out_ += std::string(" ") + f->name;
        out_ += "\n";
        return;
      }
      case PP_ENUM_DEF:
      case PP_ENUM_DECL: {
        const char *tag = item->kind == PP_ENUM_DEF ? item->enum_def.tag : item->tag;
        EphemeralEnv *level = env.ephemeral;
        EnumInfo *e = EnvLookupEnumTagInnermost(tag, &level);
        out_ += "  # ";
        if (e == nullptr) {
          out_ += std::string("no tag ") + tag + "\n";
          return;
        }
        out_ += std::string("enum ") + e->name + (e->defined ? " defined," : " not defined");
        for (const EnumeratorInfo *x = e->enumerators; x != nullptr; x = x->next) {
          out_ += std::string(" ") + x->name + "=" + std::to_string(x->value);
        }
        out_ += "\n";
        return;
      }
      default:
        return;
    }
  }

  void DeclareTypedefs(const PartialStmt *s) {
    if (s->kind != PS_TYPEDEF) return;
    for (PartialDeclList *d = s->decls.list; d != nullptr; d = d->next) {
      ParsedType *spec_type = CheckDeclSpecType(d->decl->spec, &env);
      d->decl->alias = DeclareTypedef(spec_type, d->decl->declarator, &env);
      ParsedTypeFree(spec_type);
    }
  }

  void Item(PartialProgram *item) {
    if (env.at_file_scope == 1) {
      // A definition head takes the body's opening brace with it; the
      // body's outermost block shares the parameters' scope.
      if (GlobalEnvUpdate(item, nullptr, &env) != nullptr) depth_ = 1;
      return;
    }
    if (item->kind == PP_BLOCK_END) depth_--;
    PartialStmtList *pieces = ParsedStmtToPartialStmts(item, &env);
    PrintIndentLevel = 2 * depth_;
    for (const PartialStmtListNode *n = pieces->head; n != nullptr; n = n->next) {
      out_ += Take(PartialStmtToString(n->stmt));
      out_ += Detail(n->stmt);
      DeclareTypedefs(n->stmt);
    }
    PrintIndentLevel = 0;
    if (pieces->head == nullptr) {
      out_ += "  (no piece from item " + std::to_string(item->kind) + ")\n";
    }
    PartialStmtListFree(pieces);
    Aggregate(item);
    switch (item->kind) {
      case PP_BLOCK_BEGIN:
      case PP_SWITCH:  // the switch item holds its body's opening brace
        depth_++;
        EnvPushScope(&env);
        return;
      case PP_BLOCK_END:
        if (depth_ > 0) EnvPopScope(&env);
        if (depth_ == 0) {
          out_ += "-- end of body\n";
          env.ephemeral->current_function = nullptr;
          EnvLeaveEphemeralEnv(&env.ephemeral);
          env.at_file_scope = 1;
        }
        return;
      default:
        return;
    }
  }

  int32_t saved_syntax_only_;
  int32_t depth_ = 0;
  std::string out_;
};

}  // namespace lower_test
