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

demo: build
	$(BUILD_DIR)/cli/quorvel facetor samples/sample.png -o $(BUILD_DIR)/sample.svg

clean:
	rm -rf $(BUILD_DIR)
