#include "customers/companion.h"

#include "customers/customer.h"
#include "customers/customer_table.h"
#include "store/record_writes.h"
#include "store/codec.h"
#include "store/filelock.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/text.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qd {
namespace {

std::string memoName(std::string_view number, std::string_view mode) {
    return std::string(trim(mode) == "C" ? "SLC-" : "TBM-") + fileNumber(number) + ".TXT";
}

// Line ends CR LF, CR and LF as one "\n".
std::string unixLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::string fileNumber(std::string_view number) {
    std::string n = trim(number);
    bool bad = n.empty() || n.find("..") != std::string::npos;
    for (unsigned char ch : n)
        if (ch == '/' || ch == '\\' || ch < 0x20 || ch == 0x7F) bad = true;
    if (bad) throw CustomerError("파일 이름에 쓸 수 없는 고객번호입니다: [" + n + "]");
    return n;
}

std::string memoPath(const std::string& dataFolder, std::string_view number, std::string_view mode) {
    return findPath(dataFolder, "MEMO/" + memoName(number, mode));
}

std::string loadMemo(const std::string& dataFolder, std::string_view number, std::string_view mode) {
    std::ifstream in(memoPath(dataFolder, number, mode), std::ios::binary);
    if (!in) return {};
    std::ostringstream raw;
    raw << in.rdbuf();
    std::string out = unixLines(codec::fromCp949(raw.str()));
    // The last line's end is not a line of its own.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void saveMemo(const std::string& dataFolder, std::string_view number, std::string_view text,
              std::string_view mode) {
    const std::string name = memoName(number, mode);
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        const std::string path = findPath(dataFolder, "MEMO/" + name);
        std::error_code ec;
        std::filesystem::remove(path, ec);
        if (ec) throw std::runtime_error("메모 파일을 지울 수 없습니다: " + path + " (" + ec.message() + ")");
        return;
    }
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            lines.push_back(text[i]);
        }
    }
    if (lines.size() < 2 || lines.compare(lines.size() - 2, 2, "\r\n") != 0) lines += "\r\n";
    const std::string bytes = codec::toCp949(lines);

    const std::string folder = ensureFolder(dataFolder, "MEMO");
    const std::string path = findPath(folder, name);
    replaceFile(path, bytes, "메모 파일을 저장할 수 없습니다: " + path);
}

std::string memoLockPath(const std::string& dataFolder) {
    return withSlash(ensureFolder(dataFolder, "MEMO")) + "MEMO";
}

bool sameMemoText(std::string_view a, std::string_view b) {
    auto norm = [](std::string_view t) {
        std::string out = unixLines(t);
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\t'))
            out.pop_back();
        return out;
    };
    return norm(a) == norm(b);
}

MemoWrite saveMemoOver(store::Table& tbm, const std::string& dataFolder, std::string_view number,
                       std::string_view mode, std::string_view loaded, std::string_view text) {
    int recno = 0;
    if (trim(mode) != "C") {
        // The whole register, whatever filter a caller lookup left on it.
        const bool wasSuspended = tbm.filterSuspended();
        tbm.suspendFilter(true);
        try {
            if (findCustomer(tbm, number)) recno = tbm.recNo();
        } catch (...) {
            tbm.suspendFilter(wasSuspended);
            throw;
        }
        tbm.suspendFilter(wasSuspended);
    }
    if (recno > 0) tbm.lock(recno);
    MemoWrite out;
    try {
        // The memos' own lock, there for every memo (a company's too, and a
        // customer the register no longer holds): another PC's compare and
        // write waits until this one is done.
        const FileLock memos(memoLockPath(dataFolder));
        const std::string present = loadMemo(dataFolder, number, mode);
        if (sameMemoText(present, loaded)) {
            saveMemo(dataFolder, number, text, mode);
            out.saved = true;
        } else {
            out.present = present;
        }
    } catch (...) {
        if (recno > 0) unlockQuietly(tbm, recno);
        throw;
    }
    if (recno > 0) tbm.unlock(recno);
    return out;
}

void replaceFile(const std::string& path, std::string_view bytes, const std::string& failure) {
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::remove(tmp.c_str());
            throw std::runtime_error(failure);
        }
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error(failure);
    }
}

std::string picturePath(const std::string& dataFolder, std::string_view number) {
    return findPath(dataFolder, "IMAGE/M" + fileNumber(number) + ".OLE");
}

char pictureStat(const std::string& dataFolder, std::string_view number) {
    const std::string v =
        ini::readValue(findPath(dataFolder, "IMAGE/SLIMAGE.INI"), "STAT", fileNumber(number), "S");
    return v == "C" ? 'C' : 'S';
}

void setPictureStat(const std::string& dataFolder, std::string_view number, char stat) {
    const std::string key = fileNumber(number);
    ini::writeValue(findPath(dataFolder, "IMAGE/SLIMAGE.INI"), "STAT", key,
                    std::string(1, stat == 'C' ? 'C' : 'S'));
}

}  // namespace qd
