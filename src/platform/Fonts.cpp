#include "platform/Fonts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <mutex>
#include <unistd.h>

namespace Fonts {

namespace {
constexpr const char* kVariable = "FONTCONFIG_FILE";
}

QString ConfigFile() {
    static std::once_flag once;
    static QString path;
    std::call_once(once, [] {
        QFile resource(QStringLiteral(":/fonts/fonts.conf"));
        if (!resource.open(QIODevice::ReadOnly)) return;
        QByteArray text = resource.readAll();
        // The configuration in force before ours (unless it is one of ours).
        QByteArray previous = qgetenv(kVariable);
        const QString prefix = QStringLiteral("murelo-fonts-%1").arg(::getuid());
        if (previous.isEmpty() || QFileInfo(QString::fromLocal8Bit(previous)).fileName().startsWith(prefix))
            previous = "/etc/fonts/fonts.conf";
        text.replace("@SYSTEM_CONFIG@", QString::fromLocal8Bit(previous).toHtmlEscaped().toUtf8());
        // Named after its text: a program of another version running at the
        // same time never rewrites the file this one's web engine reads.
        const QString hash =
            QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().left(12));
        const QString target = QDir::temp().filePath(prefix + QLatin1Char('-') + hash + QStringLiteral(".conf"));
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) return;
        path = target;
    });
    return path;
}

void InstallFallbacks() {
    const QString file = ConfigFile();
    if (!file.isEmpty()) qputenv(kVariable, QFile::encodeName(file));
}

} // namespace Fonts
