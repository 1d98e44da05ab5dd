#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <atomic>
#include <functional>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
// A file descriptor closed when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int d = -1) : fd(d) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    // Closes it now; the error of the close (0 when none).
    int close() {
        const int d = fd;
        fd = -1;
        return d >= 0 && ::close(d) != 0 ? errno : 0;
    }
};

QString SystemText(int error) {
    char buffer[256];
    return QString::fromLocal8Bit(strerror_r(error, buffer, sizeof buffer)); // the GNU form: safe on any thread
}

// A new temporary file beside target (created with 0666 less the umask, as
// any new file), whose name is put in temp; -1 with errno on failure.
int OpenTemporary(const QByteArray& target, QByteArray& temp) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = target + ".tmp" + QByteArray::number(::getpid()) + '-' + QByteArray::number(counter++);
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes size bytes; the count written (short when a write failed, errno set).
qint64 WriteAll(int fd, const char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return done;
}

// Writes a new file through a temporary one without syncing it: fill writes
// into the open temporary file and returns the bytes it wrote (errno set when
// short); wanted is what the file must hold.
bool WriteThroughTemporary(const QString& file, qint64 wanted, const std::function<qint64(int fd, qint64 accepted)>& fill,
                           QString* error) {
    const QString folder = QFileInfo(file).absolutePath();
    auto fail = [&](const QString& cause) {
        if (error) *error = FailureText(file, cause);
        return false;
    };
    const QByteArray target = QFile::encodeName(file);
    QByteArray temp;
    Descriptor out(OpenTemporary(target, temp));
    if (out.fd < 0) return fail(Cause(SystemText(errno), folder));
    // A file written again keeps its permissions.
    struct stat former;
    if (::stat(target.constData(), &former) == 0) ::fchmod(out.fd, former.st_mode & 07777);
    const qint64 limit = g_limit;
    const qint64 accepted = limit >= 0 ? qMin(limit, wanted) : wanted;
    errno = 0;
    const qint64 written = fill(out.fd, accepted);
    const int writeError = written == accepted ? 0 : errno;
    const int closeError = out.close();
    if (written != wanted || closeError != 0) {
        ::unlink(temp.constData());
        const int why = writeError ? writeError : closeError;
        return fail(Cause(why ? SystemText(why) : QString(), folder, written, wanted));
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int why = errno;
        ::unlink(temp.constData());
        return fail(Cause(SystemText(why), folder));
    }
    return true;
}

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


bool WriteUnsynced(const QString& file, const QByteArray& bytes, QString* error) {
    return WriteThroughTemporary(
        file, bytes.size(), [&](int fd, qint64 accepted) { return WriteAll(fd, bytes.constData(), accepted); }, error);
}

bool CopyUnsynced(const QString& source, const QString& target, QString* error) {
    Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st;
    int readError = in.fd < 0 ? errno : ::fstat(in.fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? EISDIR : 0;
    if (readError == 0) {
        bool readFailed = false;
        const bool written = WriteThroughTemporary(
            target, static_cast<qint64>(st.st_size),
            [&](int fd, qint64 accepted) {
                qint64 done = 0;
                // The kernel copies from file to file; where it cannot (another
                // kind of disk, an old kernel), the bytes go through a buffer.
                bool direct = true;
                QByteArray buffer;
                while (done < accepted) {
                    if (direct) {
                        const ssize_t n = ::copy_file_range(in.fd, nullptr, fd, nullptr,
                                                            static_cast<size_t>(accepted - done), 0);
                        if (n > 0) {
                            done += n;
                            continue;
                        }
                        if (n == 0) break; // the source ended early
                        if (errno == EINTR) continue;
                        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                            errno == EPERM) {
                            direct = false;
                            continue;
                        }
                        break;
                    }
                    if (buffer.isEmpty()) buffer.resize(1 << 16);
                    const ssize_t n = ::read(in.fd, buffer.data(),
                                             static_cast<size_t>(qMin<qint64>(buffer.size(), accepted - done)));
                    if (n < 0 && errno == EINTR) continue;
                    if (n < 0) readFailed = true;
                    if (n <= 0) break;
                    const qint64 put = WriteAll(fd, buffer.constData(), n);
                    done += put;
                    if (put != n) break;
                }
                if (readFailed) readError = errno;
                return done;
            },
            error);
        if (written || !readFailed) return written;
    }
    if (error)
        *error = QStringLiteral("No se ha podido leer el archivo «%1»: %2.")
                     .arg(QDir::toNativeSeparators(source), SystemText(readError));
    return false;
}

bool SyncFolder(const QString& folder, QString* error) {
    Descriptor dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int why = dir.fd < 0 ? errno : ::syncfs(dir.fd) != 0 ? errno : 0;
    if (why == 0) return true;
    if (error) *error = FailureText(folder, Cause(SystemText(why), folder));
    return false;
}

} // namespace WholeFile
