#pragma once

// Whether a thread of this process was left inside a database call (a server
// that would not let go, a lookup that outlived its wait). Such a program
// ends with _Exit once its output is flushed: its static destructors would
// tear the database driver down under that thread, and the two could
// deadlock or crash.
void NoteHistoryThreadLeftRunning();
bool HistoryThreadLeftRunning();
