#pragma once
// Where the tests find the checkout and the build: the source folder, the build folder, the test
// fixtures and the built programs. The paths live in one generated file of the test support library
// (tests/CMakeLists.txt), not on every test file's command line, so that a test object compiles the
// same in any checkout and the compiler cache serves it to every other checkout of the tree.

namespace vorn::test {

const char* sourceDir();
const char* binaryDir();
const char* fixturesDir();
const char* binDir();

}  // namespace vorn::test

#define VORN_SOURCE_DIR (::vorn::test::sourceDir())
#define VORN_BINARY_DIR (::vorn::test::binaryDir())
#define VORN_FIXTURES_DIR (::vorn::test::fixturesDir())
#define VORN_BIN_DIR (::vorn::test::binDir())
