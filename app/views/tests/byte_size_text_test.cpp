/*
 * Checks byteSizeText against a table of byte counts in the C locale, and that a German locale
 * puts a comma in the decimal place.
 */
#include "app/views/byte_size_text.h"

#include <gtest/gtest.h>

namespace qv::app {
namespace {

struct ByteSizeCase {
    std::int64_t bytes;
    const char* english;
};

class ByteSizeTextTest : public testing::TestWithParam<ByteSizeCase> {};

TEST_P(ByteSizeTextTest, ReadsAsAFileManagerCountsIt) {
    // The C locale keeps the expected English text fixed whatever locale the machine runs in.
    EXPECT_EQ(byteSizeText(GetParam().bytes, QLocale::c()).toStdString(), GetParam().english);
}

// Units step by 1000: 1499 rounds down to 1 KB and 1500 up to 2 KB, 999,999 rounds to a full
// megabyte and is shown as 1 MB, megabytes keep one decimal and gigabytes two, and a negative
// count reads as 0 bytes.
INSTANTIATE_TEST_SUITE_P(Sizes, ByteSizeTextTest,
                         testing::Values(ByteSizeCase{0, "0 bytes"}, ByteSizeCase{1, "1 byte"},
                                         ByteSizeCase{999, "999 bytes"}, ByteSizeCase{1000, "1 KB"},
                                         ByteSizeCase{1499, "1 KB"}, ByteSizeCase{1500, "2 KB"},
                                         ByteSizeCase{999'499, "999 KB"}, ByteSizeCase{999'999, "1 MB"},
                                         ByteSizeCase{2'000'000, "2 MB"}, ByteSizeCase{4'249'999, "4.2 MB"},
                                         ByteSizeCase{999'960'000, "1 GB"},
                                         ByteSizeCase{3'560'000'000, "3.56 GB"},
                                         ByteSizeCase{17'179'869'184, "17.18 GB"},
                                         ByteSizeCase{2'500'000'000'000, "2.5 TB"},
                                         ByteSizeCase{-5, "0 bytes"}));

TEST(ByteSizeTextLocaleTest, TakesTheDecimalSignOfTheLocale) {
    EXPECT_EQ(byteSizeText(3'560'000'000, QLocale(QLocale::German)), QStringLiteral("3,56 GB"));
    EXPECT_EQ(byteSizeText(1'500'000, QLocale(QLocale::German)), QStringLiteral("1,5 MB"));
}

}  // namespace
}  // namespace qv::app
