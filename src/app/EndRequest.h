#pragma once

// Whether a signal (SIGTERM, SIGINT, SIGHUP) has asked the program to end. Set by the signal handler
// itself, so it is seen at once by a long run on the main thread that does not process events (the
// printing of many orders), which then stops between two of its steps and leaves nothing behind.
// Any thread may read it.
bool endRequested();

// For the signal handler (async-signal-safe) and for its owner, which clears it when it goes.
void requestEnd();
void clearEndRequest();
