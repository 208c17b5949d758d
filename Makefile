# Wraps CMake so that nobody needs to know it.
#   make         optimised build/callsift
#   make test    installs what the tests need (tools/setup-test-machine), builds
#                and runs every test, then again under ASan and UBSan, and runs
#                the fuzz target over its corpus and for a minute; then the
#                tests and the corpus again under ThreadSanitizer
#   make thread-sanitized-test   the last of these alone (tree build-tsan)
#   make fuzz    fuzzes the log decoder for FUZZ_SECONDS (default 600)
#   make demo    builds callsift alone and runs it on the bundled sample log
#   make bench   times callsift against bench/floor, xxd -p and cat on generated logs,
#                callsift-diff on generated pairs, and the HTML page of a million
#                records in headless Chromium
#   make install PREFIX=DIR   installs bin/callsift and its manual page (default /usr/local)
#   make package builds the Debian package build/callsift_VERSION_ARCH.deb
#   make windows          cross-builds build-win/callsift.exe with MinGW-w64
#   make package-windows  builds the zip build-win/callsift-VERSION-win64.zip
#   make windows-test     tests the Windows build under Wine (part of make test)
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
SAN_BUILD ?= build-san
TSAN_BUILD ?= build-tsan
FUZZ_SECONDS ?= 600

.PHONY: all configure test setup demo sample install package clean format
.PHONY: sanitized sanitized-test fuzz-check fuzz seed-corpus bench
.PHONY: thread-sanitized thread-sanitized-test
.PHONY: windows package-windows windows-test

# Configures tree $(1) with options $(2). CMake's progress goes to
# $(1)/configure.log; only its lines on parts left out are shown.
define configure_tree
	@mkdir -p $(1)
	cmake -S . -B $(1) $(2) >$(1)/configure.log
	@grep '^-- callsift:' $(1)/configure.log || true
endef

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	$(call configure_tree,$(BUILD),-DCMAKE_BUILD_TYPE=Release)

# SETUP= skips the set-up, for a machine that has everything some other way.
SETUP ?= sh tools/setup-test-machine
test:
	$(SETUP)
	$(MAKE) --no-print-directory all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory windows-test fuzz-check sanitized-test thread-sanitized-test

setup:
	sh tools/setup-test-machine

# A second tree, built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer: the whole test suite again, and the fuzz target.
sanitized:
	$(call configure_tree,$(SAN_BUILD),-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCALLSIFT_SANITIZE=ON -DCALLSIFT_FUZZ=ON)
	cmake --build $(SAN_BUILD) -j $(JOBS)

sanitized-test: sanitized
	cd $(SAN_BUILD) && ctest --output-on-failure -j $(JOBS)

# A third tree, built with clang under ThreadSanitizer, which cannot share a
# tree with AddressSanitizer: the test suite and the fuzz corpus again, with
# the threads watched (the reading ahead, the report's writer, the diff's two
# logs). A race ends the program that has it with a report. Left out: the
# tests labelled whole-tree, which build or package a tree of their own
# without the sanitizer.
TSAN_RUN = TSAN_OPTIONS="halt_on_error=1 $(TSAN_OPTIONS)"
thread-sanitized:
	$(call configure_tree,$(TSAN_BUILD),-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCALLSIFT_THREAD_SANITIZE=ON -DCALLSIFT_FUZZ=ON)
	cmake --build $(TSAN_BUILD) -j $(JOBS)

thread-sanitized-test: thread-sanitized
	cd $(TSAN_BUILD) && $(TSAN_RUN) ctest --output-on-failure -j $(JOBS) -LE whole-tree
	$(TSAN_RUN) $(TSAN_BUILD)/fuzz_log -runs=0 fuzz/corpus
	$(TSAN_RUN) $(TSAN_BUILD)/fuzz_diff -runs=0 fuzz/corpus

# Fuzzing fails on a crash, a sanitizer report, a hang, a leak, or a single
# allocation of 16 MB or more; the input that did it lands in fuzz/findings/.
FUZZ_RUN = $(SAN_BUILD)/fuzz_log -malloc_limit_mb=16 -timeout=10 -artifact_prefix=fuzz/findings/
# callsift-diff on two logs cut from one input; the log corpus seeds it too.
FUZZ_DIFF_RUN = $(SAN_BUILD)/fuzz_diff -malloc_limit_mb=16 -timeout=10 -artifact_prefix=fuzz/findings/diff-

# The checked-in corpus, then a minute of fuzzing from it.
fuzz-check: sanitized
	mkdir -p fuzz/findings $(SAN_BUILD)/fuzz-corpus
	$(FUZZ_RUN) -runs=0 fuzz/corpus
	$(FUZZ_RUN) -max_total_time=60 -verbosity=0 -print_final_stats=1 $(SAN_BUILD)/fuzz-corpus fuzz/corpus
	mkdir -p $(SAN_BUILD)/fuzz-diff-corpus
	$(FUZZ_DIFF_RUN) -runs=0 fuzz/corpus
	$(FUZZ_DIFF_RUN) -max_total_time=30 -verbosity=0 -print_final_stats=1 $(SAN_BUILD)/fuzz-diff-corpus fuzz/corpus

# New inputs collect in fuzz/findings/corpus and seed the next run.
fuzz: sanitized
	mkdir -p fuzz/findings/corpus
	$(FUZZ_RUN) -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 fuzz/findings/corpus fuzz/corpus

# Rewrites the checked-in seed corpus from its builder.
seed-corpus: sanitized
	$(SAN_BUILD)/make_seed_corpus fuzz/corpus

# callsift alone, without the tests and benchmarks; the build's own lines go
# to $(BUILD)/demo-build.log and are shown only when it fails.
demo: configure
	@echo "building $(BUILD)/callsift (its lines in $(BUILD)/demo-build.log)"
	@cmake --build $(BUILD) -j $(JOBS) --target callsift >$(BUILD)/demo-build.log 2>&1 || \
	  { cat $(BUILD)/demo-build.log; echo "make demo: the build failed"; exit 1; }
	$(BUILD)/callsift samples/demo.calllog

# An optimised tree of its own; the generated logs (256 MiB of each profile
# and a 1 GiB one, about 1.75 GiB) are kept in $(BENCH_BUILD)/logs between runs.
BENCH_BUILD ?= build-bench
BENCH_RUNS ?= 9
# Another build's callsift-diff, timed against this one's (bench/diff_bench.sh).
DIFF_BASE ?=
bench:
	$(call configure_tree,$(BENCH_BUILD),-DCMAKE_BUILD_TYPE=Release -DCALLSIFT_TESTS=OFF)
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target callsift callsift-diff floor bench_run \
	  bench_log bench_log_pair hot_paths_bench
	$(BENCH_BUILD)/bench/bench_run --runs $(BENCH_RUNS) --logs $(BENCH_BUILD)/logs \
	  $(BENCH_BUILD)/callsift $(BENCH_BUILD)/bench/floor
	sh bench/diff_bench.sh $(BENCH_BUILD) $(BENCH_BUILD)/logs 128M $(DIFF_BASE)
	/usr/bin/python3 bench/diff_page_bench.py --runs $(BENCH_RUNS) \
	  $(BENCH_BUILD)/logs/diff-page.html || test $$? = 77
	/usr/bin/python3 bench/page_bench.py --runs $(BENCH_RUNS) $(BENCH_BUILD)/callsift \
	  $(BENCH_BUILD)/bench/bench_log $(BENCH_BUILD)/logs || test $$? = 77
	$(BENCH_BUILD)/bench/hot_paths_bench

# DESTDIR, when set, is put in front of PREFIX as usual.
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

package: all
	cmake --build $(BUILD) --target package

# Windows: callsift.exe cross-built with MinGW-w64 in a tree of its own,
# linked statically, its zip, and its tests under Wine. make test runs
# windows-test when MinGW-w64 and Wine are installed.
WIN_BUILD ?= build-win
windows:
	$(call configure_tree,$(WIN_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release)
	cmake --build $(WIN_BUILD) -j $(JOBS)

package-windows: windows
	cmake --build $(WIN_BUILD) --target package

# Compares callsift.exe with the Linux build's callsift, which it builds first.
windows-test:
	@if sh tests/windows_test.sh check; then \
	  $(MAKE) --no-print-directory all package-windows && \
	  sh tests/windows_test.sh run $(BUILD) $(WIN_BUILD); \
	fi

# Rewrites the sample logs from their builders (a test checks they agree).
sample: all
	$(BUILD)/make_demo_log samples/demo.calllog
	$(BUILD)/make_demo_log --every-call samples/every-call.calllog

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf $(BUILD) $(SAN_BUILD) $(TSAN_BUILD) $(WIN_BUILD)
