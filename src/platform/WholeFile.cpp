#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <atomic>

namespace WholeFile {

namespace {
std::atomic<qint64> g_limit{-1};

struct Known {
    const char* system;
    const char* spanish;
};
// The system texts Qt gives for the failures a user can meet when writing.
const Known kKnown[] = {
    {"No space left on device", "no queda espacio en el disco"},
    {"Disk quota exceeded", "se ha agotado la cuota de disco"},
    {"Permission denied", "no hay permiso para escribir en esa carpeta"},
    {"Operation not permitted", "no hay permiso para escribir en esa carpeta"},
    {"Read-only file system", "el disco es de solo lectura"},
    {"No such file or directory", "la carpeta no existe"},
    {"Is a directory", "el nombre es el de una carpeta"},
    {"File name too long", "el nombre es demasiado largo"},
    {"Input/output error", "error de lectura o escritura en el disco"},
};
} // namespace

void SetWriteLimitForTests(qint64 limit) { g_limit = limit; }

QString Cause(const QString& systemText, const QString& folder, qint64 written, qint64 wanted) {
    const QString sys = systemText.trimmed();
    for (const Known& k : kKnown)
        if (sys.contains(QLatin1String(k.system), Qt::CaseInsensitive)) return QString::fromUtf8(k.spanish);
    if (written >= 0 && wanted >= 0 && written < wanted) {
        // A write that stops short without saying why: the disk is full when it has no room left.
        const QStorageInfo disk(folder.isEmpty() ? QDir::currentPath() : folder);
        const bool full = g_limit >= 0 || (disk.isValid() && disk.bytesAvailable() < wanted - written + 4096);
        return full ? QStringLiteral("no queda espacio en el disco (%1 de %2 bytes escritos)").arg(written).arg(wanted)
                    : QStringLiteral("solo se han escrito %1 de %2 bytes").arg(written).arg(wanted);
    }
    if (sys.isEmpty() || sys.compare(QLatin1String("Unknown error"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("causa desconocida");
    return QStringLiteral("error del sistema: ") + sys;
}

QString FailureText(const QString& file, const QString& cause) {
    return QStringLiteral("No se ha podido escribir el archivo «%1»: %2.").arg(QDir::toNativeSeparators(file), cause);
}

bool Write(const QString& file, const QByteArray& bytes, QString* error) {
    const QString folder = QFileInfo(file).absolutePath();
    auto fail = [&](const QString& cause) {
        if (error) *error = FailureText(file, cause);
        return false;
    };
    QSaveFile f(file);
    // A target that cannot be replaced in place is still written through the temporary file.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly)) return fail(Cause(f.errorString(), folder));
    const qint64 limit = g_limit;
    const qint64 wanted = bytes.size();
    const qint64 accepted = limit >= 0 ? qMin(limit, wanted) : wanted;
    qint64 written = f.write(bytes.constData(), accepted);
    // The device buffers: a short write can also show only when it is flushed.
    if (written == accepted && !f.flush()) written = -1;
    if (written != wanted) {
        const QString cause = Cause(f.error() == QFileDevice::NoError ? QString() : f.errorString(), folder,
                                    qMax<qint64>(written, 0), wanted);
        f.cancelWriting();
        return fail(cause);
    }
    if (!f.commit()) return fail(Cause(f.errorString(), folder));
    return true;
}

bool Copy(const QString& source, const QString& target, QString* error) {
    QFile in(source);
    QByteArray bytes;
    if (in.open(QIODevice::ReadOnly)) bytes = in.readAll();
    if (!in.isOpen() || in.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("No se ha podido leer el archivo «%1»: %2.")
                         .arg(QDir::toNativeSeparators(source), in.errorString());
        return false;
    }
    return Write(target, bytes, error);
}

} // namespace WholeFile
