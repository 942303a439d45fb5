/*
 * Passes each line to GLib as an argument of "%s", so percent signs stay literal.
 */
#include "gtk/StructuredSystemLog.h"

#include <glib.h>

#include <string>

namespace kestrino::gtk {

void StructuredSystemLog::write(std::string_view line) {
    // A string_view need not end in a null byte, which %s requires.
    const std::string text(line);
    g_log_structured("Kestrino", G_LOG_LEVEL_MESSAGE, "MESSAGE", "%s", text.c_str());
}

}  // namespace kestrino::gtk
