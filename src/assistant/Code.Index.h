#pragma once
// The index of a project's source folders, kept in the program's database.
#include <QString>
#include <QStringList>
#include <functional>

class SqlDatabase;

enum TLenguaje {
    lgOtro,
    lgPascal,
    lgSql,
    lgCSharp,
    lgJavaScript,
    lgHtml,
    lgCss,
    lgJson,
    lgXml,
    lgPython,
    lgJava,
    lgCpp
};

// The result of reading a folder.
struct TResumenIndice {
    int Archivos = 0;    // files stored
    int Simbolos = 0;    // declarations stored
    int Omitidos = 0;    // files skipped
    double Segundos = 0; // elapsed wall time
};

// Files above this size are not read.
constexpr qint64 kMaxTamanoCodigo = 4194304;

// Holds only class operations; every one receives the connection. Problems
// with single files go to the warnings list (which may be null) and the
// reading goes on; database failures are raised as SqlError.
class TIndiceCodigo {
public:
    // The page cache (KiB) that reading a folder and deleting a project's
    // index work with, until their transaction has been committed.
    static constexpr int kCacheKiB = 131072;

    // Creates the index tables and their indexes when missing; throws SqlError.
    static void AseguraEsquema(SqlDatabase& aConexion);
    static TLenguaje Lenguaje(const QString& aExtension);
    static QString NombreLenguaje(TLenguaje aLenguaje);

    // Registers a folder for a project (or finds it) and reads it; returns
    // its IDCODEFOLDER, or 0 when the folder does not exist.
    static int AnadeCarpeta(SqlDatabase& aConexion, int aIdProyecto, const QString& aRuta,
                            QStringList* aAvisos);
    // Reads a registered folder again. Only files that are new or whose size
    // or last-write time changed are read; the rows of unchanged files stay
    // (with their ids), those of files gone or changed are replaced, and the
    // result is the rows that reading every file gives. It all happens in one
    // transaction, so a failure leaves the previous index as it was. The
    // summary counts the folder's files and declarations after the reading.
    static TResumenIndice Reindexa(SqlDatabase& aConexion, int aIdCarpeta, QStringList* aAvisos);
    // Deletes the file and declaration rows of a folder (not the folder row).
    static void BorraCarpeta(SqlDatabase& aConexion, int aIdCarpeta);
    // Deletes the source folders of a project with their file and declaration
    // rows. Runs inside the caller's transaction (the project delete), which
    // should hold a page cache of kCacheKiB until its commit (SqlCacheSize).
    static void BorraProyecto(SqlDatabase& aConexion, int aIdProyecto);
    // Whether a folder name is one that the reading never enters.
    static bool CarpetaIgnorada(const QString& aNombre);
    // The text of a source file: by its byte-order mark (UTF-8, UTF-16), else
    // UTF-8 when the bytes are valid UTF-8, else Latin-1.
    static QString DecodificaTexto(const QByteArray& aBytes);
    // Test seam: called with each file's path just before it is opened to be
    // read (from the reading threads); an empty function ends it.
    static void SetBeforeReadForTests(std::function<void(const QString& path)> aHook);
};
