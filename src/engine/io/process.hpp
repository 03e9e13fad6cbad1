#pragma once

#include <string>

namespace engine {

// Settings of the running process that keep what the app holds to its own user: the files
// it creates are private, its memory (the session token in it) never lands in a core
// dump, and a stop signal ends it between two frames rather than in the middle of one.
class Process {
public:
    // Files and folders created from now on give group and others no rights (umask 077).
    static void KeepNewFilesPrivate();
    // No core file, and no other process of the same user may read its memory (core size
    // limit 0, not dumpable). False, with the reason in `error`, unless both read back so.
    static bool DisableCoreDumps(std::string& error);
    // From now on SIGINT and SIGTERM are noted instead of ending the process; a second one
    // ends it at once, as usual.
    static void CatchStopSignals();
    // The name of the stop signal noted ("SIGINT", "SIGTERM"); empty while none came.
    static std::string StopSignal();
};

}  // namespace engine
