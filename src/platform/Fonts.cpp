#include "platform/Fonts.h"

#include <QDir>
#include <QFile>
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
        const QString target = QDir::temp().filePath(QStringLiteral("murelo-fonts-%1.conf").arg(::getuid()));
        // The configuration in force before ours (unless it is ours already).
        QByteArray previous = qgetenv(kVariable);
        if (previous.isEmpty() || QString::fromLocal8Bit(previous) == target) previous = "/etc/fonts/fonts.conf";
        text.replace("@SYSTEM_CONFIG@", QString::fromLocal8Bit(previous).toHtmlEscaped().toUtf8());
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
