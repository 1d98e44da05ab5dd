// The Pascal declaration reader: fixture units with their exact declaration
// lists, small inline texts, and robustness on cut and garbage input.
#include "assistant/Code.Parser.Pascal.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// describe indexes these arrays with s.Tipo and s.Visib, so their order must follow the order of
// those values.
const char* const kKinds[] = {"unit",   "uses",     "class", "interface", "record",
                              "method", "property", "field", "routine"};
const char* const kVisib[] = {"none", "private", "protected", "public", "published"};

// Builds one line per symbol: line|kind|name|signature|ancestor|visibility|parent index|yes or no
// for the interface section, for example "1|unit|A.B|||none|-1|no". The .expected fixture files
// use the same format.
QString describe(const TSimbolo& s) {
    // The single multi-argument arg call fills %2 to %6 in one pass, so a '%' inside a name or
    // signature is not substituted again.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(s.Linea)
        .arg(QString::fromLatin1(kKinds[s.Tipo]), s.Nombre, s.Firma, s.Ancestro,
             QString::fromLatin1(kVisib[s.Visib]))
        .arg(s.Padre)
        .arg(s.EnInterfaz ? QStringLiteral("yes") : QStringLiteral("no"));
}

QStringList describeAll(const QList<TSimbolo>& list) {
    QStringList out;
    for (const TSimbolo& s : list)
        out << describe(s);
    return out;
}

// MURELO_FIXTURES comes from the build. A file that cannot be opened gives empty text, which the
// callers' emptiness checks catch.
QString readFixture(const QString& name) {
    QFile f(QStringLiteral(MURELO_FIXTURES "/pascal/") + name);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

// fixtureUnits and cutUnits both use this list, so every fixture is compared exactly and also cut.
QStringList fixtureNames() {
    return {"example", "names",   "types",    "generics",   "visibility",   "comments",
            "nested",  "helpers", "routines", "incomplete", "unterminated", "nonascii"};
}

// Checks what must hold for any input: parents are earlier types, lines are positive.
QString invariantProblem(const QList<TSimbolo>& list) {
    for (int i = 0; i < list.size(); ++i) {
        const TSimbolo& s = list[i];
        if (s.Padre != -1) {
            // Rejecting s.Padre >= i forbids links to the symbol itself and to later symbols, so
            // following parents always moves toward the start of the list.
            if (s.Padre < 0 || s.Padre >= i)
                return QStringLiteral("element %1: parent %2").arg(i).arg(s.Padre);
            const TTipoSimbolo pt = list[s.Padre].Tipo;
            if (pt != tsClase && pt != tsInterfaz && pt != tsRegistro)
                return QStringLiteral("element %1: parent of kind %2").arg(i).arg(pt);
        }
        if (s.Linea < 1) return QStringLiteral("element %1: line %2").arg(i).arg(s.Linea);
        if (s.Nombre.isEmpty()) return QStringLiteral("element %1: empty name").arg(i);
    }
    return {};
}

} // namespace

class TestPascalParser : public QObject {
    Q_OBJECT
private slots:
    void fixtureUnits_data() {
        QTest::addColumn<QString>("name");
        for (const QString& n : fixtureNames())
            QTest::newRow(qPrintable(n)) << n;
    }
    void fixtureUnits() {
        QFETCH(QString, name);
        const QString source = readFixture(name + ".pas");
        QVERIFY(!source.isEmpty());
        // Empty lines are skipped and lines starting with '#' are dropped as comments in the
        // expectations file.
        QStringList expected = readFixture(name + ".expected").split('\n', Qt::SkipEmptyParts);
        expected.erase(std::remove_if(expected.begin(), expected.end(),
                                      [](const QString& l) { return l.startsWith('#'); }),
                       expected.end());
        // Without this check, an expectations file holding only comments would pass against a
        // parse that finds nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(describeAll(TParserPascal::Analiza(source)), expected);
    }

    // Signatures are rebuilt from tokens: "1..9" comes back as "1 ..9", and the literal 'a'';end;'
    // comes back as ''. This shows that the doubled quote does not end the string and the
    // semicolon inside it does not end the declaration. Parent 0 refers to the record at index 0.
    void inlineTexts_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("no keywords") << QStringLiteral("x := y + 1; // nothing\n{ here }") << QStringList();
        QTest::newRow("dotted unit name")
            << QStringLiteral("unit A.B;") << QStringList{"1|unit|A.B|||none|-1|no"};
        QTest::newRow("unit word after a declaration is ignored")
            << QStringLiteral("unit A;\nunit B;\nprogram C;") << QStringList{"1|unit|A|||none|-1|no"};
        QTest::newRow("crlf line ends")
            << QStringLiteral("unit U;\r\ninterface\r\n\r\nprocedure P;\r\n")
            << QStringList{"1|unit|U|||none|-1|no", "4|routine|P|procedure P;||none|-1|yes"};
        QTest::newRow("escaped identifier") << QStringLiteral("procedure &Type;")
                                            << QStringList{"1|routine|Type|procedure Type;||none|-1|no"};
        QTest::newRow("numbers and ranges")
            << QStringLiteral("type TR = record A: 1..9; B: array[$0..#255] of Char; end;")
            << QStringList{"1|record|TR|||none|-1|no", "1|field|A|1 ..9||none|0|no",
                           "1|field|B|array[$0 ..#255] of Char||none|0|no"};
        QTest::newRow("string with quote and semicolon")
            << QStringLiteral("procedure P(const S: string = 'a'';end;'); procedure Q;")
            << QStringList{"1|routine|P|procedure P(const S: string = '');||none|-1|no",
                           "1|routine|Q|procedure Q;||none|-1|no"};
        QTest::newRow("class method outside a type")
            << QStringLiteral("class procedure TA.Go;")
            << QStringList{"1|routine|TA.Go|class procedure TA.Go;||none|-1|no"};
        QTest::newRow("routine keyword without a name in a body")
            << QStringLiteral("type TA = class procedure (x); procedure Ok; end;")
            << QStringList{"1|class|TA|||none|-1|no", "1|method|Ok|procedure Ok;||none|0|no"};
        // "interface" after '=' does not open the interface section, so P stays marked "no".
        QTest::newRow("interface after equals does not start the section")
            << QStringLiteral("const X = interface; procedure P;")
            << QStringList{"1|routine|P|procedure P;||none|-1|no"};
        QTest::newRow("nested record keeps the outer body open")
            << QStringLiteral(
                   "type TO = class\n F: Integer;\n type TIn = record A: Byte; end;\n G: string;\nend;")
            << QStringList{"1|class|TO|||none|-1|no", "2|field|F|Integer||none|0|no",
                           "3|field|A|Byte||none|0|no", "4|field|G|string||none|0|no"};
    }
    void inlineTexts() {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QCOMPARE(describeAll(TParserPascal::Analiza(source)), expected);
    }

    // Every kind of type keeps its members, and the types after it in the
    // same type section are read: no body ends early or turns the section off.
    void typesAfterOtherKinds_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");
        const QString next = QStringLiteral("\n  TNext = class(TObject)\n    procedure Go;\n  end;\n");
        // The rows, then TNext's at line n and index m.
        auto withNext = [](QStringList rows, int n, int m) {
            rows << QStringLiteral("%1|class|TNext||TObject|none|-1|no").arg(n)
                 << QStringLiteral("%1|method|Go|procedure Go;||none|%2|no").arg(n + 1).arg(m);
            return rows;
        };
        QTest::newRow("type helper with two members")
            << QStringLiteral("type\n  TStyleHelper = type helper for TStyle\n    function Text: string;\n"
                              "    function Next: TStyle;\n  end;") +
                   next
            << withNext({"2|record|TStyleHelper||TStyle|none|-1|no",
                         "3|method|Text|function Text: string;||none|0|no",
                         "4|method|Next|function Next: TStyle;||none|0|no"},
                        6, 3);
        QTest::newRow("generic class")
            << QStringLiteral("type\n  generic TLista<T> = class(TObject)\n    procedure Add(const A: T);\n"
                              "    function Count: Integer;\n  end;") +
                   next
            << withNext({"2|class|TLista||TObject|none|-1|no",
                         "3|method|Add|procedure Add(const A: T);||none|0|no",
                         "4|method|Count|function Count: Integer;||none|0|no"},
                        6, 3);
        QTest::newRow("generic class whose list ends in >=")
            << QStringLiteral("type\n  TLista<T>=class\n    procedure Add(const A: T);\n"
                              "    function Count: Integer;\n  end;") +
                   next
            << withNext({"2|class|TLista|||none|-1|no", "3|method|Add|procedure Add(const A: T);||none|0|no",
                         "4|method|Count|function Count: Integer;||none|0|no"},
                        6, 3);
        // NSAviso has no body and is not listed. The protocol is listed as an interface at index
        // 3, the category as a class at index 5, and the category's ancestor is taken from its
        // parentheses.
        QTest::newRow("objective-c class, protocol and category")
            << QStringLiteral("type\n  NSVista = objcclass external (NSObject, NSCoding)\n    procedure "
                              "dibuja; message 'dibuja';\n"
                              "    function marco: NSRect; message 'marco';\n  end;\n"
                              "  NSAviso = objcclass external;\n"
                              "  NSDatos = objcprotocol external name 'NSDatos'\n    function cuenta: "
                              "Integer; message 'cuenta';\n  end;\n"
                              "  NSVistaExtra = objccategory external (NSVista)\n    procedure limpia; "
                              "message 'limpia';\n  end;") +
                   next
            << withNext(
                   {"2|class|NSVista||NSObject|none|-1|no", "3|method|dibuja|procedure dibuja;||none|0|no",
                    "4|method|marco|function marco: NSRect;||none|0|no", "7|interface|NSDatos|||none|-1|no",
                    "8|method|cuenta|function cuenta: Integer;||none|3|no",
                    "10|class|NSVistaExtra||NSVista|none|-1|no",
                    "11|method|limpia|procedure limpia;||none|5|no"},
                   13, 7);
        QTest::newRow("c++ class")
            << QStringLiteral(
                   "type\n  TCpp = cppclass external 'lib'\n    procedure Uno;\n    procedure Dos;\n  end;") +
                   next
            << withNext({"2|class|TCpp|||none|-1|no", "3|method|Uno|procedure Uno;||none|0|no",
                         "4|method|Dos|procedure Dos;||none|0|no"},
                        6, 3);
        QTest::newRow("bitpacked record")
            << QStringLiteral("type\n  TBits = bitpacked record\n    A: 0..1;\n    B: 0..7;\n  end;") + next
            << withNext({"2|record|TBits|||none|-1|no", "3|field|A|0 ..1||none|0|no",
                         "4|field|B|0 ..7||none|0|no"},
                        6, 3);
        // A last field with no semicolon before "end" is still read. X and Y share one declaration
        // and both get Integer, with TPunto's index 0 as parent; R, G and B take TColor3's index
        // 3.
        QTest::newRow("last field without a semicolon")
            << QStringLiteral(
                   "type\n  TPunto = record X, Y: Integer end;\n  TColor3 = record R, G, B: Byte end;") +
                   next
            << withNext({"2|record|TPunto|||none|-1|no", "2|field|X|Integer||none|0|no",
                         "2|field|Y|Integer||none|0|no", "3|record|TColor3|||none|-1|no",
                         "3|field|R|Byte||none|3|no", "3|field|G|Byte||none|3|no",
                         "3|field|B|Byte||none|3|no"},
                        4, 7);
        QTest::newRow("field of an anonymous record type")
            << QStringLiteral("type\n  TA = class\n    F: record A: Integer; end;\n    G: Integer;\n  end;") +
                   next
            << withNext({"2|class|TA|||none|-1|no", "3|field|F|record A: Integer; end||none|0|no",
                         "4|field|G|Integer||none|0|no"},
                        6, 3);
        // Types declared in a nested type section are not listed, but the methods after them keep
        // TFuera, index 0, as their parent, with the visibility in force.
        QTest::newRow("nested class in a nested type section")
            << QStringLiteral("type\n  TFuera = class\n  public type\n    TDentro = class\n      procedure "
                              "A;\n    end;\n"
                              "    TOtro = object\n    end;\n  public\n    procedure B;\n  end;") +
                   next
            << withNext({"2|class|TFuera|||none|-1|no", "5|method|A|procedure A;||public|0|no",
                         "10|method|B|procedure B;||public|0|no"},
                        12, 3);
        // Of the two headings inside the conditional, only the first is kept, so the ancestor is
        // TUno.
        QTest::newRow("second heading of a conditional")
            << QStringLiteral(
                   "type\n  {$ifdef A} TDoble = class(TUno) {$else} TDoble = class(TDos) {$endif}\n"
                   "    procedure A;\n  end;") +
                   next
            << withNext({"2|class|TDoble||TUno|none|-1|no", "3|method|A|procedure A;||none|0|no"}, 5, 2);
        // An unclosed parenthesis ends the signature at the line's text, and the following "end;"
        // still closes the interface.
        QTest::newRow("heading whose parenthesis does not close")
            << QStringLiteral("type\n  IRoto = interface\n    function F(a: Integer; b\n  end;") + next
            << withNext({"2|interface|IRoto|||none|-1|no", "3|method|F|function F(a: Integer; b||none|0|no"},
                        5, 2);
        // An include file holds types without the "type" of its unit.
        QTest::newRow("types of an include file")
            << QStringLiteral(
                   "  TCosa = class(TObject)\n    procedure Uno;\n  end;\n  TRef = class of TCosa;\n"
                   "  TAlias = TCosa;\n  TCorta = class(TCosa);\n  TOtra = record A: Byte; end;")
            << QStringList{"1|class|TCosa||TObject|none|-1|no", "2|method|Uno|procedure Uno;||none|0|no",
                           "6|class|TCorta||TCosa|none|-1|no", "7|record|TOtra|||none|-1|no",
                           "7|field|A|Byte||none|3|no"};
        QTest::newRow("generic routine after a type section")
            << QStringLiteral("type\n  TNum = Integer;\ngeneric function Mayor<T>(a, b: T): T;")
            << QStringList{"3|routine|Mayor|function Mayor<T>(a, b: T): T;||none|-1|no"};
    }
    void typesAfterOtherKinds() {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QCOMPARE(describeAll(TParserPascal::Analiza(source)), expected);
    }

    // Any cut of a real unit, and any garbage, reads without failing and
    // keeps the parent links pointing to earlier types.
    void cutUnits_data() {
        QTest::addColumn<QString>("name");
        for (const QString& n : fixtureNames())
            QTest::newRow(qPrintable(n)) << n;
    }
    // Every prefix from length 0 up to the full text is parsed, and a failure message names the
    // prefix length that broke an invariant.
    void cutUnits() {
        QFETCH(QString, name);
        const QString source = readFixture(name + ".pas");
        for (int n = 0; n <= source.size(); ++n) {
            const QList<TSimbolo> list = TParserPascal::Analiza(source.left(n));
            const QString problem = invariantProblem(list);
            QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("prefix %1: %2").arg(n).arg(problem)));
        }
    }

    void garbage() {
        // A fixed seed makes every round repeatable, so a failing text can be produced again.
        QRandomGenerator rng(20261212);
        const QString pieces[] = {"class",     "end",
                                  "record",    "case",
                                  "(",         ")",
                                  "[",         "]",
                                  ";",         ":",
                                  "=",         "<",
                                  ">",         ",",
                                  ".",         "'",
                                  "{",         "}",
                                  "(*",        "*)",
                                  "//",        "\n",
                                  "type",      "procedure",
                                  "property",  "private",
                                  "interface", "implementation",
                                  "uses",      "unit",
                                  "of",        "strict",
                                  "X",         "&",
                                  "#1",        "$F",
                                  "1..2",      QString(QChar(0xe9)),
                                  "object",    "helper",
                                  "generic",   "objcclass",
                                  "external",  "for",
                                  ">=",        "bitpacked"};
        const int np = static_cast<int>(std::size(pieces));
        // Each of the 400 rounds joins up to 199 random pieces with spaces, mixing keywords with
        // unbalanced brackets, quotes and comment marks.
        for (int round = 0; round < 400; ++round) {
            QString text;
            const int len = static_cast<int>(rng.bounded(200));
            for (int k = 0; k < len; ++k) {
                text += pieces[rng.bounded(np)];
                text += QLatin1Char(' ');
            }
            const QString problem = invariantProblem(TParserPascal::Analiza(text));
            QVERIFY2(problem.isEmpty(), qPrintable(problem + " in: " + text));
        }
        // Raw bytes, as a binary file decoded as an 8-bit text would give.
        for (int round = 0; round < 50; ++round) {
            QByteArray bytes(4096, '\0');
            for (char& b : bytes)
                b = static_cast<char>(rng.bounded(256));
            const QString problem = invariantProblem(TParserPascal::Analiza(QString::fromLatin1(bytes)));
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
        }
    }

    // example.pas parses to six symbols. Index 0 is unit U and index 4 is member P of TX, giving
    // "TX.P"; indices -1 and 6 fall outside the list and give empty text.
    void fullName_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("top level") << 0 << "U";
        QTest::newRow("member") << 4 << "TX.P";
        QTest::newRow("below an index") << -1 << "";
        QTest::newRow("past the end") << 6 << "";
    }
    void fullName() {
        QFETCH(int, index);
        QFETCH(QString, expected);
        const QList<TSimbolo> list = TParserPascal::Analiza(readFixture("example.pas"));
        QCOMPARE(list.size(), 6);
        QCOMPARE(TParserPascal::NombreCompleto(list, index), expected);
    }

    // Parent chains built by hand: the prefix count stops at 16, a parent
    // outside the list ends the chain, and a cycle does not loop.
    void fullNameChains() {
        // Twenty classes, each with the one before it as parent.
        QList<TSimbolo> chain;
        for (int i = 0; i < 20; ++i) {
            TSimbolo s;
            s.Tipo = tsClase;
            s.Nombre = QStringLiteral("N%1").arg(i);
            s.Padre = i - 1;
            chain << s;
        }
        QStringList parts;
        for (int i = 3; i <= 19; ++i)
            parts << QStringLiteral("N%1").arg(i);
        // From N19 the name keeps only 16 parents, N3 to N18, then N19 itself: 17 parts in all.
        QCOMPARE(TParserPascal::NombreCompleto(chain, 19), parts.join('.'));

        // odd[0] is its own parent, so the cycle stops after 16 "A." prefixes. odd[1] points to
        // index 7, beyond the two-item list, so its chain ends at "B".
        QList<TSimbolo> odd(2);
        odd[0].Nombre = "A";
        odd[0].Padre = 0; // itself
        odd[1].Nombre = "B";
        odd[1].Padre = 7; // outside the list
        QCOMPARE(TParserPascal::NombreCompleto(odd, 1), QStringLiteral("B"));
        QCOMPARE(TParserPascal::NombreCompleto(odd, 0), QString(QStringLiteral("A.").repeated(16) + "A"));
    }
};

QTEST_GUILESS_MAIN(TestPascalParser)
#include "tst_pascal_parser.moc"
