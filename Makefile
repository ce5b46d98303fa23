# The front door: `make run` and `make test` install what is missing, build and go.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DGRIDSNAP_WERROR=ON
endif

.PHONY: all deps configure build run test bench clean test-sanitize fuzz test-valgrind

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@if [ -x $(BUILD_DIR)/gridsnap ]; then exec ./$(BUILD_DIR)/gridsnap; \
	else echo "make run: the window is not built yet ($(BUILD_DIR)/gridsnap is missing)" >&2; exit 1; fi

test: build
	@ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Benchmarks in a Release build of their own, then one `ratio NAME VALUE` line
# per comparison.
BENCH_DIR ?= build-bench
bench:
	@bash scripts/install-deps python3
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DGRIDSNAP_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target paint_bench startup_gridsnap startup_bare_qt
	@python3 bench/run.py $(BENCH_DIR)

# The whole suite, window tests included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of its own. Any report fails the
# run, and nothing is suppressed.
ASAN_DIR ?= build-asan
SANITIZE_ENV = \
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:print_stacktrace=1:detect_stack_use_after_return=1:check_initialization_order=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
test-sanitize: deps
	@cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRIDSNAP_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@$(SANITIZE_ENV) cmake --build $(ASAN_DIR) -j $(JOBS)
	@$(SANITIZE_ENV) ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS)

# libFuzzer targets, built with clang in their own project (fuzz/), each run
# for FUZZ_SECONDS. The number of inputs each executed is printed and kept in
# $(FUZZ_DIR)/fuzz-summary.txt.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?= strtoint canvas pointfile
fuzz: deps
	@cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	@bash fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# The unit tests of the layers below the window under valgrind's memcheck:
# any memory error, or any leak other than memory still reachable at exit,
# fails the run. The window tests are left out; Qt under valgrind is slow and
# they already run under the sanitizers.
VG_DIR ?= build-vg
VG_TEST_DIRS = runtime canvas figure pointfile
VALGRIND = valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes --quiet
test-valgrind:
	@bash scripts/install-deps valgrind
	@cmake -S . -B $(VG_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(VG_DIR) -j $(JOBS)
	@set -e; for t in $$(find $(addprefix $(VG_DIR)/tests/,$(VG_TEST_DIRS)) -maxdepth 1 -type f -perm -u+x | sort); do \
	  echo "valgrind: $$t"; $(VALGRIND) $$t --gtest_brief=1; done

clean:
	rm -rf $(BUILD_DIR)
