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
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <string>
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

int contaLineas(const QString& texto) {
    return 1 + static_cast<int>(texto.count(QLatin1Char('\n')));
}

// Appends the UTF-8 of the first aMax characters (UTF-16 units, as the column
// lengths count them) and gives where it lies in the buffer.
struct Tramo {
    uint32_t Desde = 0, Largo = 0;
};
Tramo anadeUtf8(std::string& buf, const QString& s, qsizetype aMax) {
    const qsizetype n = std::min(s.size(), aMax);
    const QChar* c = s.constData();
    Tramo t;
    t.Desde = static_cast<uint32_t>(buf.size());
    qsizetype k = 0;
    for (; k < n && c[k].unicode() < 0x80; ++k)
        buf.push_back(static_cast<char>(c[k].unicode()));
    if (k < n) buf += QStringView(c + k, n - k).toUtf8().toStdString();
    t.Largo = static_cast<uint32_t>(buf.size() - t.Desde);
    return t;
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
    // The declarations; their texts, in UTF-8 and cut to the column lengths,
    // lie in one buffer per file (one allocation, freed by whichever thread
    // stores the file, instead of several per row).
    struct Fila {
        int Padre, Tipo, Visib, Publico, Linea;
        Tramo Nombre, Completo, Firma, Ancestro;
    };
    std::vector<Fila> Filas;
    std::string Textos;
};

std::function<void(const QString&)> g_antesDeLeer; // test seam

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
    if (g_antesDeLeer) g_antesDeLeer(info.filePath());
    QFile f(info.filePath());
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        l.Aviso = QStringLiteral("No se ha podido leer ") + rel + QStringLiteral(": ") + f.errorString();
        return l;
    }
    f.close();
    const QString texto = TIndiceCodigo::DecodificaTexto(bytes);
    // Outside UTF-16 every line feed is one byte of its own: counting bytes
    // gives the same as counting characters, faster.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    l.Lineas = utf16 ? contaLineas(texto) : 1 + static_cast<int>(std::count(bytes.cbegin(), bytes.cend(), '\n'));
    bytes.clear();
    l.Estado = Lectura::Leido;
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
        Lectura::Fila f{s.Padre, static_cast<int>(s.Tipo), static_cast<int>(s.Visib), s.EnInterfaz ? 1 : 0,
                        s.Linea, {}, {}, {}, {}};
        f.Nombre = anadeUtf8(l.Textos, s.Nombre, 120);
        f.Completo = anadeUtf8(l.Textos, TParserPascal::NombreCompleto(simbolos, i), 250);
        f.Firma = anadeUtf8(l.Textos, s.Firma, 500);
        f.Ancestro = anadeUtf8(l.Textos, s.Ancestro, 120);
        l.Filas.push_back(f);
    }
    return l;
}

// A source file found by the walk, with what the listing says of it.
struct Hallado {
    QFileInfo Info;
    QString Rel;
    TLenguaje Lang = lgOtro;
};

// Reads and analyses files on the threads of a pool of its own while the
// caller stores them, one by one in walk order. The readers stay at most
// kAdelanto files ahead of the caller, so a large tree is never held in memory
// whole. Whenever the next file is not yet taken by a reader, the caller reads
// it itself, so the reading goes on even when no thread can be had.
class LectoresEnParalelo {
public:
    explicit LectoresEnParalelo(std::vector<Hallado> archivos)
        : m_archivos(std::move(archivos)), m_lecturas(m_archivos.size()) {
        const size_t hilos = std::min<size_t>({static_cast<size_t>(std::max(QThread::idealThreadCount() - 1, 0)),
                                               kMaxHilos, m_archivos.size() / 2});
        m_pool.setMaxThreadCount(static_cast<int>(std::max<size_t>(hilos, 1)));
        for (size_t i = 0; i < hilos; ++i)
            m_pool.start([this] { trabaja(); });
    }
    ~LectoresEnParalelo() {
        {
            std::lock_guard lock(m_m);
            m_parar = true;
        }
        m_paraLectores.notify_all();
        m_pool.waitForDone();
    }
    LectoresEnParalelo(const LectoresEnParalelo&) = delete;
    LectoresEnParalelo& operator=(const LectoresEnParalelo&) = delete;

    size_t size() const { return m_archivos.size(); }

    // The reading of file i; asked for in order 0, 1, 2...
    Lectura toma(size_t i) {
        std::unique_lock lock(m_m);
        m_tomadas = i;
        if (m_lectoresParados > 0) m_paraLectores.notify_all();
        while (!m_lecturas[i].Lista) {
            if (m_siguiente == i) {
                ++m_siguiente;
                lock.unlock();
                Resultado r = lee(i);
                lock.lock();
                m_lecturas[i] = std::move(r);
            } else {
                m_esperaQuienToma = true;
                m_paraQuienToma.wait(lock);
                m_esperaQuienToma = false;
            }
        }
        Resultado r = std::move(m_lecturas[i]);
        m_lecturas[i] = Resultado();
        lock.unlock();
        if (r.Fallo) std::rethrow_exception(r.Fallo);
        return std::move(r.L);
    }

private:
    static constexpr size_t kAdelanto = 256;
    static constexpr size_t kMaxHilos = 6;
    struct Resultado {
        bool Lista = false;
        Lectura L;
        std::exception_ptr Fallo;
    };

    std::vector<Hallado> m_archivos;
    std::vector<Resultado> m_lecturas;
    std::mutex m_m;
    std::condition_variable m_paraLectores, m_paraQuienToma;
    int m_lectoresParados = 0;       // readers waiting for the caller to catch up
    bool m_esperaQuienToma = false; // the caller waits for a reading
    size_t m_siguiente = 0; // the first file no one has taken yet
    size_t m_tomadas = 0;   // files already handed to the caller
    bool m_parar = false;
    QThreadPool m_pool;

    Resultado lee(size_t i) {
        Resultado r;
        try {
            const Hallado& h = m_archivos[i];
            r.L = leeArchivo(h.Info, h.Rel, h.Lang);
        } catch (...) {
            r.Fallo = std::current_exception();
        }
        r.Lista = true;
        return r;
    }

    void trabaja() {
        std::unique_lock lock(m_m);
        for (;;) {
            while (!m_parar && m_siguiente < m_archivos.size() && m_siguiente >= m_tomadas + kAdelanto) {
                ++m_lectoresParados;
                m_paraLectores.wait(lock);
                --m_lectoresParados;
            }
            if (m_parar || m_siguiente >= m_archivos.size()) return;
            const size_t i = m_siguiente++;
            lock.unlock();
            Resultado r = lee(i);
            lock.lock();
            m_lecturas[i] = std::move(r);
            if (m_esperaQuienToma) m_paraQuienToma.notify_one();
        }
    }
};

// The declarations of a reading go in large batches, one statement each,
// which reads the queued rows through a table of its own kind: the rows come
// straight from the parsers' buffers (texts in UTF-8, handed over without a
// copy), with no call per value as binding them would need. A row's id is
// needed before it is stored (it is the IDPARENT of its members), and an
// AUTOINCREMENT key gives each new row the next number above every id the
// table has ever had, so the rows of a reading get consecutive ids from that
// number on, in the order the statement reads them; every statement checks
// that they did.
class InsercionDeclaraciones {
public:
    InsercionDeclaraciones(SqlDatabase& db, qint64 proyecto) : m_db(db.handle()) {
        m_siguiente =
            db.scalar(QStringLiteral("SELECT MAX(COALESCE((SELECT seq FROM sqlite_sequence WHERE name = "
                                     "'CODESYMBOL'), 0), COALESCE((SELECT MAX(IDCODESYMBOL) FROM CODESYMBOL), 0))"))
                .toLongLong() +
            1;
        comprueba(sqlite3_create_module_v2(m_db, kModulo, modulo(), this, nullptr));
        try {
            m_st = db.prepare(QStringLiteral("INSERT INTO CODESYMBOL (IDCODEFILE,IDPROJECT,IDPARENT,KIND,"
                                             "VISIB,PUBLICSEC,NAME,FULLNAME,SIGNATURE,ANCESTOR,LINENUM) SELECT "
                                             "archivo,?1,padre,tipo,visib,publico,nombre,completo,firma,ancestro,"
                                             "linea FROM ") +
                              QLatin1String(kModulo));
            comprueba(sqlite3_bind_int64(m_st.handle(), 1, proyecto));
        } catch (...) {
            sqlite3_create_module_v2(m_db, kModulo, nullptr, nullptr, nullptr);
            throw;
        }
        m_filas.reserve(kPorLote);
    }
    ~InsercionDeclaraciones() {
        m_st = SqlStatement(); // the statement goes before the kind of table it reads
        sqlite3_create_module_v2(m_db, kModulo, nullptr, nullptr, nullptr);
    }
    InsercionDeclaraciones(const InsercionDeclaraciones&) = delete;
    InsercionDeclaraciones& operator=(const InsercionDeclaraciones&) = delete;

    // Takes the text buffer of the file whose declarations come next.
    void archivo(std::string&& textos) { m_textos.push_back(std::move(textos)); }

    // Queues a declaration of the last file and gives the id its row will have.
    qint64 agrega(qint64 idArchivo, qint64 idPadre, const Lectura::Fila& fila) {
        m_filas.push_back({idArchivo, idPadre, fila, m_textos.back().data()});
        const qint64 id = m_siguiente++;
        if (m_filas.size() == kPorLote) vacia();
        return id;
    }

    // Stores the queued rows.
    void vacia() {
        if (!m_filas.empty()) {
            const int rc = sqlite3_step(m_st.handle());
            if (rc != SQLITE_DONE) {
                const std::string msg = sqlite3_errmsg(m_db);
                sqlite3_reset(m_st.handle());
                throw SqlError(msg);
            }
            sqlite3_reset(m_st.handle());
            if (static_cast<size_t>(sqlite3_changes64(m_db)) != m_filas.size() ||
                sqlite3_last_insert_rowid(m_db) != m_siguiente - 1)
                throw SqlError("CODESYMBOL: las claves nuevas no son consecutivas");
            m_filas.clear();
        }
        // Only the last file's texts can still have rows to come.
        while (m_textos.size() > 1)
            m_textos.pop_front();
    }

private:
    static constexpr size_t kPorLote = 4096;
    static constexpr const char* kModulo = "murelo_declaraciones_en_cola";
    struct Pendiente {
        qint64 Archivo, Padre;
        Lectura::Fila F;
        const char* Textos;
    };
    sqlite3* m_db;
    qint64 m_siguiente = 1;
    SqlStatement m_st;
    std::vector<Pendiente> m_filas;
    std::deque<std::string> m_textos; // elements never move while others come and go

    void comprueba(int rc) {
        if (rc != SQLITE_OK) throw SqlError(sqlite3_errmsg(m_db));
    }

    // The queued rows as a read-only table that exists only under its own
    // name (no CREATE VIRTUAL TABLE), for this connection and this reading.
    struct Tabla {
        sqlite3_vtab Base; // first: SQLite sees a pointer to it
        InsercionDeclaraciones* Cola;
    };
    struct Cursor {
        sqlite3_vtab_cursor Base;
        size_t Fila;
    };
    static InsercionDeclaraciones& cola(sqlite3_vtab_cursor* c) {
        return *reinterpret_cast<Tabla*>(c->pVtab)->Cola;
    }
    static int conecta(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** tabla, char**) {
        const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(archivo,padre,tipo,visib,publico,nombre,"
                                                "completo,firma,ancestro,linea)");
        if (rc != SQLITE_OK) return rc;
        auto* t = new (std::nothrow) Tabla{};
        if (!t) return SQLITE_NOMEM;
        t->Cola = static_cast<InsercionDeclaraciones*>(aux);
        *tabla = &t->Base;
        return SQLITE_OK;
    }
    static int desconecta(sqlite3_vtab* t) {
        delete reinterpret_cast<Tabla*>(t);
        return SQLITE_OK;
    }
    static int planea(sqlite3_vtab*, sqlite3_index_info* info) {
        info->estimatedCost = kPorLote;
        info->estimatedRows = kPorLote;
        return SQLITE_OK;
    }
    static int abre(sqlite3_vtab*, sqlite3_vtab_cursor** cursor) {
        auto* c = new (std::nothrow) Cursor{};
        if (!c) return SQLITE_NOMEM;
        *cursor = &c->Base;
        return SQLITE_OK;
    }
    static int cierra(sqlite3_vtab_cursor* c) {
        delete reinterpret_cast<Cursor*>(c);
        return SQLITE_OK;
    }
    static int filtra(sqlite3_vtab_cursor* c, int, const char*, int, sqlite3_value**) {
        reinterpret_cast<Cursor*>(c)->Fila = 0;
        return SQLITE_OK;
    }
    static int siguiente(sqlite3_vtab_cursor* c) {
        ++reinterpret_cast<Cursor*>(c)->Fila;
        return SQLITE_OK;
    }
    static int fin(sqlite3_vtab_cursor* c) {
        return reinterpret_cast<Cursor*>(c)->Fila >= cola(c).m_filas.size();
    }
    static void texto(sqlite3_context* ctx, const char* textos, Tramo t) {
        sqlite3_result_text64(ctx, textos + t.Desde, t.Largo, SQLITE_STATIC, SQLITE_UTF8);
    }
    static int columna(sqlite3_vtab_cursor* c, sqlite3_context* ctx, int i) {
        const Pendiente& p = cola(c).m_filas[reinterpret_cast<Cursor*>(c)->Fila];
        switch (i) {
        case 0: sqlite3_result_int64(ctx, p.Archivo); break;
        case 1: sqlite3_result_int64(ctx, p.Padre); break;
        case 2: sqlite3_result_int(ctx, p.F.Tipo); break;
        case 3: sqlite3_result_int(ctx, p.F.Visib); break;
        case 4: sqlite3_result_int(ctx, p.F.Publico); break;
        case 5: texto(ctx, p.Textos, p.F.Nombre); break;
        case 6: texto(ctx, p.Textos, p.F.Completo); break;
        case 7: texto(ctx, p.Textos, p.F.Firma); break;
        case 8: texto(ctx, p.Textos, p.F.Ancestro); break;
        default: sqlite3_result_int(ctx, p.F.Linea); break;
        }
        return SQLITE_OK;
    }
    static int clave(sqlite3_vtab_cursor* c, sqlite3_int64* id) {
        *id = static_cast<sqlite3_int64>(reinterpret_cast<Cursor*>(c)->Fila);
        return SQLITE_OK;
    }
    static const sqlite3_module* modulo() {
        static const sqlite3_module m = [] {
            sqlite3_module t{}; // no xCreate: the table exists only under its own name
            t.xConnect = &conecta;
            t.xBestIndex = &planea;
            t.xDisconnect = &desconecta;
            t.xDestroy = &desconecta;
            t.xOpen = &abre;
            t.xClose = &cierra;
            t.xFilter = &filtra;
            t.xNext = &siguiente;
            t.xEof = &fin;
            t.xColumn = &columna;
            t.xRowid = &clave;
            return t;
        }();
        return &m;
    }
};

// Building an index from all its rows at once (a sort, then pages filled in
// order) costs far less than adding hundreds of thousands of rows to it one
// by one in no order, as the name index takes them. So when a reading brings
// at least about as many declarations as the table holds besides them, the
// table's indexes are dropped before the rows come and created again, from
// their stored definitions, once they are in. All of it happens inside the
// reading's transaction: a failure or a kill takes the indexes back with the
// rest, and the schema after a reading is the one before it.
class IndicesAplazados {
public:
    IndicesAplazados(SqlDatabase& db, qint64 filasPrevistas) : m_db(db) {
        if (filasPrevistas < kMinimo) return;
        // Counting stops past the expected rows: the question costs no more
        // than the reading, however large the table.
        SqlStatement cuenta =
            db.prepare(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM CODESYMBOL LIMIT :n)"));
        cuenta.bind(":n", filasPrevistas + 1);
        if (!cuenta.next() || cuenta.integer(0) > filasPrevistas) return;
        cuenta = SqlStatement();
        {
            SqlStatement q = db.prepare(QStringLiteral(
                "SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = 'CODESYMBOL' "
                "COLLATE NOCASE AND sql IS NOT NULL ORDER BY rowid"));
            while (q.next())
                m_indices.push_back({q.text(0), q.text(1)});
        }
        for (const auto& [nombre, sql] : m_indices) {
            QString citado = nombre;
            citado.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            db.exec(QStringLiteral("DROP INDEX \"") + citado + QLatin1Char('"'));
        }
    }

    // Creates the dropped indexes again.
    void restaura() {
        for (const auto& [nombre, sql] : m_indices)
            m_db.exec(sql);
        m_indices.clear();
    }

    // The declarations a reading of this many bytes of Pascal source is
    // expected to bring, on the low side (real units hold fewer declarations
    // per byte than generated ones).
    static qint64 previstas(qint64 bytesPascal) { return bytesPascal / 256; }

private:
    static constexpr qint64 kMinimo = 1000;
    SqlDatabase& m_db;
    std::vector<std::pair<QString, QString>> m_indices; // name and definition
};

// A file row of the folder as the last reading stored it.
struct Guardado {
    qint64 Id = 0;
    qint64 Tamano = 0;
    double Fecha = 0;
    int Lang = 0;
    bool Sigue = false; // the file is as it was: its rows stay
};

// Whether a file found by the walk is exactly the one stored: same kind, size
// and last-write time, and still readable (a full reading would skip it otherwise).
bool sinCambios(const Hallado& h, const Guardado& g) {
    return h.Info.isFile() && h.Info.isReadable() && static_cast<int>(h.Lang) == g.Lang &&
           h.Info.size() == g.Tamano && h.Info.size() <= kMaxTamanoCodigo &&
           DateTimeToDays(h.Info.lastModified()) == g.Fecha;
}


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

void TIndiceCodigo::SetBeforeReadForTests(std::function<void(const QString& path)> aHook) {
    g_antesDeLeer = std::move(aHook);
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
    // Deleting a project's declarations row by row updates three indexes per
    // row, the one by name in random order: that one is most of the cost. Two
    // other ways cost less when the other projects' declarations are few
    // enough, and are taken only then, so the delete never costs more than
    // the plain one (which grows with the declarations deleted, not with the
    // rest of the table):
    // - keep the others aside, empty the table at once and put them back
    //   (a cost of about 1.2 per row kept, against 1 per row deleted);
    // - drop the index by name, delete, and build it again from the rows
    //   left (about 0.35 per row deleted plus 0.4 per row left).
    // The costs are those measured with the same page cache on both sides,
    // on declarations that repeat names as a parsed code base does (the
    // rebuilt index costs most then). The others are counted only up to
    // where neither way would pay, as the rows of the table past the
    // project's own through the smallest index (no look-up per row).
    const SqlCacheSize cache(aConexion, kCacheKiB);
    const qint64 propias =
        aConexion.scalar(QStringLiteral("SELECT COUNT(*) FROM CODESYMBOL WHERE IDPROJECT = ") + id).toLongLong();
    if (propias > 0) {
        const QString otras = QStringLiteral("IDPROJECT < ") + id + QStringLiteral(" OR IDPROJECT > ") + id +
                              QStringLiteral(" OR IDPROJECT IS NULL");
        constexpr double kApartar = 1.2, kSinNombre = 0.35, kRehacer = 0.4;
        const qint64 tope = qint64(double(propias) * (1.0 - kSinNombre) / kRehacer) + 1;
        const qint64 ajenas = aConexion
                                  .scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM CODESYMBOL LIMIT ") +
                                          QString::number(propias + tope) + QLatin1Char(')'))
                                  .toLongLong() -
                              propias;
        const QString indiceNombre =
            aConexion
                .scalar(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = "
                                       "'IDX_CODESYMBOL_NAME' AND tbl_name = 'CODESYMBOL'"))
                .toString();
        const double apartar = kApartar * double(ajenas);
        const double rehacer = indiceNombre.isEmpty() ? double(propias) + 1
                                                      : kSinNombre * double(propias) + kRehacer * double(ajenas);
        if (apartar < double(propias) && apartar <= rehacer) {
            aConexion.exec(QStringLiteral("DROP TABLE IF EXISTS temp.CODESYMBOL_KEEP"));
            aConexion.exec(QStringLiteral("CREATE TEMP TABLE CODESYMBOL_KEEP AS SELECT * FROM CODESYMBOL WHERE ") +
                           otras);
            aConexion.exec(QStringLiteral("DELETE FROM CODESYMBOL"));
            aConexion.exec(QStringLiteral("INSERT INTO CODESYMBOL SELECT * FROM temp.CODESYMBOL_KEEP"));
            aConexion.exec(QStringLiteral("DROP TABLE temp.CODESYMBOL_KEEP"));
        } else if (rehacer < double(propias)) {
            aConexion.exec(QStringLiteral("DROP INDEX IDX_CODESYMBOL_NAME"));
            aConexion.exec(QStringLiteral("DELETE FROM CODESYMBOL WHERE IDPROJECT = ") + id);
            aConexion.exec(indiceNombre);
        } else {
            aConexion.exec(QStringLiteral("DELETE FROM CODESYMBOL WHERE IDPROJECT = ") + id);
        }
    }
    // Declarations of the project's files that carry another project number (none are written so,
    // but older data may hold them): few, found through the index by file.
    const QString carpetas = QStringLiteral("(SELECT IDCODEFOLDER FROM CODEFOLDER WHERE IDPROJECT = ") + id +
                             QLatin1Char(')');
    aConexion.exec(QStringLiteral("DELETE FROM CODESYMBOL WHERE IDCODEFILE IN (SELECT IDCODEFILE FROM CODEFILE "
                                  "WHERE IDPROJECT = ") +
                   id + QStringLiteral(" UNION SELECT IDCODEFILE FROM CODEFILE WHERE IDCODEFOLDER IN ") + carpetas +
                   QLatin1Char(')'));
    aConexion.exec(QStringLiteral("DELETE FROM CODEFILE WHERE IDPROJECT = ") + id);
    aConexion.exec(QStringLiteral("DELETE FROM CODEFILE WHERE IDCODEFOLDER IN ") + carpetas);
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

    std::vector<Hallado> hallados;
    Recorrido(ruta, [&hallados](const QFileInfo& info, const QString& rel) {
        const TLenguaje lang = Lenguaje(info.suffix());
        if (lang != lgOtro) hallados.push_back({info, rel, lang});
    });

    // Everything below runs in one transaction: the rows of files that are
    // gone or changed leave together with the new rows' arrival, so a failure
    // (or the process being killed) leaves the previous index whole. The name
    // index takes its rows in no order: with the default page cache its pages
    // would be written out and read back many times inside the transaction.
    const SqlCacheSize cache(aConexion, kCacheKiB);
    SqlTransaction tx(aConexion);

    // Files whose size and last-write time are those stored keep their rows;
    // only the others are read. The rows are those a full reading gives.
    std::vector<Guardado> guardados;
    QHash<QString, qsizetype> porRuta; // -1: the path is stored twice, read it again
    {
        SqlStatement q = aConexion.prepare(
            QStringLiteral("SELECT IDCODEFILE, RELPATH, SIZEB, DATEMOD, LANG FROM CODEFILE WHERE IDCODEFOLDER = :f"));
        q.bind(":f", aIdCarpeta);
        while (q.next()) {
            const QString rel = q.text(1);
            porRuta.insert(rel, porRuta.contains(rel) ? -1 : static_cast<qsizetype>(guardados.size()));
            guardados.push_back({q.integer(0), q.integer(2), q.real(3), static_cast<int>(q.integer(4)), false});
        }
    }
    std::vector<Hallado> aLeer;
    int siguen = 0;
    qint64 bytesPascal = 0;
    for (Hallado& h : hallados) {
        const qsizetype g = porRuta.value(h.Rel, -1);
        if (g >= 0 && sinCambios(h, guardados[static_cast<size_t>(g)])) {
            guardados[static_cast<size_t>(g)].Sigue = true;
            ++siguen;
        } else {
            if (h.Lang == lgPascal) bytesPascal += std::min(h.Info.size(), kMaxTamanoCodigo);
            aLeer.push_back(std::move(h));
        }
    }
    hallados.clear();
    if (siguen == 0) {
        BorraCarpeta(aConexion, aIdCarpeta);
    } else {
        SqlStatement borraSimbolos =
            aConexion.prepare(QStringLiteral("DELETE FROM CODESYMBOL WHERE IDCODEFILE = :i"));
        SqlStatement borraArchivo = aConexion.prepare(QStringLiteral("DELETE FROM CODEFILE WHERE IDCODEFILE = :i"));
        for (const Guardado& g : guardados) {
            if (g.Sigue) continue;
            for (SqlStatement* st : {&borraSimbolos, &borraArchivo}) {
                st->reset();
                st->bind(":i", g.Id);
                st->run();
            }
        }
    }

    IndicesAplazados indices(aConexion, IndicesAplazados::previstas(bytesPascal));
    Insercion insArchivo(
        aConexion, QStringLiteral("INSERT INTO CODEFILE (IDCODEFOLDER,IDPROJECT,RELPATH,LANG,LINES,SIZEB,"
                                  "DATEMOD) VALUES (:f,:p,:r,:l,:n,:s,:d)"));
    InsercionDeclaraciones insSimbolos(aConexion, proyecto);
    std::vector<qint64> ids;
    const auto guarda = [&](Lectura& l) {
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
        insSimbolos.archivo(std::move(l.Textos));
        for (size_t i = 0; i < l.Filas.size(); ++i) {
            const int padre = l.Filas[i].Padre;
            const qint64 idPadre = (padre >= 0 && static_cast<size_t>(padre) < i) ? ids[static_cast<size_t>(padre)] : 0;
            ids[i] = insSimbolos.agrega(idArchivo, idPadre, l.Filas[i]);
            ++r.Simbolos;
        }
    };
    {
        LectoresEnParalelo lectores(std::move(aLeer));
        for (size_t i = 0; i < lectores.size(); ++i) {
            Lectura l = lectores.toma(i);
            guarda(l);
        }
    }
    insSimbolos.vacia();
    indices.restaura();
    if (siguen > 0) {
        r.Archivos += siguen;
        r.Simbolos = aConexion
                         .scalar(QStringLiteral("SELECT COUNT(*) FROM CODESYMBOL WHERE IDCODEFILE IN (SELECT "
                                                "IDCODEFILE FROM CODEFILE WHERE IDCODEFOLDER = ") +
                                 id + QLatin1Char(')'))
                         .toInt();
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
