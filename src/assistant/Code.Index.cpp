#include "assistant/Code.Index.h"

#include "platform/Sqlite.h"

#include <QHash>

void TIndiceCodigo::AseguraEsquema(SqlDatabase& db) {
    static const char* const statements[] = {
        "CREATE TABLE IF NOT EXISTS CODEFOLDER (IDCODEFOLDER INTEGER PRIMARY KEY AUTOINCREMENT, IDPROJECT INTEGER, "
        "PATH VARCHAR(260), DATESCAN REAL, NUMFILES INTEGER, NUMSYMBOLS INTEGER)",
        "CREATE INDEX IF NOT EXISTS IDX_CODEFOLDER_IDPROJECT ON CODEFOLDER (IDPROJECT)",
        "CREATE TABLE IF NOT EXISTS CODEFILE (IDCODEFILE INTEGER PRIMARY KEY AUTOINCREMENT, IDCODEFOLDER INTEGER, "
        "IDPROJECT INTEGER, RELPATH VARCHAR(260), LANG SMALLINT, LINES INTEGER, SIZEB INTEGER, DATEMOD REAL)",
        "CREATE INDEX IF NOT EXISTS IDX_CODEFILE_IDCODEFOLDER ON CODEFILE (IDCODEFOLDER)",
        "CREATE INDEX IF NOT EXISTS IDX_CODEFILE_IDPROJECT ON CODEFILE (IDPROJECT)",
        "CREATE TABLE IF NOT EXISTS CODESYMBOL (IDCODESYMBOL INTEGER PRIMARY KEY AUTOINCREMENT, IDCODEFILE INTEGER, "
        "IDPROJECT INTEGER, IDPARENT INTEGER, KIND SMALLINT, VISIB SMALLINT, PUBLICSEC SMALLINT, NAME VARCHAR(120), "
        "FULLNAME VARCHAR(250), SIGNATURE VARCHAR(500), ANCESTOR VARCHAR(120), LINENUM INTEGER)",
        "CREATE INDEX IF NOT EXISTS IDX_CODESYMBOL_IDCODEFILE ON CODESYMBOL (IDCODEFILE)",
        "CREATE INDEX IF NOT EXISTS IDX_CODESYMBOL_IDPROJECT ON CODESYMBOL (IDPROJECT)",
        "CREATE INDEX IF NOT EXISTS IDX_CODESYMBOL_NAME ON CODESYMBOL (NAME)",
    };
    for (const char* sql : statements) db.exec(QString::fromLatin1(sql));
}

TLenguaje TIndiceCodigo::Lenguaje(const QString& aExtension) {
    static const QHash<QString, TLenguaje> map = {
        {"pas", lgPascal},   {"dpr", lgPascal},     {"dpk", lgPascal},     {"inc", lgPascal},
        {"pp", lgPascal},    {"sql", lgSql},        {"ddl", lgSql},        {"cs", lgCSharp},
        {"js", lgJavaScript}, {"ts", lgJavaScript}, {"jsx", lgJavaScript}, {"tsx", lgJavaScript},
        {"mjs", lgJavaScript}, {"html", lgHtml},    {"htm", lgHtml},       {"css", lgCss},
        {"scss", lgCss},     {"less", lgCss},       {"json", lgJson},      {"xml", lgXml},
        {"dproj", lgXml},    {"dfm", lgXml},        {"fmx", lgXml},        {"config", lgXml},
        {"py", lgPython},    {"java", lgJava},      {"c", lgCpp},          {"h", lgCpp},
        {"cpp", lgCpp},      {"hpp", lgCpp},        {"cc", lgCpp},         {"cxx", lgCpp}};
    QString ext = aExtension.toLower();
    if (ext.startsWith('.')) ext.remove(0, 1);
    return map.value(ext, lgOtro);
}

QString TIndiceCodigo::NombreLenguaje(TLenguaje l) {
    switch (l) {
    case lgPascal: return QStringLiteral("Pascal");
    case lgSql: return QStringLiteral("SQL");
    case lgCSharp: return QStringLiteral("C#");
    case lgJavaScript: return QStringLiteral("JavaScript");
    case lgHtml: return QStringLiteral("HTML");
    case lgCss: return QStringLiteral("CSS");
    case lgJson: return QStringLiteral("JSON");
    case lgXml: return QStringLiteral("XML");
    case lgPython: return QStringLiteral("Python");
    case lgJava: return QStringLiteral("Java");
    case lgCpp: return QStringLiteral("C/C++");
    default: return QStringLiteral("Otro");
    }
}
