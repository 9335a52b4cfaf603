#include "store/engine_messages.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace qd::store {
namespace {

// The file name of a path ("/data/SLFRONT.DBF" -> "SLFRONT.DBF").
std::string fileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The file named after `marker`, up to `end` (or the end of the line).
std::string pathAfter(std::string_view line, std::string_view marker, std::string_view ends) {
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) return {};
    std::string_view rest = line.substr(at + marker.size());
    return fileName(rest.substr(0, std::min(rest.size(), rest.find(ends))));
}

// The number after `marker` ("Record 76 ..." -> "76").
std::string numberAfter(std::string_view line, std::string_view marker) {
    const std::size_t at = line.find(marker);
    if (at == std::string_view::npos) return {};
    std::string n;
    for (std::size_t i = at + marker.size(); i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) n += line[i];
    return n;
}

bool has(std::string_view line, std::string_view part) { return line.find(part) != std::string_view::npos; }

constexpr const char* kTryAgain = " 잠시 후 다시 하십시오.";

// One engine failure told in Korean; empty when the line holds none.
std::string koreanOf(std::string_view line) {
    if (line.rfind("std::bad_alloc", 0) == 0)
        return "메모리가 모자라 작업을 하지 못했습니다. 다른 프로그램을 닫거나 자료의 범위를 줄여서 다시 하십시오.";
    if (line.rfind("Record ", 0) == 0 && has(line, "is in use by another user"))
        return "다른 컴퓨터에서 이 자료(" + pathAfter(line, " of ", " is in use") + " " + numberAfter(line, "Record ") +
               "번)를 고치고 있어 작업하지 못했습니다." + kTryAgain;
    if (line.rfind("Cannot add a record to ", 0) == 0 || line.rfind("Cannot add records to ", 0) == 0)
        return "다른 컴퓨터에서 " + pathAfter(line, " to ", ":") +
               "에 자료를 추가하거나 자료 전체를 정리하고 있어 자료를 추가하지 못했습니다." + kTryAgain;
    if (line.rfind("The table ", 0) == 0 && has(line, "in use by another user"))
        return "다른 컴퓨터에서 " + pathAfter(line, "The table ", " is in use") +
               "의 자료 전체를 정리하고 있어 작업하지 못했습니다." + kTryAgain;
    if ((line.rfind("The index ", 0) == 0 || line.rfind("The memo file ", 0) == 0) && has(line, "locked by another user"))
        return "다른 컴퓨터에서 같은 자료를 쓰고 있어 작업하지 못했습니다." + std::string(kTryAgain);
    if (line.rfind("Cannot lock record ", 0) == 0)
        return "찾는 자료(" + numberAfter(line, "Cannot lock record ") +
               "번)가 없습니다. 다른 컴퓨터에서 지웠을 수 있으니 목록을 다시 읽고 확인하십시오.";
    if (line.rfind("Invalid expression", 0) == 0 || line.rfind("Invalid index expression", 0) == 0)
        return "검색 조건을 읽을 수 없습니다. 조건에 쓴 글자나 따옴표를 고쳐서 다시 하십시오.";
    if (line.rfind("Numeric overflow", 0) == 0 || line.rfind("Invalid number for field", 0) == 0 ||
        line.rfind("Not a number for field", 0) == 0)
        return "숫자가 너무 크거나 숫자가 아니어서 저장하지 못했습니다. 입력한 값을 확인하십시오.";
    if (line.rfind("Write error on ", 0) == 0 || line.rfind("Cannot write ", 0) == 0 ||
        line.rfind("Cannot truncate ", 0) == 0)
        return "디스크에 쓰지 못했습니다. 디스크의 빈 공간과 자료 폴더의 연결(네트워크)을 확인한 뒤 다시 하십시오.";
    if (line.rfind("Read error on ", 0) == 0 || line.rfind("Unexpected end of file", 0) == 0)
        return "자료 파일을 읽지 못했습니다. 자료 폴더의 연결(네트워크)을 확인한 뒤 다시 하십시오.";
    if (line.rfind("Unable to open table: ", 0) == 0 || line.rfind("Table, file or directory does not exist", 0) == 0)
        return "자료 파일을 열 수 없습니다. 자료 폴더 설정과 연결(네트워크)을 확인하십시오.";
    if (line.rfind("Table is read-only", 0) == 0)
        return "자료 파일에 쓸 수 없어(읽기 전용) 저장하지 못했습니다. 자료 폴더의 쓰기 권한을 확인하십시오.";
    return {};
}

}  // namespace

std::string operatorText(std::string_view text) {
    std::string out;
    bool told = false;  // the line before was an engine failure, told
    for (std::size_t from = 0; from <= text.size();) {
        std::size_t end = text.find_first_of("\r\n", from);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(from, end - from);
        const std::string_view brk = end < text.size() ? text.substr(end, 1) : std::string_view();
        from = end + 1;
        if (told && line.rfind("File: ", 0) == 0) {  // the engine's second line: the path
            if (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
            out += brk;
            continue;
        }
        // A failure may follow a Korean text on its line ("2행을 저장하지 못했습니다: Record ...").
        std::string korean;
        std::size_t start = 0;
        for (std::size_t i = 0; i < line.size() && korean.empty(); ++i) {
            if (i > 0 && line[i - 1] != ' ') continue;
            korean = koreanOf(line.substr(i));
            start = i;
        }
        told = !korean.empty();
        out += told ? std::string(line.substr(0, start)) + korean : std::string(line);
        out += brk;
        if (end == text.size()) break;
    }
    return out;
}

}  // namespace qd::store
