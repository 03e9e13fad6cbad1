/*
 * Applies process-wide settings through system calls and turns stop signals into a flag the
 * program can poll. The handler only stores the signal number in one static variable; StopSignal
 * later maps it to a name in ordinary code.
 */
#include "engine/io/process.hpp"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace engine {

namespace {

// This is the integer type that a signal handler may write while the interrupted code reads it.
volatile std::sig_atomic_t s_stopSignal = 0;

void NoteStopSignal(int signal) { s_stopSignal = signal; }

}  // namespace

void Process::KeepNewFilesPrivate() { ::umask(S_IRWXG | S_IRWXO); }

bool Process::DisableCoreDumps(std::string& error) {
    const rlimit none{0, 0};
    if (::setrlimit(RLIMIT_CORE, &none) != 0)
        return (error = std::string("the core size limit cannot be set to 0: ") + std::strerror(errno), false);
    if (::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        return (error = std::string("the process cannot be made undumpable: ") + std::strerror(errno), false);
    // A call that succeeded is not taken as proof: both limits and the dumpable flag are read
    // back.
    rlimit limit{};
    if (::getrlimit(RLIMIT_CORE, &limit) != 0 || limit.rlim_cur != 0 || limit.rlim_max != 0)
        return (error = "the core size limit does not read back as 0", false);
    if (::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0) return (error = "the process still reads as dumpable", false);
    return true;
}

void Process::CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND restores the default action once the handler runs, so a repeat of the same
    // signal ends the process; SA_RESTART resumes restartable system calls.
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM}) ::sigaction(signal, &action, nullptr);
}

std::string Process::StopSignal() {
    switch (s_stopSignal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        default: return "";
    }
}

}  // namespace engine
