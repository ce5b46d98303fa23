# The front door: `make run` and `make test` install what is missing, build and go.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
ifeq ($(CI),true)
  CMAKE_FLAGS += -DGRIDSNAP_WERROR=ON
endif

.PHONY: all deps configure build run test bench clean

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
bench: deps
	@cmake -S . -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release -DGRIDSNAP_BENCH=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target paint_bench startup_gridsnap startup_bare_qt
	@python3 bench/run.py $(BENCH_DIR)

clean:
	rm -rf $(BUILD_DIR)
