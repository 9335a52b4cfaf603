// The files beside the customer table: the memo text MEMO/TBM-<number>.TXT
// (SLC-<number>.TXT for the second register) and the picture
// IMAGE/M<number>.OLE with its display setting in IMAGE/SLIMAGE.INI.
// The number is taken trimmed; a number that would make a file name with a
// separator, "..", or a control character is refused (CustomerError).
#pragma once

#include <string>
#include <string_view>

namespace qd {
namespace store {
class Table;
}

// The customer number trimmed, checked for use in a file name.
std::string fileNumber(std::string_view number);

// dataFolder + MEMO/ + ("SLC-" for mode "C", else "TBM-") + number + ".TXT",
// the folder and file found without regard to letter case.
std::string memoPath(const std::string& dataFolder, std::string_view number,
                     std::string_view mode = "P");

// The memo's text, lines separated by "\n"; empty when there is no file.
std::string loadMemo(const std::string& dataFolder, std::string_view number,
                     std::string_view mode = "P");

// Writes the text (CP949, lines ending in CR LF), creating the MEMO folder;
// the file is replaced atomically. A text of nothing but blanks and line
// ends removes the file, so a cleared memo stays cleared. Throws
// codec::CodecError for a character CP949 cannot hold (nothing written) and
// std::runtime_error when the file cannot be written.
void saveMemo(const std::string& dataFolder, std::string_view number, std::string_view text,
              std::string_view mode = "P");

// Whether two memo texts are the same memo: they may differ only in the line
// ends and the blanks and empty lines at the end (what a save and a load
// make of a text).
bool sameMemoText(std::string_view a, std::string_view b);

// Saves the memo only over the text it was read with: with the customer's
// record locked in tbm (when the customer is there) and the memos' lock held
// (always), the file is read again;
// when it is no longer `loaded` (another PC saved meanwhile) nothing is
// written and the memo as it is now comes back. Throws as saveMemo, and
// store::EngineError when the record cannot be locked.
struct MemoWrite {
    bool saved = false;
    std::string present;  // not saved: the memo as another PC left it
};
// The file whose lock (FileLock, "MEMO/MEMO.lock") every PC holds while
// it compares and writes a memo.
std::string memoLockPath(const std::string& dataFolder);
MemoWrite saveMemoOver(store::Table& tbm, const std::string& dataFolder, std::string_view number,
                       std::string_view mode, std::string_view loaded, std::string_view text);

// Replaces the file at path with the bytes as a whole (a temporary file
// beside it, then a rename); throws std::runtime_error with the failure text
// when it cannot be written (the old file stays).
void replaceFile(const std::string& path, std::string_view bytes, const std::string& failure);

// dataFolder + IMAGE/M + number + ".OLE".
std::string picturePath(const std::string& dataFolder, std::string_view number);

// How the picture is shown: 'S' stretched to the frame (also when not set),
// 'C' clipped at natural size. From IMAGE/SLIMAGE.INI [STAT] <number>.
char pictureStat(const std::string& dataFolder, std::string_view number);
void setPictureStat(const std::string& dataFolder, std::string_view number, char stat);

}  // namespace qd
