#include "sms/library.h"

#include "store/codec.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <cstdio>

namespace qd::sms {

namespace {

std::string keptKey(int n) {
    char b[24];
    std::snprintf(b, sizeof b, "SENDMESS%03d", n);
    return b;
}

std::vector<std::string> linesOf(std::string_view text) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    lines.push_back(cur);
    return lines;
}

// The listed entry as it is on disk now; false when another PC changed it.
bool stillAsListed(const store::Table& t, const LibraryEntry& listed) {
    return t.getTrimmed("SMSGRP") == trimRight(listed.group) &&
           t.getTrimmed("SMSMSG") == trimRight(listed.summary) &&
           t.getMemo("SMSMEM") == listed.message;
}

void writeFields(store::Table& t, std::string_view group, std::string_view message) {
    replaceCut(t, "SMSGRP", trim(group));
    replaceCut(t, "SMSMSG", librarySummary(message));
    t.replace("SMSMEM", message);
}

// Locks the listed record; Gone / ChangedElsewhere (lock given back) or Done.
LibraryChange lockListed(store::Table& t, const LibraryEntry& listed) {
    if (listed.recNo <= 0 || listed.recNo > t.recCount()) return LibraryChange::Gone;
    t.setShowDeleted(true);
    t.go(listed.recNo);
    t.setShowDeleted(false);
    t.lock(listed.recNo);
    if (t.deleted()) {
        unlockQuietly(t, listed.recNo);
        return LibraryChange::Gone;
    }
    if (!stillAsListed(t, listed)) {
        unlockQuietly(t, listed.recNo);
        return LibraryChange::ChangedElsewhere;
    }
    return LibraryChange::Done;
}

}  // namespace

std::string librarySummary(std::string_view message) {
    return trimRight(codec::cutColumns(memoLines(message, 0), 84));
}

std::vector<LibraryEntry> readLibrary(store::Table& t) {
    std::vector<LibraryEntry> out;
    for (t.goTop(); !t.eof(); t.skip()) {
        LibraryEntry e;
        e.recNo = t.recNo();
        e.group = t.getTrimmed("SMSGRP");
        e.summary = t.getTrimmed("SMSMSG");
        e.message = t.getMemo("SMSMEM");
        out.push_back(std::move(e));
    }
    return out;
}

int addLibraryEntry(store::Table& t, std::string_view group, std::string_view message) {
    t.appendBlank();
    const int recno = t.recNo();
    writeLocked(t, recno, [&] { writeFields(t, group, message); });
    return recno;
}

LibraryChange changeLibraryEntry(store::Table& t, const LibraryEntry& listed,
                                 std::string_view group, std::string_view message) {
    const LibraryChange c = lockListed(t, listed);
    if (c != LibraryChange::Done) return c;
    writeLocked(t, listed.recNo, [&] { writeFields(t, group, message); });
    return LibraryChange::Done;
}

LibraryChange deleteLibraryEntry(store::Table& t, const LibraryEntry& listed) {
    const LibraryChange c = lockListed(t, listed);
    if (c != LibraryChange::Done) return c;
    writeLocked(t, listed.recNo, [&] { t.deleteRecord(); });
    return LibraryChange::Done;
}

std::string libraryChangeMessage(LibraryChange c) {
    switch (c) {
        case LibraryChange::Done: return {};
        case LibraryChange::Gone: return "다른 곳에서 삭제된 메시지입니다.\r\r목록을 다시 읽었습니다.";
        case LibraryChange::ChangedElsewhere:
            return "다른 곳에서 바뀐 메시지입니다.\r\r목록을 다시 읽었으니 확인 후 다시 작업바랍니다.";
    }
    return {};
}

std::string libraryDeleteQuestion(const LibraryEntry& e) {
    return "메시지 그룹 : " + e.group + "\r\r메시지 내용 : " + e.summary + " 확실히 삭제하겠습니까 ?";
}

// ---- the kept text ----

KeptText readKeptText(const ini::IniFile& f) {
    KeptText k;
    std::vector<std::string> lines;
    for (int n = 0; n < kKeptLinesMax; ++n) {
        const std::string key = keptKey(n);
        if (!f.has("SMS", key)) break;
        const std::string v = f.value("SMS", key);
        if (v.rfind(kKeptEndMark, 0) == 0) break;
        lines.push_back(!v.empty() && v[0] == '/' ? v.substr(1) : v);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) k.text += "\r\n";
        k.text += lines[i];
    }
    k.text = trimRight(k.text);
    k.title = f.value("SMS", "SENDHEAD");
    return k;
}

void writeKeptText(ini::IniFile& f, std::string_view text, std::string_view title) {
    std::vector<std::string> lines = linesOf(trimRight(text));
    if (lines.size() == 1 && lines[0].empty()) lines.clear();
    if (lines.size() > static_cast<std::size_t>(kKeptLinesMax)) lines.resize(kKeptLinesMax);
    // Check every value first, so a text the file cannot hold changes nothing.
    ini::IniFile next = f;
    for (int n = 0; n <= kKeptLinesMax; ++n) next.remove("SMS", keptKey(n));
    int n = 0;
    for (const std::string& line : lines) next.setValue("SMS", keptKey(n++), "/" + line);
    if (n < kKeptLinesMax) next.setValue("SMS", keptKey(n), kKeptEndMark);
    next.setValue("SMS", "SENDHEAD", trim(title));
    f = std::move(next);
}

}  // namespace qd::sms
