// The line-reading process runner of the zq-text tests, for the terminal friend of these runs.
#include "tests/frontends/text/line_process.cpp"
