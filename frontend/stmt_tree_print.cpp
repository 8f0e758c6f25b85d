// Statement trees as text: one line per node, indented by depth, with the
// target slots of jumps named by the number of the node that owns them.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/memory.h"
#include "frontend/parse_print.h"
#include "frontend/parse_render.h"
#include "frontend/stmt_tree.h"

namespace {

struct TreeText {
  StrBuf out;
  FILE *stream;  // when set, lines go straight there instead of into out
  int32_t next_number;
  std::unordered_map<const PSTreeNode *, int32_t> numbers;
  std::unordered_map<const void *, std::string> slots;  // state slot -> its name
};

// The piece's rendering on one line: without the "(ps type K): " prefix, with
// line breaks and the indentation after them folded into single blanks.
std::string Piece(const PartialStmt *stmt) {
  if (stmt == nullptr) return "<no statement>";
  int32_t saved = PrintIndentLevel;
  PrintIndentLevel = 0;
  std::string text = StrTake(PartialStmtToString(stmt));
  PrintIndentLevel = saved;
  size_t prefix = text.find("): ");
  if (prefix != std::string::npos) text = text.substr(prefix + 3);
  std::string line;
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] != '\n') {
      line += text[i];
      continue;
    }
    while (i + 1 < text.size() && text[i + 1] == ' ') i++;
    line += ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The sub-chains of a node in printing order, with the word of their heads.
struct SubChain {
  const PSTreeNode *chain;
  const char *head_word;
};

int32_t SubChains(const PSTreeNode *node, SubChain out[2]) {
  switch (static_cast<PSTreeNodeKind>(node->kind)) {
    case PSN_SIMPLE:
    case PSN_BREAK:
    case PSN_GOTO:
    case PSN_LABEL:
    case PSN_CONTINUE:
    case PSN_RETURN:
    case PSN_BRANCH_HEAD:
    case PSN_END:
      return 0;
    case PSN_WHILE:
    case PSN_FOR:
    case PSN_DO_WHILE:
      out[0] = {node->loop.body, "begin"};
      return 1;
    case PSN_IF:
      out[0] = {node->branch.then_branch, "then"};
      out[1] = {node->branch.else_branch, "else"};
      return 2;
    case PSN_SWITCH:
      out[0] = {node->sw.body, "begin"};
      return 1;
    case PSN_CASE:
      out[0] = {node->case_node.body, "begin"};
      return 1;
    case PSN_DEFAULT:
      out[0] = {node->dflt.body, "begin"};
      return 1;
    case PSN_BLOCK:
      out[0] = {node->block.body, "begin"};
      return 1;
  }
  return 0;  // an unknown kind is printed as such, without sub-chains
}

// Visits every node in printing order (a node, its sub-chains, then the
// node after it) with its depth and, for the first node of a chain, the
// word of its head. Iterative, so deep trees need no deep stack.
template <typename Visit>
void Walk(const PSTreeNode *root, Visit visit) {
  struct Frame {
    const PSTreeNode *node;
    int32_t depth;
    const char *head_word;
  };
  std::vector<Frame> work{{root, 0, "begin"}};
  while (!work.empty()) {
    Frame f = work.back();
    work.pop_back();
    if (f.node == nullptr) continue;
    visit(f.node, f.depth, f.head_word);
    work.push_back({f.node->next, f.depth, "begin"});
    SubChain subs[2];
    int32_t n = SubChains(f.node, subs);
    for (int32_t i = n - 1; i >= 0; i--) work.push_back({subs[i].chain, f.depth + 1, subs[i].head_word});
  }
}

void NumberOwner(const PSTreeNode *node, TreeText *t) {
  int32_t n = t->next_number++;
  t->numbers[node] = n;
  std::string name = "#" + std::to_string(n);
  switch (node->kind) {
    case PSN_BLOCK:
      t->slots[&node->block.states] = name;
      return;
    case PSN_LABEL:
      t->slots[&node->label.states] = name;
      return;
    case PSN_SWITCH:
      t->slots[&node->sw.break_states] = name + " break";
      return;
    default:  // the loops
      t->slots[&node->loop.break_states] = name + " break";
      t->slots[&node->loop.continue_states] = name + " continue";
      return;
  }
}

// Numbers the nodes that own a state slot, in printing order.
void NumberOwners(const PSTreeNode *root, TreeText *t) {
  Walk(root, [t](const PSTreeNode *node, int32_t, const char *) {
    switch (node->kind) {
      case PSN_BLOCK:
      case PSN_LABEL:
      case PSN_SWITCH:
      case PSN_WHILE:
      case PSN_FOR:
      case PSN_DO_WHILE:
        NumberOwner(node, t);
        return;
      default:
        return;
    }
  });
}

std::string Target(const TreeText *t, SymState *const *slot) {
  if (slot == nullptr) return "?";
  auto it = t->slots.find(slot);
  return it != t->slots.end() ? it->second : "<outside the tree>";
}

std::string Number(const TreeText *t, const PSTreeNode *node) {
  auto it = t->numbers.find(node);
  return it != t->numbers.end() ? "#" + std::to_string(it->second) + " " : "";
}

std::string Invariant(const PartialStmt *inv) {
  if (inv == nullptr || inv->kind != PS_INV || inv->inv.items == nullptr) return "";
  return " " + Piece(inv);
}

std::string ForHead(const PartialStmt *cond_step) {
  if (cond_step == nullptr || cond_step->kind != PS_FOR_COND_STEP) return "for " + Piece(cond_step);
  std::string cond = cond_step->cond_step.cond != nullptr
                         ? StrTake(ParsedExprToString(cond_step->cond_step.cond))
                         : "";
  const PartialStmt *step = cond_step->cond_step.step;
  std::string step_text =
      step != nullptr && step->kind == PS_EXPR ? StrTake(ParsedCommandToString(step->expr.command)) : "";
  return "for (" + cond + "; " + step_text + ")";
}

void Line(TreeText *t, int32_t depth, const std::string &text) {
  std::string indent(2 * static_cast<size_t>(depth), ' ');
  if (t->stream != nullptr) {
    // A deep tree (a long else-if chain) prints a line per level, each
    // indented as deep as it stands: streamed, it never sits in memory whole.
    fwrite(indent.data(), 1, indent.size(), t->stream);
    fwrite(text.data(), 1, text.size(), t->stream);
    fputc('\n', t->stream);
    return;
  }
  StrBufAppendBytes(&t->out, indent.data(), indent.size());
  StrBufAppendBytes(&t->out, text.data(), text.size());
  StrBufAppendChar(&t->out, '\n');
}

void PrintNode(const PSTreeNode *node, int32_t depth, const char *head_word, TreeText *t) {
  std::string own = Number(t, node);
  switch (static_cast<PSTreeNodeKind>(node->kind)) {
    case PSN_SIMPLE:
      Line(t, depth, Piece(node->stmt));
      return;
    case PSN_BREAK:
    case PSN_CONTINUE:
      Line(t, depth,
           Piece(node->stmt) + " -> " + Target(t, node->jump.target) + ", exit " +
               std::to_string(node->jump.exit_depth));
      return;
    case PSN_RETURN:
      Line(t, depth, Piece(node->stmt) + " -> " + Target(t, node->ret.target));
      return;
    case PSN_GOTO:
      if (node->go.target == nullptr) {
        Line(t, depth, Piece(node->stmt) + " -> ?");
      } else {
        Line(t, depth,
             Piece(node->stmt) + " -> " + Target(t, node->go.target) + ", exit " +
                 std::to_string(node->go.exit_depth));
      }
      return;
    case PSN_LABEL:
      Line(t, depth, own + Piece(node->stmt));
      return;
    case PSN_WHILE:
      Line(t, depth, own + Piece(node->stmt) + Invariant(node->loop.inv));
      return;
    case PSN_FOR:
      Line(t, depth, own + ForHead(node->stmt) + Invariant(node->loop.inv));
      return;
    case PSN_DO_WHILE:
      Line(t, depth,
           own + "do" + (node->stmt != nullptr ? " " + Piece(node->stmt) : "") +
               Invariant(node->loop.inv));
      return;
    case PSN_IF:
      Line(t, depth, Piece(node->stmt));
      return;
    case PSN_BRANCH_HEAD:
      Line(t, depth, head_word);
      return;
    case PSN_END:
      Line(t, depth, "end");
      return;
    case PSN_SWITCH:
      Line(t, depth, own + Piece(node->stmt));
      return;
    case PSN_CASE:
      Line(t, depth, Piece(node->case_node.piece));
      return;
    case PSN_DEFAULT:
      Line(t, depth, "default:");
      return;
    case PSN_BLOCK:
      Line(t, depth, own + "block");
      return;
  }
  Line(t, depth, "<unknown node kind " + std::to_string(node->kind) + ">");
}

}  // namespace

namespace {

void RenderTree(const PSTreeNode *root, TreeText *t) {
  NumberOwners(root, t);
  Walk(root, [t](const PSTreeNode *node, int32_t depth, const char *head_word) {
    PrintNode(node, depth, head_word, t);
  });
}

}  // namespace

char *PSTreeToString(const PSTreeNode *root) {
  TreeText t{StrBufNew(), nullptr, 1, {}, {}};
  RenderTree(root, &t);
  return StrBufDetach(&t.out);
}

void PSTreePrint(FILE *out, const PSTreeNode *root) {
  TreeText t{StrBufNew(), out, 1, {}, {}};
  RenderTree(root, &t);
  StrBufFree(&t.out);
}

void PSTreePrintStdout(const PSTreeNode *root) { PSTreePrint(stdout, root); }
