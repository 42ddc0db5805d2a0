BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: bootstrap configure build test demo clean

bootstrap:
	bash scripts/bootstrap

configure: bootstrap
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The demo builds only the command line it runs (the executable and its command module), not the
# tests and benchmarks; the floor check comes along as it does with every build.
demo: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target quorvel qv_floor_check
	$(BUILD_DIR)/cli/quorvel facetor samples/sample.png -o $(BUILD_DIR)/sample.svg

clean:
	rm -rf $(BUILD_DIR)
