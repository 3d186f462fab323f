/*
 * Reads typed values back out of a QSettings store and writes numbers and dates as text that does
 * not depend on the process locale. Each reader fetches the QVariant for a key and accepts it in
 * one of two forms: the native type it still has when it was written in this run, or text, which
 * is parsed strictly so that the whole string must be consumed and the result must be finite and
 * in range. Dates go out with a microsecond fraction and come back with up to nine fraction
 * digits, of which six are kept. Every write and remove syncs at once.
 */
#include "Settings/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>

namespace vell {

namespace {

// std::from_chars must consume the whole text, so "25 " or "25px" is refused. An overflow reports
// an error and is refused. "inf" and "nan" parse but fail the isfinite test.
std::optional<double> parseDouble(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

// -2^63 itself passes, since it equals the smallest int64. For example, 2.5 fails the trunc test
// and 1e19 fails the upper bound.
std::optional<std::int64_t> integralDouble(double value) {
    // 2^63 is exact as a double; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || std::trunc(value) != value || value < -limit || value >= limit)
        return std::nullopt;
    return static_cast<std::int64_t>(value);
}

// Only a value whose type is really a string counts; a number held as Int gives nothing here, even
// though QVariant could turn it into text.
std::optional<QString> textOf(const QVariant& value) {
    if (value.typeId() == QMetaType::QString) return value.toString();
    return std::nullopt;
}

// Only the first six fraction digits are kept and the rest are cut, not rounded. For example,
// ".25" gives digits 2 and 25, and padding multiplies by ten four times to give 250000 µs. The
// fraction is then cut out and the remaining text is parsed as whole seconds; whether that text is
// a valid stamp is left to Date::fromIso8601. Text with no '.' at index 19 goes to
// Date::fromIso8601 unchanged.
std::optional<Date> parseDate(std::string_view text) {
    // The fraction sits between the seconds and the zone: "YYYY-MM-DDTHH:MM:SS.ffffffZ".
    constexpr std::size_t fractionStart = 19;
    if (text.size() <= fractionStart || text[fractionStart] != '.') return Date::fromIso8601(text);
    std::size_t end = fractionStart + 1;
    std::int64_t microseconds = 0;
    int digits = 0;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        if (digits < 6) microseconds = microseconds * 10 + (text[end] - '0');
        ++digits;
        ++end;
    }
    // A '.' with no digits after it is refused, and so is a fraction longer than nine digits.
    if (digits == 0 || digits > 9) return std::nullopt;
    for (int padding = digits; padding < 6; ++padding)
        microseconds *= 10;
    std::string whole(text.substr(0, fractionStart));
    whole += text.substr(end);
    const auto seconds = Date::fromIso8601(whole);
    if (!seconds) return std::nullopt;
    return seconds->addingMicroseconds(microseconds);
}

} // namespace

// The function-local static is built once, on the first call, and every later call returns the
// same pointer.
std::shared_ptr<QSettings> UserDefaults::standard() {
    static const std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Vell", "Vell");
    return settings;
}

std::optional<QString> UserDefaults::string(const QSettings& settings, const QString& key) {
    return textOf(settings.value(key));
}

// A native Bool survives only in memory; after the INI file is reloaded the value is text. The
// text compare is exact, so "True", "1" or "yes" give nothing.
std::optional<bool> UserDefaults::boolean(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (const auto text = textOf(value)) {
        if (*text == u"true") return true;
        if (*text == u"false") return false;
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::finiteNumber(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (std::isfinite(number)) return number;
        return std::nullopt;
    }
    // A LongLong is kept only when the double holds it exactly. For example, 2^53 + 1 rounds to
    // 2^53 as a double, the round trip differs, and the value is refused.
    case QMetaType::LongLong: {
        const auto number = value.toLongLong();
        const auto asDouble = static_cast<double>(number);
        if (integralDouble(asDouble) == number) return asDouble;
        return std::nullopt;
    }
    default:
        break;
    }
    if (const auto text = textOf(value)) return parseDouble(text->toStdString());
    return std::nullopt;
}

// Text is first read as an exact int64. Failing that, it is read as a double that must be
// integral. So "25.0" fails the first step, because the read stops at '.', and then passes the
// second. "9223372036854775808" overflows the first step, reads as 2^63 in the second, and is
// refused there.
std::optional<std::int64_t> UserDefaults::integer(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return integralDouble(value.toDouble());
    default:
        break;
    }
    const auto text = textOf(value);
    if (!text) return std::nullopt;
    const std::string raw = text->toStdString();
    std::int64_t number = 0;
    const char* end = raw.data() + raw.size();
    const auto [stop, error] = std::from_chars(raw.data(), end, number);
    if (error == std::errc() && stop == end) return number;
    if (const auto asDouble = parseDouble(raw)) return integralDouble(*asDouble);
    return std::nullopt;
}

std::optional<Date> UserDefaults::date(const QSettings& settings, const QString& key) {
    if (const auto text = textOf(settings.value(key))) return parseDate(text->toStdString());
    return std::nullopt;
}

// C++ % truncates toward zero, so a stamp before 1970 gives a negative remainder. Adding one
// second fixes that: -1 µs becomes 999999.
QString UserDefaults::text(Date date) {
    constexpr std::int64_t perSecond = 1'000'000;
    std::int64_t fraction = date.microsecondsSince1970() % perSecond;
    if (fraction < 0) fraction += perSecond;
    std::string text = date.iso8601();
    // The fraction goes in only when the stamp has whole seconds in the 20-character "…:SSZ" form.
    // The six digits are written right to left with leading zeros: 250000 becomes ".250000",
    // inserted before the 'Z'. A whole-second stamp stays without a fraction.
    if (fraction != 0 && text.size() == 20) {
        char digits[7];
        for (int i = 5; i >= 0; --i, fraction /= 10)
            digits[i] = static_cast<char>('0' + fraction % 10);
        digits[6] = '\0';
        text.insert(19, std::string(".") + digits);
    }
    return QString::fromStdString(text);
}

// std::to_chars without a format writes the shortest text that reads back to the same double. An
// error gives an empty string.
QString UserDefaults::text(double number) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (error != std::errc()) return {};
    return QString::fromLatin1(buffer, end - buffer);
}

QString UserDefaults::text(std::int64_t number) {
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
    if (error != std::errc()) return {};
    return QString::fromLatin1(buffer, end - buffer);
}

// sync() flushes to the file on every call, so each write costs one file write.
void UserDefaults::write(QSettings& settings, const QString& key, const QVariant& value) {
    settings.setValue(key, value);
    settings.sync();
}

void UserDefaults::remove(QSettings& settings, const QString& key) {
    settings.remove(key);
    settings.sync();
}

} // namespace vell
