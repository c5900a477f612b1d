/* Controls for the stand-ins that replace Android's services elsewhere. Absent on Android. */
#pragma once

#include "nalvo/common.h"

NALVO_BEGIN_DECLS

/** Receives one log line, on the thread that wrote it. Priorities: 4 info, 5 warning, 6 error. */
typedef void (*NalvoLogSink)(int priority, const char* tag, const char* text);

/** Sends the log to `sink`, or nowhere when it is null, and returns the sink that it replaces. At
 * first the log goes to standard error. */
NALVO_API NalvoLogSink nalvo_host_set_log_sink(NalvoLogSink sink);

/** Sets a system property such as "ro.build.version.sdk". Both texts are copied. Properties that
 * were never set read as empty. Returns 1, or 0 when a text is too long or the table is full.
 *
 * A property that is named like a file of the device, such as "/proc/meminfo", gives the path of a
 * substitute for that file. */
NALVO_API int nalvo_host_set_property(const char* name, const char* value);

NALVO_END_DECLS
