// The signal (SIGTERM or SIGINT) that ended a run: the screens note it when
// it arrives, and the program, once everything is cleaned up, ends by that
// same signal, so its parent sees "terminated by signal 15" as with any
// other program that does not catch it.
#pragma once

// Keeps the first signal noted; safe inside a signal handler.
void NoteStopSignal(int nSignal);

// The signal noted, or 0.
int GetStopSignal();

// When a signal was noted: flushes the output streams, restores the
// signal's default action and raises it again (no return). Otherwise returns.
void EndByStopSignal();
