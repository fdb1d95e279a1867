// Linked into every test executable: the build's folders as ZQ_SOURCE_DIR and ZQ_BINARY_DIR when the
// environment does not set them, so a test run by hand finds the programs it starts just as under ctest.

#include <cstdlib>

namespace {
const bool kFoldersSet = [] {
    ::setenv("ZQ_SOURCE_DIR", ZQ_TEST_SOURCE_DIR, 0);
    ::setenv("ZQ_BINARY_DIR", ZQ_TEST_BINARY_DIR, 0);
    return true;
}();
}  // namespace
