// The message library SLSMS.DBF (reusable texts with a group name) and the
// text the composition window keeps for next time (SLSMSMSG.INI).
//
// What callers rely on:
//  - SMSMSG is the message's non-empty lines trimmed and joined with ",",
//    cut to its 84 columns; SMSMEM holds the whole message;
//  - a change or deletion works on the record as it is on disk under its
//    lock and is refused when another PC changed or removed the entry since
//    it was listed (nothing is written then);
//  - the kept text comes back whole: every line as it was written, not a
//    piece of it, and the title.
#pragma once

#include "store/ini.h"
#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd::sms {

inline constexpr int kLibraryGroupColumns = 20;

struct LibraryEntry {
    int recNo = 0;
    std::string group;    // SMSGRP
    std::string summary;  // SMSMSG
    std::string message;  // SMSMEM
};

// The one-line summary of a message.
std::string librarySummary(std::string_view message);

// Every entry in the order of the open table's current tag.
std::vector<LibraryEntry> readLibrary(store::Table& t);
// Appends an entry; its record number.
int addLibraryEntry(store::Table& t, std::string_view group, std::string_view message);

enum class LibraryChange { Done, Gone, ChangedElsewhere };
// Changes / deletes the listed entry.
LibraryChange changeLibraryEntry(store::Table& t, const LibraryEntry& listed,
                                 std::string_view group, std::string_view message);
LibraryChange deleteLibraryEntry(store::Table& t, const LibraryEntry& listed);
// What the operator is told when a change was refused.
std::string libraryChangeMessage(LibraryChange c);

inline constexpr const char* kLibraryEmptyMessage =
    "메시지창에 내용이 비워있으므로 저장이 안됩니다.";
inline constexpr const char* kLibraryNothingToDelete =
    "삭제할 자료가 없습니다.\r\r확인 후 다시 작업바랍니다.";
std::string libraryDeleteQuestion(const LibraryEntry& e);

// ---- the kept text: SLSMSMSG.INI [SMS] ----

inline constexpr int kKeptLinesMax = 250;
inline constexpr const char* kKeptEndMark = "KIM";

struct KeptText {
    std::string text;   // lines joined with CR LF
    std::string title;  // SENDHEAD
};
// "SENDMESS000" ... each "/" + a line, up to the key whose value begins with
// the end mark (at most 250 lines).
KeptText readKeptText(const ini::IniFile& f);
// Writes the text's lines (at most 250), the end mark and the title; earlier
// lines beyond the new ones go. Throws std::invalid_argument for a character
// the file cannot hold.
void writeKeptText(ini::IniFile& f, std::string_view text, std::string_view title);

}  // namespace qd::sms
