#pragma once
// File names read from the database or from a file (figure names, language
// files, library names, images of data tables) are joined to their folder
// only through InFolder(), so that a stored "../x.png" or "/etc/x" never
// reads or writes outside that folder.
#include <QString>

namespace SafePath {

// folder + "/" + name when the name stays inside folder: not empty, not an
// absolute path, no ".." part ("/" and "\" both count as separators), no
// control characters, and no existing link that leads out of the folder.
// Empty when the name is refused.
QString InFolder(const QString& folder, const QString& name);

// Whether name may be joined to a folder at all: not empty, not an absolute
// path (nor one of a drive), no ".." part ("/" and "\" both count as
// separators), no control characters. Links are not looked at (InFolder does).
bool IsRelativeName(const QString& name);

// Whether path (absolute) lies inside folder: below it once "." and ".."
// are resolved, and also once the links of both are followed (a link inside
// the folder that leads out of it does not count). The folder itself does not.
bool IsInside(const QString& folder, const QString& path);

// The local file an address of a document points to: a file URL, or a path
// (percent-encoding read) taken from baseFolder when relative. Empty for a
// network or data address and for a bare fragment.
QString LocalFile(QString address, const QString& baseFolder);

// The message shown for a refused name.
QString RefusedText(const QString& name);

} // namespace SafePath
