/*
 * Reads up to three numeric components out of loose version text and uses them both to order
 * versions and to label an update as major, minor or patch. Both public functions go through
 * parseVersionComponents, so they agree on what counts as a version; when either text has no
 * digit, ordering answers "not lower" and classification answers Unknown.
 */
#include "models/DependencyVersion.h"

#include <limits>

namespace DependencyVersion {

namespace {

// A run of ASCII digits as a signed 64-bit number; none on overflow.
std::optional<qint64> asciiNumber(const std::u32string &digits)
{
    // The check before each step keeps value * 10 + digit within max; one more than max as a digit
    // run returns none instead of wrapping.
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (const char32_t c : digits) {
        // Digits of other scripts pass QChar::isDigit in the caller but fail here, so such a run
        // reads as 0.
        if (c < U'0' || c > U'9')
            return std::nullopt;
        const int digit = int(c - U'0');
        if (value > (max - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

namespace detail {

std::optional<Components> parseVersionComponents(const QString &text)
{
    // Walk code points, not UTF-16 units, so digits outside the BMP keep a piece together.
    const QList<uint> codePoints = text.toUcs4();
    // Components not found stay 0: "v2" gives {2, 0, 0}.
    Components components { 0, 0, 0 };
    int found = 0;
    std::u32string piece;
    const auto finishPiece = [&] {
        if (piece.empty())
            return;
        // An unreadable run counts as 0 rather than ending the parse, so it still uses up a
        // component slot.
        components[found++] = asciiNumber(piece).value_or(0);
        piece.clear();
    };
    for (const uint codePoint : codePoints) {
        // Only the first three runs matter: "1.2.3-rc.1" stops at the run after "3", so it reads
        // as {1, 2, 3}, equal to "1.2.3".
        if (found == 3)
            break;
        if (QChar::isDigit(char32_t(codePoint)))
            piece.push_back(char32_t(codePoint));
        else
            finishPiece();
    }
    // A text ending in digits leaves its last run open after the loop; the guard keeps a fourth
    // run from writing past the array.
    if (found < 3)
        finishPiece();
    if (found == 0)
        return std::nullopt;
    return components;
}

} // namespace detail

bool isVersionLowerThan(const QString &version, const QString &other)
{
    const auto lhs = detail::parseVersionComponents(version);
    const auto rhs = detail::parseVersionComponents(other);
    if (!lhs || !rhs)
        return false;
    // std::array compares element by element: {1, 10, 0} is not lower than {1, 9, 0}.
    return *lhs < *rhs;
}

DependencyUpdateType infer(const QString &current, const QString &latest)
{
    const auto from = detail::parseVersionComponents(current);
    const auto to = detail::parseVersionComponents(latest);
    if (!from || !to)
        return DependencyUpdateType::Unknown;
    constexpr DependencyUpdateType steps[]
        = { DependencyUpdateType::Major, DependencyUpdateType::Minor, DependencyUpdateType::Patch };
    for (int i = 0; i < 3; ++i) {
        // Example: 1.4.2 to 1.5.0 gives Minor; 2.0.0 to 1.9.9 gives Unknown at the first
        // component, so a higher later component never counts once an earlier one is lower.
        if ((*from)[i] < (*to)[i])
            return steps[i];
        if ((*from)[i] != (*to)[i])
            return DependencyUpdateType::Unknown;
    }
    // Equal components, such as "1.2.3" against "^1.2.3", give Unknown.
    return DependencyUpdateType::Unknown;
}

} // namespace DependencyVersion
