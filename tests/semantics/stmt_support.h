// Checked function bodies for the statement tests: C text is parsed with the
// real parser, its file-scope items go through the dispatcher (with
// --syntax-only, so no strategy loading), and the items of the one function
// body are kept, unchecked, for the test to take parts from. The function's
// level stays entered (current function set) until the run ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "frontend/partial_program.h"
#include "semantics/dispatch.h"
#include "semantics/env.h"
#include "semantics/prelude.h"
#include "tests/frontend/parser_support.h"

namespace stmt_test {

// Returns the slot's pointer and clears the slot.
template <typename T>
T *TakeSlot(T **slot) {
  T *taken = *slot;
  *slot = nullptr;
  return taken;
}

class BodyItems {
 public:
  BodyItems() : saved_syntax_only_(ParasSyntaxOnly) {
    PlainOutput = 1;
    ParasSyntaxOnly = 1;
    EnvInitBuiltin(&env);
  }
  ~BodyItems() {
    // The trees hold references on the environment's types: release first.
    rec_.reset();
    EnvFree(&env);
    ParasSyntaxOnly = saved_syntax_only_;
  }
  BodyItems(const BodyItems &) = delete;
  BodyItems &operator=(const BodyItems &) = delete;

  // Parses text, which holds file-scope declarations and ends with one
  // function definition; the body's items (after the opening brace, the
  // closing brace included) are kept in order.
  void Run(const std::string &text) {
    parser_test::ParseOk(text, rec_.get());
    for (const parser_test::Received &r : rec_->items) {
      if (env.at_file_scope == 1) {
        GlobalEnvUpdate(r.item, nullptr, &env);
      } else {
        body_.push_back(r.item);
      }
    }
  }

  // The i-th body item.
  PartialProgram *Item(size_t i) { return body_.at(i); }
  size_t Count() const { return body_.size(); }

  SymbolEnv env{};

 private:
  int32_t saved_syntax_only_;
  std::unique_ptr<parser_test::Recorder> rec_ = std::make_unique<parser_test::Recorder>();
  std::vector<PartialProgram *> body_;
};

}  // namespace stmt_test
