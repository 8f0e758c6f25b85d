// Runs the inline-asm analysis, the template parser and the ALU on real
// inputs:
//
//   tool_asm [--arch 32|64] [--endian big|little] MODE ...   (default 64, little)
//
//   units FILE     per unit in id order:
//                    unit ID operands N outputs O groups G volatile V clobbers 0xMASK cc C memory M
//                    opK group G kind K dir D output O early E match M name NAME[ address OBJ+OFF]
//                    groupG first F kind K dir D name NAME
//                    symbol object OBJ offset OFF pos P rip R      (list order)
//   program FILE   per unit "program ID cyclic C", then per instruction
//                    iN NAME target T|- live FLAGS|- ; operands or text
//   alu MNEMONIC D S [CF OF ZF SF PF AF]    (flags 0, 1 or u; default u)
//                    result R CF x OF x ZF x SF x PF x AF x
//   jcc MNEMONIC CF OF ZF SF PF AF           taken 1 | taken 0 | none
//   exec FILE      runs every asm statement once its function's body is
//                  checked, with the executor's trace on, on one C state:
//                  every scalar variable bound to its address and stored
//                  there with the value V_<name> (a pointer to a scalar
//                  also pointing at a cell holding T_<name>); then prints
//                  "successors N", each successor, and the report's
//                  warnings with their notes
//
// FILE goes through the front end and the body checks as tool_semcheck's do.
// With "-" in place of their arguments, alu and jcc read one case per line
// from standard input. Errors take the fatal path (stderr, status 1).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "SymExec/Paras.h"
#include "SymExec/SymExec/InlineAsm.h"
#include "SymExec/SymExec/InlineAsmAlu.h"
#include "SymExec/SymExec/InlineAsmAssertion.h"
#include "SymExec/SymExec/InlineAsmProgram.h"
#include "SymExec/SymExec/LocalList.h"
#include "SymExec/SymExec/Witness.h"
#include "SymExec/middle_end/SymExecutor.h"
#include "assertions/assertion.h"
#include "assertions/binder.h"
#include "assertions/inner_format.h"
#include "assertions/prop.h"
#include "common/trace.h"
#include "compiler/logic_type.h"
#include "semantics/nimbratype.h"
#include "SymExec/VerifyReport.h"
#include "assertions/const_fold.h"
#include "assertions/expr_val.h"
#include "common/diag.h"
#include "common/hashmap.h"
#include "common/list.h"
#include "frontend/include.h"
#include "frontend/inline_asm.h"
#include "semantics/bigconst.h"
#include "semantics/env.h"
#include "semantics/pipeline.h"
#include "semantics/prelude.h"

namespace {

[[noreturn]] void Usage() {
  fprintf(stderr,
          "usage: tool_asm [--arch 32|64] [--endian big|little] units FILE | program FILE | alu "
          "MNEMONIC D S [CF OF ZF SF PF AF] | jcc MNEMONIC CF OF ZF SF PF AF (or - for stdin) | exec "
          "FILE\n");
  exit(2);
}

const char *NameOf(uint32_t id, SymbolEnv *env) {
  ProgVar *var = EnvFindProgVarById(static_cast<int32_t>(id), env);
  return var != nullptr && var->name != nullptr ? var->name : "?";
}

// Units with ids from `from` on, in id order.
std::vector<AsmUnit *> Units(SymbolEnv *env, uint32_t from = 1) {
  std::vector<AsmUnit *> units;
  for (uint32_t id = from; id < env->tables.next_id; id++) {
    int found = 0;
    void *unit = HashMapFind(env->tables.asm_units, IntToHashKey(static_cast<int32_t>(id)), &found);
    if (found) units.push_back(static_cast<AsmUnit *>(unit));
  }
  return units;
}

void PrintUnits(SymbolEnv *env) {
  for (AsmUnit *u : Units(env)) {
    printf("unit %u operands %u outputs %u groups %u volatile %u clobbers 0x%X cc %u memory %u\n",
           u->id, u->operand_count, u->output_count, u->group_count, u->is_volatile,
           u->clobber_mask, u->clobber_cc, u->clobber_memory);
    for (uint32_t i = 0; i < u->operand_count; i++) {
      const AsmOperand *op = &u->operands[i];
      printf("op%u group %u kind %d dir %d output %d early %d match %d name %s", op->number,
             op->group, op->kind, op->direction, op->output, op->early_clobber, op->matching,
             op->annotation != nullptr ? op->annotation->name : "-");
      if (op->object_id != 0) {
        printf(" address %s%+lld", NameOf(static_cast<uint32_t>(op->object_id), env),
               static_cast<long long>(op->object_offset));
      }
      printf("\n");
    }
    for (uint32_t g = 0; g < u->group_count; g++) {
      const AsmOperandGroup *group = &u->groups[g];
      printf("group%u first %u kind %d dir %d name %s\n", g, group->first, group->kind,
             group->direction, group->name != nullptr ? group->name : "-");
    }
    for (const AsmSymbolRef *r = u->symbols; r != nullptr; r = r->next) {
      printf("symbol object %s offset %lld pos %u rip %d\n", NameOf(r->object_id, env),
             static_cast<long long>(r->offset), r->position, r->rip);
    }
  }
}

std::string Folded(const ExprVal *term, SymbolEnv *env) {
  if (term == nullptr) return "u";
  BigConst *value = ConstantFold(term, env);
  if (value == nullptr) return "?";
  bool negative = value->sign == 0;
  if (negative) BigConstNegate(value);
  uint64_t magnitude = 0;
  std::string text;
  if (BigConstToUint64IfFits(value, &magnitude)) {
    text = (negative ? "-" : "") + std::to_string(magnitude);
  } else {
    if (negative) BigConstNegate(value);
    char *hex = BigConstToHexString(value);
    text = hex;
    free(hex);
  }
  BigConstFree(value);
  return text;
}

std::string Operand(const AsmInstrOperand *op, SymbolEnv *env) {
  std::string s;
  if (op->symbol_kind != ASM_SYM_NONE) {
    s = std::string(op->symbol_kind == ASM_SYM_ADDRESS ? "$sym" : "sym(%rip)") + "+" +
        std::to_string(op->displacement);
    if (op->member >= 0) s += "=%" + std::to_string(op->member);
    return s;
  }
  if (op->immediate) {
    if (op->member >= 0) return "$%" + std::to_string(op->member);
    return "$" + Folded(op->value, env);
  }
  if (op->absolute) return "abs " + std::to_string(op->displacement);
  if (op->memory) {
    s = std::to_string(op->displacement) + "(";
    if (!op->base_less) s += "%" + std::to_string(op->member);
    if (op->index >= 0) s += ",%" + std::to_string(op->index) + "," + std::to_string(op->scale);
    return s + ")";
  }
  return "%" + std::to_string(op->member);
}

std::string Flags(uint32_t set) {
  std::string s;
  for (int32_t f = 0; f < kAsmFlagCount; f++) {
    if ((set & (1u << f)) == 0) continue;
    if (!s.empty()) s += ",";
    s += AsmFlagName(f);
  }
  return s.empty() ? "-" : s;
}

// Units whose programs were printed have ids below this.
uint32_t printed_below = 1;

// The templates are parsed when their function's body is complete, as the
// executor would, so that refusals name the file.
void PrintPrograms(func_info *, ASTBuilder *, PSTreeNode *, SymbolEnv *env) {
  std::vector<AsmUnit *> units = Units(env, printed_below);
  printed_below = env->tables.next_id;
  for (AsmUnit *u : units) {
    AsmProgram *parsed = AsmTemplateParse(u, env);
    AsmProgram *program = AsmProgramCopy(parsed);
    AsmProgramFree(parsed);
    printf("program %u cyclic %d\n", u->id, program->cyclic);
    for (const AsmInstr *i = program->head; i != nullptr; i = i->next) {
      const char *name = i->kind == ASM64_MOVQ && i->source.movabs ? "movabsq" : AsmMnemonicName(i->kind);
      std::string target = i->target != 0 ? std::to_string(i->target) : "-";
      printf("i%u %s target %s live %s", i->index, name, target.c_str(), Flags(i->live).c_str());
      if (i->kind == ASM_LABEL || (i->kind >= ASM_JMP && i->kind <= ASM_JAE)) {
        printf(" ; %s", i->text);
      } else if (i->kind != ASM_ANNOTATION) {
        printf(" ; %s, %s", Operand(&i->source, env).c_str(), Operand(&i->destination, env).c_str());
      }
      printf("\n");
    }
    AsmProgramFree(program);
  }
}

// ---- exec ----------------------------------------------------------------------

bool ScalarNt(const Nimbratype *t) {
  return t != nullptr && ((t->t >= NT_INT8 && t->t <= NT_INT64) || t->t == NT_POINTER);
}

ExprVal *FreshValue(const std::string &name, SymbolEnv *env) {
  LogicVar *v = EnvNewLogicVar(LOGIC_FREE, name.c_str(), env);
  LogicVarTypeSetMono(v, CoreTypeNewFreeRef(1));
  return ExprValNewVar(v->id);
}

// The C state of exec: every scalar variable known so far.
Assertion *ExecState(SymbolEnv *env) {
  Assertion *a = AssertionNew();
  for (uint32_t id = 1; id < env->tables.next_id; id++) {
    ProgVar *var = EnvFindProgVarById(static_cast<int32_t>(id), env);
    if (var == nullptr || var->name == nullptr || var->addr_id == 0 || var->func != nullptr) continue;
    Nimbratype *type = TransType(var->ctype);
    if (!ScalarNt(type)) {
      NimbratypeFree(type);
      continue;
    }
    ExprVal *addr = ExprValNewVar(var->addr_id);
    LocalInsert(var->id, addr, a->local_list);
    ExprVal *value = FreshValue(std::string("V_") + var->name, env);
    if (type->t == NT_POINTER && ScalarNt(type->pointee)) {
      AssertionAddSep(a, SepNewDataAt(ExprValDeepCopy(value), NimbratypeDeepCopy(type->pointee),
                                      FreshValue(std::string("T_") + var->name, env)));
    }
    AssertionAddSep(a, SepNewDataAt(addr, type, value));
  }
  return a;
}

void ExecUnits(func_info *, ASTBuilder *, PSTreeNode *, SymbolEnv *env) {
  std::vector<AsmUnit *> units = Units(env, printed_below);
  printed_below = env->tables.next_id;
  for (AsmUnit *u : units) {
    ExecOutcome out{nullptr, nullptr};
    InlineAsmInvocationExec(&out, AssertionListAppend(ExecState(env), nullptr), u, env, nullptr);
    int32_t n = 0;
    for (AssertionList *l = out.states; l != nullptr; l = l->next) n++;
    printf("successors %d\n", n);
    for (AssertionList *l = out.states; l != nullptr; l = l->next) {
      char *text = AssertionToStrInner(l->assertion, env);
      printf("%s\n--\n", text);
      free(text);
    }
    AssertionListFree(out.states);
    WitnessSetFree(out.witnesses);
  }
}

void PrintWarnings() {
  for (const Diagnostic *d = VerifyReportCurrent()->diagnostics; d != nullptr; d = d->next) {
    if (d->severity != DIAG_WARNING) continue;
    printf("warning: %s\n", d->message != nullptr ? d->message : "");
    for (const StringListNode *n = d->notes != nullptr ? d->notes->head : nullptr; n != nullptr; n = n->next) {
      printf("note: %s\n", n->str != nullptr ? n->str : "");
    }
  }
}

int32_t KindOf(const std::string &name) {
  for (int32_t k = 0; k <= ASM64_LEAQ; k++) {
    if (name == AsmMnemonicName(k)) return k;
  }
  FatalCliError("tool_asm: unknown mnemonic `%s'", name.c_str());
}

ExprVal *Number(const std::string &text) {
  const char *t = text.c_str();
  bool negative = *t == '-';
  if (negative) t++;
  char *end = nullptr;
  errno = 0;
  unsigned long long magnitude = strtoull(t, &end, 0);
  if (*t == '\0' || *end != '\0' || errno != 0) FatalCliError("tool_asm: bad number `%s'", text.c_str());
  ExprVal *v = ExprValNewConst(magnitude);
  return negative ? ExprValNewUnop(EXPR_UNOP_NEG, v) : v;
}

ExprVal *FlagValue(const std::string &text) {
  if (text == "u") return nullptr;
  if (text == "0" || text == "1") return ExprValNewConst(text == "1" ? 1 : 0);
  FatalCliError("tool_asm: a flag is 0, 1 or u, not `%s'", text.c_str());
}

void Alu(const std::vector<std::string> &args, SymbolEnv *env) {
  if (args.size() != 3 && args.size() != 9) FatalCliError("tool_asm: alu MNEMONIC D S [6 flags]");
  int32_t kind = KindOf(args[0]);
  AsmFlags flags{};
  for (size_t f = 0; args.size() == 9 && f < 6; f++) flags.flag[f] = FlagValue(args[3 + f]);
  ExprVal *d = Number(args[1]);
  ExprVal *s = Number(args[2]);
  if (kind >= ASM32_SHL && kind <= ASM32_SAR) {
    BigConst *count = ConstantFold(s, env);
    count = BigConstUnsignedLastNBits(count, BigConstFromUint64(5));
    ExprValFree(s);
    s = ExprValFromConstant(count);
  }
  ExprVal *result = AsmAluExec(kind, d, s, &flags, env);
  printf("result %s", Folded(result, env).c_str());
  for (int32_t f = 0; f < kAsmFlagCount; f++) {
    printf(" %s %s", AsmFlagName(f), Folded(flags.flag[f], env).c_str());
  }
  printf("\n");
  ExprValFree(result);
  ExprValFree(d);
  ExprValFree(s);
  AsmFlagsClear(&flags);
}

void Jcc(const std::vector<std::string> &args, SymbolEnv *env) {
  if (args.size() != 7) FatalCliError("tool_asm: jcc MNEMONIC CF OF ZF SF PF AF");
  int32_t kind = KindOf(args[0]);
  AsmFlags flags{};
  for (size_t f = 0; f < 6; f++) flags.flag[f] = FlagValue(args[1 + f]);
  ExprVal *taken = AsmJccCondition(kind, &flags);
  if (taken == nullptr) {
    printf("none\n");
  } else {
    printf("taken %s\n", Folded(taken, env).c_str());
  }
  ExprValFree(taken);
  AsmFlagsClear(&flags);
}

void Cases(const std::vector<std::string> &args, SymbolEnv *env,
           void (*run)(const std::vector<std::string> &, SymbolEnv *)) {
  if (!(args.size() == 1 && args[0] == "-")) {
    run(args, env);
    return;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (row.empty()) continue;
    run(row, env);
  }
}

}  // namespace

int main(int argc, char **argv) {
  VerifyReportInstallSink();
  ParasSyntaxOnly = 1;
  ParasArch = 64;
  ParasEndian = "little";
  int i = 1;
  for (; i + 1 < argc && strncmp(argv[i], "--", 2) == 0; i += 2) {
    std::string value = argv[i + 1];
    if (strcmp(argv[i], "--arch") == 0 && (value == "32" || value == "64")) {
      ParasArch = atoi(argv[i + 1]);
    } else if (strcmp(argv[i], "--endian") == 0 && (value == "big" || value == "little")) {
      ParasEndian = value == "big" ? "big" : "little";
    } else {
      Usage();
    }
  }
  if (i >= argc) Usage();
  std::string mode = argv[i++];
  std::vector<std::string> args(argv + i, argv + argc);
  SymbolEnv env{};
  if (mode == "exec") {
    if (args.size() != 1) Usage();
    InstallLocalListCallbacks();
    SetIncludeFolders(StringListNew());
    SetCurrentInputPath(args[0].c_str());
    VerifyReportSetEnvironment(VerifyReportCurrent(), &env);
    SemanticSetBodyHooks(BodyDriverHooks{nullptr, ExecUnits});
    ExecInfoOutput = 1;
    SemanticCheckFile(args[0].c_str(), &env);
    ExecInfoOutput = 0;
    PrintWarnings();
    VerifyReportSetEnvironment(VerifyReportCurrent(), nullptr);
    SetIncludeFolders(nullptr);
    SetCurrentInputPath(nullptr);
  } else if (mode == "units" || mode == "program") {
    if (args.size() != 1) Usage();
    SetIncludeFolders(StringListNew());
    SetCurrentInputPath(args[0].c_str());
    VerifyReportSetEnvironment(VerifyReportCurrent(), &env);
    if (mode == "program") SemanticSetBodyHooks(BodyDriverHooks{nullptr, PrintPrograms});
    SemanticCheckFile(args[0].c_str(), &env);
    if (mode == "units") PrintUnits(&env);
    VerifyReportSetEnvironment(VerifyReportCurrent(), nullptr);
    SetIncludeFolders(nullptr);
    SetCurrentInputPath(nullptr);
  } else if (mode == "alu" || mode == "jcc") {
    EnvInitBuiltin(&env);
    Cases(args, &env, mode == "alu" ? Alu : Jcc);
  } else {
    Usage();
  }
  EnvFree(&env);
  return 0;
}
