#pragma once

#include <QString>

#include <optional>

namespace FolderCreation {

// Creates `path` and any missing parents with the default mode. Returns nothing on success
// (also when the folder exists already), otherwise a readable reason naming the folder.
std::optional<QString> createFolder(const QString &path);

} // namespace FolderCreation
