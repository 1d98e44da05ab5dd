// The code a section is about, on an index larger than a prompt: which files
// the context holds first for a title and an instruction, what the optimised
// context holds of a class, and a unit too long for the budget.
#include "assistant/Code.Context.h"
#include "assistant/Code.Index.h"
#include "assistant/Code.Relevance.h"
#include "platform/Sqlite.h"
#include "support/RelatedCodeTree.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <map>

namespace {
constexpr int kProject = 3;
const QString kTail = "\n[...] Resumen recortado: el proyecto tiene mas codigo del que cabe aqui.\n";
} // namespace

class TestContextRelevance : public QObject {
    Q_OBJECT
private:
    QTemporaryDir m_tmp;
    SqlDatabase m_db;
    QStringList m_paths;

    // The files of a context in the order they first appear: as a heading
    // line of the architecture, or before the line number of a declaration.
    QStringList filesOf(const QString& context, bool optimised) const {
        std::map<qsizetype, QString> at;
        for (const QString& p : m_paths) {
            const qsizetype i = context.indexOf(optimised ? "\n  " + p + ":" : "\n" + p + "\n");
            if (i >= 0) at[i] = p;
        }
        QStringList out;
        for (const auto& [i, p] : at) out << p;
        return out;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        m_db.open(m_tmp.path() + "/context.db");
        QVERIFY(RelatedCode::writeTree(m_tmp.path() + "/src"));
        QVERIFY(TIndiceCodigo::AnadeCarpeta(m_db, kProject, m_tmp.path() + "/src", nullptr) > 0);
        SqlStatement q = m_db.prepare("SELECT RELPATH FROM CODEFILE ORDER BY RELPATH");
        while (q.next()) m_paths << q.text(0);
        QCOMPARE(m_paths.size(), 22);
        // The whole architecture is far over the budget.
        QVERIFY(TContextoCodigo::Arquitectura(m_db, kProject, 12000).endsWith(kTail));
    }

    // The identifiers of the title decide first, the instruction's words
    // after them; common words and many declarations that merely contain a
    // word do not outweigh a declaration's exact name. Both modes agree on
    // the file the context starts with. Words are whole words however they
    // are accented, compared without accents; an empty file: nothing is
    // related, and the context is the general one.
    void subjectComesFirst_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("file");
        QTest::newRow("class named by the title") << "Clase TVentanaBase" << "Mejora el texto" << "ui/ventanas.pp";
        QTest::newRow("unit file name, not its include file")
            << "Unidad ventanas.pp" << "Describe sus colores y el menu" << "ui/ventanas.pp";
        QTest::newRow("short unit file name") << "Unidad gl.pas" << "Resume su version" << "gfx/gl.pas";
        QTest::newRow("short unit name alone") << "GL" << "Describe el error" << "gfx/gl.pas";
        QTest::newRow("routine named by the title")
            << "La rutina glGetError" << "describe los errores de la base" << "gfx/gl.pas";
        QTest::newRow("title before the instruction")
            << "Clase TVentanaBase" << "Comparala con TPaleta y glBegin" << "ui/ventanas.pp";
        QTest::newRow("instruction's identifier when the title names nothing")
            << "Introduccion" << "Explica TPaleta con un texto breve" << "ui/colores.pas";
        QTest::newRow("a unit named by a common word") << "Gestion de colores" << "Mejora el texto y el color"
                                                       << "ui/colores.pas";
        // Accented words are one word each, not pieces taken for names.
        QTest::newRow("accented title of ordinary words") << "Código fuente" << "Mejora el texto" << "";
        QTest::newRow("accented first letter") << "Línea de comandos" << "Resume la sección" << "";
        QTest::newRow("accented word inside a name") << "Gestión de errores" << "Mejora el texto" << "";
        QTest::newRow("accented ordinary words") << "Versión, índice y página" << "Revisa el número" << "";
        QTest::newRow("capitals and a combining accent") << "GESTIO\u0301N DE CO\u0301DIGO" << "" << "";
        QTest::newRow("class named beside an accented word")
            << "Código de ejemplo con TVentanaBase" << "Mejora la redacción" << "ui/ventanas.pp";
        QTest::newRow("accented unit name") << "Gestión de colores" << "Añade un párrafo" << "ui/colores.pas";
        // Only words of their own are short names, never single letters.
        QTest::newRow("single letters") << "Rutinas C y L" << "Describe el error" << "";
        QTest::newRow("short pieces of a longer name") << "Interfaz GL-API" << "Resume" << "";
        QTest::newRow("short name between commas") << "Uso de la API,GL" << "Resume" << "gfx/gl.pas";
        // The instruction's words name parts of names, not their middle.
        QTest::newRow("instruction word inside a name")
            << "Introduccion" << "Explica como se usa con un lector de pantalla" << "";
        QTest::newRow("accented instruction word inside a name")
            << "Introducción" << "Tradúcelo al inglés" << "";
        QTest::newRow("instruction word that is part of a name")
            << "Introduccion" << "Explica la paleta con un texto breve" << "ui/colores.pas";
        // So do the title's ("ingles" is not in "TVectorSingles", "entre" not in "ClientRect").
        QTest::newRow("title word inside a name") << "Traducción al inglés" << "Mejora el texto" << "";
        QTest::newRow("title word inside a routine's name")
            << "Diferencias entre versiones" << "Mejora el texto" << "";
        QTest::newRow("title word inside a longer part") << "Índice y página de inicio" << "" << "";
        // Members named by ordinary words (fields, methods and properties
        // Version, Index, Page, Numero) relate nothing, in any language.
        QTest::newRow("member named by an ordinary word") << "Número de versión" << "Mejora el texto" << "";
        QTest::newRow("ordinary words around a number") << "Historial de cambios (versión 2.2)" << "" << "";
        QTest::newRow("english ordinary words") << "Version history" << "Page index" << "";
        // Accents never matter: an accented word names an unaccented name
        // (the unit "impresion", the part "Camara" of "TCamaraFoto").
        QTest::newRow("accented unit name alone") << "Impresión" << "Mejora el texto" << "gfx/impresion.pas";
        QTest::newRow("accented title word that is part of a name")
            << "La cámara" << "Mejora el texto" << "gfx/impresion.pas";
        QTest::newRow("accented instruction word that is part of a name")
            << "Introducción" << "Explica la CÁMARA" << "gfx/impresion.pas";
        QTest::newRow("class named beside ordinary words")
            << "Número de versión de TVentanaBase" << "" << "ui/ventanas.pp";
    }
    void subjectComesFirst() {
        QFETCH(QString, title);
        QFETCH(QString, instruction);
        QFETCH(QString, file);
        const QString full = TContextoCodigo::ArquitecturaPara(m_db, kProject, title, instruction, 12000);
        const QString optimised = TContextoCodigo::ParaSeccion(m_db, kProject, title, instruction, 3500);
        if (file.isEmpty()) {
            QCOMPARE(full, TContextoCodigo::Arquitectura(m_db, kProject, 12000));
            QCOMPARE(optimised, TContextoCodigo::Unidades(m_db, kProject, 3500 / 3));
            return;
        }
        QCOMPARE(filesOf(full, false).value(0), file);
        QCOMPARE(filesOf(optimised, true).value(0), file);
        // The unit list names that file's unit first.
        const QString unit = QFileInfo(file).completeBaseName();
        QVERIFY2(optimised.startsWith("Unidades del proyecto: " + unit + ", "), qPrintable(optimised.left(80)));
    }

    // Common words count as common however they are accented or capitalised.
    void ordinaryWordsWithAccents_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("ordinary");
        for (const char* w : {"versión", "Gestión", "ÍNDICE", "página", "Número", "co\u0301digo"})
            QTest::newRow(w) << QString::fromUtf8(w) << true;
        QTest::newRow("identifier") << "TPaleta" << false;
    }
    void ordinaryWordsWithAccents() {
        QFETCH(QString, word);
        QFETCH(bool, ordinary);
        QCOMPARE(TCodeRelevance::IsOrdinaryWord(word), ordinary);
    }

    // A name written as a file name ("gl.pas") names that unit only, not a
    // member of another unit that happens to bear the same name.
    void fileNameNamesOnlyItsUnit() {
        const QString s = TContextoCodigo::ParaSeccion(m_db, kProject, "Unidad gl.pas", "Resume su version", 3500);
        QCOMPARE(filesOf(s, true), QStringList{"gfx/gl.pas"});
    }

    // The optimised context of a class: its unit's types, then the class's
    // public members, all before anything of other files; the interface
    // before the method bodies of the include file; no private field.
    void optimisedClassHoldsItsMembers() {
        const QString s = TContextoCodigo::ParaSeccion(m_db, kProject, "Clase TVentanaBase", "Mejora el texto", 3500);
        QVERIFY(s.size() <= 3500 + 200);
        const QStringList lines = s.split('\n');
        auto lineOf = [&lines](const QString& text) {
            for (qsizetype i = 0; i < lines.size(); ++i)
                if (lines[i].startsWith("  ui/ventanas.pp:") && lines[i].endsWith("  " + text)) return i;
            return qsizetype(-1);
        };
        const qsizetype type = lineOf("TVentanaBase");
        QVERIFY2(type > 0, qPrintable(s));
        QVERIFY(lineOf("TVentanaDialogo") > 0);
        qsizetype last = type;
        for (const char* member : {"constructor Create(const aTitulo: string)", "procedure Dibuja(aCanvas: TCanvas)",
                                   "function Titulo: string", "property Ancho: Integer read FAncho"}) {
            const qsizetype at = lineOf(member);
            QVERIFY2(at > type, member);
            last = qMax(last, at);
        }
        QVERIFY(!s.contains("FAncho: Integer") && !s.contains("  FAncho\n"));
        // Nothing of another file before the class and its members.
        for (qsizetype i = 0; i <= last; ++i)
            QVERIFY2(!lines[i].startsWith("  ") || lines[i].startsWith("  ui/ventanas.pp:"), qPrintable(lines[i]));
    }

    // A section about an include file gets what the file holds, its method
    // bodies, then the unit that includes it (found by the classes of those
    // bodies, whatever the file is called), in both modes. An include file
    // longer than the budget leaves room for the unit's declaration lines.
    void includeFileBringsItsUnit_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("fills");
        QTest::newRow("named as its unit") << "Archivo ventanas.inc" << "ui/ventanas.inc"
                                           << "constructor TVentanaBase.Create(const aTitulo: string)" << false;
        QTest::newRow("named otherwise") << "Archivo dialogo.inc" << "ui/dialogo.inc"
                                         << "procedure TVentanaDialogo.Muestra" << false;
        QTest::newRow("filling the budget") << "Archivo pasos.inc" << "ui/pasos.inc"
                                            << "procedure TVentanaBase.Paso001(aValor: Integer; const aTexto: string)"
                                            << true;
    }
    void includeFileBringsItsUnit() {
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(QString, body);
        QFETCH(bool, fills);
        const QStringList first{file, "ui/ventanas.pp"};
        const QString optimised = TContextoCodigo::ParaSeccion(m_db, kProject, title, "Mejora el texto", 3500);
        QCOMPARE(filesOf(optimised, true).mid(0, 2), first);
        QVERIFY2(optimised.contains("\n  " + file + ":1  " + body + "\n"), qPrintable(optimised));
        // The unit's declaration lines, not only its first place in the unit list.
        QVERIFY2(optimised.contains("\n  ui/ventanas.pp:5  TVentanaBase\n"), qPrintable(optimised.right(600)));
        QVERIFY2(optimised.contains("\n  ui/ventanas.pp:14  TVentanaDialogo\n"), qPrintable(optimised.right(900)));
        QVERIFY2(optimised.startsWith("Unidades del proyecto: ventanas, "), qPrintable(optimised.left(80)));
        QVERIFY(optimised.size() <= 3500 + 200);
        if (!fills) QVERIFY(optimised.contains("  procedure Dibuja(aCanvas: TCanvas)\n"));
        const QString full = TContextoCodigo::ArquitecturaPara(m_db, kProject, title, "Mejora el texto", 12000);
        QCOMPARE(filesOf(full, false).mid(0, 2), first);
        QVERIFY2(full.contains("\n" + file + "\n  " + body + "\n"), qPrintable(full.left(600)));
        QVERIFY2(full.contains("\nui/ventanas.pp\n  class TVentanaBase(TObject)\n"), qPrintable(full.right(600)));
        QVERIFY(full.contains("\n  class TVentanaDialogo(TVentanaBase)\n"));
        QVERIFY(full.size() <= 12000 + 200);
    }

    // When the whole architecture fits the budget, the method headings of
    // the include file a section names come with it (the architecture holds
    // interfaces only); a section that names none gets the architecture alone.
    void includeFileWhenEverythingFits() {
        const int budget = 1000000;
        const QString all = TContextoCodigo::Arquitectura(m_db, kProject, budget);
        QVERIFY(!all.endsWith(kTail));
        const QString s = TContextoCodigo::ArquitecturaPara(m_db, kProject, "Archivo ventanas.inc", "", budget);
        QVERIFY2(s.startsWith(all), qPrintable(s.left(300)));
        QCOMPARE(s.mid(all.size()), QString("\nui/ventanas.inc\n  constructor TVentanaBase.Create(const aTitulo: string)\n"
                                           "  procedure TVentanaBase.Dibuja(aCanvas: TCanvas)\n"
                                           "  function TVentanaBase.Titulo: string\n"));
        QCOMPARE(TContextoCodigo::ArquitecturaPara(m_db, kProject, "Clase TVentanaBase", "", budget), all);
    }

    // A unit too long for the budget keeps all its types and a share of every
    // type's public members, in both modes.
    void longUnitKeepsAllItsTypes_data() {
        QTest::addColumn<bool>("optimised");
        QTest::newRow("architecture") << false;
        QTest::newRow("optimised") << true;
    }
    void longUnitKeepsAllItsTypes() {
        QFETCH(bool, optimised);
        const QString s =
            optimised ? TContextoCodigo::ParaSeccion(m_db, kProject, "Unidad controles.pas", "Mejora el texto", 3500)
                      : TContextoCodigo::ArquitecturaPara(m_db, kProject, "Unidad controles.pas", "Mejora el texto",
                                                          12000);
        QVERIFY(s.size() <= (optimised ? 3500 : 12000) + 200);
        const QStringList lines = s.split('\n');
        int withMembers = 0;
        for (int c = 1; c <= 27; ++c) {
            const QString n = QString("%1").arg(c, 2, 10, QChar('0'));
            const bool found = std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) {
                return optimised ? l.startsWith("  ui/controles.pas:") && l.endsWith("  TControl" + n)
                                 : l == "  class TControl" + n + "(TObject)";
            });
            QVERIFY2(found, qPrintable("TControl" + n));
            if (s.contains("procedure Accion" + n + "_01(")) ++withMembers;
        }
        // A share of every type's members (the optimised budget holds most
        // types' first member); the first class does not take everything.
        QVERIFY2(withMembers >= (optimised ? 20 : 27), qPrintable(QString::number(withMembers)));
        QVERIFY(!s.contains("procedure Accion01_10("));
    }
};

QTEST_GUILESS_MAIN(TestContextRelevance)
#include "tst_context_relevance.moc"
