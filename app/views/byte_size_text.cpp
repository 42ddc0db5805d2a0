#include "app/views/byte_size_text.h"

#include <array>
#include <cmath>

namespace qv::app {
namespace {

struct Unit {
    const char* name;
    double size;
    int decimals;
};

// Finer sizes earn more digits: a kilobyte more or less is noise, a hundredth of a gigabyte is
// ten megabytes a download still has to fetch.
constexpr std::array<Unit, 4> kUnits{{{"TB", 1e12, 2}, {"GB", 1e9, 2}, {"MB", 1e6, 1}, {"KB", 1e3, 0}}};

QString trimmedNumber(double value, int decimals, const QLocale& locale) {
    QString text = locale.toString(value, 'f', decimals);
    const QString point = locale.decimalPoint();
    if (decimals > 0) {
        while (text.endsWith(QLatin1Char('0'))) text.chop(1);
        if (text.endsWith(point)) text.chop(point.size());
    }
    return text;
}

}  // namespace

QString byteSizeText(std::int64_t bytes, const QLocale& locale) {
    const double value = bytes < 0 ? 0.0 : static_cast<double>(bytes);
    // The largest unit the size reaches; one up when rounding fills it (999,999 bytes is "1 MB",
    // not "1000 KB").
    for (std::size_t i = 0; i < kUnits.size(); ++i) {
        if (value < kUnits[i].size) continue;
        const auto roundedIn = [&](const Unit& unit) {
            const double scale = std::pow(10.0, unit.decimals);
            return std::round(value / unit.size * scale) / scale;
        };
        const Unit& unit = i > 0 && roundedIn(kUnits[i]) >= 1000.0 ? kUnits[i - 1] : kUnits[i];
        return trimmedNumber(roundedIn(unit), unit.decimals, locale) + QLatin1Char(' ') + QLatin1String(unit.name);
    }
    return bytes == 1 ? QStringLiteral("1 byte") : locale.toString(static_cast<qlonglong>(value)) + QStringLiteral(" bytes");
}

}  // namespace qv::app
