# The README's commands.  Each one installs what is missing first.
TEST_BUILD := build/test
RELEASE_BUILD := build/release
JOBS ?= $(shell nproc)

TEST_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	-DKORVEL_SANITIZE=ON -DKORVEL_FUZZ=ON
RELEASE_CONFIG := -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF

.PHONY: deps test demo build-test build-release clean

deps:
	./scripts/install-deps

build-test: deps
	cmake -S . -B $(TEST_BUILD) $(TEST_CONFIG)
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: build-test
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(TEST_BUILD) --output-on-failure -j $(JOBS)

build-release: deps
	cmake -S . -B $(RELEASE_BUILD) $(RELEASE_CONFIG)
	cmake --build $(RELEASE_BUILD) -j $(JOBS)

demo: build-release
	@if [ -x scripts/run-demo ]; then \
		KORVEL_USB_BACKEND=$${KORVEL_USB_BACKEND:-simulator} ./scripts/run-demo $(RELEASE_BUILD); \
	else echo "The main window is not built yet: only the device core and its tests exist."; fi

clean:
	rm -rf build
