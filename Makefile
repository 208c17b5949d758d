# Wraps CMake so that nobody needs to know it.
#   make         optimised build/callsift
#   make test    builds and runs every test
#   make demo    runs callsift on the bundled sample log
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure test demo sample clean format

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

test: all
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: all
	$(BUILD)/callsift samples/demo.calllog

# Rewrites the sample log from its builder (a test checks the two agree).
sample: all
	$(BUILD)/make_demo_log samples/demo.calllog

format:
	clang-format -i $$(git ls-files '*.cc' '*.h')

clean:
	rm -rf $(BUILD)
