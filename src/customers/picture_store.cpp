#include "customers/picture_store.h"

#include "customers/companion.h"
#include "customers/compound_file.h"
#include "store/folders.h"
#include "store/ini.h"
#include "store/text.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace qd {

StoredPicture readCustomerPicture(const std::string& dataFolder, std::string_view number) {
    StoredPicture p;
    p.path = picturePath(dataFolder, number);
    std::ifstream in(p.path, std::ios::binary);
    if (!in) return p;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(p.path, ec);
    if (!ec && size > kMaxPictureFileBytes) {
        p.state = StoredPicture::State::Unreadable;
        p.why = "그림 파일 " + p.path + " 이(가) " + std::to_string(kMaxPictureFileBytes >> 20) +
                "MB보다 커서 읽지 않습니다.";
        return p;
    }
    std::ostringstream raw;
    raw << in.rdbuf();
    const std::string bytes = raw.str();
    if (imageKindOf(bytes) != ImageKind::None) {
        p.state = StoredPicture::State::Picture;
        p.bytes = bytes;
    } else if (auto inner = cfb::isCompoundFile(bytes) ? pictureFromCompound(bytes) : std::nullopt) {
        p.state = StoredPicture::State::Picture;
        p.bytes = std::move(*inner);
    } else {
        p.state = StoredPicture::State::Unreadable;
    }
    return p;
}

void saveCustomerPicture(const std::string& dataFolder, std::string_view number,
                         std::string_view bytes) {
    const ImageKind kind = imageKindOf(bytes);
    if (kind != ImageKind::Png && kind != ImageKind::Jpeg)
        throw std::invalid_argument("그림은 PNG 또는 JPEG로 저장합니다.");
    const std::string name = fileNumber(number);
    ensureFolder(dataFolder, "IMAGE");
    const std::string path = picturePath(dataFolder, name);
    replaceFile(path, bytes, "그림 파일을 저장할 수 없습니다: " + path);
}

bool removeCustomerPicture(const std::string& dataFolder, std::string_view number) {
    const std::string path = picturePath(dataFolder, number);
    std::error_code ec;
    const bool removed = std::filesystem::remove(path, ec);
    if (ec) throw std::runtime_error("그림 파일을 지울 수 없습니다: " + path + " (" + ec.message() + ")");
    const std::string ini = findPath(dataFolder, "IMAGE/SLIMAGE.INI");
    if (std::filesystem::exists(ini))
        ini::update(ini, [&](ini::IniFile& f) { f.remove("STAT", fileNumber(number)); });
    return removed;
}

std::string pictureEditorProgram(const std::string& programLog) {
    return trim(ini::readValue(findPath(programLog, "SLUSER.INI"), "IMAGE", "Editor", ""));
}

void setPictureEditorProgram(const std::string& programLog, std::string_view program) {
    if (program.find_first_of("\r\n") != std::string_view::npos)
        throw std::invalid_argument("프로그램 이름에 줄바꿈을 넣을 수 없습니다.");
    ini::writeValue(findPath(programLog, "SLUSER.INI"), "IMAGE", "Editor", trim(program));
}

}  // namespace qd
