#include "foundation/UDM.h"

#include "foundation/Database.Check.h"
#include "foundation/Schema.h"
#include "foundation/SettingsDefaults.h"
#include "platform/Paged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/Registry.h"
#include <QStandardPaths>

#include <sqlite3.h>

TDM* DM = nullptr;

namespace {
std::unique_ptr<TLngDictionary> g_dictionary;

QString withSlash(const QString& p) { return p.endsWith('/') ? p : p + '/'; }
} // namespace

TLngDictionary* LngDictionary() { return g_dictionary.get(); }

TLngDictionary LngTexts() {
    return g_dictionary ? *g_dictionary : TLngDictionary();
}

TLngDictionary* EnsureLngDictionary() {
    if (!g_dictionary) g_dictionary = std::make_unique<TLngDictionary>();
    return g_dictionary.get();
}

TDM::TDM(QObject* parent) : QObject(parent) {}

TDM::~TDM() {
    DataModuleDestroy();
    if (DM == this) DM = nullptr;
}

bool TDM::DataModuleCreate() {
    g_dictionary = std::make_unique<TLngDictionary>();
    InitPaths();
    return IniciaDB();
}

void TDM::DataModuleDestroy() {
    if (g_dictionary) {
        g_dictionary->clear();
        g_dictionary.reset();
    }
    m_db.close();
}

void TDM::InitPaths() {
    Opciones.pathProgram = withSlash(QDir::currentPath());
    QString folder = Registry::value(QStringLiteral("PathData")).toString();
    if (folder.trimmed().isEmpty()) {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        folder = base.isEmpty() ? QStringLiteral("Murelo") : base + QStringLiteral("/Murelo");
        while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
        Registry::setValue(QStringLiteral("PathData"), folder); // a failure is ignored
    }
    Opciones.pathData = withSlash(folder);
    Opciones.pathDB = Opciones.pathData + QStringLiteral("DB/");
    Opciones.pathLng = Opciones.pathData + QStringLiteral("Lng/");
    Opciones.pathImg = Opciones.pathData + QStringLiteral("Img/");
    Opciones.pathDraw = Opciones.pathData + QStringLiteral("Draw/");
    Opciones.pathDrawSamples = Opciones.pathDraw + QStringLiteral("Samples/");
    Opciones.pathDrawExport = Opciones.pathDraw + QStringLiteral("Export/");
    Opciones.pathPro = Opciones.pathData + QStringLiteral("Pro/");
    Opciones.pathCSVExport = Opciones.pathPro + QStringLiteral("CSV/");
    for (const QString& p : {Opciones.pathDB, Opciones.pathLng, Opciones.pathImg, Opciones.pathDraw, Opciones.pathPro})
        if (!QFileInfo(p).isDir()) QDir().mkpath(p);
    // The page layout may read the image and drawing folders of the data
    // folder and, given by each layout, the folder of the project it lays
    // out; nothing else (not another project's folder, never the database
    // folder: an attachment could put the whole database into a PDF).
    Paged::SetDefaultReadFolders({Opciones.pathImg, Opciones.pathDraw});
}

QString TDM::DatabasePath() const { return Opciones.pathDB + QStringLiteral("murelo.db"); }

bool TDM::IniciaDB() {
    const QString path = DatabasePath();
    const bool existed = QFileInfo::exists(path);
    try {
        m_db.open(path);
    } catch (const std::exception& e) {
        FLastError = QStringLiteral("No se ha podido abrir la base de datos:\r\n") + path + QStringLiteral("\r\n\r\n") +
                     QString::fromUtf8(e.what());
        return false;
    }
    // Nothing is written to a file that cannot take it or that is damaged:
    // the reason is shown before anything is changed.
    if (existed && !CheckWritableAndSound(path)) {
        m_db.close();
        return false;
    }
    try {
        // A file without any table (a first start that was interrupted, or an
        // empty file) is prepared as a new one.
        if (existed && m_db.tableCount() > 0) {
            SqlStatement st = m_db.prepare(QStringLiteral("SELECT VERDB FROM SETTING WHERE IDSETTING = 1"));
            if (!st.next()) throw SqlError("No existe la fila de configuración (IDSETTING = 1)");
            bool ok = false;
            const int v = st.value(0).toString().toInt(&ok);
            if (!ok) throw SqlError("La versión de la base de datos no es un número");
            FCurDB = v;
        } else {
            FCurDB = 0;
        }
        CreateOrUpgradeSchema();
    } catch (const LanguageFileError& e) {
        // Said as what it is, not as a fault of the database.
        FLastError = e.message();
        return false;
    } catch (const std::exception& e) {
        FLastError = QStringLiteral("La base de datos no se ha podido preparar:\r\n") + path +
                     QStringLiteral("\r\n\r\n") + QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

bool TDM::CheckWritableAndSound(const QString& path) {
    if (sqlite3_db_readonly(m_db.handle(), "main") == 1 || !QFileInfo(QFileInfo(path).path()).isWritable()) {
        FLastError = QStringLiteral("La base de datos es de solo lectura:\r\n") + path +
                     QStringLiteral("\r\n\r\nMurelo necesita poder escribir en el archivo y en su carpeta. "
                                    "Comprueba los permisos y vuelve a abrir el programa.");
        return false;
    }
    // Only what start-up and the first window read is checked here (the whole
    // file is checked once the window shows, off its thread).
    const QStringList problems = DatabaseCheck::AtStart(m_db);
    if (problems.isEmpty()) return true;
    FLastError = DatabaseCheck::DamagedText(
        path, problems, QStringLiteral("No se ha cambiado nada en el archivo. Recupera una copia de seguridad."));
    return false;
}

void TDM::CreateOrUpgradeSchema() {
    if (FCurDB == 0) {
        SqlTransaction tx(m_db);
        for (const QString& sql : Schema::CreationScript()) m_db.exec(sql);
        tx.commit();
        FCurDB = 1;
    }
    if (FCurDB == 1) {
        SqlTransaction tx(m_db);
        EnsureColumn(QStringLiteral("FUNCREQ"), QStringLiteral("TITLE"), QStringLiteral("VARCHAR(80)"));
        m_db.exec(QStringLiteral("UPDATE SETTING SET VERDB = 2 WHERE IDSETTING = 1"));
        tx.commit();
        FCurDB = 2;
    }
    if (FCurDB == 2) {
        SqlTransaction tx(m_db);
        const std::pair<const char*, const char*> cols[] = {
            {"STATE", "SMALLINT"}, {"HTML", "TEXT"},      {"CSS", "TEXT"},         {"NUMTABLE", "SMALLINT"},
            {"STYLEHEAD", "TEXT"}, {"STYLEFOOT", "TEXT"}, {"AUTHOR", "VARCHAR(60)"}};
        for (const auto& [c, t] : cols)
            EnsureColumn(QStringLiteral("PROJECTS"), QString::fromLatin1(c), QString::fromLatin1(t));
        m_db.exec(QStringLiteral("UPDATE PROJECTS SET NUMTABLE = 0 WHERE NUMTABLE IS NULL"));
        m_db.exec(QStringLiteral("UPDATE SETTING SET VERDB = 3 WHERE IDSETTING = 1"));
        tx.commit();
        FCurDB = 3;
    }
    if (FCurDB == 3) {
        SqlTransaction tx(m_db);
        for (const QString& sql : Schema::CodeIndexScript()) m_db.exec(sql);
        m_db.exec(QStringLiteral("UPDATE SETTING SET VERDB = 4 WHERE IDSETTING = 1"));
        tx.commit();
        FCurDB = 4;
    }
    if (FCurDB == 4) {
        // The members of a type are read by their parent declaration.
        SqlTransaction tx(m_db);
        for (const QString& sql : Schema::CodeIndexScript()) m_db.exec(sql);
        m_db.exec(QStringLiteral("UPDATE SETTING SET VERDB = 5 WHERE IDSETTING = 1"));
        tx.commit();
        FCurDB = 5;
    }
    if (FCurDB == 5) {
        // The Pascal reader now keeps types it used to lose (those after a
        // type helper, a generic or an Objective-C class, ...): the stored
        // Pascal files count as changed, so that the next reading of their
        // folder reads them again. Until then their rows serve as before.
        SqlTransaction tx(m_db);
        for (const QString& sql : Schema::CodeIndexScript()) m_db.exec(sql);
        m_db.exec(QStringLiteral("UPDATE CODEFILE SET SIZEB = -1 WHERE LANG = 1")); // 1: Pascal
        m_db.exec(QStringLiteral("UPDATE SETTING SET VERDB = 6 WHERE IDSETTING = 1"));
        tx.commit();
        FCurDB = 6;
    }
    LoadSettings();
    LoadLanguage();
}

void TDM::EnsureColumn(const QString& table, const QString& column, const QString& type) {
    SqlStatement st = m_db.prepare(QStringLiteral("PRAGMA table_info(") + table + QStringLiteral(")"));
    const int nameCol = st.columnIndex(QStringLiteral("name"));
    while (st.next())
        if (st.text(nameCol).compare(column, Qt::CaseInsensitive) == 0) return;
    m_db.exec(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column + ' ' + type);
}

void TDM::LoadSettings() {
    SqlStatement st = m_db.prepare(
        QStringLiteral("SELECT SETOP,SETPRO,SETCODE,SETDRAW,LNGFILE,CUSTCOLOR FROM SETTING WHERE IDSETTING = 1"));
    const bool hasRow = st.next();
    Opciones.lngFile = hasRow ? st.text(4) : QString();
    Opciones.custColors = hasRow ? st.text(5) : QString();
    JsonValue (*defaults[])() = {SettingsDefaults::SetOp, SettingsDefaults::SetPro, SettingsDefaults::SetCode,
                                 SettingsDefaults::SetDraw};
    JsonValue* targets[] = {&Opciones.setOp, &Opciones.setPro, &Opciones.setCode, &Opciones.setDraw};
    for (int i = 0; i < 4; ++i) {
        const QString text = hasRow ? st.text(i) : QString();
        if (text.isEmpty()) {
            *targets[i] = defaults[i]();
        } else {
            *targets[i] = Json::parseObject(text);
            if (i == 1) Opciones.AdjustFormatReq();
        }
    }
    m_state.ResetSetPro();
}

void TDM::SaveSettings(TPantalla tipo) {
    const char* column = nullptr;
    const JsonValue* obj = nullptr;
    switch (tipo) {
    case paHome: column = "SETOP"; obj = &Opciones.setOp; break;
    case paProjects: column = "SETPRO"; obj = &Opciones.setPro; break;
    case paDiagram: column = "SETDRAW"; obj = &Opciones.setDraw; break;
    case paCode: column = "SETCODE"; obj = &Opciones.setCode; break;
    case paAll: return;
    }
    m_db.exec(QStringLiteral("UPDATE SETTING SET ") + QString::fromLatin1(column) + QStringLiteral(" = ") +
              sqlQuote(Json::dump(*obj)) + QStringLiteral(" WHERE IDSETTING = 1"));
}

void TDM::SaveCustomColor(const QString& aList) {
    m_db.exec(QStringLiteral("UPDATE SETTING SET CUSTCOLOR = ") + sqlQuote(aList) +
              QStringLiteral(" WHERE IDSETTING = 1"));
}
