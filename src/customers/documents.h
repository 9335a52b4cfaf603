// A customer's documents: up to nine files in the office's document folder
// (DOCRUN), listed in SLDOC.DBF under the owner key "M" + customer number,
// each with a description (SLDOCn1) and its file name (SLDOCn2).
//
// What callers may rely on:
//  - a stored file name is used only when it is a plain name (no separator,
//    no "..", no control character), so every path stays inside the
//    document folder; any other name counts as a missing file;
//  - attaching never replaces a file silently: a name that another
//    customer's documents use is never overwritten (a free name is taken),
//    and any other existing file is replaced only when the caller says so;
//    the copy goes to a temporary file first and appears whole;
//  - one record per owner key, also when two PCs save the first documents of
//    a customer at once (the record is added under the table lock).
#pragma once

#include "store/table.h"

#include <string>
#include <string_view>
#include <vector>

namespace qd {

inline constexpr int kDocumentRows = 9;

struct DocumentRow {
    std::string description;  // SLDOCn1
    std::string file;         // SLDOCn2, a name inside the document folder
};

// The document folder: SLDOC.INI [SLDOC] PATH of the program LOG ("\" read
// as "/"), else the data folder's DOCRUN.
std::string documentFolder(const std::string& programLog, const std::string& dataFolder);
// What the settings window proposes when PATH is not set: for a share
// ("//server/...") the server's DOCRUN, else the data folder's DOCRUN.
std::string proposedDocumentFolder(const std::string& dataFolder);
// Whether PATH is set, and writing it. Throws std::runtime_error when the
// file cannot be written.
bool documentFolderSet(const std::string& programLog);
void setDocumentFolder(const std::string& programLog, std::string_view folder);

// A file name that stays inside a folder: not empty, not "." or "..", no
// "/", "\", or control character.
bool plainFileName(std::string_view name);
// folder + "/" + name; empty for a name that is not plain.
std::string documentPath(const std::string& folder, std::string_view name);
bool documentExists(const std::string& folder, std::string_view name);

// The customer's nine rows (blank rows after the stored ones).
std::vector<DocumentRow> loadDocuments(store::Table& sldoc, std::string_view customerNumber);
// Writes the rows that have a file name, in order and without gaps, and
// clears the rest; SLDOC02 = their count, which is returned.
int saveDocuments(store::Table& sldoc, std::string_view customerNumber,
                  const std::vector<DocumentRow>& rows);
// What a documents window changed against the rows it loaded, laid onto the
// list as stored now, under the owner record's lock (read again): a document
// removed here (its file name gone from the rows) leaves the stored list, a
// document added here joins its end, a description changed here is written
// to the stored row of that file; documents another PC added or removed
// meanwhile stay as that PC left them. Rows are matched by file name. A
// document that finds the list full (nine) is not added and named in
// notAdded.
struct DocumentsSaved {
    int count = 0;                      // SLDOC02 afterwards
    std::vector<std::string> notAdded;  // file names left out: the list was full
};
DocumentsSaved saveDocumentChanges(store::Table& sldoc, std::string_view customerNumber,
                                   const std::vector<DocumentRow>& loaded,
                                   const std::vector<DocumentRow>& edited);
// What the window says about documents left out of a full list.
std::string documentsNotAddedText(const std::vector<std::string>& files);

// The number of documents stored for the customer (SLDOC02; 0 without a record).
int documentCount(store::Table& sldoc, std::string_view customerNumber);

// The prefix of the customer's files: the name without blanks and
// \ / : * ? " < > |, followed by "_".
std::string documentPrefix(std::string_view customerName);
// The description proposed for a file: its name up to the first ".", cut to
// 20 columns.
std::string documentDescription(std::string_view fileName);

// Where a chosen file would go.
struct AttachPlan {
    std::string target;        // prefix + the file's name without the prefix in it
    bool sameFile = false;     // the chosen file is the target itself: nothing to copy
    bool exists = false;       // another file of that name is in the folder
    bool identical = false;    // ... with the same bytes: nothing to copy either
    bool usedByOthers = false; // ... named by another customer's documents
    std::string freeName;      // a name not in the folder: target with " (2)", " (3)" ...
    int freeNumber = 1;        // ... its number (1: the target itself)
};
// Throws std::invalid_argument when the chosen file's name cannot be used.
AttachPlan planAttach(store::Table& sldoc, const std::string& folder,
                      std::string_view customerNumber, std::string_view customerName,
                      const std::string& sourcePath);

// Copies the file into the folder (created when missing) as name. Without
// overwrite the name is taken exclusively (created new: a file of that name,
// also one another PC makes at the same moment, is kept) and false returned
// when it was there. Throws std::runtime_error when the copy fails (nothing
// left behind).
bool copyDocument(const std::string& folder, const std::string& sourcePath, std::string_view name,
                  bool overwrite);

// Whether the operator must be asked before a plan is carried out: the
// target is another file of this customer's (or nobody's) with other bytes.
bool attachNeedsQuestion(const AttachPlan& plan);

// What carrying out a plan did.
struct Attached {
    std::string name;            // the name the document now has in the folder
    bool copied = false;         // false: the file was already there with these bytes
    bool takenMeanwhile = false; // a name free at the plan was taken (another PC) and passed over
};
// Carries out a plan: nothing to copy for the same file or the same bytes;
// otherwise the target when it was free, or replaced when overwrite (the
// operator's answer to attachNeedsQuestion), else the free name. A name that
// is taken by the time of the copy is passed over for the next " (n)" name,
// never replaced. Throws std::runtime_error when the copy fails or no free
// name is found: a failure is never reported as an attached file.
Attached attachDocument(const std::string& folder, const std::string& sourcePath,
                        const AttachPlan& plan, bool overwrite);

// Deletes the customer's record and the files it names that no other
// customer's record names. Files that cannot be removed are listed in problems.
struct DocumentsDeleted {
    bool record = false;
    int files = 0;
};
DocumentsDeleted deleteDocuments(store::Table& sldoc, const std::string& folder,
                                 std::string_view customerNumber, std::vector<std::string>& problems);

}  // namespace qd
