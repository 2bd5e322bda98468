// The real printer port on Windows: a printer as Windows lists it, taking each card as one RAW job
// through the spooler, or, when its driver takes no RAW text, as one page drawn through GDI; or a
// file (a path) each card is appended to in one write under a lock.
#include <windows.h>
#include <winspool.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/printer.h"
#include "platform/printer_windows_testing.h"
#include "platform/printroute.h"
#include "platform/utf16_windows.h"

namespace platform {

namespace {

std::string chosenDestination;
const char* ownVariable = nullptr;

// The beginnings that make a chosen value a path, Windows' own and the Unix forms alike. A drive
// letter and a UNC name deeper than \\server\name are paths too (pathOf); "\\server\name" alone is a
// shared printer, as Windows names those.
struct PathForm {
    std::string_view start;
    bool fromHome; // "~\" and "~/": the rest is under USERPROFILE
};
constexpr PathForm pathForms[] = {
    {"/", false}, {"./", false}, {"../", false}, {"~/", true}, {".\\", false}, {"..\\", false}, {"~\\", true},
};

bool isDrivePath(std::string_view value) {
    const bool letter = !value.empty() && ((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z'));
    return letter && value.size() >= 3 && value[1] == ':' && (value[2] == '\\' || value[2] == '/');
}

// \\server\name\more: a file on a share. \\server\name: the share itself, a printer.
bool isDeepUncPath(std::string_view value) {
    if (!value.starts_with("\\\\")) return false;
    int separators = 0;
    for (std::size_t at = 2; at < value.size(); ++at)
        if (value[at] == '\\' || value[at] == '/') ++separators;
    return separators >= 2;
}

std::optional<std::string> pathOf(std::string_view value) {
    if (isDrivePath(value) || isDeepUncPath(value)) return std::string(value);
    for (const PathForm& form : pathForms) {
        if (!value.starts_with(form.start)) continue;
        if (!form.fromHome) return std::string(value);
        const char* home = std::getenv("USERPROFILE");
        if (home == nullptr || *home == '\0') return std::string();
        return std::string(home) + "\\" + std::string(value.substr(2));
    }
    return std::nullopt;
}

// A job title is code page 437 text; the spooler takes UTF-16.
std::wstring wideOfCp437(std::string_view text) {
    std::wstring wide;
    for (char code : text) wide += static_cast<wchar_t>(cp437ToUnicode(static_cast<std::uint8_t>(code)));
    return wide;
}

std::string destinationName;
std::string refusalReason;

// A name as a message shows it: its control characters as \ooo, so that nothing in it moves the
// cursor. Backslashes, which every Windows path holds, stay as they are.
std::string shown(std::string_view text) {
    std::string shownText;
    for (char code : text) {
        const unsigned char byte = static_cast<unsigned char>(code);
        if (byte < 32 || byte == 127) {
            const char digits[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                                   static_cast<char>('0' + (byte & 7))};
            shownText.append(digits, sizeof digits);
        } else {
            shownText += code;
        }
    }
    return shownText;
}

// What the spooler's own status bits say about a printer, in the order they are weighed (as a CUPS
// queue's: not taking jobs, no paper, stopped, a fault), and the words reported for each. Bits with
// no status of their own are only words.
struct StatusBit {
    DWORD bit;
    PrinterStatus result; // ok: words only
    const char* words;
};
constexpr StatusBit statusBits[] = {
    {PRINTER_STATUS_NOT_AVAILABLE, PrinterStatus::unavailable, "not available"},
    {PRINTER_STATUS_PENDING_DELETION, PrinterStatus::unavailable, "being deleted"},
    {PRINTER_STATUS_PAPER_OUT, PrinterStatus::outOfPaper, "paper out"},
    {PRINTER_STATUS_PAUSED, PrinterStatus::timeout, "paused"},
    {PRINTER_STATUS_OFFLINE, PrinterStatus::timeout, "offline"},
    {PRINTER_STATUS_ERROR, PrinterStatus::fault, "error"},
    {PRINTER_STATUS_PAPER_JAM, PrinterStatus::fault, "paper jam"},
    {PRINTER_STATUS_PAPER_PROBLEM, PrinterStatus::fault, "paper problem"},
    {PRINTER_STATUS_NO_TONER, PrinterStatus::fault, "no toner"},
    {PRINTER_STATUS_DOOR_OPEN, PrinterStatus::fault, "door open"},
    {PRINTER_STATUS_USER_INTERVENTION, PrinterStatus::fault, "needs attention"},
    {PRINTER_STATUS_OUT_OF_MEMORY, PrinterStatus::fault, "out of memory"},
    {PRINTER_STATUS_TONER_LOW, PrinterStatus::ok, "toner low"},
    {PRINTER_STATUS_OUTPUT_BIN_FULL, PrinterStatus::ok, "output bin full"},
};

// What a failed call of the spooler or the file system means for the card.
struct ErrorRule {
    DWORD error;
    PrinterStatus result;
};
constexpr ErrorRule errorRules[] = {
    {ERROR_DISK_FULL, PrinterStatus::diskFull},
    {ERROR_HANDLE_DISK_FULL, PrinterStatus::diskFull},
    {ERROR_NOT_READY, PrinterStatus::timeout},
    {ERROR_SEM_TIMEOUT, PrinterStatus::timeout},
    {ERROR_TIMEOUT, PrinterStatus::timeout},
    {ERROR_OUT_OF_PAPER, PrinterStatus::outOfPaper},
    {ERROR_INVALID_PRINTER_NAME, PrinterStatus::unavailable},
    {ERROR_PRINTER_DELETED, PrinterStatus::unavailable},
    {ERROR_PRINT_CANCELLED, PrinterStatus::unavailable},
    {ERROR_PRINTQ_FULL, PrinterStatus::unavailable},
    {ERROR_SPOOL_FILE_NOT_FOUND, PrinterStatus::unavailable},
    {RPC_S_SERVER_UNAVAILABLE, PrinterStatus::unavailable},
    {ERROR_ACCESS_DENIED, PrinterStatus::unavailable},
    {ERROR_NOT_ENOUGH_MEMORY, PrinterStatus::fault},
    // The user closed the dialog a driver asks its questions in (where Print to PDF keeps the page).
    {ERROR_CANCELLED, PrinterStatus::stopped},
};

PrinterStatus failureOf(DWORD error) {
    for (const ErrorRule& rule : errorRules)
        if (rule.error == error) return rule.result;
    return PrinterStatus::ioError;
}

// The system's own words for an error, for the report after the printer's name.
std::string wordsOf(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD size = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string words = size == 0 ? std::string() : utf8Of(text);
    if (text != nullptr) ::LocalFree(text);
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
        words.pop_back();
    return words;
}

// The default printer as Windows has it for this user; empty when there is none.
std::string defaultPrinter() {
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    if (size == 0) return {};
    std::wstring name(size, L'\0');
    if (!::GetDefaultPrinterW(name.data(), &size)) return {};
    return utf8Of(name.c_str());
}

struct OpenedPrinter {
    HANDLE handle = nullptr;
    explicit OpenedPrinter(const std::string& name) {
        std::wstring wide = wideOf(name);
        if (!::OpenPrinterW(wide.data(), &handle, nullptr)) handle = nullptr;
    }
    ~OpenedPrinter() {
        if (handle != nullptr) ::ClosePrinter(handle);
    }
    OpenedPrinter(const OpenedPrinter&) = delete;
    OpenedPrinter& operator=(const OpenedPrinter&) = delete;
};

// A spooler answer of variable size (an info structure and the strings it points into), asked for
// twice: once for its size, once for it. Empty when the spooler gave none.
template <typename Ask>
std::vector<BYTE> spoolerAnswer(Ask ask) {
    DWORD size = 0;
    ask(nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!ask(buffer.data(), size, &size)) return {};
    return buffer;
}

std::vector<BYTE> printerInfo2(HANDLE printer) {
    return spoolerAnswer([&](BYTE* into, DWORD size, DWORD* needed) { return ::GetPrinterW(printer, 2, into, size, needed); });
}

std::vector<BYTE> driverInfo(HANDLE printer, DWORD level) {
    return spoolerAnswer(
        [&](BYTE* into, DWORD size, DWORD* needed) { return ::GetPrinterDriverW(printer, nullptr, level, into, size, needed); });
}

// The datatypes a print processor lists; nothing when it gives no list (Wine's spooler gives none).
std::optional<std::vector<std::string>> datatypesOf(wchar_t* processor) {
    DWORD count = 0;
    const std::vector<BYTE> listed = spoolerAnswer([&](BYTE* into, DWORD size, DWORD* needed) {
        return ::EnumPrintProcessorDatatypesW(nullptr, processor, 1, into, size, needed, &count);
    });
    if (listed.empty()) return std::nullopt;
    std::vector<std::string> names;
    const auto* entries = reinterpret_cast<const DATATYPES_INFO_1W*>(listed.data());
    for (DWORD at = 0; at < count; ++at)
        if (entries[at].pName != nullptr) names.push_back(utf8Of(entries[at].pName));
    return names;
}

// Whether the printer would take a job now, from the status bits of its level-2 answer; reason gets
// their words.
PrinterStatus stateIn(const std::vector<BYTE>& info, std::string& reason) {
    reason.clear();
    if (info.empty()) return PrinterStatus::ok;
    const DWORD status = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->Status;
    PrinterStatus result = PrinterStatus::ok;
    for (const StatusBit& bit : statusBits) {
        if ((status & bit.bit) == 0) continue;
        if (result == PrinterStatus::ok) result = bit.result;
        reason += (reason.empty() ? "" : ", ") + std::string(bit.words);
    }
    if (result == PrinterStatus::ok) reason.clear();
    return result;
}

// The printer that cannot be opened is unavailable, with the system's words.
PrinterStatus notOpened(std::string& reason) {
    reason = wordsOf(::GetLastError());
    return PrinterStatus::unavailable;
}

PrinterStatus printerState(const std::string& name, std::string& reason) {
    OpenedPrinter printer(name);
    if (printer.handle == nullptr) return notOpened(reason);
    return stateIn(printerInfo2(printer.handle), reason);
}

// What the printer says of its print processor (in its level-2 answer) and driver, for the choice of
// the card's way.
PrinterFacts factsOf(HANDLE printer, const std::vector<BYTE>& info) {
    PrinterFacts facts;
    if (!info.empty()) {
        const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
        if (printerInfo->pDatatype != nullptr) facts.defaultDatatype = utf8Of(printerInfo->pDatatype);
        if (printerInfo->pPrintProcessor != nullptr) facts.processorDatatypes = datatypesOf(printerInfo->pPrintProcessor);
    }
    // Level 8 has the driver's attributes; a spooler without it still tells the driver's version.
    if (const std::vector<BYTE> driver = driverInfo(printer, 8); !driver.empty()) {
        const auto* driverInfo8 = reinterpret_cast<const DRIVER_INFO_8W*>(driver.data());
        facts.driverVersion = driverInfo8->cVersion;
        facts.driverAttributes = driverInfo8->dwPrinterDriverAttributes;
    } else if (const std::vector<BYTE> driver2 = driverInfo(printer, 2); !driver2.empty()) {
        facts.driverVersion = reinterpret_cast<const DRIVER_INFO_2W*>(driver2.data())->cVersion;
    }
    return facts;
}

// What a failed call of a job means, the same for both ways of sending one.
PrinterStatus jobFailure(DWORD error, std::string& reason) {
    // A job the spooler would not take leaves it without a job to end (Wine says so when its CUPS
    // queue rejects jobs): the printer is unavailable, not the program's handle at fault.
    if (error == ERROR_INVALID_HANDLE) {
        reason = "the spooler took no job";
        return PrinterStatus::unavailable;
    }
    reason = wordsOf(error);
    return failureOf(error);
}

// One RAW job through the spooler: the bytes reach the printer as they are.
PrinterStatus spoolJob(HANDLE printer, std::string_view title, std::string_view bytes, std::string& reason) {
    std::wstring docName = wideOfCp437(title);
    wchar_t datatype[] = L"RAW";
    DOC_INFO_1W document{docName.data(), nullptr, datatype};
    bool sent = ::StartDocPrinterW(printer, 1, reinterpret_cast<BYTE*>(&document)) != 0;
    if (sent) {
        bool pageStarted = ::StartPagePrinter(printer) != 0;
        DWORD written = 0;
        sent = pageStarted && ::WritePrinter(printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                             &written) &&
               written == bytes.size();
        const DWORD error = ::GetLastError();
        if (pageStarted) ::EndPagePrinter(printer);
        if (!sent) {
            ::AbortPrinter(printer);
            ::SetLastError(error);
        } else {
            sent = ::EndDocPrinter(printer) != 0;
        }
    }
    if (sent) return PrinterStatus::ok;
    return jobFailure(::GetLastError(), reason);
}

// A font of fixed pitch whose cells put the card's columns across the page's printable width, and
// its line height. The cell's width comes from the font itself, measured once at a trial size.
struct CardFont {
    HFONT font = nullptr;
    int lineHeight = 0;
};
CardFont cardFont(HDC dc, int printableWidth) {
    constexpr int columns = 80;
    const auto make = [](int height) {
        return ::CreateFontW(-height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN, L"Courier New");
    };
    const auto cellWidth = [&](HFONT font) {
        const HGDIOBJ before = ::SelectObject(dc, font);
        SIZE extent{};
        const std::wstring row(columns, L'M');
        ::GetTextExtentPoint32W(dc, row.c_str(), columns, &extent);
        ::SelectObject(dc, before);
        return extent.cx;
    };
    constexpr int trialHeight = 1000;
    HFONT trial = make(trialHeight);
    const LONG trialWidth = trial == nullptr ? 0 : cellWidth(trial);
    if (trial != nullptr) ::DeleteObject(trial);
    int height = trialWidth > 0 ? static_cast<int>(static_cast<long long>(trialHeight) * printableWidth / trialWidth) : printableWidth / columns;
    CardFont chosen;
    // Rounding in the font's scaling may leave the row a little too wide: a smaller size, then.
    for (int tries = 0; tries < 8 && height > 1; ++tries, height -= std::max(1, height / 50)) {
        if (chosen.font != nullptr) ::DeleteObject(chosen.font);
        chosen.font = make(height);
        if (chosen.font == nullptr || cellWidth(chosen.font) <= printableWidth) break;
    }
    if (chosen.font == nullptr) return chosen;
    const HGDIOBJ before = ::SelectObject(dc, chosen.font);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);
    ::SelectObject(dc, before);
    chosen.lineHeight = metrics.tmHeight + metrics.tmExternalLeading;
    return chosen;
}

// One document of one page through GDI, for a printer that takes no RAW text: the card's lines top
// down in a font of fixed pitch, 80 columns across the printable width.
PrinterStatus drawCard(const std::string& name, std::string_view title, std::string_view card, std::string& reason) {
    const std::wstring device = wideOf(name);
    HDC dc = ::CreateDCW(L"WINSPOOL", device.c_str(), nullptr, nullptr);
    if (dc == nullptr) return jobFailure(::GetLastError(), reason);
    const CardFont font = cardFont(dc, ::GetDeviceCaps(dc, HORZRES));
    const HGDIOBJ before = font.font == nullptr ? nullptr : ::SelectObject(dc, font.font);
    // Only the glyphs are drawn: the paper shows between them, as between a printer's characters.
    ::SetBkMode(dc, TRANSPARENT);
    const std::wstring docName = wideOfCp437(title);
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = docName.c_str();
    bool drawn = font.font != nullptr && ::StartDocW(dc, &document) > 0;
    DWORD error = drawn ? ERROR_SUCCESS : ::GetLastError();
    if (drawn) {
        const bool pageStarted = ::StartPage(dc) > 0;
        drawn = pageStarted;
        int top = 0;
        for (const std::u16string& line : cardLinesOf(card)) {
            if (!drawn) break;
            const std::wstring text(line.begin(), line.end());
            if (!text.empty()) drawn = ::TextOutW(dc, 0, top, text.c_str(), static_cast<int>(text.size())) != 0;
            top += font.lineHeight;
        }
        if (!drawn) error = ::GetLastError();
        if (pageStarted && ::EndPage(dc) <= 0 && drawn) {
            drawn = false;
            error = ::GetLastError();
        }
        // A page not whole is no job: the spooler throws away what it has of it.
        if (!drawn) {
            ::AbortDoc(dc);
        } else if (::EndDoc(dc) <= 0) {
            drawn = false;
            error = ::GetLastError();
        }
    }
    if (before != nullptr) ::SelectObject(dc, before);
    if (font.font != nullptr) ::DeleteObject(font.font);
    ::DeleteDC(dc);
    if (drawn) return PrinterStatus::ok;
    // GDI's calls may fail without a reason of the system's: the spooler made no job of the page.
    return jobFailure(error == ERROR_SUCCESS ? ERROR_INVALID_HANDLE : error, reason);
}

// The card to a printer as Windows lists it: RAW when its driver takes RAW text, else drawn.
// The printer is opened and asked once, for its state and its facts both.
PrinterStatus sendToPrinter(const std::string& name, std::string_view title, std::string_view card, std::string& reason) {
    OpenedPrinter printer(name);
    if (printer.handle == nullptr) return notOpened(reason);
    const std::vector<BYTE> info = printerInfo2(printer.handle);
    const PrinterStatus state = stateIn(info, reason);
    if (state != PrinterStatus::ok) return state;
    if (cardRouteOf(factsOf(printer.handle, info)) == CardRoute::gdi) return drawCard(name, title, card, reason);
    return spoolJob(printer.handle, title, card, reason);
}

// Appends the card in one write under an exclusive lock of the whole file, and cuts a write that
// failed partway back, so the file holds each card whole or not at all.
PrinterStatus appendWhole(const std::string& path, std::string_view card, std::string& reason) {
    const std::wstring wide = wideOf(path);
    HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        reason = wordsOf(error);
        const PrinterStatus status = failureOf(error);
        return status == PrinterStatus::ioError ? PrinterStatus::unavailable : status;
    }
    OVERLAPPED whole{};
    // A file system without locks still takes the card.
    const bool locked = ::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
    LARGE_INTEGER before{};
    const bool sized = ::GetFileSizeEx(file, &before) != 0;
    ::SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END);
    std::size_t done = 0;
    DWORD error = 0;
    while (done < card.size()) {
        DWORD wrote = 0;
        if (!::WriteFile(file, card.data() + done, static_cast<DWORD>(card.size() - done), &wrote, nullptr) || wrote == 0) {
            error = wrote == 0 && ::GetLastError() == 0 ? ERROR_HANDLE_DISK_FULL : ::GetLastError();
            break;
        }
        done += wrote;
    }
    bool cutBack = error == 0;
    if (error != 0 && sized)
        cutBack = ::SetFilePointerEx(file, before, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
    if (locked) ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    ::CloseHandle(file);
    if (error == 0) return PrinterStatus::ok;
    reason = wordsOf(error);
    if (!cutBack) reason += "; the part written could not be cut away";
    return failureOf(error);
}

// The choice the program's user made on purpose: the command line, then the program's own variable.
std::optional<std::string> deliberateChoice() {
    if (!chosenDestination.empty()) return chosenDestination;
    const char* value = ownVariable == nullptr ? nullptr : std::getenv(ownVariable);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return ".";
    if (slash == 0) return path.substr(0, 1);
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, slash);
}

// The console's own names: writing the card there would draw over the screen.
bool isConsoleName(const std::string& path) {
    std::string last = path.substr(path.find_last_of("\\/") == std::string::npos ? 0 : path.find_last_of("\\/") + 1);
    for (const char* name : {"CON", "CONOUT$", "CONIN$", "CON:"})
        if (_stricmp(last.c_str(), name) == 0) return true;
    return false;
}

PrinterChoice checkPath(const std::string& path, std::string& folder) {
    folder = folderOf(path);
    if (isConsoleName(path)) return PrinterChoice::ownTerminal;
    const DWORD attributes = ::GetFileAttributesW(wideOf(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PrinterChoice::isAFolder;
        if (attributes & FILE_ATTRIBUTE_READONLY) return PrinterChoice::notWritable;
        return PrinterChoice::usable;
    }
    const DWORD folderAttributes = ::GetFileAttributesW(wideOf(folder).c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES) return PrinterChoice::missingFolder;
    if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY)) return PrinterChoice::notAFolder;
    return PrinterChoice::usable;
}

} // namespace

PrinterStatus printerSendCard(std::string_view card, std::string_view title, bool (*)()) {
    refusalReason.clear();
    const std::optional<std::string> chosen = deliberateChoice();
    if (chosen) {
        if (std::optional<std::string> path = pathOf(*chosen)) {
            destinationName = shown(*path);
            return appendWhole(*path, card, refusalReason);
        }
        destinationName = shown(*chosen);
        return sendToPrinter(*chosen, title, card, refusalReason);
    }
    const std::string printer = defaultPrinter();
    if (printer.empty()) {
        destinationName = "the Windows default printer";
        refusalReason = "none is set";
        return PrinterStatus::unavailable;
    }
    destinationName = shown(printer);
    return sendToPrinter(printer, title, card, refusalReason);
}

PrinterStatus printerKeepCard(const std::string& path, std::string_view card, std::string& fullPath) {
    destinationName = shown(path);
    refusalReason.clear();
    const PrinterStatus status = appendWhole(path, card, refusalReason);
    if (status != PrinterStatus::ok) return status;
    wchar_t full[MAX_PATH];
    const DWORD size = ::GetFullPathNameW(wideOf(path).c_str(), MAX_PATH, full, nullptr);
    fullPath = shown(size > 0 && size < MAX_PATH ? utf8Of(full) : path);
    return status;
}

// Nothing stays open between cards: each is one job or one write of its own.
void printerClose() { refusalReason.clear(); }

void setPrinterDestination(const char* destination) { chosenDestination = destination; }

void setPrinterVariable(const char* variable) { ownVariable = variable; }

PrinterChoiceCheck checkChosenPrinter() {
    PrinterChoiceCheck check;
    check.fromCommandLine = !chosenDestination.empty();
    const std::optional<std::string> chosen = deliberateChoice();
    if (!chosen) return check;
    check.chosen = shown(*chosen);
    if (std::optional<std::string> path = pathOf(*chosen)) {
        check.name = shown(*path);
        std::string folder;
        check.verdict = path->empty() ? PrinterChoice::noHome : checkPath(*path, folder);
        check.folder = shown(folder);
        return check;
    }
    check.name = shown(*chosen);
    OpenedPrinter printer(*chosen);
    if (printer.handle == nullptr && ::GetLastError() == ERROR_INVALID_PRINTER_NAME) check.verdict = PrinterChoice::unknownQueue;
    return check;
}

std::string_view printerRefusalReason() { return refusalReason; }

CardRoute cardRouteOfPrinter(const std::string& name) {
    OpenedPrinter printer(name);
    if (printer.handle == nullptr) return cardRouteOf({});
    return cardRouteOf(factsOf(printer.handle, printerInfo2(printer.handle)));
}

PrinterStatus drawCardOnPrinter(const std::string& name, std::string_view card, std::string_view title) {
    destinationName = shown(name);
    refusalReason.clear();
    const PrinterStatus state = printerState(name, refusalReason);
    if (state != PrinterStatus::ok) return state;
    return drawCard(name, title, card, refusalReason);
}

std::string_view printerDestinationName() { return destinationName; }

} // namespace platform
