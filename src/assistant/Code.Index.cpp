#include "assistant/Code.Index.h"

#include "assistant/Code.Parser.Pascal.h"
#include "foundation/Schema.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

void TIndiceCodigo::AseguraEsquema(SqlDatabase& db) {
    for (const QString& sql : Schema::CodeIndexScript())
        db.exec(sql);
}

TLenguaje TIndiceCodigo::Lenguaje(const QString& aExtension) {
    static const QHash<QString, TLenguaje> map = {
        {"pas", lgPascal},     {"dpr", lgPascal},    {"dpk", lgPascal},     {"inc", lgPascal},
        {"pp", lgPascal},      {"sql", lgSql},       {"ddl", lgSql},        {"cs", lgCSharp},
        {"js", lgJavaScript},  {"ts", lgJavaScript}, {"jsx", lgJavaScript}, {"tsx", lgJavaScript},
        {"mjs", lgJavaScript}, {"html", lgHtml},     {"htm", lgHtml},       {"css", lgCss},
        {"scss", lgCss},       {"less", lgCss},      {"json", lgJson},      {"xml", lgXml},
        {"dproj", lgXml},      {"dfm", lgXml},       {"fmx", lgXml},        {"config", lgXml},
        {"py", lgPython},      {"java", lgJava},     {"c", lgCpp},          {"h", lgCpp},
        {"cpp", lgCpp},        {"hpp", lgCpp},       {"cc", lgCpp},         {"cxx", lgCpp}};
    QString ext = aExtension.toLower();
    if (ext.startsWith('.')) ext.remove(0, 1);
    return map.value(ext, lgOtro);
}

QString TIndiceCodigo::NombreLenguaje(TLenguaje l) {
    switch (l) {
    case lgPascal:
        return QStringLiteral("Pascal");
    case lgSql:
        return QStringLiteral("SQL");
    case lgCSharp:
        return QStringLiteral("C#");
    case lgJavaScript:
        return QStringLiteral("JavaScript");
    case lgHtml:
        return QStringLiteral("HTML");
    case lgCss:
        return QStringLiteral("CSS");
    case lgJson:
        return QStringLiteral("JSON");
    case lgXml:
        return QStringLiteral("XML");
    case lgPython:
        return QStringLiteral("Python");
    case lgJava:
        return QStringLiteral("Java");
    case lgCpp:
        return QStringLiteral("C/C++");
    default:
        return QStringLiteral("Otro");
    }
}

namespace {

void aviso(QStringList* avisos, const QString& texto) {
    if (avisos) avisos->append(texto);
}

// The folder as entered: trimmed, without trailing path delimiters.
QString limpiaRuta(const QString& ruta) {
    QString r = ruta.trimmed();
    while (r.size() > 1 && (r.endsWith(QLatin1Char('/')) || r.endsWith(QLatin1Char('\\'))))
        r.chop(1);
    return r;
}

bool dentroDe(const QString& canonica, const QString& raiz) {
    return canonica == raiz ||
           canonica.startsWith(raiz.endsWith(QLatin1Char('/')) ? raiz : raiz + QLatin1Char('/'));
}

// Visits every file below a folder, sorted by name within each folder. Ignored
// folders are not entered. A symbolic link is followed only when it leads to a
// place inside the folder, and no folder is entered twice: linked folders wait
// until the real tree has been walked, so links can neither loop, nor take the
// reading elsewhere, nor list a real folder under a linked name.
class Recorrido {
public:
    using Visita = std::function<void(const QFileInfo& info, const QString& rel)>;

    Recorrido(const QString& raiz, Visita visita) : m_visita(std::move(visita)) {
        m_raiz = QFileInfo(raiz).canonicalFilePath();
        if (m_raiz.isEmpty()) return;
        m_vistas.insert(m_raiz);
        entra(raiz, QString());
        while (!m_enlaces.isEmpty()) {
            const auto [ruta, rel] = m_enlaces.takeFirst();
            const QString canonica = QFileInfo(ruta).canonicalFilePath();
            if (canonica.isEmpty() || m_vistas.contains(canonica)) continue;
            m_vistas.insert(canonica);
            entra(ruta, rel);
        }
    }

private:
    QString m_raiz;
    QSet<QString> m_vistas;
    QList<std::pair<QString, QString>> m_enlaces; // linked folders: path and relative path
    Visita m_visita;

    void entra(const QString& carpeta, const QString& relCarpeta) {
        const QFileInfoList entradas = QDir(carpeta).entryInfoList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& e : entradas) {
            const QString rel =
                relCarpeta.isEmpty() ? e.fileName() : relCarpeta + QLatin1Char('/') + e.fileName();
            if (e.isSymLink()) {
                const QString destino = e.canonicalFilePath();
                // A broken link stays in the list: a file whose size cannot be read.
                if (!destino.isEmpty() && !dentroDe(destino, m_raiz)) continue;
            }
            if (e.isDir()) {
                if (TIndiceCodigo::CarpetaIgnorada(e.fileName())) continue;
                if (e.isSymLink()) {
                    m_enlaces.append({e.filePath(), rel});
                    continue;
                }
                const QString canonica = e.canonicalFilePath();
                if (canonica.isEmpty() || m_vistas.contains(canonica)) continue;
                m_vistas.insert(canonica);
                entra(e.filePath(), rel);
                continue;
            }
            m_visita(e, rel);
        }
    }
};

// One prepared insert bound straight through the C API. A reading stores
// hundreds of thousands of rows, and going through QVariant and a fresh UTF-8
// copy for every value costs about as much as the insert itself. Texts are
// converted into buffers kept per parameter, which stay valid until the next
// row, so SQLite needs no copy of its own.
class Insercion {
public:
    Insercion(SqlDatabase& db, const QString& sql) : m_db(db.handle()), m_st(db.prepare(sql)) {
        m_textos.resize(static_cast<size_t>(sqlite3_bind_parameter_count(m_st.handle())) + 1);
    }

    void entero(int i, qint64 v) { comprueba(sqlite3_bind_int64(m_st.handle(), i, v)); }
    void real(int i, double v) { comprueba(sqlite3_bind_double(m_st.handle(), i, v)); }

    // The text cut to aMax characters (UTF-16 units, as the column lengths count them).
    void texto(int i, const QString& s, qsizetype aMax) {
        std::string& b = m_textos[static_cast<size_t>(i)];
        b.clear();
        const qsizetype n = std::min(s.size(), aMax);
        const QChar* c = s.constData();
        qsizetype k = 0;
        for (; k < n && c[k].unicode() < 0x80; ++k)
            b.push_back(static_cast<char>(c[k].unicode()));
        if (k < n) b = QStringView(c, n).toUtf8().toStdString();
        comprueba(sqlite3_bind_text64(m_st.handle(), i, b.data(), b.size(), SQLITE_STATIC, SQLITE_UTF8));
    }

    // A text already in UTF-8; the caller keeps it alive until the row has run.
    void utf8(int i, const std::string& s) {
        comprueba(sqlite3_bind_text64(m_st.handle(), i, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8));
    }

    // Runs the insert and returns the new row's id.
    qint64 ejecuta() {
        const int rc = sqlite3_step(m_st.handle());
        if (rc != SQLITE_DONE) {
            const std::string msg = sqlite3_errmsg(m_db);
            sqlite3_reset(m_st.handle());
            throw SqlError(msg);
        }
        sqlite3_reset(m_st.handle());
        return sqlite3_last_insert_rowid(m_db);
    }

private:
    sqlite3* m_db;
    SqlStatement m_st;
    std::vector<std::string> m_textos;

    void comprueba(int rc) {
        if (rc != SQLITE_OK) throw SqlError(sqlite3_errmsg(m_db));
    }
};

// A larger page cache for the length of a reading: the name index takes its
// rows in no order, and with the default cache its pages are written out and
// read back many times inside the transaction. The previous size comes back
// when the reading ends, also on failure.
class CacheAmplia {
public:
    explicit CacheAmplia(SqlDatabase& db) : m_db(db) {
        m_previa = m_db.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
        m_db.exec(QStringLiteral("PRAGMA cache_size = -131072")); // at most 128 MiB
    }
    ~CacheAmplia() {
        try {
            m_db.exec(QStringLiteral("PRAGMA cache_size = ") + QString::number(m_previa));
        } catch (const SqlError&) {
        }
    }

private:
    SqlDatabase& m_db;
    qint64 m_previa = 0;
};

int contaLineas(const QString& texto) {
    return 1 + static_cast<int>(texto.count(QLatin1Char('\n')));
}

// UTF-8 of the first aMax characters (UTF-16 units, as the column lengths count them).
std::string utf8Cortado(const QString& s, qsizetype aMax) {
    const qsizetype n = std::min(s.size(), aMax);
    const QChar* c = s.constData();
    std::string b;
    b.reserve(static_cast<size_t>(n));
    qsizetype k = 0;
    for (; k < n && c[k].unicode() < 0x80; ++k)
        b.push_back(static_cast<char>(c[k].unicode()));
    if (k < n) b = QStringView(c, n).toUtf8().toStdString();
    return b;
}

// One file as the reading stores it, prepared away from the database: its
// row, its declarations with their texts already cut and in UTF-8, or why it
// was skipped.
struct Lectura {
    enum Estado { Omitido, Leido } Estado = Omitido;
    QString Aviso; // a skipped file's warning, or a failed analysis (the file is kept)
    QString Rel;
    TLenguaje Lang = lgOtro;
    int Lineas = 0;
    qint64 Tamano = 0;
    double Fecha = 0;
    struct Fila {
        int Padre, Tipo, Visib, Publico, Linea;
        std::string Nombre, Completo, Firma, Ancestro;
    };
    std::vector<Fila> Filas;
};

Lectura leeArchivo(const QFileInfo& info, const QString& rel, TLenguaje lang) {
    Lectura l;
    l.Rel = rel;
    l.Lang = lang;
    if (!info.exists() || !info.isFile()) return l;
    l.Tamano = info.size();
    const QDateTime modificado = info.lastModified();
    if (l.Tamano < 0 || !modificado.isValid()) return l;
    if (l.Tamano > kMaxTamanoCodigo) {
        l.Aviso = QStringLiteral("Se omite por tamaño: ") + rel;
        return l;
    }
    QFile f(info.filePath());
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        l.Aviso = QStringLiteral("No se ha podido leer ") + rel + QStringLiteral(": ") + f.errorString();
        return l;
    }
    f.close();
    const QString texto = TIndiceCodigo::DecodificaTexto(bytes);
    bytes.clear();
    l.Estado = Lectura::Leido;
    l.Lineas = contaLineas(texto);
    l.Fecha = DateTimeToDays(modificado);
    if (lang != lgPascal) return l;
    QList<TSimbolo> simbolos;
    try {
        simbolos = TParserPascal::Analiza(texto);
    } catch (const std::exception& e) {
        l.Aviso = QStringLiteral("No se ha podido analizar ") + rel + QStringLiteral(": ") +
                  QString::fromLocal8Bit(e.what());
        return l;
    }
    l.Filas.reserve(static_cast<size_t>(simbolos.size()));
    for (int i = 0; i < simbolos.size(); ++i) {
        const TSimbolo& s = simbolos[i];
        l.Filas.push_back({s.Padre, static_cast<int>(s.Tipo), static_cast<int>(s.Visib), s.EnInterfaz ? 1 : 0,
                           s.Linea, utf8Cortado(s.Nombre, 120),
                           utf8Cortado(TParserPascal::NombreCompleto(simbolos, i), 250),
                           utf8Cortado(s.Firma, 500), utf8Cortado(s.Ancestro, 120)});
    }
    return l;
}

// The files read by the walking thread, in walk order, waiting for the
// database. Bounded, so that a large tree is never held in memory whole.
class Cola {
public:
    // False when the reading was given up and the walk must stop.
    bool mete(Lectura&& l) {
        std::unique_lock lock(m_m);
        m_cabe.wait(lock, [&] { return m_parar || m_cola.size() < kMax; });
        if (m_parar) return false;
        m_cola.push_back(std::move(l));
        m_hay.notify_one();
        return true;
    }
    // False when the walk has ended and every file has been taken.
    bool saca(Lectura& l) {
        std::unique_lock lock(m_m);
        m_hay.wait(lock, [&] { return m_fin || !m_cola.empty(); });
        if (m_cola.empty()) return false;
        l = std::move(m_cola.front());
        m_cola.pop_front();
        m_cabe.notify_one();
        return true;
    }
    void termina(std::exception_ptr fallo) {
        std::lock_guard lock(m_m);
        m_fallo = std::move(fallo);
        m_fin = true;
        m_hay.notify_all();
    }
    void para() {
        std::lock_guard lock(m_m);
        m_parar = true;
        m_cabe.notify_all();
    }
    std::exception_ptr fallo() {
        std::lock_guard lock(m_m);
        return m_fallo;
    }

private:
    static constexpr size_t kMax = 32;
    std::mutex m_m;
    std::condition_variable m_hay, m_cabe;
    std::deque<Lectura> m_cola;
    std::exception_ptr m_fallo;
    bool m_fin = false, m_parar = false;
};

struct WalkStopped {};

} // namespace

bool TIndiceCodigo::CarpetaIgnorada(const QString& aNombre) {
    static const QSet<QString> ignoradas = {".git", ".svn", ".hg", "__history", "__recovery",  "node_modules",
                                            "bin",  "obj",  "dcu", "lib",       "__pycache__", ".vs"};
    return ignoradas.contains(aNombre.toLower());
}

QString TIndiceCodigo::DecodificaTexto(const QByteArray& aBytes) {
    if (aBytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(aBytes.constData() + 3, aBytes.size() - 3);
    if (aBytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d.decode(QByteArrayView(aBytes).sliced(2));
    }
    if (aBytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return d.decode(QByteArrayView(aBytes).sliced(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8.decode(aBytes);
    if (!utf8.hasError()) return texto;
    return QString::fromLatin1(aBytes);
}

int TIndiceCodigo::AnadeCarpeta(SqlDatabase& aConexion, int aIdProyecto, const QString& aRuta,
                                QStringList* aAvisos) {
    if (!aConexion.isOpen() || aIdProyecto <= 0) return 0;
    const QString ruta = limpiaRuta(aRuta);
    if (ruta.isEmpty() || !QFileInfo(ruta).isDir()) {
        aviso(aAvisos, QStringLiteral("No existe la carpeta: ") + aRuta);
        return 0;
    }
    AseguraEsquema(aConexion);
    int id = 0;
    {
        SqlStatement q = aConexion.prepare(
            QStringLiteral("SELECT IDCODEFOLDER FROM CODEFOLDER WHERE IDPROJECT = :p AND PATH = :r"));
        q.bind(":p", aIdProyecto);
        q.bind(":r", ruta);
        if (q.next()) id = static_cast<int>(q.integer(0));
    }
    if (id == 0) {
        SqlStatement ins = aConexion.prepare(QStringLiteral(
            "INSERT INTO CODEFOLDER (IDPROJECT,PATH,DATESCAN,NUMFILES,NUMSYMBOLS) VALUES (:p,:r,0,0,0)"));
        ins.bind(":p", aIdProyecto);
        ins.bind(":r", ruta);
        ins.run();
        id = aConexion.scalar(QStringLiteral("SELECT last_insert_rowid()")).toInt();
    }
    Reindexa(aConexion, id, aAvisos);
    return id;
}

void TIndiceCodigo::BorraCarpeta(SqlDatabase& aConexion, int aIdCarpeta) {
    if (aIdCarpeta <= 0) return;
    const QString id = QString::number(aIdCarpeta);
    aConexion.exec(QStringLiteral("DELETE FROM CODESYMBOL WHERE IDCODEFILE IN (SELECT IDCODEFILE FROM "
                                  "CODEFILE WHERE IDCODEFOLDER = ") +
                   id + QStringLiteral(")"));
    aConexion.exec(QStringLiteral("DELETE FROM CODEFILE WHERE IDCODEFOLDER = ") + id);
}

void TIndiceCodigo::BorraProyecto(SqlDatabase& aConexion, int aIdProyecto) {
    if (aIdProyecto <= 0 || !aConexion.tableExists(QStringLiteral("CODEFOLDER"))) return;
    const QString id = QString::number(aIdProyecto);
    const QString carpetas = QStringLiteral("(SELECT IDCODEFOLDER FROM CODEFOLDER WHERE IDPROJECT = ") + id +
                             QLatin1Char(')');
    const QString archivos =
        QStringLiteral("(SELECT IDCODEFILE FROM CODEFILE WHERE IDPROJECT = ") + id +
        QStringLiteral(" OR IDCODEFOLDER IN ") + carpetas + QLatin1Char(')');
    aConexion.exec(QStringLiteral("DELETE FROM CODESYMBOL WHERE IDPROJECT = ") + id +
                   QStringLiteral(" OR IDCODEFILE IN ") + archivos);
    aConexion.exec(QStringLiteral("DELETE FROM CODEFILE WHERE IDPROJECT = ") + id +
                   QStringLiteral(" OR IDCODEFOLDER IN ") + carpetas);
    aConexion.exec(QStringLiteral("DELETE FROM CODEFOLDER WHERE IDPROJECT = ") + id);
}

TResumenIndice TIndiceCodigo::Reindexa(SqlDatabase& aConexion, int aIdCarpeta, QStringList* aAvisos) {
    TResumenIndice r;
    if (!aConexion.isOpen() || aIdCarpeta <= 0) return r;
    AseguraEsquema(aConexion);
    const QString id = QString::number(aIdCarpeta);
    const QString ruta =
        aConexion.scalar(QStringLiteral("SELECT PATH FROM CODEFOLDER WHERE IDCODEFOLDER = ") + id).toString();
    const qint64 proyecto =
        aConexion.scalar(QStringLiteral("SELECT IDPROJECT FROM CODEFOLDER WHERE IDCODEFOLDER = ") + id)
            .toLongLong();
    if (ruta.isEmpty() || !QFileInfo(ruta).isDir()) {
        aviso(aAvisos, QStringLiteral("No existe la carpeta: ") + ruta);
        return r;
    }
    QElapsedTimer reloj;
    reloj.start();
    Insercion insArchivo(
        aConexion, QStringLiteral("INSERT INTO CODEFILE (IDCODEFOLDER,IDPROJECT,RELPATH,LANG,LINES,SIZEB,"
                                  "DATEMOD) VALUES (:f,:p,:r,:l,:n,:s,:d)"));
    Insercion insSimbolo(
        aConexion,
        QStringLiteral("INSERT INTO CODESYMBOL "
                       "(IDCODEFILE,IDPROJECT,IDPARENT,KIND,VISIB,PUBLICSEC,NAME,FULLNAME,SIGNATURE,ANCESTOR,"
                       "LINENUM) VALUES (:a,:p,:pa,:k,:v,:pu,:n,:fn,:sg,:an,:li)"));

    // The old rows go in the same transaction as the new ones: a failure
    // rolls both back and the previous index stays whole.
    CacheAmplia cache(aConexion);
    SqlTransaction tx(aConexion);
    BorraCarpeta(aConexion, aIdCarpeta);
    std::vector<qint64> ids;
    const auto guarda = [&](const Lectura& l) {
        if (l.Estado == Lectura::Omitido) {
            if (!l.Aviso.isEmpty()) aviso(aAvisos, l.Aviso);
            ++r.Omitidos;
            return;
        }
        insArchivo.entero(1, aIdCarpeta);
        insArchivo.entero(2, proyecto);
        insArchivo.texto(3, l.Rel, l.Rel.size());
        insArchivo.entero(4, static_cast<int>(l.Lang));
        insArchivo.entero(5, l.Lineas);
        insArchivo.entero(6, l.Tamano);
        insArchivo.real(7, l.Fecha);
        const qint64 idArchivo = insArchivo.ejecuta();
        ++r.Archivos;
        if (!l.Aviso.isEmpty()) aviso(aAvisos, l.Aviso);
        ids.assign(l.Filas.size(), 0);
        for (size_t i = 0; i < l.Filas.size(); ++i) {
            const Lectura::Fila& s = l.Filas[i];
            insSimbolo.entero(1, idArchivo);
            insSimbolo.entero(2, proyecto);
            insSimbolo.entero(3, (s.Padre >= 0 && static_cast<size_t>(s.Padre) < i)
                                     ? ids[static_cast<size_t>(s.Padre)]
                                     : 0);
            insSimbolo.entero(4, s.Tipo);
            insSimbolo.entero(5, s.Visib);
            insSimbolo.entero(6, s.Publico);
            insSimbolo.utf8(7, s.Nombre);
            insSimbolo.utf8(8, s.Completo);
            insSimbolo.utf8(9, s.Firma);
            insSimbolo.utf8(10, s.Ancestro);
            insSimbolo.entero(11, s.Linea);
            ids[i] = insSimbolo.ejecuta();
            ++r.Simbolos;
        }
    };
    const auto recorre = [ruta](const std::function<void(Lectura &&)>& entrega) {
        Recorrido(ruta, [&entrega](const QFileInfo& info, const QString& rel) {
            const TLenguaje lang = Lenguaje(info.suffix());
            if (lang != lgOtro) entrega(leeArchivo(info, rel, lang));
        });
    };

    // Files are walked, read and analysed on a second thread while this one
    // stores the previous ones; the rows still go in walk order.
    Cola cola;
    std::thread lector;
    try {
        lector = std::thread([&cola, &recorre] {
            std::exception_ptr fallo;
            try {
                recorre([&cola](Lectura&& l) {
                    if (!cola.mete(std::move(l))) throw WalkStopped{};
                });
            } catch (const WalkStopped&) {
            } catch (...) {
                fallo = std::current_exception();
            }
            cola.termina(std::move(fallo));
        });
    } catch (const std::system_error&) {
        // no second thread to be had: one file after the other
        recorre([&guarda](Lectura&& l) { guarda(l); });
    }
    if (lector.joinable()) {
        struct Espera {
            Cola& cola;
            std::thread& hilo;
            ~Espera() {
                cola.para();
                hilo.join();
            }
        } espera{cola, lector};
        Lectura l;
        while (cola.saca(l))
            guarda(l);
        if (std::exception_ptr fallo = cola.fallo()) std::rethrow_exception(fallo);
    }
    SqlStatement upd = aConexion.prepare(QStringLiteral(
        "UPDATE CODEFOLDER SET DATESCAN = :d, NUMFILES = :f, NUMSYMBOLS = :s WHERE IDCODEFOLDER = :i"));
    upd.bind(":d", Clock::nowDays());
    upd.bind(":f", r.Archivos);
    upd.bind(":s", r.Simbolos);
    upd.bind(":i", aIdCarpeta);
    upd.run();
    tx.commit();
    r.Segundos = static_cast<double>(reloj.nsecsElapsed()) / 1e9;
    return r;
}
