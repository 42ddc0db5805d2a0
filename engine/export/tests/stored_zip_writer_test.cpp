/*
 * Checks StoredZipWriter's stored (uncompressed) ZIP output byte by byte. field reads
 * little-endian integers out of the archive, and the tests compare them with the expected layout
 * of local headers, central directory and end record. Other tests check CRC-32 values, that entry
 * order and repeated names are kept, the limits archiveLength refuses with LimitError and its
 * exact lengths at those limits. A last test, run only when the tools are installed, checks that
 * unzip and zipinfo accept a written archive.
 */
#include "engine/export/stored_zip_writer.h"

#include <gtest/gtest.h>

#include "engine/export/tests/export_test_support.h"

namespace qv {
namespace {

using export_test::Bytes;
using StoredZipWriter::Entry;
using StoredZipWriter::EntrySize;

// Builds the value from its highest byte down, so bytes 50 4B 05 06 at 0..3 give 0x06054B50.
// bytes.at throws std::out_of_range past the end, so a short archive fails the test instead of
// reading beyond it.
std::uint32_t field(const Bytes& bytes, std::size_t at, int width) {
    std::uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes.at(at + i);
    return value;
}

Bytes bytes(const std::string& text) { return {text.begin(), text.end()}; }

// With no entries, the archive is only the 22-byte end record with no comment; every field after
// its signature is zero.
TEST(StoredZipWriterTest, EmptyListIsTheEndRecordAlone) {
    const Bytes archive = StoredZipWriter::archive({});
    ASSERT_EQ(archive.size(), 22u);
    EXPECT_EQ(field(archive, 0, 4), 0x06054B50u);
    for (std::size_t at = 4; at < 22; at += 2) EXPECT_EQ(field(archive, at, 2), 0u) << "offset " << at;
}

// 111 bytes in all: a 30-byte local header plus name 5 plus data 3 (38), a 46-byte central header
// plus name 5 (51), and the 22-byte end record. Flag 0x0800 is the ZIP bit for UTF-8 names.
TEST(StoredZipWriterTest, OneEntryLaysOutBothHeadersAndTheEndRecord) {
    const Bytes archive = StoredZipWriter::archive({{"a.txt", bytes("abc")}});
    ASSERT_EQ(archive.size(), 111u);
    const std::uint32_t crc = 0x352441C2;  // CRC-32 of "abc"
    struct Field {
        std::size_t offset;
        int width;
        std::uint32_t value;
    };
    // The local header at 0, its name and data at 30, the central header at 38, its name
    // at 84 and the end record at 89.
    const std::vector<Field> fields = {
        {0, 4, 0x04034B50}, {4, 2, 20},  {6, 2, 0x0800}, {8, 2, 0},  {10, 2, 0},  {12, 2, 0x5421}, {14, 4, crc},
        {18, 4, 3},         {22, 4, 3},  {26, 2, 5},     {28, 2, 0},  // local header
        {38, 4, 0x02014B50}, {42, 2, 20}, {44, 2, 20},    {46, 2, 0x0800}, {48, 2, 0}, {50, 2, 0}, {52, 2, 0x5421},
        {54, 4, crc},       {58, 4, 3},  {62, 4, 3},     {66, 2, 5},  {68, 2, 0},  {70, 2, 0},  {72, 2, 0},
        {74, 2, 0},         {76, 4, 0},  {80, 4, 0},  // central header: attributes 0, local header at 0
        {89, 4, 0x06054B50}, {93, 2, 0}, {95, 2, 0},     {97, 2, 1},  {99, 2, 1},  {101, 4, 51}, {105, 4, 38},
        {109, 2, 0},  // end record: one entry, directory of 51 bytes at 38
    };
    for (const Field& f : fields) EXPECT_EQ(field(archive, f.offset, f.width), f.value) << "offset " << f.offset;
    // Stored data follows the name directly, since no extra field lies between them.
    EXPECT_EQ(std::string(archive.begin() + 30, archive.begin() + 38), "a.txtabc");
    EXPECT_EQ(std::string(archive.begin() + 84, archive.begin() + 89), "a.txt");
}

TEST(StoredZipWriterTest, CRCIsTheStandardOne) {
    const Bytes check = bytes("123456789");
    // 0xCBF43926 is the standard CRC-32 check value for "123456789"; an empty input gives 0.
    EXPECT_EQ(StoredZipWriter::crc32(check), 0xCBF43926u);
    EXPECT_EQ(StoredZipWriter::crc32({}), 0u);

    // An empty entry has a CRC, compressed size and uncompressed size that are all zero.
    const Bytes archive = StoredZipWriter::archive({{"empty", {}}});
    EXPECT_EQ(field(archive, 14, 4), 0u);
    EXPECT_EQ(field(archive, 18, 4), 0u);
    EXPECT_EQ(field(archive, 22, 4), 0u);
}

TEST(StoredZipWriterTest, NamesKeepTheirUTF8BytesOrderAndRepeats) {
    const std::string name = "plates/r\xC3\xB6t.svg";  // "röt": 3 letters, 4 bytes
    const std::vector<Entry> entries = {{name, bytes("1")}, {"b", bytes("2")}, {"b", bytes("3")}};
    const Bytes archive = StoredZipWriter::archive(entries);
    // The length field counts bytes: "plates/" 7 + "röt" 4 + ".svg" 4 = 15. Archiving the same
    // entries twice must give identical bytes.
    EXPECT_EQ(field(archive, 26, 2), name.size());
    EXPECT_EQ(StoredZipWriter::archive(entries), archive);

    // Walk the local headers in order.
    std::vector<std::string> seen;
    // The walk stops at the first non-local signature, which is the central directory. Each step
    // skips 30 + name + data, which relies on the extra-field length of 0 checked above.
    for (std::size_t at = 0; field(archive, at, 4) == 0x04034B50;) {
        const std::size_t nameLength = field(archive, at + 26, 2);
        const std::size_t size = field(archive, at + 18, 4);
        seen.emplace_back(archive.begin() + at + 30, archive.begin() + at + 30 + nameLength);
        seen.back() += "=" + std::string(archive.begin() + at + 30 + nameLength,
                                         archive.begin() + at + 30 + nameLength + size);
        at += 30 + nameLength + size;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{name + "=1", "b=2", "b=3"}));
}

TEST(StoredZipWriterTest, RefusesWhatTheFieldsCannotHold) {
    struct Case {
        const char* what;
        std::vector<EntrySize> sizes;
        const char* message;
    };
    // 0xFFFFFFFF is the largest value a 32-bit size or offset field holds; the entry and name
    // limits come from 16-bit fields.
    const std::uint64_t big = 0xFFFFFFFFull;
    // In the offsets case the first entry alone ends at big − 9 bytes (30 + 1 + big − 40), and the
    // second entry's 131 local bytes push the archive past the limit.
    const std::vector<Case> cases = {
        {"entries", std::vector<EntrySize>(65536), "A ZIP archive holds at most 65535 entries, not 65536."},
        {"name", {{65536, 0}}, "A ZIP entry name holds at most 65535 bytes, not 65536."},
        {"data", {{1, big + 1}}, "A stored ZIP entry holds at most 4294967295 bytes, not 4294967296."},
        {"offsets", {{1, big - 40}, {1, 100}},
         "The ZIP archive would pass the 4294967295 bytes its offsets can address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            StoredZipWriter::archiveLength(c.sizes);
            ADD_FAILURE() << "no error";
        } catch (const StoredZipWriter::LimitError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // Right at the limits everything still fits.
    EXPECT_EQ(StoredZipWriter::archiveLength(std::vector<EntrySize>(65535)), 65535u * 76 + 22);
    // The name is counted twice, once in each header.
    EXPECT_EQ(StoredZipWriter::archiveLength(std::vector<EntrySize>{{65535, 0}}), 22u + 76 + 2 * 65535);
    // Data of big − 30 plus its 30-byte header ends exactly at big, so the central directory
    // starts at offset 4294967295, the largest offset that fits.
    EXPECT_EQ(StoredZipWriter::archiveLength(std::vector<EntrySize>{{0, big - 30}}), big + 46 + 22);
}

TEST(StoredZipWriterTest, UnzipReadsTheArchive) {
    if (!export_test::toolAvailable("unzip") || !export_test::toolAvailable("zipinfo"))
        GTEST_SKIP() << "unzip is not installed";
    export_test::ScratchFolder folder;
    const auto path = folder.write("test.zip", StoredZipWriter::archive({{"top.txt", bytes("hello\n")},
                                                                          {"inner/deep.txt", bytes("")},
                                                                          {"r\xC3\xB6t.txt", bytes("x")}}));
    const auto test = export_test::runTool("unzip -t " + path.string());
    EXPECT_EQ(test.exitCode, 0) << test.output;
    EXPECT_NE(test.output.find("No errors detected"), std::string::npos) << test.output;
    EXPECT_NE(test.output.find("inner/deep.txt"), std::string::npos) << test.output;

    const auto listing = export_test::runTool("zipinfo " + path.string());
    EXPECT_EQ(listing.exitCode, 0) << listing.output;
    // "stor" is zipinfo's mark for the stored method; the listing must also count all three files.
    EXPECT_NE(listing.output.find("stor 22-Jan-01 00:00 top.txt"), std::string::npos) << listing.output;
    EXPECT_NE(listing.output.find("3 files"), std::string::npos) << listing.output;
}

}  // namespace
}  // namespace qv
