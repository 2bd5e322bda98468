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

struct Cups {
    decltype(&::cupsGetNamedDest) getNamedDest;
    decltype(&::cupsFreeDests) freeDests;
    decltype(&::cupsGetOption) getOption;
    decltype(&::cupsLastError) lastError;
    decltype(&::cupsLastErrorString) lastErrorString;
    decltype(&::cupsCopyDestInfo) copyDestInfo;
    decltype(&::cupsFreeDestInfo) freeDestInfo;
    decltype(&::cupsCreateDestJob) createDestJob;
    decltype(&::cupsStartDestDocument) startDestDocument;
    decltype(&::cupsWriteRequestData) writeRequestData;
    decltype(&::cupsFinishDestDocument) finishDestDocument;
    decltype(&::cupsCancelDestJob) cancelDestJob;
    decltype(&::ippNewRequest) newRequest;
    decltype(&::ippAddString) addString;
    decltype(&::cupsDoRequest) doRequest;
    decltype(&::ippFindAttribute) findAttribute;
    decltype(&::ippGetString) getString;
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
            handle != nullptr && bind(handle, "cupsGetNamedDest", cups.getNamedDest) &&
            bind(handle, "cupsFreeDests", cups.freeDests) && bind(handle, "cupsGetOption", cups.getOption) &&
            bind(handle, "cupsLastError", cups.lastError) &&
            bind(handle, "cupsLastErrorString", cups.lastErrorString) &&
            bind(handle, "cupsCopyDestInfo", cups.copyDestInfo) &&
            bind(handle, "cupsFreeDestInfo", cups.freeDestInfo) &&
            bind(handle, "cupsCreateDestJob", cups.createDestJob) &&
            bind(handle, "cupsStartDestDocument", cups.startDestDocument) &&
            bind(handle, "cupsWriteRequestData", cups.writeRequestData) &&
            bind(handle, "cupsFinishDestDocument", cups.finishDestDocument) &&
            bind(handle, "cupsCancelDestJob", cups.cancelDestJob) && bind(handle, "ippNewRequest", cups.newRequest) &&
            bind(handle, "ippAddString", cups.addString) && bind(handle, "cupsDoRequest", cups.doRequest) &&
            bind(handle, "ippFindAttribute", cups.findAttribute) && bind(handle, "ippGetString", cups.getString) &&
            bind(handle, "ippDelete", cups.deleteIpp);
        library = complete ? Library::loaded : Library::missing;
    }
    return library == Library::loaded;
}

// One destination as libcups describes it, freed when it goes.
struct Destination {
    cups_dest_t* dest = nullptr;
    explicit Destination(const std::string& name) {
        const std::size_t slash = name.find('/');
        const std::string queue = name.substr(0, slash);
        const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
        dest = cups.getNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : queue.c_str(),
                                 instance.empty() ? nullptr : instance.c_str());
    }
    ~Destination() {
        if (dest != nullptr) cups.freeDests(1, dest);
    }
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;

    const char* option(const char* name) const { return cups.getOption(name, dest->num_options, dest->options); }
};

std::string_view orEmpty(const char* text) { return text == nullptr ? std::string_view() : std::string_view(text); }

// The queue's state message ("toner change", as cupsreject -r or a driver set it), which the
// destination's own options leave out; asked only when the queue will not print.
std::string stateMessageOf(const Destination& destination) {
    const char* uri = destination.option("printer-uri-supported");
    if (uri == nullptr) return {};
    ipp_t* request = cups.newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    cups.addString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                   "printer-state-message");
    ipp_t* response = cups.doRequest(CUPS_HTTP_DEFAULT, request, "/");
    if (response == nullptr) return {};
    ipp_attribute_t* message = cups.findAttribute(response, "printer-state-message", IPP_TAG_TEXT);
    std::string text(orEmpty(message == nullptr ? nullptr : cups.getString(message, 0, nullptr)));
    cups.deleteIpp(response);
    return text;
}

// A destination that does not say (one found on the network, say) is taken as idle and accepting.
// A queue that will not print says why in its own words.
PrinterStatus statusOf(const Destination& destination, std::string& reason) {
    const char* accepting = destination.option("printer-is-accepting-jobs");
    const char* state = destination.option("printer-state");
    const std::string_view reasons = orEmpty(destination.option("printer-state-reasons"));
    const PrinterStatus status = queueFailureOf(accepting == nullptr || std::string_view(accepting) != "false",
                                                state == nullptr ? IPP_PSTATE_IDLE : std::atoi(state), reasons);
    reason = status == PrinterStatus::ok ? std::string() : queueReasonOf(stateMessageOf(destination), reasons);
    return status;
}

// A request the scheduler refused or did not answer, with the scheduler's words for it.
PrinterStatus requestFailure(std::string& reason) {
    reason = orEmpty(cups.lastErrorString());
    return requestFailureOf(cups.lastError());
}

// No destination of that name, or no scheduler to ask: either way there is nothing to print on.
PrinterStatus missingDestination(std::string& reason) {
    reason = orEmpty(cups.lastErrorString());
    return PrinterStatus::unavailable;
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

std::string cupsDefaultDestination() {
    if (!loadCups()) return {};
    Destination destination("");
    if (destination.dest == nullptr) return {};
    std::string name = destination.dest->name;
    if (destination.dest->instance != nullptr) name += std::string("/") + destination.dest->instance;
    return name;
}

QueueKnown cupsKnowsDestination(const std::string& destination) {
    if (!loadCups()) return QueueKnown::noAnswer;
    Destination found(destination);
    if (found.dest != nullptr) return QueueKnown::yes;
    // libcups says "not found" also when no scheduler answered at all, so the scheduler is asked.
    ipp_t* response = cups.doRequest(CUPS_HTTP_DEFAULT, cups.newRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    if (response == nullptr) return QueueKnown::noAnswer;
    cups.deleteIpp(response);
    return QueueKnown::no;
}

PrinterStatus cupsDestinationStatus(const std::string& destination, std::string& reason) {
    reason.clear();
    if (!loadCups()) return PrinterStatus::unavailable;
    Destination found(destination);
    if (found.dest == nullptr) return missingDestination(reason);
    return statusOf(found, reason);
}

PrinterStatus cupsPrintJob(const std::string& destination, std::string_view title, std::string_view bytes,
                           std::string& reason) {
    reason.clear();
    if (!loadCups()) return PrinterStatus::unavailable;
    Destination found(destination);
    if (found.dest == nullptr) return missingDestination(reason);
    // A stopped queue still takes jobs and keeps them waiting, so its state is read first.
    if (PrinterStatus status = statusOf(found, reason); status != PrinterStatus::ok) return status;
    cups_dinfo_t* info = cups.copyDestInfo(CUPS_HTTP_DEFAULT, found.dest);
    if (info == nullptr) return requestFailure(reason);
    const std::string jobTitle = jobTitleOf(title);
    int job = 0;
    PrinterStatus result = PrinterStatus::ok;
    if (!succeeded(cups.createDestJob(CUPS_HTTP_DEFAULT, found.dest, info, &job, jobTitle.c_str(), 0, nullptr))) {
        result = requestFailure(reason);
    } else if (cups.startDestDocument(CUPS_HTTP_DEFAULT, found.dest, info, job, jobTitle.c_str(), CUPS_FORMAT_TEXT,
                                      0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        result = requestFailure(reason);
        cups.cancelDestJob(CUPS_HTTP_DEFAULT, found.dest, job);
    } else {
        const bool written = cups.writeRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
        // The document is finished either way, so the connection is ready for the next request.
        const bool finished = succeeded(cups.finishDestDocument(CUPS_HTTP_DEFAULT, found.dest, info));
        if (!written || !finished) {
            result = written ? requestFailure(reason) : PrinterStatus::ioError;
            cups.cancelDestJob(CUPS_HTTP_DEFAULT, found.dest, job);
        }
    }
    cups.freeDestInfo(info);
    return result;
}

} // namespace platform
