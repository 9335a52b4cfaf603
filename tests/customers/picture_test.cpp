#include "customers/companion.h"
#include "customers/compound_file.h"
#include "customers/customer.h"
#include "customers/picture_store.h"
#include "store/folders.h"
#include "support/cfb_builder.h"
#include "support/files.h"
#include "support/limited_run.h"
#include "support/office.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;
using qdtest::CfbBuilder;
using qdtest::readFile;

namespace {

std::string le32(std::uint32_t v) {
    std::string b;
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
    return b;
}

std::string noise(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>('a' + rng() % 20);  // holds no picture signature
    return s;
}

// Bytes that read as a PNG: signature, a body, the end chunk.
std::string fakePng(std::size_t body) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + noise(body, 1) + std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
}
std::string fakeJpeg(std::size_t body) { return std::string("\xFF\xD8\xFF\xE0", 4) + noise(body, 2) + "\xFF\xD9"; }
std::string fakeBmp(std::size_t pixels) {
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(pixels);
    return "BM" + le32(size) + le32(0) + le32(54) + le32(40) + noise(36 + pixels, 3).substr(0, 36 + pixels);
}

TEST(CompoundFile, aFragmentedPictureStreamIsReadThroughItsChains) {
    const std::string png = fakePng(9000);
    CfbBuilder b;
    b.add("\x01" "CompObj", noise(90, 4));
    b.add("\x01" "Ole10Native", le32(static_cast<std::uint32_t>(png.size())) + png + noise(40, 5));
    b.add("Junk", noise(6000, 6));
    const std::string file = b.build();
    const auto streams = qd::cfb::readStreams(file);
    ASSERT_EQ(streams.size(), 3u);
    EXPECT_EQ(streams[1].name, "\x01" "Ole10Native");
    EXPECT_EQ(streams[2].data, noise(6000, 6));
    EXPECT_EQ(qd::pictureFromCompound(file), png);
}

TEST(CompoundFile, picturesInTheMiniStreamAndOfEveryKindAreCutWhereTheirFormatEnds) {
    const struct {
        const char* what;
        std::string picture;
        std::string after;  // what follows the picture in its stream
        std::string expect;
    } cases[] = {
        {"small jpeg in the mini stream", fakeJpeg(1500), "", fakeJpeg(1500)},
        {"bmp followed by package data", fakeBmp(5000), noise(300, 8), fakeBmp(5000)},
        {"small bmp", fakeBmp(200), noise(30, 9), fakeBmp(200)},
        {"png with trailing bytes", fakePng(100), noise(70, 10), fakePng(100)},
        {"gif", "GIF89a" + noise(500, 11), "", "GIF89a" + noise(500, 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CfbBuilder b;
        b.add("Other", noise(700, 12));
        b.add("\x01" "Ole10Native", le32(static_cast<std::uint32_t>(c.picture.size())) + c.picture + c.after);
        EXPECT_EQ(qd::pictureFromCompound(b.build(3)), c.expect);
    }
}

TEST(CompoundFile, aPresentationBitmapBecomesABmpFile) {
    // Clipboard format 8 (a DIB): a 2x2 24-bit bitmap without a palette.
    std::string dib = le32(40) + le32(2) + le32(2) + std::string("\x01\x00\x18\x00", 4) + le32(0) +
                      le32(16) + le32(0) + le32(0) + le32(0) + le32(0) + std::string(16, '\x7f');
    std::string pres = le32(0xFFFFFFFF) + le32(8) + le32(4) + le32(1) + le32(0xFFFFFFFF) + le32(2) +
                       le32(0) + le32(100) + le32(100) + le32(static_cast<std::uint32_t>(dib.size())) + dib;
    CfbBuilder b;
    b.add("\x02" "OlePres000", pres);
    b.add("CONTENTS", noise(100, 13));
    const auto bmp = qd::pictureFromCompound(b.build());
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->substr(0, 2), "BM");
    EXPECT_EQ(bmp->substr(2, 4), le32(static_cast<std::uint32_t>(14 + dib.size())));
    EXPECT_EQ(bmp->substr(10, 4), le32(54));
    EXPECT_EQ(bmp->substr(14), dib);
    EXPECT_EQ(qd::imageKindOf(*bmp), qd::ImageKind::Bmp);
}

TEST(CompoundFile, aTableLongerThanTheHeaderListIsFollowedThroughItsExtensionSectors) {
    const std::string jpeg = fakeJpeg(5000);
    CfbBuilder b;
    b.add("Picture", jpeg);
    b.padSectors(14100);  // more than 109 table sectors
    const std::string file = b.build();
    ASSERT_GT(file.size(), 109u * 128 * 512);
    EXPECT_EQ(qd::pictureFromCompound(file), jpeg);
}

TEST(CompoundFile, damagedFilesGiveNoPictureAndNeverHangOrCrash) {
    CfbBuilder b;
    b.add("Small", fakeJpeg(800));
    b.add("Big", fakePng(7000));
    const std::string good = b.build();
    ASSERT_TRUE(qd::pictureFromCompound(good).has_value());
    // Cut short.
    EXPECT_THROW(qd::cfb::readStreams(good.substr(0, good.size() / 2)), qd::cfb::CompoundError);
    EXPECT_FALSE(qd::pictureFromCompound(good.substr(0, 700)).has_value());
    // Every table entry made to point at its own sector: every chain loops.
    std::string loop = good;
    const std::uint32_t fatSector = static_cast<unsigned char>(good[0x4C]) | static_cast<unsigned char>(good[0x4D]) << 8;
    for (std::uint32_t k = 0; k < 128; ++k) loop.replace(512 + fatSector * 512 + 4 * k, 4, le32(k));
    EXPECT_THROW(qd::cfb::readStreams(loop), qd::cfb::CompoundError);
    // Random damage anywhere: an answer, never a crash or a hang.
    std::mt19937 rng(42);
    for (int i = 0; i < 300; ++i) {
        std::string bad = good;
        for (int k = 0; k < 4; ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
        (void)qd::pictureFromCompound(bad);
    }
}

// A compound file whose directory has `streams` entries (up to four per
// directory sector, less the root), every one of them the same run of
// `streamSectors` sectors of bytes that hold no picture: small on disk,
// gigabytes if each entry were read as a stream of its own.
std::string oneStreamManyEntries(std::uint32_t dirSectors, std::uint32_t streamSectors, std::uint32_t streams) {
    constexpr std::uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD;
    std::uint32_t fat = 1;
    while (fat * 128 < fat + dirSectors + streamSectors) ++fat;
    const std::uint32_t dir = fat, stream = fat + dirSectors, total = stream + streamSectors;
    std::string h(512, '\0');
    h.replace(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    auto put16 = [&h](std::size_t at, unsigned v) { h[at] = static_cast<char>(v & 0xFF), h[at + 1] = static_cast<char>(v >> 8); };
    put16(0x18, 0x3E);
    put16(0x1A, 3);
    put16(0x1C, 0xFFFE);
    put16(0x1E, 9);
    put16(0x20, 6);
    h.replace(0x2C, 4, le32(fat));
    h.replace(0x30, 4, le32(dir));
    h.replace(0x38, 4, le32(4096));
    h.replace(0x3C, 4, le32(kEnd));
    h.replace(0x44, 4, le32(kEnd));
    for (std::uint32_t i = 0; i < 109; ++i) h.replace(0x4C + 4 * i, 4, le32(i < fat ? i : kFree));
    std::string table;
    for (std::uint32_t n = 0; n < fat * 128; ++n) {
        std::uint32_t next = kFree;
        if (n < fat) next = kFatSect;
        else if (n < total) next = (n + 1 == stream || n + 1 == total) ? kEnd : n + 1;
        table += le32(next);
    }
    std::string entries;
    for (std::uint32_t e = 0; e < dirSectors * 4; ++e) {
        std::string d(128, '\0');
        const std::string name = e == 0 ? std::string("R\0o\0o\0t\0\0\0", 10) : std::string("S\0\0\0", 4);
        d.replace(0, name.size(), name);
        d[0x40] = static_cast<char>(name.size());
        d[0x42] = e == 0 ? 5 : e <= streams ? 2 : 0;
        d.replace(0x74, 4, le32(e == 0 ? kEnd : stream));
        d.replace(0x78, 4, le32(e == 0 ? 0 : streamSectors * 512));
        entries += d;
    }
    return h + table + entries + noise(std::size_t{streamSectors} * 512, 9);
}

TEST(CompoundFile, entriesThatAllReadOneStreamAreRefusedWithinBoundedMemoryAndTime) {
    const std::string crafted = oneStreamManyEntries(1024, 1024, 4095);  // 1 MB: 4,095 entries of 512 KB
    ASSERT_LT(crafted.size(), 1200000u);
    const qdtest::LimitedRun r = qdtest::runLimited(256u << 20, 20, [&] {
        std::string out = qd::pictureFromCompound(crafted) ? "picture" : "none";
        try {
            out += ", " + std::to_string(qd::cfb::readStreams(crafted).size()) + " streams";
        } catch (const qd::cfb::CompoundError& e) {
            out += std::string(", refused: ") + e.what();
        }
        return out;
    });
    EXPECT_TRUE(r.finished) << r.outcome;
    EXPECT_EQ(r.outcome, "none, refused: compound file: streams larger than the file together");
    // With one entry it is a sound file, and is read.
    const auto sound = qd::cfb::readStreams(oneStreamManyEntries(1, 16, 1));
    ASSERT_EQ(sound.size(), 1u);
    EXPECT_EQ(sound[0].data.size(), 16u * 512);
}

TEST(CustomerPicture, aFileLargerThanTheLimitIsNotReadAndTheWindowIsToldWhy) {
    qdtest::Office office;
    fs::create_directories(office.data() + "IMAGE");
    const std::string path = office.data() + "IMAGE/M7.OLE";
    {
        std::ofstream f(path, std::ios::binary);
        f << std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        f.seekp(static_cast<std::streamoff>(qd::kMaxPictureFileBytes));
        f.put('\0');  // sparse: no disk taken
    }
    const qdtest::LimitedRun r = qdtest::runLimited(16u << 20, 20, [&] {
        const auto p = qd::readCustomerPicture(office.data(), "7");
        return std::to_string(static_cast<int>(p.state)) + " " + p.why;
    });
    EXPECT_EQ(r.outcome, "2 그림 파일 " + path + " 이(가) 32MB보다 커서 읽지 않습니다.");
}

TEST(CustomerPicture, newPicturesAreStoredAsGivenAndOldOnesAreReadButNeverRewritten) {
    qdtest::Office office;
    EXPECT_EQ(qd::readCustomerPicture(office.data(), "4").state, qd::StoredPicture::State::None);
    const std::string png = fakePng(50);
    qd::saveCustomerPicture(office.data(), "4", png);
    auto p = qd::readCustomerPicture(office.data(), "4");
    EXPECT_EQ(p.state, qd::StoredPicture::State::Picture);
    EXPECT_EQ(p.bytes, png);
    EXPECT_EQ(p.path, office.data() + "IMAGE/M4.OLE");
    // Only PNG or JPEG is written; the picture before stays.
    EXPECT_THROW(qd::saveCustomerPicture(office.data(), "4", fakeBmp(10)), std::invalid_argument);
    EXPECT_THROW(qd::saveCustomerPicture(office.data(), "4", "text"), std::invalid_argument);
    EXPECT_EQ(readFile(p.path), png);
    EXPECT_THROW(qd::saveCustomerPicture(office.data(), "../4", png), qd::CustomerError);

    // An older object file: a compound file with a picture, one without.
    CfbBuilder with;
    with.add("\x01" "Ole10Native", le32(6000) + fakeBmp(5946));
    std::ofstream(office.data() + "IMAGE/M5.OLE", std::ios::binary) << with.build();
    EXPECT_EQ(qd::readCustomerPicture(office.data(), "5").bytes, fakeBmp(5946));
    CfbBuilder without;
    without.add("CONTENTS", noise(5000, 14));
    const std::string old = without.build();
    std::ofstream(office.data() + "IMAGE/M6.OLE", std::ios::binary) << old;
    EXPECT_EQ(qd::readCustomerPicture(office.data(), "6").state, qd::StoredPicture::State::Unreadable);
    EXPECT_EQ(readFile(office.data() + "IMAGE/M6.OLE"), old);

    qd::setPictureStat(office.data(), "4", 'C');
    qd::setPictureStat(office.data(), "5", 'C');
    EXPECT_TRUE(qd::removeCustomerPicture(office.data(), "4"));
    EXPECT_FALSE(fs::exists(office.data() + "IMAGE/M4.OLE"));
    EXPECT_EQ(qd::pictureStat(office.data(), "4"), 'S');
    EXPECT_EQ(qd::pictureStat(office.data(), "5"), 'C');
    EXPECT_FALSE(qd::removeCustomerPicture(office.data(), "4"));
}

}  // namespace
