// The code context of prompts on an index larger than the budget: what a
// section about one unit gets, how a long unit is cut, the unit list, and
// the way fields and the implementation's own routines are written.
#include "assistant/Code.Context.h"
#include "assistant/Code.Index.h"
#include "platform/Sqlite.h"
#include "support/AssistLargeIndex.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kTail = "\n[...] Resumen recortado: el proyecto tiene mas codigo del que cabe aqui.\n";
constexpr int kProject = 7;
} // namespace

class TestAssistContext : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    SqlDatabase m_db;

    int fileId(const QString& rel) {
        SqlStatement q = m_db.prepare("SELECT IDCODEFILE FROM CODEFILE WHERE IDPROJECT = ? AND RELPATH = ?");
        q.bind(1, kProject);
        q.bind(2, rel);
        return q.next() ? static_cast<int>(q.integer(0)) : 0;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_db.open(m_tmp.path() + "/context.db");
        QVERIFY(AssistFixture::writeLargeTree(m_tmp.path() + "/src"));
        QVERIFY(TIndiceCodigo::AnadeCarpeta(m_db, kProject, m_tmp.path() + "/src", nullptr) > 0);
        QVERIFY(fileId("fcl/inifiles.pp") > 0);
    }

    // Each unit once (the same unit in two folders, or in two letter cases),
    // sorted without regard to case.
    void unitListHasNoRepeats() {
        const QString line = TContextoCodigo::Unidades(m_db, kProject, 100000);
        QVERIFY2(line.toLower().startsWith("unidades del proyecto: a00, a01, a02, "), qPrintable(line.left(300)));
        QVERIFY(line.endsWith(", a39, Beta, IniFiles, zeta.\n"));
        const QStringList names =
            line.mid(QString("Unidades del proyecto: ").size()).chopped(2).split(", ");
        QCOMPARE(names.size(), 43);
        QStringList lower;
        for (const QString& n : names) lower << n.toLower();
        QCOMPARE(QSet<QString>(lower.begin(), lower.end()).size(), names.size());
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(names, sorted);
    }

    // The whole architecture does not fit: a section about inifiles.pp gets
    // that unit's declarations, not the per-processor units that sort first.
    void architectureForASectionAboutOneUnit_data() {
        QTest::addColumn<QString>("title");
        QTest::newRow("the file's name") << "Unidad fcl/inifiles.pp";
        QTest::newRow("a class's name") << "Uso de TIniFile";
    }
    void architectureForASectionAboutOneUnit() {
        QFETCH(QString, title);
        const QString whole = TContextoCodigo::Arquitectura(m_db, kProject, 12000);
        QVERIFY(whole.endsWith(kTail));
        QVERIFY(!whole.contains("inifiles")); // the fault: cut long before it
        const QString s = TContextoCodigo::ArquitecturaPara(m_db, kProject, title, 12000);
        QVERIFY(s.startsWith(whole.left(whole.indexOf('\n') + 1) + "\nfcl/inifiles.pp\n"));
        for (const char* expected :
             {"  class TCustomIniFile(TObject)\n", "    function ReadString(const Section, Ident, Default: string): string\n",
              "  class TIniFile(TCustomIniFile)\n", "    procedure UpdateFile\n",
              "  function IniQuote(const S: string): string\n"})
            QVERIFY2(s.contains(expected), expected);
        QVERIFY(!s.contains("SkipBlanks")); // local to the implementation
        QVERIFY(s.endsWith(kTail));
        QVERIFY(s.size() <= 12000 + 200);
        // The rest of the budget goes to the other files.
        QVERIFY(s.contains("aarch64/a00.pas\n"));
    }

    void architectureThatFitsIsUnchanged() {
        const QString whole = TContextoCodigo::Arquitectura(m_db, kProject, 1000000);
        QVERIFY(!whole.endsWith(kTail));
        QCOMPARE(TContextoCodigo::ArquitecturaPara(m_db, kProject, "Unidad inifiles.pp", 1000000), whole);
        // No word of the title names anything: the plain architecture.
        QCOMPARE(TContextoCodigo::ArquitecturaPara(m_db, kProject, "Introduccion general", 12000),
                 TContextoCodigo::Arquitectura(m_db, kProject, 12000));
    }

    // The optimised mode: a unit's classes come before the members of its
    // first helper classes, which alone would fill the 40 rows.
    void optimisedContextHoldsTheMainClasses() {
        const QString s = TContextoCodigo::ParaSeccion(m_db, kProject, "Unidad inifiles.pp", 3500);
        for (const char* expected : {"fcl/inifiles.pp:", "  TStringHash\n", "  TCustomIniFile\n", "  TIniFile\n"})
            QVERIFY2(s.contains(expected), expected);
        QVERIFY2(s.indexOf("  TIniFile\n") < s.indexOf("TStringHashOperation1"), qPrintable(s));
    }

    // A unit too long for the budget keeps its types and a share of every
    // type's public members, in source order; its first lines alone would
    // hold the helper classes only.
    void longUnitKeepsItsTypesFirst() {
        const int id = fileId("fcl/inifiles.pp");
        const QString whole = TContextoCodigo::Archivo(m_db, id, 1000000);
        QVERIFY(whole.size() > 3000);
        const QString s = TContextoCodigo::Archivo(m_db, id, 1500);
        QVERIFY(s.endsWith(kTail));
        QVERIFY(s.size() < 1700);
        for (const char* expected :
             {"unit IniFiles\n", "class TStringHash(TObject)", "class TCustomIniFile(TObject)   [linea ",
              "class TIniFile(TCustomIniFile)   [linea ", "  constructor Create(const AFileName: string)   [",
              "  function ReadString(const Section, Ident, Default: string): string   [",
              "  procedure UpdateFile   [", "function IniQuote(const S: string): string   ["})
            QVERIFY2(s.contains(expected), expected);
        // In source order.
        QVERIFY(s.indexOf("class TStringHash") < s.indexOf("class TCustomIniFile"));
        QVERIFY(s.indexOf("ReadString") < s.indexOf("class TIniFile("));
    }

    // A field is its name and its type; the implementation's own routines
    // follow a line that says they are not the unit's interface.
    void fieldsAndLocalRoutines() {
        const QString s = TContextoCodigo::Archivo(m_db, fileId("fcl/inifiles.pp"), 1000000);
        QVERIFY(s.contains(QRegularExpression("\n  FValueHash: TFPHashList   \\[\\d+\\]\n")));
        QVERIFY(s.contains(QRegularExpression("\n  FFileName: string   \\[\\d+\\]\n")));
        const qsizetype local =
            s.indexOf("\n\nDeclaraciones locales de la implementacion (no forman parte de la interfaz):\n");
        QVERIFY(local > 0);
        QVERIFY(s.indexOf("procedure SkipBlanks(var P: PChar)") > local);
        QVERIFY(s.indexOf("function IniQuote") < local); // the interface's routine
        QCOMPARE(s.count("Declaraciones locales"), 1);
        QVERIFY(s.endsWith("\nDepende de: Classes, SysUtils, contnrs\n"));
        // A unit without implementation routines has no such line.
        QVERIFY(!TContextoCodigo::Archivo(m_db, fileId("aarch64/a00.pas"), 100000).contains("locales"));
    }
};

QTEST_GUILESS_MAIN(TestAssistContext)
#include "tst_assist_context.moc"
