// Linked into Kestrino's entry only in a build configured with KESTRINO_LAUNCH_TRACE, so that
// the product's own files never include the benchmark's trace.
#include "launch_trace.h"

extern "C" void kestrino_install_launch_trace() {
    launch_trace_install();
}

extern "C" void kestrino_launch_trace_mark(const char* event) {
    launch_trace_mark(event);
}
