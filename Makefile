# The commands of the README: `make run`, `make tools` and `make test`; `make bench` (the
# worker and the checker against gcc), `make fuzz`; for the solver,
# `make smt-difftest` (N formulas per fragment from SEED) and `make smt-bench`
# (SMT_BENCH_ARGS="--n 10" for a short run), `make smt-corpus`;
# for the strategy solver with the shipped rules, `make strategy-bench`; for the
# preprocessor, `make pp-difftest` (N generated programs from SEED against gcc -E).
SHELL := /bin/bash
JOBS  := $(shell nproc 2>/dev/null || echo 2)

.PHONY: run tools test bench deps release asan clean fuzz smt-difftest smt-bench smt-tools strategy-bench \
        bench-verify asm-diff-sweep smt-corpus pp-difftest

N    ?= 1000
SEED ?= 1

run: deps release
	./build/release/varnel examples

# varnel and the test-only verifier of one file, with optimisation:
# build/release/varnel and build/release/tests/tool_verify.
tools: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target varnel tool_verify

test: deps asan
	cd build/asan && ctest --output-on-failure -j $(JOBS)

# Speed against gcc -fsyntax-only on generated corpora (not part of make test).
bench: deps release
	@command -v python3 >/dev/null || { echo "make bench needs python3" >&2; exit 1; }
	cmake --build build/release -j $(JOBS) --target tool_semcheck
	python3 bench/bench.py --varnel build/release/varnel \
	  --semcheck build/release/tests/tool_semcheck $(BENCH_ARGS)

release:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target varnel

# The solver's test programs, built with optimisation.
smt-tools:
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target tool_smtdiff tool_entaildiff tool_smtbench

smt-difftest: deps smt-tools
	./build/release/tests/tool_smtdiff --n $(N) --seed $(SEED)
	./build/release/tests/tool_entaildiff --n $(N) --seed $(SEED)
	./build/release/tests/tool_entaildiff --n $(N) --seed $(SEED) --operators

# N generated preprocessor programs from SEED against gcc -E with its line
# markers (not part of make test, which runs fixed seeds): the count of
# programs, stops by cause and mismatches by form; PP_DIFFTEST_ARGS=--show
# prints each mismatch with its program.
pp-difftest: deps
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON
	cmake --build build/asan -j $(JOBS) --target tool_ppdiff tool_preproc
	./build/asan/tests/tool_ppdiff --n $(N) --seed $(SEED) $(PP_DIFFTEST_ARGS)

smt-bench: deps smt-tools
	./build/release/tests/tool_smtbench --corpus tests/smt/corpus $(SMT_BENCH_ARGS)

# Writes tests/smt/corpus/verify_cases.smt again: the questions the checks of
# the tool_verify corpus put to the solver (bench/smt_corpus.py).
smt-corpus: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target tool_verify
	python3 bench/smt_corpus.py --tool $(CURDIR)/build/release/tests/tool_verify \
	  --cases tests/SymExec/verify_cases --out tests/smt/corpus/verify_cases.smt

# Time per entailment and rule applications per second of the strategy solver
# with the shipped rules, beside unification, on generated goals (not part of
# make test). STRATEGY_BENCH_ARGS="--rounds R --max-cells N" shortens a run.
strategy-bench: deps
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target tool_strategybench
	./build/release/tests/tool_strategybench $(STRATEGY_BENCH_ARGS)

# The inline-asm model against the processor with a twin for every input
# and the sweep tuples of every case (not part of make test).
asm-diff-sweep: deps asan
	cd build/asan && ORVO_ASM_DIFF_SWEEP=1 ./tests/SymExec_tests --gtest_filter='Groups/AsmDiffTest.*'

# Verification time of tool_verify in the release build (not part of make
# test): per function of its corpus the median and maximum over VERIFY_ROUNDS
# runs; then generated shapes of one function at growing sizes (user CPU,
# peak memory, growth exponent) and one file of N copies of a small function
# (time per function, peak memory). VERIFY_SHAPE_ROUNDS runs per figure;
# VERIFY_SHAPE_ARGS="--only switch,elseif" or "--timeout 60" narrows a run.
VERIFY_ROUNDS ?= 5
VERIFY_SHAPE_ROUNDS ?= 3
bench-verify: deps
	@[ -x /usr/bin/time ] || { [ "$$(id -u)" = 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq time </dev/null; } || echo "without /usr/bin/time (apt-get install time) the peak memory figures have a floor" >&2
	cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS) --target tool_verify
	python3 bench/bench_verify.py --tool $(CURDIR)/build/release/tests/tool_verify \
	  --corpus tests/SymExec/verify_cases --rounds $(VERIFY_ROUNDS)
	python3 bench/bench_verify.py --tool $(CURDIR)/build/release/tests/tool_verify \
	  --shapes --copies --rounds $(VERIFY_SHAPE_ROUNDS) $(VERIFY_SHAPE_ARGS)

asan:
	cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON
	cmake --build build/asan -j $(JOBS)

# The worker's fuzz target (clang, libFuzzer, ASan and UBSan), run for
# FUZZ_TIME seconds over a corpus seeded from the examples and the test
# fixtures. Not part of `make test`; findings land in build/fuzz/.
FUZZ_TIME ?= 60
FUZZ_SEEDS := examples tests/checker/e2e_fixtures tests/checker/fingerprint_corpus \
              tests/frontend/scanner_cases

fuzz: deps
	@command -v clang++ >/dev/null || { [ "$$(id -u)" = 0 ] && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq clang </dev/null; } || { echo "make fuzz needs clang: apt-get install -y clang" >&2; exit 1; }
	cmake -S tests/fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build/fuzz -j $(JOBS) --target fuzz_worker
	mkdir -p build/fuzz/corpus
	./build/fuzz/fuzz_worker -max_total_time=$(FUZZ_TIME) -timeout=30 -detect_leaks=0 \
	  -close_fd_mask=3 -artifact_prefix=build/fuzz/ build/fuzz/corpus $(FUZZ_SEEDS)

# Installs the Debian packages that are missing, running apt-get update once.
deps:
	@missing=""; \
	command -v cmake >/dev/null || missing="$$missing cmake"; \
	command -v ninja >/dev/null || missing="$$missing ninja-build"; \
	command -v g++ >/dev/null || missing="$$missing g++"; \
	command -v flex >/dev/null || missing="$$missing flex"; \
	command -v bison >/dev/null || missing="$$missing bison"; \
	command -v z3 >/dev/null || missing="$$missing z3"; \
	command -v cvc5 >/dev/null || missing="$$missing cvc5"; \
	command -v coqc >/dev/null || missing="$$missing coq"; \
	[ -f /usr/include/gtest/gtest.h ] || missing="$$missing libgtest-dev"; \
	[ -f /usr/include/gmp.h ] || [ -f /usr/include/x86_64-linux-gnu/gmp.h ] || missing="$$missing libgmp-dev"; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" != 0 ]; then \
	    echo "Missing packages; run: sudo apt-get update && sudo apt-get install -y$$missing" >&2; \
	    exit 1; \
	  fi; \
	  echo "Installing:$$missing"; \
	  export DEBIAN_FRONTEND=noninteractive; \
	  apt-get update -qq && apt-get install -y -qq$$missing </dev/null; \
	fi

clean:
	rm -rf build
