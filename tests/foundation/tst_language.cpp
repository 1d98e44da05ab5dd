// The language dictionary read from the language file.
#include "support/TestEnv.h"

#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {
// Writes a file of that name into the language folder. The file closes when f leaves scope, so the
// bytes are on disk before the caller loads it.
void writeLanguage(const QString& name, const QByteArray& bytes) {
    QFile f(Opciones.pathLng + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void builtInFileIsInstalledAndComplete() {
        TestEnv env;
        // Starting the data module installs the built-in Spanish file and loads it.
        QVERIFY(env.startDataModule());
        QVERIFY(QFile::exists(Opciones.pathLng + "murelo_es.json"));
        QCOMPARE(Opciones.lngName, QStringLiteral("Español"));
        QCOMPARE(DM->Lng("moProjects"), QStringLiteral("Proyectos"));
        QCOMPARE(DM->LngHint("moProjects"), QStringLiteral("Proyectos y secciones"));
        // An empty id is never a key of the dictionary.
        QVERIFY(!LngDictionary()->contains(QString()));
    }

    void builtInFileHasEachArrayOnce() {
        // A repeated member would hide the entries of its first copy.
        QFile f(":/murelo_es.json");
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (const char* name : {"mainOptions", "mru", "doc", "proSections", "headGrids", "fieldEditor", "edGantt",
                                 "edUseCases", "proActions", "editHints", "formSettings", "queDialogs",
                                 "edBibliography", "infoDialogs", "proOptions", "edDiagrams"})
            QVERIFY2(text.count(QStringLiteral("\"%1\":").arg(QLatin1String(name))) == 1, name);
    }

    void readingRules() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        Opciones.lngFile = "prueba.json";
        // The unknown top-level member "extra" and the unknown field "other" inside an entry must
        // not stop the read.
        writeLanguage("prueba.json",
                      "\xEF\xBB\xBF{\"language\":\"Prueba\",\"extra\":5,"
                      "\"mainOptions\":[{\"id\":\"dup\",\"lng\":\"primero\"},{\"id\":\"noHint\",\"lng\":\"Texto\"},"
                      "{\"id\":\"emptyHint\",\"lng\":\"T\",\"hint\":\"\"},{\"lng\":\"sin id\"},{\"id\":\"\",\"lng\":\"x\"},"
                      "{\"id\":\"noCaption\"}],"
                      "\"edDiagrams\":[{\"id\":\"dup\",\"lng\":\"ultimo\",\"other\":1}]}");
        DM->LoadLanguage();
        QCOMPARE(Opciones.lngName, QStringLiteral("Prueba"));
        // Ids from all arrays share one dictionary, so "dup" from edDiagrams, read after
        // mainOptions, overwrites "primero".
        QCOMPARE(DM->Lng("dup"), QStringLiteral("ultimo"));
        // With no hint, the hint falls back to the caption. An empty hint stays empty and does not
        // fall back.
        QCOMPARE(DM->LngHint("noHint"), QStringLiteral("Texto"));
        QCOMPARE(DM->LngHint("emptyHint"), QString());
        // An entry that has an id but no lng gives an empty caption.
        QCOMPARE(DM->Lng("noCaption"), QString());
        // Lookup is case-sensitive, and an unknown id comes back as itself.
        QCOMPARE(DM->Lng("NOHINT"), QStringLiteral("NOHINT"));
        // That makes four keys: dup, noHint, emptyHint and noCaption. The entry without an id and
        // the one with an empty id are skipped.
        QCOMPARE(LngDictionary()->size(), 4);
    }

    // An older copy of the program's own file in the data folder: the user's
    // texts stay, the texts added since come from the program's copy.
    void olderCopyOfBuiltInFileGainsNewTexts() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        // The file is written under the built-in file's own name and holds only moProjects.
        writeLanguage("murelo_es.json",
                      "{\"language\":\"Español\",\"mainOptions\":[{\"id\":\"moProjects\",\"lng\":\"Mis proyectos\"}]}");
        DM->LoadLanguage();
        QCOMPARE(DM->Lng("moProjects"), QStringLiteral("Mis proyectos"));
        // moCode and docCopy are absent from the user's copy, so they are filled in from the
        // built-in file.
        QCOMPARE(DM->Lng("moCode"), QStringLiteral("Código"));
        QCOMPARE(DM->Lng("docCopy"), QStringLiteral("Copiar"));
        // A file of another name gets nothing added.
        Opciones.lngFile = "otro.json";
        writeLanguage("otro.json", "{\"language\":\"Otro\",\"mainOptions\":[{\"id\":\"moProjects\",\"lng\":\"P\"}]}");
        DM->LoadLanguage();
        // This time moCode is not filled in, so the lookup returns the id.
        QCOMPARE(DM->Lng("moCode"), QStringLiteral("moCode"));
    }

    void onlyLanguageName() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        Opciones.lngFile = "vacio.json";
        writeLanguage("vacio.json", "{\"language\":\"Vacio\"}");
        DM->LoadLanguage();
        // With no arrays the dictionary stays empty, yet the language name is still taken.
        QVERIFY(LngDictionary()->isEmpty());
        QCOMPARE(Opciones.lngName, QStringLiteral("Vacio"));
    }

    void missingFileEmptiesDictionary() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        // The dictionary was filled at start-up, so the emptying below comes from the load.
        QVERIFY(!LngDictionary()->isEmpty());
        Opciones.lngFile = "no_existe.json";
        // A missing file raises no exception here. It only leaves the dictionary empty.
        DM->LoadLanguage();
        QVERIFY(LngDictionary()->isEmpty());
        QCOMPARE(DM->Lng("moHome"), QStringLiteral("moHome"));
    }

    // A stored language file name that leaves the language folder is not read.
    void languageFileOutsideItsFolder() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        // The file is real and readable, so only the check on its path keeps it from being loaded.
        const QString outside = QFileInfo(Opciones.pathLng + "../fuera.json").absoluteFilePath();
        {
            QFile f(outside);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"language\":\"Fuera\",\"mainOptions\":[{\"id\":\"moHome\",\"lng\":\"X\"}]}");
        }
        Opciones.lngFile = "../fuera.json";
        ScriptedDialogs boxes;
        boxes.expect(DialogKind::Error, "../fuera.json");
        DM->LoadLanguage();
        // allConsumed proves that the scripted error box was actually shown, not just allowed.
        QVERIFY(boxes.allConsumed());
        QVERIFY(boxes.failures().isEmpty());
        // The old dictionary is dropped, and the outside file's language name is not taken.
        QVERIFY(LngDictionary()->isEmpty());
        QVERIFY(Opciones.lngName != QStringLiteral("Fuera"));
    }

    // Each row is bad in a different way: not valid JSON, an array at the top, a member that is an
    // object or null instead of an array, or an array holding a number or a null.
    void malformedFilesRaiseAndKeepTexts_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{\"language\": ");
        QTest::newRow("top level array") << QByteArray("[1,2]");
        QTest::newRow("member not an array") << QByteArray("{\"mru\":{\"id\":\"a\"}}");
        QTest::newRow("element not an object") << QByteArray("{\"doc\":[{\"id\":\"a\",\"lng\":\"b\"},3]}");
        QTest::newRow("null element") << QByteArray("{\"doc\":[null]}");
        QTest::newRow("null array") << QByteArray("{\"doc\":null}");
    }
    void malformedFilesRaiseAndKeepTexts() {
        QFETCH(QByteArray, content);
        TestEnv env;
        QVERIFY(env.startDataModule());
        Opciones.lngFile = "roto.json";
        writeLanguage("roto.json", content);
        QVERIFY_THROWS_EXCEPTION(std::exception, DM->LoadLanguage());
        // The texts loaded at start-up survive the failed load.
        QCOMPARE(DM->Lng("moHome"), QStringLiteral("Inicio"));
    }

    void brokenFileAtStartupFails() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        // This overwrites the installed built-in file, which the restart reads.
        writeLanguage("murelo_es.json", "{broken");
        env.stopDataModule();
        // The fault makes the start report false instead of throwing.
        QVERIFY(!env.startDataModule());
        // Named as a damaged language file, with the place of the fault; not as the database.
        QCOMPARE(DM->FLastError, "El archivo de idioma «" + Opciones.pathLng +
                                     "murelo_es.json» está dañado: El texto JSON no es válido en la línea 1, "
                                     "columna 2.");
    }

    void brokenFileIsNamedInSpanish() {
        TestEnv env;
        QVERIFY(env.startDataModule());
        Opciones.lngFile = "roto.json";
        writeLanguage("roto.json", "{\"doc\":[{\"id\":\"a\",\n\"lng\":}]}");
        // Reaching QFAIL means nothing was thrown; only LanguageFileError is caught.
        try {
            DM->LoadLanguage();
            QFAIL("no error");
        } catch (const LanguageFileError& e) {
            QCOMPARE(e.message(), "El archivo de idioma «" + Opciones.pathLng +
                                      "roto.json» está dañado: El texto JSON no es válido en la línea 2, columna 7.");
        }
    }
};

QTEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
