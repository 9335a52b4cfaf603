// Small postcode tables made through the importer from CSV files written
// here: a program folder with its ZIPCODE folder.
#pragma once

#include "address/zip_import.h"
#include "store/codec.h"
#include "store/folders.h"
#include "support/tempdir.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace qdtest {

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lot-number postcodes (UTF-8), road-name postcodes (CP949) and the Seoul
// conversion table.
inline const char* kLotCsv =
    "우편번호,시도,구군,동,번지,지역번호\n"
    "135-080,서울특별시,강남구,역삼동,,02\n"
    "135081,서울특별시,강남구,역삼동,642~643,02\n"
    "150803,서울특별시,영등포구,당산동3가,,02\n"
    "999-001,서울특별시,강남구,역삼동가나다라마바사아자차카타,,02\n";
inline const char* kRoadCsv =
    "ZIPCODE,SIDO,GUGUN,DONG,DNAME,DR,BNAME,DDD\n"
    "06236,서울특별시,강남구,,테헤란로,,역삼동,02\n"
    "06237,서울특별시,강남구,,테헤란로,강남파이낸스센터,역삼동,02\n"
    "04000,서울특별시,마포구,,양화로,우체국,,02\n";
inline const char* kRegionCsv =
    "SIDO,GUGUN,DONG,LOTMAIN,LOTSUB,DNAME,KBON,KBU,KNAME,ZIPCODE\n"
    "서울특별시,강남구,역삼동,123,4,테헤란로,152,0,가나빌딩,135080\n"
    "서울특별시,강남구,역삼동,123,0,테헤란로,150,2,,135080\n"
    "서울특별시,강남구,역삼동,1230,0,논현로,85,0,,06236\n"
    "서울특별시,강남구,역삼동,55,,언주로,10,0,래미안,135081\n"
    "서울특별시,강남구,역삼동,77,4,테헤란로,300,0,칠칠빌딩,135080\n"
    "서울특별시,영등포구,당산동3가,385,0,당산로,214,0,,150803\n"
    "서울특별시,영등포구,당산동,12,0,당산로,1,0,,150800\n";

class ZipFolder {
public:
    ZipFolder() : prog_(root_.path() + "/prog/") {
        std::filesystem::create_directories(prog_ + "LOG");
        std::filesystem::create_directories(prog_ + "ZIPCODE");
        qd::setProgramFolder(prog_);
    }
    ~ZipFolder() { qd::setProgramFolder(""); }
    void importAll() const {
        writeFile(root_.file("lot.csv"), kLotCsv);
        writeFile(root_.file("road.csv"), qd::codec::toCp949(kRoadCsv));
        writeFile(root_.file("region.csv"), kRegionCsv);
        qd::address::ZipImport import(zip());
        for (const char* f : {"lot.csv", "road.csv", "region.csv"}) import.addFile(root_.file(f));
        import.write();
    }
    const std::string& prog() const { return prog_; }
    std::string zip() const { return prog_ + "ZIPCODE"; }
    std::string file(const std::string& name) const { return root_.file(name); }

private:
    TempDir root_;
    std::string prog_;
};

}  // namespace qdtest
