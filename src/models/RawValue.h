#pragma once

#include <QString>

#include <optional>

// Enumerations that are stored as text convert back with fromRawValue<Enum>(text): an exact,
// case-sensitive match, none for any other text. Each enumeration header declares its
// specialisation next to its rawValue overload.
template<typename Enum> std::optional<Enum> fromRawValue(const QString &text);
