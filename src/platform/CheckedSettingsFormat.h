#pragma once

#include <QSettings>
#include <QString>

class QIODevice;

// The file format of the application's QSettings: a JSON object keyed by the full settings key,
// with values that keep their types. Unlike the built-in formats, a write is flushed and checked
// before QSettings replaces the file, so a failed write (a full disk, say) keeps the old file and
// shows as QSettings::AccessError instead of leaving an empty file behind.
namespace CheckedSettingsFormat {

// The registered format (registered on first use).
QSettings::Format format();

// Makes the format the default of every QSettings constructed without an explicit format, sets
// aside a settings file that cannot be read, is larger than 16 MiB or is not a settings file
// (renamed to "<name>.broken-<UTC time>"), and copies the settings of the earlier INI file into
// the new file when that does not exist yet. Call once the organization and application names
// are set.
void install();

// The functions QSettings calls: `read` returns false when the content is not a settings file
// or is larger than 16 MiB (entries whose value cannot be read are left out); `write` returns
// false when the bytes did not reach the device.
bool read(QIODevice &device, QSettings::SettingsMap &map);
bool write(QIODevice &device, const QSettings::SettingsMap &map);

// The writer honours AtomicFileWriter::setWriteDeviceForTesting, so a test can make every file
// the app writes fail as on a full disk.

} // namespace CheckedSettingsFormat
