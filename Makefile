# Coffrel: `make run` builds and starts the program, `make test` builds and runs every test.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build program run test bench dictionary asan asan-test fuzz format clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program and the modules it loads, none of the tests (`make test` builds those).
program: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target coffrel

# The dictionary file the readers look words up in, made once from the Unicode Han database (package
# unicode-data) and CC-CEDICT-format word lists: those named in DICT_WORDS, else the CC-CEDICT list fetched and
# checked against its pinned digest by scripts/fetch-words (without it, Chinese words are looked up in vain).
# Remade by `make dictionary FORCE=1`.
COFFREL_HOME_DIR ?= $(if $(COFFREL_HOME),$(COFFREL_HOME),$(HOME)/.local/share/Coffrel)
DICT_FILE := $(COFFREL_HOME_DIR)/data/中英字词库.mdb
UNIHAN := /usr/share/unicode
DICT_WORDS ?=

dictionary: configure
	@if [ -f "$(DICT_FILE)" ] && [ -z "$(FORCE)" ]; then exit 0; fi; \
	cmake --build $(BUILD_DIR) -j $(JOBS) --target coffrel_makedict >/dev/null || exit 1; \
	if [ ! -f $(UNIHAN)/Unihan_Readings.txt.bz2 ]; then \
	  echo "dictionary: no Unihan data (package unicode-data); the readers will say the dictionary is missing"; exit 0; fi; \
	tmp=$$(mktemp -d); \
	for f in Readings IRGSources Variants; do \
	  [ -f $(UNIHAN)/Unihan_$$f.txt.bz2 ] && bzcat $(UNIHAN)/Unihan_$$f.txt.bz2 > $$tmp/Unihan_$$f.txt; done; \
	lists="$(DICT_WORDS)"; \
	if [ -z "$$lists" ]; then lists=$$(bash scripts/fetch-words $(BUILD_DIR)/words) || \
	  echo "dictionary: no Chinese word list; Chinese words will have no explanation"; fi; \
	words=""; for w in $$lists; do words="$$words --words $$w"; done; \
	$(BUILD_DIR)/src/viewers/coffrel_makedict "$(DICT_FILE)" --radicals $(UNIHAN)/CJKRadicals.txt $$words $$tmp/Unihan_*.txt; \
	rc=$$?; rm -rf $$tmp; exit $$rc

run: program dictionary
	$(BUILD_DIR)/coffrel

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	@cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DCOFFREL_TESTS=OFF -DCOFFREL_BENCH=ON >/dev/null
	@cmake --build build-bench -j $(JOBS)
	@bash scripts/run-bench build-bench

asan:
	$(MAKE) build BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS=-DCOFFREL_ASAN=ON

# Memory that system libraries keep for themselves (pango's and fontconfig's font caches, QtPdf, cairo, ...) is
# named function by function in the suppressions file, each with why it is not ours. The system libraries are built
# without frame pointers, so allocation stacks are unwound in full (fast_unwind_on_malloc=0, about 1.5 times
# slower), and deep enough for fontconfig's recursive rule matching (malloc_context_size), to reach the names those
# rules match; the tests on a display draw with a Mesa driver that allows it (tests/support/test_main.cpp), and the
# browser-engine tests add their own rule (tests/viewers/display/SanitizerRules.cpp). The runtime's watch of
# dynamic thread-local blocks is off (intercept_tls_get_addr=0): GCC's, up to version 13, takes a block that a
# newer glibc made for one laid out as glibc 2.19 did when its address falls on a certain offset in its page, reads
# a range from the words before it, and the leak check then dies scanning that range ("Tracer caught signal 11"),
# now and then, at the exit of a test that had passed.
asan-test:
	LSAN_OPTIONS=suppressions=$(CURDIR)/cmake/lsan-suppressions.txt:print_suppressions=0 \
	ASAN_OPTIONS=fast_unwind_on_malloc=0:malloc_context_size=100:intercept_tls_get_addr=0 QT_QUICK_BACKEND=software QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
	  $(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS=-DCOFFREL_ASAN=ON

# The fuzz targets as libFuzzer programs (clang) in build-fuzz/fuzz/. A run starts from the target's seeds (which
# `make test` runs each target over once) and keeps what it finds in a folder of its own, e.g.
#   mkdir -p /tmp/corpus && build-fuzz/fuzz/fuzz_archive_walk -max_total_time=120 -timeout=10 /tmp/corpus fuzz/seeds/archive_walk
# (fuzz_library_file writes its seed first: COFFREL_FUZZ_SEED=/tmp/seeds/lib.cfk build-fuzz/fuzz/fuzz_library_file).
fuzz: deps
	@cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	  -DCMAKE_CXX_COMPILER=clang++ -DCOFFREL_TESTS=OFF -DCOFFREL_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD_DIR) build-asan build-bench build-fuzz
