#pragma once
// File sizes as the studio shows them everywhere (metrics, exports, downloads): decimal units, as
// file managers count them, so a 3,560,000,000-byte checkpoint reads "3.56 GB".

#include <cstdint>

#include <QLocale>
#include <QString>

namespace qv::app {

// "1 byte", "999 bytes", "12 KB", "4.2 MB", "3.56 GB": kilobytes whole, megabytes to one decimal,
// gigabytes and terabytes to two, trailing zeros dropped, the decimal sign of `locale`.
QString byteSizeText(std::int64_t bytes, const QLocale& locale = QLocale());

}  // namespace qv::app
