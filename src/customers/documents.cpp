#include "customers/documents.h"

#include "customers/anniversaries.h"
#include "customers/owned_record.h"
#include "store/codec.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/keep_table.h"
#include "store/record_writes.h"
#include "store/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qd {
namespace {

std::string settingsPath(const std::string& programLog) { return findPath(programLog, "SLDOC.INI"); }

std::string slashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string noTrailingSlash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

std::string descField(int n) { return "SLDOC" + std::to_string(n) + "1"; }
std::string fileField(int n) { return "SLDOC" + std::to_string(n) + "2"; }

// Goes to the owner's record; false when there is none.
bool seekOwner(store::Table& t, const std::string& key) {
    t.setOrder("SLDOC01");
    return t.seekExact(key) && t.found() && !t.deleted();
}

bool sameBytes(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::file_size(a, ec) != fs::file_size(b, ec) || ec) return false;
    std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
    if (!fa || !fb) return false;
    char ba[65536], bb[65536];
    while (fa && fb) {
        fa.read(ba, sizeof ba);
        fb.read(bb, sizeof bb);
        if (fa.gcount() != fb.gcount() ||
            !std::equal(ba, ba + fa.gcount(), bb))
            return false;
    }
    return true;
}

// The file names every other owner's record names, upper-cased.
std::vector<std::string> namesOfOthers(store::Table& t, const std::string& key) {
    std::vector<std::string> out;
    KeepTable keep(t);
    t.setOrder(0);
    for (t.goTop(); !t.eof(); t.skip(1)) {
        if (t.getString("SLDOC01") == key) continue;
        for (int n = 1; n <= kDocumentRows; ++n) {
            const std::string f = trim(t.getString(fileField(n)));
            if (!f.empty()) out.push_back(codec::upperAscii(f));
        }
    }
    return out;
}

bool named(const std::vector<std::string>& names, std::string_view file) {
    const std::string u = codec::upperAscii(file);
    for (const auto& n : names)
        if (n == u) return true;
    return false;
}

// "stem (n).ext" of a name.
std::string numberedName(const std::string& name, int n) {
    const std::size_t dot = name.rfind('.');
    const bool hasExt = dot != std::string::npos && dot != 0;
    return (hasExt ? name.substr(0, dot) : name) + " (" + std::to_string(n) + ")" +
           (hasExt ? name.substr(dot) : "");
}

// Copies source to target, created new (O_EXCL): false when target exists.
// For a folder whose file system has no hard links.
bool copyCreatingNew(const std::string& source, const std::string& target) {
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        if (errno == EEXIST) return false;
        throw std::runtime_error("문서를 복사할 수 없습니다: " + target);
    }
    std::ifstream in(source, std::ios::binary);
    bool ok = static_cast<bool>(in);
    char buf[65536];
    while (ok && in) {
        in.read(buf, sizeof buf);
        for (std::streamsize done = 0; ok && done < in.gcount();) {
            const ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(in.gcount() - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
    }
    ok = ok && in.eof() && ::fsync(out) == 0;
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::unlink(target.c_str());
        throw std::runtime_error("문서를 복사할 수 없습니다: " + target);
    }
    return true;
}

}  // namespace

std::string documentFolder(const std::string& programLog, const std::string& dataFolder) {
    const std::string v = trim(ini::readValue(settingsPath(programLog), "SLDOC", "PATH", ""));
    if (!v.empty()) return noTrailingSlash(slashes(v));
    return noTrailingSlash(withSlash(dataFolder)) + "/DOCRUN";
}

std::string proposedDocumentFolder(const std::string& dataFolder) {
    const std::string d = slashes(dataFolder);
    if (d.rfind("//", 0) == 0) {
        const std::size_t end = d.find('/', 2);
        return d.substr(0, end == std::string::npos ? d.size() : end) + "/DOCRUN";
    }
    return noTrailingSlash(withSlash(dataFolder)) + "/DOCRUN";
}

bool documentFolderSet(const std::string& programLog) {
    return !trim(ini::readValue(settingsPath(programLog), "SLDOC", "PATH", "")).empty();
}

void setDocumentFolder(const std::string& programLog, std::string_view folder) {
    ini::writeValue(settingsPath(programLog), "SLDOC", "PATH", trim(folder));
}

bool plainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
    return trim(name) == name;
}

std::string documentPath(const std::string& folder, std::string_view name) {
    if (!plainFileName(name)) return {};
    return withSlash(folder) + std::string(name);
}

bool documentExists(const std::string& folder, std::string_view name) {
    const std::string p = documentPath(folder, name);
    std::error_code ec;
    return !p.empty() && fs::is_regular_file(p, ec);
}

std::vector<DocumentRow> loadDocuments(store::Table& sldoc, std::string_view customerNumber) {
    std::vector<DocumentRow> rows(kDocumentRows);
    KeepTable keep(sldoc);
    if (!seekOwner(sldoc, anniversaryOwnerKey(customerNumber))) return rows;
    for (int n = 1; n <= kDocumentRows; ++n) {
        rows[n - 1].description = trim(sldoc.getString(descField(n)));
        rows[n - 1].file = trim(sldoc.getString(fileField(n)));
    }
    return rows;
}

int documentCount(store::Table& sldoc, std::string_view customerNumber) {
    KeepTable keep(sldoc);
    if (!seekOwner(sldoc, anniversaryOwnerKey(customerNumber))) return 0;
    return static_cast<int>(sldoc.getInteger("SLDOC02"));
}

int saveDocuments(store::Table& sldoc, std::string_view customerNumber,
                  const std::vector<DocumentRow>& rows) {
    requireCustomerNumber(customerNumber);
    const std::string key = anniversaryOwnerKey(customerNumber);
    std::vector<DocumentRow> kept;
    for (const DocumentRow& r : rows)
        if (!isBlank(r.file) && static_cast<int>(kept.size()) < kDocumentRows) kept.push_back(r);
    writeOwnedRecord(sldoc, [&] { return seekOwner(sldoc, key); }, [&] {
        replaceCut(sldoc, "SLDOC01", key);
        for (int n = 1; n <= kDocumentRows; ++n) {
            const bool has = n <= static_cast<int>(kept.size());
            replaceCut(sldoc, descField(n), has ? trim(kept[n - 1].description) : "");
            replaceCut(sldoc, fileField(n), has ? trim(kept[n - 1].file) : "");
        }
        sldoc.replaceInteger("SLDOC02", static_cast<long long>(kept.size()));
    });
    return static_cast<int>(kept.size());
}

DocumentsSaved saveDocumentChanges(store::Table& sldoc, std::string_view customerNumber,
                                   const std::vector<DocumentRow>& loaded,
                                   const std::vector<DocumentRow>& edited) {
    requireCustomerNumber(customerNumber);
    const std::string key = anniversaryOwnerKey(customerNumber);
    auto files = [](const std::vector<DocumentRow>& rows) {
        std::vector<DocumentRow> out;
        for (const DocumentRow& r : rows)
            if (!isBlank(r.file)) out.push_back({trim(r.description), trim(r.file)});
        return out;
    };
    const std::vector<DocumentRow> before = files(loaded), after = files(edited);
    auto find = [](const std::vector<DocumentRow>& rows, const std::string& file) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].file == file) return static_cast<int>(i);
        return -1;
    };
    DocumentsSaved out;
    writeOwnedRecord(sldoc, [&] { return seekOwner(sldoc, key); }, [&] {
        // The list as stored now (a new record is blank).
        std::vector<DocumentRow> list;
        for (int n = 1; n <= kDocumentRows; ++n) {
            DocumentRow r{trim(sldoc.getString(descField(n))), trim(sldoc.getString(fileField(n)))};
            if (!r.file.empty()) list.push_back(r);
        }
        out.notAdded.clear();
        for (const DocumentRow& r : before)
            if (find(after, r.file) < 0) {
                const int at = find(list, r.file);
                if (at >= 0) list.erase(list.begin() + at);
            }
        for (const DocumentRow& r : after) {
            const int was = find(before, r.file);
            const int at = find(list, r.file);
            if (was >= 0) {
                // Kept here: only a description changed here is written.
                if (at >= 0 && before[static_cast<std::size_t>(was)].description != r.description)
                    list[static_cast<std::size_t>(at)].description = r.description;
                continue;
            }
            if (at >= 0) {
                list[static_cast<std::size_t>(at)].description = r.description;
            } else if (static_cast<int>(list.size()) < kDocumentRows) {
                list.push_back(r);
            } else {
                out.notAdded.push_back(r.file);
            }
        }
        replaceCut(sldoc, "SLDOC01", key);
        for (int n = 1; n <= kDocumentRows; ++n) {
            const bool has = n <= static_cast<int>(list.size());
            replaceCut(sldoc, descField(n), has ? list[n - 1].description : "");
            replaceCut(sldoc, fileField(n), has ? list[n - 1].file : "");
        }
        sldoc.replaceInteger("SLDOC02", static_cast<long long>(list.size()));
        out.count = static_cast<int>(list.size());
    });
    return out;
}

std::string documentsNotAddedText(const std::vector<std::string>& files) {
    std::string text = "문서는 " + std::to_string(kDocumentRows) +
                       "개까지 저장됩니다. 다른 PC에서 문서를 먼저 추가하여\r다음 문서는 목록에 넣지 "
                       "못했습니다 (파일은 문서 폴더에 있습니다):";
    for (const std::string& f : files) text += "\r - " + f;
    return text;
}

std::string documentPrefix(std::string_view customerName) {
    std::string out;
    for (char c : customerName) {
        if (c == ' ' || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' ||
            c == '<' || c == '>' || c == '|' || static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out + "_";
}

std::string documentDescription(std::string_view fileName) {
    return codec::cutColumns(std::string(fileName.substr(0, fileName.find('.'))), 20);
}

AttachPlan planAttach(store::Table& sldoc, const std::string& folder,
                      std::string_view customerNumber, std::string_view customerName,
                      const std::string& sourcePath) {
    const std::string chosen = fs::path(sourcePath).filename().string();
    const std::string prefix = documentPrefix(customerName);
    std::string rest = chosen;
    for (std::size_t at; prefix.size() > 1 && (at = rest.find(prefix)) != std::string::npos;)
        rest.erase(at, prefix.size());
    AttachPlan p;
    p.target = prefix + rest;
    if (!plainFileName(chosen) || rest.empty() || !plainFileName(p.target))
        throw std::invalid_argument("첨부할 수 없는 파일 이름입니다: " + chosen);
    const std::string target = documentPath(folder, p.target);
    std::error_code ec;
    p.exists = fs::exists(target, ec);
    p.sameFile = p.exists && fs::equivalent(target, sourcePath, ec);
    if (p.exists && !p.sameFile) {
        p.identical = sameBytes(target, sourcePath);
        p.usedByOthers = named(namesOfOthers(sldoc, anniversaryOwnerKey(customerNumber)), p.target);
    }
    p.freeName = p.target;
    for (int n = 2; fs::exists(documentPath(folder, p.freeName), ec); ++n) {
        p.freeName = numberedName(p.target, n);
        p.freeNumber = n;
    }
    return p;
}

bool copyDocument(const std::string& folder, const std::string& sourcePath, std::string_view name,
                  bool overwrite) {
    const std::string target = documentPath(folder, name);
    if (target.empty()) throw std::runtime_error("첨부할 수 없는 파일 이름입니다: " + std::string(name));
    std::error_code ec;
    fs::create_directories(folder, ec);
    // A temporary name of its own (two windows of one program may attach at once).
    std::string tmp = withSlash(folder) + ".attach-XXXXXX.tmp";
    const int fd = ::mkstemps(tmp.data(), 4);
    if (fd < 0) throw std::runtime_error("문서를 복사할 수 없습니다: " + target);
    ::close(fd);
    if (!fs::copy_file(sourcePath, tmp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(tmp, ec);
        throw std::runtime_error("문서를 복사할 수 없습니다: " + sourcePath + " (" + ec.message() + ")");
    }
    bool done;
    if (overwrite) {
        done = std::rename(tmp.c_str(), target.c_str()) == 0;
    } else {
        // The name is made new: one taken meanwhile (another PC) is never replaced.
        done = ::link(tmp.c_str(), target.c_str()) == 0;
        const int err = errno;
        fs::remove(tmp, ec);
        if (!done && err == EEXIST) return false;
        if (!done && (err == EPERM || err == EOPNOTSUPP || err == ENOSYS || err == EMLINK))
            return copyCreatingNew(sourcePath, target);  // no hard links on this share
    }
    if (!done) {
        fs::remove(tmp, ec);
        throw std::runtime_error("문서를 복사할 수 없습니다: " + target);
    }
    return true;
}

bool attachNeedsQuestion(const AttachPlan& plan) {
    return plan.exists && !plan.sameFile && !plan.identical && !plan.usedByOthers;
}

Attached attachDocument(const std::string& folder, const std::string& sourcePath,
                        const AttachPlan& plan, bool overwrite) {
    Attached out;
    if (plan.sameFile || (plan.exists && plan.identical)) {
        out.name = plan.target;
        return out;
    }
    out.copied = true;
    if (plan.exists && overwrite && !plan.usedByOthers) {
        copyDocument(folder, sourcePath, plan.target, true);
        out.name = plan.target;
        return out;
    }
    // The first name the plan found free, then the next ones while each is
    // taken by the time of the copy.
    int n = plan.exists ? plan.freeNumber : 1;
    for (int tries = 0; tries < 1000; ++tries, ++n) {
        const std::string name = n == 1 ? plan.target : numberedName(plan.target, n);
        if (copyDocument(folder, sourcePath, name, false)) {
            out.name = name;
            return out;
        }
        out.takenMeanwhile = true;
    }
    throw std::runtime_error("문서를 저장할 이름을 찾지 못했습니다: " + plan.target);
}

DocumentsDeleted deleteDocuments(store::Table& sldoc, const std::string& folder,
                                 std::string_view customerNumber, std::vector<std::string>& problems) {
    DocumentsDeleted out;
    const std::string key = anniversaryOwnerKey(customerNumber);
    if (!seekOwner(sldoc, key)) return out;
    const int rec = sldoc.recNo();
    sldoc.lock(rec);
    if (sldoc.deleted() || sldoc.getString("SLDOC01") != key) {
        unlockQuietly(sldoc, rec);
        return out;
    }
    std::vector<std::string> files;
    for (int n = 1; n <= kDocumentRows; ++n) {
        const std::string f = trim(sldoc.getString(fileField(n)));
        if (!f.empty()) files.push_back(f);
    }
    writeLocked(sldoc, rec, [&] { sldoc.deleteRecord(); });
    out.record = true;
    const std::vector<std::string> others = namesOfOthers(sldoc, key);
    for (const std::string& f : files) {
        if (named(others, f) || !documentExists(folder, f)) continue;
        std::error_code ec;
        if (fs::remove(documentPath(folder, f), ec)) ++out.files;
        else problems.push_back("문서 파일을 지울 수 없습니다: " + documentPath(folder, f));
    }
    return out;
}

}  // namespace qd
