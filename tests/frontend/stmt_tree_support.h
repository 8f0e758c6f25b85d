// Test helper: statement pieces built by hand and fed to a statement-tree
// builder one per line, as the body driver feeds them.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/diag.h"
#include "common/memory.h"
#include "frontend/parse_tree.h"
#include "frontend/parsed_assertion.h"
#include "frontend/partial_stmt.h"
#include "frontend/stmt_tree.h"
#include "tests/common/child_run.h"

namespace stmt_tree_test {

using Make = std::function<PartialStmt *()>;

inline ParsedExpr *V(const char *name) { return ParsedExprVar(xstrdup(name)); }
inline ParsedExpr *Lit(uint64_t value) { return ParsedExprIntLiteral(value, 0, 0, 0); }

// `name;`
inline Make X(const char *name) {
  return [=] { return PartialStmtExpr(ParsedCommandFromExpr(V(name))); };
}
inline Make While(const char *cond) { return [=] { return PartialStmtWhile(V(cond)); }; }
inline Make If(const char *cond) { return [=] { return PartialStmtIf(V(cond)); }; }
inline Make Else() { return [] { return PartialStmtElse(0); }; }
inline Make VirtualElse() { return [] { return PartialStmtElse(1); }; }
inline Make Begin() { return [] { return PartialStmtBlockBegin(); }; }
inline Make End() { return [] { return PartialStmtBlockEnd(); }; }
inline Make Do() { return [] { return PartialStmtDo(); }; }
inline Make Empty() { return [] { return PartialStmtEmpty(); }; }
inline Make Break() { return [] { return PartialStmtBreak(); }; }
inline Make Continue() { return [] { return PartialStmtContinue(); }; }
inline Make Return() { return [] { return PartialStmtReturn(nullptr, nullptr); }; }
inline Make Goto(const char *name) { return [=] { return PartialStmtGoto(xstrdup(name)); }; }
inline Make Label(const char *name) { return [=] { return PartialStmtLabel(xstrdup(name)); }; }
inline Make Switch(const char *expr) { return [=] { return PartialStmtSwitch(V(expr)); }; }
inline Make Default() { return [] { return PartialStmtDefault(); }; }
inline Make Case(std::function<ParsedExpr *()> label) {
  return [=] { return PartialStmtCase(label()); };
}
inline Make Case(uint64_t value) {
  return [=] { return PartialStmtCase(Lit(value)); };
}
// `int name;`
inline Make Decl(const char *name) {
  return [=] {
    return PartialStmtLocalDecl(PartialDeclListCons(
        PartialDeclNew(ParsedTypeSpecBasic(PBT_INT), ParsedDeclaratorIdent(xstrdup(name))),
        nullptr));
  };
}
// `typedef int name;`
inline Make Typedef(const char *name) {
  return [=] {
    return PartialStmtTypedef(PartialDeclListCons(
        PartialDeclNew(ParsedTypeSpecBasic(PBT_INT), ParsedDeclaratorIdent(xstrdup(name))),
        nullptr));
  };
}
// `/*@ Inv name */`
inline Make Inv(const char *name) {
  return [=] {
    return PartialStmtInv(
        ParsedAssertItemNew(nullptr, ParsedAssertionVar(xstrdup(name)), 1, nullptr, nullptr),
        nullptr);
  };
}
// `/*@ name */`
inline Make Assert(const char *name) {
  return [=] {
    return PartialStmtAssert(
        ParsedAssertItemNew(nullptr, ParsedAssertionVar(xstrdup(name)), 1, nullptr, nullptr),
        nullptr, nullptr);
  };
}
// for (i = 0; cond; i++)
inline Make For(const char *cond) {
  return [=] {
    PartialStmtList *init = PartialStmtListAppend(
        PartialStmtExpr(ParsedCommandAssign(PAO_ASSIGN, V("i"), Lit(0))), nullptr);
    return PartialStmtFor(
        init, PartialStmtForCondStep(V(cond), PartialStmtExpr(ParsedCommandIncDec(1, V("i")))));
  };
}

// Piece i (from 0) stands on line i + 1 of "t.c", columns 0 to 9, and is
// added with the current location at its start.
class Body {
 public:
  Body() { builder_ = ASTBuilderNew(&root_); }
  ~Body() {
    PSTreeNodeFree(root_);
    ASTBuilderFree(builder_);
  }
  Body(const Body &) = delete;
  Body &operator=(const Body &) = delete;

  // Pieces built before the call keep the locations their parts got then.
  int32_t Add(PartialStmt *stmt) {
    NextLine();
    return Link(stmt);
  }
  // Each piece is built at its own line, as the parser builds its parts.
  int32_t Feed(const std::vector<Make> &pieces) {
    int32_t result = 0;
    for (const Make &make : pieces) {
      NextLine();
      result = Link(make());
    }
    return result;
  }
  std::string Tree() const {
    char *text = PSTreeToString(root_);
    std::string s = text;
    free(text);
    return s;
  }
  ASTBuilder *builder() const { return builder_; }
  PSTreeNode *root() const { return root_; }
  ControlContext *context() const { return builder_->context; }

 private:
  void NextLine() {
    line_++;
    SetCurrentFileName("t.c");
    SetCurrentLocation("t.c", line_, 0);
  }
  int32_t Link(PartialStmt *stmt) {
    char file[] = "t.c";
    SourceLocation start{file, line_, 0};
    SourceLocation end{file, line_, 9};
    PartialStmtSetLocations(stmt, &start, &end);
    return ASTBuilderAddStmt(builder_, stmt);
  }

  ASTBuilder *builder_ = nullptr;
  PSTreeNode *root_ = nullptr;
  int32_t line_ = 0;
};

struct Fatal {
  int exit_code;
  std::string err;
};

// Runs body in a child with plain messages; its status and standard error.
inline Fatal FatalOf(const std::function<void()> &body) {
  ChildResult r = RunInChild([&] {
    PlainOutput = 1;
    SetCurrentFileName("t.c");
    body();
  });
  return {r.exitCode, r.err};
}

// Feeds the pieces in a child: what the run that stops there prints.
inline Fatal FatalFeed(const std::vector<Make> &pieces) {
  return FatalOf([&] {
    Body body;
    body.Feed(pieces);
  });
}

}  // namespace stmt_tree_test
