// The names of the tool's files as the folder spells them: matched whatever their case, kept under
// another name, deleted.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace ties {

// The names of the lists and rules the tool touches, and the spelling a new file gets.
constexpr std::string_view rulesFileName = "rules.tie";
constexpr std::string_view resultFileName = "result.txt";
constexpr std::string_view finishedFileName = "result.fin";
constexpr std::string_view oldFileName = "result.old";
constexpr std::string_view cutFileName = "result.cut";
constexpr std::string_view newRulesFileName = "RULES.TIE";
constexpr std::string_view newFinishedFileName = "RESULT.FIN";
constexpr std::string_view newOldFileName = "RESULT.OLD";
constexpr std::string_view newCutFileName = "RESULT.CUT";

// The folder's own spellings of a name, sorted so that the choice among several is always the same.
std::vector<std::string> namesMatching(std::string_view name);

// The spelling a file of that name has in the folder, or newName when there is none.
std::string existingSpelling(std::string_view name, std::string_view newName);

// Whether no file of that name is there: no spelling of it, or only links that lead nowhere.
bool isMissing(std::string_view name);

// Whether the name, as keepUnderName takes it, leads to a file that holds something to keep.
bool leadsToFile(std::string_view name);

// Deletes every file of that name whatever its case; a missing file is no error.
void deleteFile(std::string_view name);

// Keeps the file of name `from` (in any case) under the name `to`, in the spelling a file of that
// name has, or newTo, replacing what stands there (removed first, then the rename); nothing happens when there is no such file. Only
// a regular file is kept: anything else of that name but a folder (a pipe, a link that leads nowhere
// or to a device) holds nothing to keep and is removed, and a folder is left as it is. False when
// the rename failed, with `why` saying why.
bool keepUnderName(std::string_view from, std::string_view to, std::string_view newTo, std::string& why);

} // namespace ties
