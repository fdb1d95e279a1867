// The line-reading process runner of the zq-text tests, built into this executable as well.
#include "tests/frontends/text/line_process.cpp"
