// What the process settles before anything else: its standard descriptors and the signals that would end it unasked.
#pragma once

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null (0 for
// reading, 1 and 2 for writing), so that no file the run opens later takes
// the number of a standard stream and receives the screen's lines; and has
// SIGPIPE and SIGXFSZ ignored, so that a closed pipe on a standard stream,
// or a file grown to the process's size limit, is a failed write like any
// other (EPIPE, EFBIG), handled as a full disk is. Call first, before anything is opened. False when
// /dev/null cannot be opened (errno set); the descriptors are then as they
// were, except those already mended.
bool PrepareProcess();
