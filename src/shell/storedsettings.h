#pragma once

#include <QString>

#include <optional>

// How the stored user settings that the main window reads at load are taken,
// free of widgets (the settings store hands back any text a user or an
// earlier version left there).
namespace StoredSettings {

// The entries of the port lists, "1" to "8".
inline constexpr int PortCount = 8;

// The entry of a port list a stored choice ("Com1Port", "Com2Port") selects:
// its index 0..7 when the text is exactly an entry, else -1 (the list is
// left without selection).
int portEntryIndex(const QString &stored);
// The port number (1..8) an entry of a port list names; 0 for none.
int portNumberOf(const QString &entry);
// "Settings Preview": a whole number, blanks around it allowed; checked for
// any number but 0. Anything else leaves the box as it is (nullopt).
std::optional<bool> previewChecked(const QString &stored);

} // namespace StoredSettings
