// CUPS destinations through libcups, loaded with dlopen: linking it would bring its TLS, Kerberos
// and DNS-SD libraries into every start of the program, printing or not.
#include "platform/cupsqueue.h"

#include <cups/cups.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "platform/cp437.h"
#include "platform/printer_testing.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Cups {
    decltype(&::cupsServer) server;
    decltype(&::ippPort) port;
    decltype(&::cupsEncryption) encryption;
    decltype(&::httpConnect2) connect;
    decltype(&::httpSetTimeout) setTimeout;
    decltype(&::httpClose) close;
    decltype(&::httpAssembleURIf) assembleUri;
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsUser) user;
    decltype(&::cupsStartDocument) startDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsFinishDocument) finishDocument;
    decltype(&::cupsCancelJob2) cancelJob;
    decltype(&::ippNewRequest) newRequest;
    decltype(&::ippAddString) addString;
    decltype(&::ippAddStrings) addStrings;
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::ippFindAttribute) findAttribute;
    decltype(&::ippGetString) getString;
    decltype(&::ippGetBoolean) getBoolean;
    decltype(&::ippGetInteger) getInteger;
    decltype(&::ippGetCount) getCount;
    decltype(&::ippDelete) deleteIpp;
};

Cups cups{};
const char* librarySoname = "libcups.so.2";
enum class Library { notTried, loaded, missing };
Library library = Library::notTried;

template <typename Function>
bool bind(void* handle, const char* name, Function& slot) {
    void* symbol = ::dlsym(handle, name);
    slot = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

bool loadCups() {
    if (library == Library::notTried) {
        void* handle = ::dlopen(librarySoname, RTLD_NOW | RTLD_LOCAL);
        const bool complete =
            handle != nullptr && bind(handle, "cupsServer", cups.server) && bind(handle, "ippPort", cups.port) &&
            bind(handle, "cupsEncryption", cups.encryption) && bind(handle, "httpConnect2", cups.connect) &&
            bind(handle, "httpSetTimeout", cups.setTimeout) && bind(handle, "httpClose", cups.close) &&
            bind(handle, "httpAssembleURIf", cups.assembleUri) &&
            bind(handle, "cupsGetNamedDest", cups.getNamedDest) && bind(handle, "cupsFreeDests", cups.freeDests) &&
            bind(handle, "cupsLastError", cups.lastError) &&
            bind(handle, "cupsLastErrorString", cups.lastErrorString) &&
            bind(handle, "cupsUser", cups.user) && bind(handle, "cupsStartDocument", cups.startDocument) &&
            bind(handle, "cupsWriteRequestData", cups.writeRequestData) &&
            bind(handle, "cupsFinishDocument", cups.finishDocument) && bind(handle, "cupsCancelJob2", cups.cancelJob) &&
            bind(handle, "ippNewRequest", cups.newRequest) && bind(handle, "ippAddString", cups.addString) &&
            bind(handle, "ippAddStrings", cups.addStrings) && bind(handle, "cupsDoRequest", cups.doRequest) &&
            bind(handle, "ippFindAttribute", cups.findAttribute) && bind(handle, "ippGetString", cups.getString) &&
            bind(handle, "ippGetBoolean", cups.getBoolean) && bind(handle, "ippGetInteger", cups.getInteger) &&
            bind(handle, "ippGetCount", cups.getCount) && bind(handle, "ippDelete", cups.deleteIpp);
        library = complete ? Library::loaded : Library::missing;
    }
    return library == Library::loaded;
}

std::string_view orEmpty(const char* text) { return text == nullptr ? std::string_view() : std::string_view(text); }

// The scheduler as the user would name it: its socket's path, or host and port.
std::string serverName() {
    const std::string server(orEmpty(cups.server()));
    if (server.starts_with("/") || server.find(':') != std::string::npos) return server;
    return server + ":" + std::to_string(cups.port());
}

// How often a wait for the scheduler looks at the deadline and at a stop asked for.
constexpr double lookEvery = 0.1;

// One connection to the scheduler for one task. libcups asks keepWaiting each time a read or write
// has waited lookEvery seconds; a no ends that request with an error, so no call waits past the
// deadline by more than one look. Without a connection of its own, libcups waits on a silent
// scheduler for minutes.
struct Session {
    http_t* http = nullptr;
    CupsWait wait;
    bool stopped = false;  // the user broke the wait off
    bool timedOut = false; // the deadline passed while waiting

    explicit Session(const CupsWait& bounds) : wait(bounds) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(wait.deadline - Clock::now()).count();
        if (left <= 0) {
            timedOut = true;
            return;
        }
        http = cups.connect(cups.server(), cups.port(), nullptr, AF_UNSPEC, cups.encryption(), 1,
                            static_cast<int>(left), nullptr);
        if (http == nullptr) {
            // A connect that used up the time was waiting on a host that did not answer.
            timedOut = Clock::now() + std::chrono::milliseconds(50) >= wait.deadline;
            return;
        }
        cups.setTimeout(http, lookEvery, keepWaiting, this);
    }
    ~Session() {
        if (http != nullptr) cups.close(http);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    static int keepWaiting(http_t*, void* data) {
        Session& session = *static_cast<Session*>(data);
        if (!session.stopped && session.wait.stopRequested != nullptr && session.wait.stopRequested())
            session.stopped = true;
        if (Clock::now() >= session.wait.deadline) session.timedOut = true;
        return session.stopped || session.timedOut ? 0 : 1;
    }

    // Why a request got no answer, or an empty text when the scheduler answered.
    std::string silence() const {
        if (stopped) return "sending broken off, the job cancelled";
        if (timedOut) return "the CUPS scheduler " + serverName() + " does not answer";
        if (http == nullptr) return "no CUPS scheduler at " + serverName();
        return {};
    }
    PrinterStatus silenceStatus() const {
        if (stopped) return PrinterStatus::stopped;
        return timedOut ? PrinterStatus::timeout : PrinterStatus::unavailable;
    }
};

// The URI the scheduler knows a queue by, as libcups itself makes it.
std::string queueUri(const std::string& queue) {
    char uri[HTTP_MAX_URI];
    cups.assembleUri(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.port(), "/printers/%s",
                     queue.c_str());
    return uri;
}

// Creates the job on this connection alone, its number or 0. (libcups's cupsCreateJob looks the
// queue up again, twice, and may then look for it on the network on a connection of its own that
// nothing bounds.)
int createJob(Session& session, const std::string& queue, const std::string& title) {
    const std::string uri = queueUri(queue);
    ipp_t* request = cups.newRequest(IPP_OP_CREATE_JOB);
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cups.user());
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.c_str());
    ipp_t* response = cups.doRequest(session.http, request, ("/printers/" + queue).c_str());
    if (response == nullptr) return 0;
    ipp_attribute_t* id = cups.findAttribute(response, "job-id", IPP_TAG_INTEGER);
    const int job = cups.lastError() <= IPP_STATUS_OK_CONFLICTING && id != nullptr ? cups.getInteger(id, 0) : 0;
    cups.deleteIpp(response);
    return job;
}

// The queue part of "name/instance": instances are lpoptions' sets of options, and the job is the
// queue's.
std::string queueOf(const std::string& destination) { return destination.substr(0, destination.find('/')); }

// A queue's state as the scheduler gives it; found is false with the scheduler's words when it knows
// no queue of that name, answered is false when it did not answer at all.
struct QueueState {
    bool answered = false;
    bool found = false;
    bool accepting = true;
    int state = IPP_PSTATE_IDLE;
    std::string reasons; // keywords joined by ","
    std::string message;
    std::string error;
};

QueueState queueStateOf(Session& session, const std::string& queue) {
    QueueState found;
    if (session.http == nullptr) return found;
    const std::string uri = queueUri(queue);
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state", "printer-state-reasons",
                                         "printer-state-message"};
    ipp_t* request = cups.newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    cups.addStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                    static_cast<int>(std::size(wanted)), nullptr, wanted);
    ipp_t* response = cups.doRequest(session.http, request, "/");
    if (response == nullptr || !session.silence().empty()) {
        if (response != nullptr) cups.deleteIpp(response);
        return found;
    }
    found.answered = true;
    found.found = cups.lastError() <= IPP_STATUS_OK_CONFLICTING;
    found.error = orEmpty(cups.lastErrorString());
    if (ipp_attribute_t* accepting = cups.findAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
        found.accepting = cups.getBoolean(accepting, 0) != 0;
    if (ipp_attribute_t* state = cups.findAttribute(response, "printer-state", IPP_TAG_ENUM))
        found.state = cups.getInteger(state, 0);
    if (ipp_attribute_t* reasons = cups.findAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD))
        for (int at = 0; at < cups.getCount(reasons); ++at)
            found.reasons.append(at == 0 ? "" : ",").append(orEmpty(cups.getString(reasons, at, nullptr)));
    if (ipp_attribute_t* message = cups.findAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        found.message = orEmpty(cups.getString(message, 0, nullptr));
    cups.deleteIpp(response);
    return found;
}

// A queue that will not print says why in its own words.
PrinterStatus statusOf(const QueueState& queue, std::string& reason) {
    const PrinterStatus status = queueFailureOf(queue.accepting, queue.state, queue.reasons);
    reason = status == PrinterStatus::ok ? std::string() : queueReasonOf(queue.message, queue.reasons);
    return status;
}

// A request the scheduler refused or did not answer, with the scheduler's words for it.
PrinterStatus requestFailure(const Session& session, std::string& reason) {
    reason = session.silence();
    if (!reason.empty()) return session.silenceStatus();
    reason = orEmpty(cups.lastErrorString());
    return requestFailureOf(cups.lastError());
}

// The reasons that mean the printer has no paper to print on.
constexpr std::string_view paperReasons[] = {"media-empty", "media-needed"};

// A reason's severity is its suffix; one without a suffix is CUPS's own bookkeeping ("paused",
// "connecting-to-device"), not a fault of the printer.
enum class Severity { none, report, warning, error };
struct SeveritySuffix {
    std::string_view suffix;
    Severity severity;
};
constexpr SeveritySuffix severitySuffixes[] = {
    {"-report", Severity::report},
    {"-warning", Severity::warning},
    {"-error", Severity::error},
};

struct Reason {
    std::string_view keyword;
    Severity severity;
};

Reason reasonOf(std::string_view value) {
    for (const auto& entry : severitySuffixes)
        if (value.size() > entry.suffix.size() && value.ends_with(entry.suffix))
            return {value.substr(0, value.size() - entry.suffix.size()), entry.severity};
    return {value, Severity::none};
}

// Calls visit for each keyword of a comma-separated list until it returns true.
template <typename Visit>
bool anyKeyword(std::string_view keywords, Visit visit) {
    while (!keywords.empty()) {
        const std::size_t comma = keywords.find(',');
        if (visit(keywords.substr(0, comma))) return true;
        keywords = comma == std::string_view::npos ? std::string_view() : keywords.substr(comma + 1);
    }
    return false;
}

template <typename Visit>
bool anyReason(std::string_view reasons, Visit visit) {
    return anyKeyword(reasons, [&](std::string_view keyword) { return visit(reasonOf(keyword)); });
}

struct IppRule {
    ipp_status_t status;
    PrinterStatus result;
};
constexpr IppRule ippRules[] = {
    {IPP_STATUS_ERROR_NOT_FOUND, PrinterStatus::unavailable},
    {IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS, PrinterStatus::unavailable},
    {IPP_STATUS_ERROR_SERVICE_UNAVAILABLE, PrinterStatus::unavailable},
};

bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_CONFLICTING; }

// IPP's job-name is at most 255 octets; a longer title is cut at a whole character.
std::string jobTitleOf(std::string_view title) {
    constexpr std::size_t longestName = 255;
    std::string utf8;
    for (char code : title) {
        std::string_view glyph = cp437Utf8(static_cast<std::uint8_t>(code));
        if (utf8.size() + glyph.size() > longestName) break;
        utf8 += glyph;
    }
    return utf8;
}

} // namespace

PrinterStatus queueFailureOf(bool accepting, int state, std::string_view reasons) {
    if (!accepting) return PrinterStatus::unavailable;
    // Out of paper wins over a stopped queue: CUPS stops a queue whose printer ran out.
    if (anyReason(reasons, [](Reason reason) {
            return reason.severity != Severity::report &&
                   std::find(std::begin(paperReasons), std::end(paperReasons), reason.keyword) != std::end(paperReasons);
        }))
        return PrinterStatus::outOfPaper;
    if (state == IPP_PSTATE_STOPPED) return PrinterStatus::timeout;
    if (anyReason(reasons, [](Reason reason) { return reason.severity == Severity::error; })) return PrinterStatus::fault;
    return PrinterStatus::ok;
}

namespace {

// CUPS's own message for a paused queue is its reason's keyword: "Paused" and "paused".
bool sameIgnoringCase(std::string_view one, std::string_view other) {
    const auto lower = [](char code) { return std::tolower(static_cast<unsigned char>(code)); };
    return std::equal(one.begin(), one.end(), other.begin(), other.end(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

} // namespace

std::string queueReasonOf(std::string_view message, std::string_view reasons) {
    std::string text(message);
    anyKeyword(reasons, [&](std::string_view keyword) {
        if (!keyword.empty() && keyword != "none" && !sameIgnoringCase(keyword, message))
            text.append(text.empty() ? "" : ", ").append(keyword);
        return false;
    });
    return text;
}

PrinterStatus requestFailureOf(int ippStatus) {
    for (const auto& rule : ippRules)
        if (rule.status == ippStatus) return rule.result;
    return PrinterStatus::ioError;
}

void setCupsLibraryForTest(const char* soname) {
    librarySoname = soname;
    library = Library::notTried;
}

std::string cupsDefaultDestination(const CupsWait& wait, std::string& reason) {
    reason.clear();
    if (!loadCups()) return {};
    Session session(wait);
    reason = session.silence();
    if (session.http == nullptr) return {};
    // No name: lpoptions' default, else the scheduler's, asked on this connection alone.
    cups_dest_t* dest = cups.getNamedDest(session.http, nullptr, nullptr);
    reason = session.silence();
    if (dest == nullptr) return {};
    std::string name = dest->name;
    if (dest->instance != nullptr) name += std::string("/") + dest->instance;
    cups.freeDests(1, dest);
    return name;
}

QueueKnown cupsKnowsDestination(const std::string& destination, const CupsWait& wait) {
    if (!loadCups()) return QueueKnown::noAnswer;
    Session session(wait);
    const QueueState queue = queueStateOf(session, queueOf(destination));
    if (!queue.answered) return QueueKnown::noAnswer;
    return queue.found ? QueueKnown::yes : QueueKnown::no;
}

PrinterStatus cupsPrintJob(const std::string& destination, std::string_view title, std::string_view bytes,
                           const CupsWait& wait, std::string& reason) {
    reason.clear();
    if (!loadCups()) return PrinterStatus::unavailable;
    Session session(wait);
    const std::string queue = queueOf(destination);
    const QueueState state = queueStateOf(session, queue);
    if (!state.answered) return requestFailure(session, reason);
    // No queue of that name: nothing to print on.
    if (!state.found) {
        reason = state.error;
        return PrinterStatus::unavailable;
    }
    // A stopped queue still takes jobs and keeps them waiting, so its state is read first.
    if (PrinterStatus status = statusOf(state, reason); status != PrinterStatus::ok) return status;
    const std::string jobTitle = jobTitleOf(title);
    const int job = createJob(session, queue, jobTitle);
    if (job == 0) return requestFailure(session, reason);
    PrinterStatus result = PrinterStatus::ok;
    if (cups.startDocument(session.http, queue.c_str(), job, jobTitle.c_str(), CUPS_FORMAT_TEXT, 1) !=
        HTTP_STATUS_CONTINUE) {
        result = requestFailure(session, reason);
    } else {
        const bool written =
            cups.writeRequestData(session.http, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
        // The document is finished either way, so the connection is ready for the next request.
        const bool finished = succeeded(cups.finishDocument(session.http, queue.c_str()));
        // A write the scheduler did not take, while it still answered, has no words of its own.
        if (!written && session.silence().empty()) {
            result = PrinterStatus::ioError;
        } else if (!written || !finished) {
            result = requestFailure(session, reason);
        }
    }
    // A job begun and not taken whole is cancelled, so no half card is printed later.
    if (result != PrinterStatus::ok) cups.cancelJob(session.http, queue.c_str(), job, 0);
    return result;
}

} // namespace platform
