// A private CUPS scheduler for tests and benchmarks: cupsd in the foreground with its configuration,
// spool, cache, state and logs in one temporary folder, listening only on a unix socket there.
//
//   testsupport::CupsScheduler cups;
//   if (!cups.start()) ...;                        // cups.why() says what stopped it
//   cups.addQueue("office");                       // prints text/plain unchanged into cups.output("office")
//   cups.admin({"cupsdisable", "office"});         // any CUPS command, pointed at this scheduler
//   term.start(program, args, {.env = cups.clientEnvironment()});
//   cups.waitForJobs("office", 1);                 // completed jobs, with their titles
//
// The destructor stops the scheduler by its own pid and removes the folder. Nothing outside the
// folder is read for the configuration or written.
//
// SilentScheduler is a hung scheduler: a unix socket that takes connections and never answers.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "testsupport/scratchfolder.h"

namespace testsupport {

struct CupsJob {
    int id = 0;
    std::string title;
    bool completed = false;
};

struct CupsScheduler {
    CupsScheduler();
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    // Starts cupsd and waits until its socket answers; false, with why(), when it cannot.
    bool start();
    const std::string& why() const { return reason; }
    // True when this process may run a scheduler at all (cupsd drops to the lp user for filters).
    static bool canRun();

    // A queue whose filter copies text/plain unchanged into output(name). A filter report (for
    // example "STATE: +media-empty-error") is written on every job, as a printer's driver would.
    bool addQueue(const std::string& name, const std::string& filterReport = "");
    // The same, taking PostScript too (what Wine's spooler makes of a page drawn through GDI), copied
    // unchanged into output(name) as well.
    bool addPostScriptQueue(const std::string& name);
    std::string output(const std::string& name) const;
    // Runs a CUPS command (lpadmin, cupsdisable, cupsreject, lp) with -h pointing here.
    bool admin(std::vector<std::string> command);
    // Sends a small text job, as lp does, and waits until it has completed.
    bool printSeedJob(const std::string& queue);

    // The queue's jobs, oldest first.
    std::vector<CupsJob> jobs(const std::string& queue) const;
    // Polls until the queue has at least this many completed jobs.
    bool waitForJobs(const std::string& queue, std::size_t count, int timeoutMs = 10000) const;

    // What a client program needs to use this scheduler and nothing else: CUPS_SERVER, and a
    // CUPS_SERVERROOT and HOME without client.conf or lpoptions.
    std::vector<std::string> clientEnvironment() const;

private:
    bool addQueueTaking(const std::string& name, const std::string& filterReport, bool postScript);
    ScratchFolder scratch;

public:
    std::string folder;
    std::string socket;

private:
    pid_t pid = -1;
    std::string reason;
};

// A scheduler that has hung: a unix socket in a folder of its own that listens, so every connection
// is taken, and never reads or answers a request. Closed with the object.
struct SilentScheduler {
    SilentScheduler();
    ~SilentScheduler();
    SilentScheduler(const SilentScheduler&) = delete;
    SilentScheduler& operator=(const SilentScheduler&) = delete;

    bool listening() const { return fd >= 0; }
    // CUPS_SERVER naming the socket, and a CUPS_SERVERROOT and HOME without client.conf or lpoptions.
    std::vector<std::string> clientEnvironment() const;

private:
    ScratchFolder scratch;

public:
    std::string socket;

private:
    int fd = -1;
};

} // namespace testsupport
