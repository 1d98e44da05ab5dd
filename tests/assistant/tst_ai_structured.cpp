// Structured generation: the prompts byte for byte, the tolerant reading of
// answers with its error texts, and the rows appended to a section.
#include "assistant/AI.Structured.h"
#include "main/document/Section.Kinds.h"
#include "platform/Formats.h"
#include "platform/Sqlite.h"
#include "support/TestEnv.h"

#include <QtTest>

Q_DECLARE_METATYPE(TTipoEstructurada)

class TestAIStructured : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;
    SqlDatabase& db() { return DM->Db(); }
    int count(const QString& sql) { return db().scalar(sql).toInt(); }
    QStringList column(const QString& sql) {
        QStringList out;
        SqlStatement st = db().prepare(sql);
        while (st.next()) out << (st.isNull(0) ? QStringLiteral("<null>") : st.text(0));
        return out;
    }

private slots:
    void init() {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->startDataModule());
        Clock::setFixed(QDateTime(QDate(2024, 5, 6), QTime(10, 30), Qt::UTC));
    }
    void cleanup() {
        Clock::setFixed(std::nullopt);
        m_env.reset();
    }

    void admittedTypes_data() {
        QTest::addColumn<int>("sectionType");
        QTest::addColumn<bool>("admitted");
        QTest::addColumn<TTipoEstructurada>("kind");
        QTest::addColumn<QString>("name");
        QTest::newRow("2") << 2 << true << esReqFuncional << "requisitos funcionales";
        QTest::newRow("3") << 3 << true << esReqNoFuncional << "requisitos no funcionales";
        QTest::newRow("4") << 4 << true << esCasosUso << "casos de uso";
        QTest::newRow("10") << 10 << true << esGlosario << "terminos del glosario";
        QTest::newRow("0 normal") << 0 << false << esReqFuncional << "requisitos funcionales";
        QTest::newRow("5 gantt") << 5 << false << esReqFuncional << "requisitos funcionales";
    }
    void admittedTypes() {
        QFETCH(int, sectionType);
        QFETCH(bool, admitted);
        QFETCH(TTipoEstructurada, kind);
        QFETCH(QString, name);
        TTipoEstructurada t = esGlosario;
        QCOMPARE(SectionKinds::Structured(sectionType, t), admitted);
        QCOMPARE(t, kind);
        QCOMPARE(TAIEstructurada::NombreTipo(t), name);
    }

    void promptBytes_data() {
        QTest::addColumn<TTipoEstructurada>("kind");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        const QString head = "Trabajas sobre la documentacion del proyecto de software \"Gestor\".\n"
                             "Seccion: \"Requisitos\".\n\n";
        QTest::newRow("functional, notes and code")
            << esReqFuncional << "Una agenda." << "unit A\n"
            << head + "Descripcion del proyecto:\nUna agenda.\n\n"
                      "Estructura real del codigo fuente. Es la fuente de verdad: deduce de aqui\n"
                      "lo que el programa hace, y no inventes modulos ni funciones que no aparezcan.\n"
                      "unit A\n\n\n"
                      "Redacta los REQUISITOS FUNCIONALES del proyecto: que debe hacer el sistema.\n"
                      "Responde SOLO con este JSON, sin texto alrededor:\n"
                      "{\"requisitos\": [{\"titulo\": \"...\", \"descripcion\": \"...\"}]}\n"
                      "Entre 8 y 20 requisitos. El titulo es una frase corta (maximo 80 caracteres).\n"
                      "La descripcion explica el requisito en una o dos frases, en terminos verificables.\n"
                      "No numeres los titulos: Murelo les asigna el codigo automaticamente.";
        QTest::newRow("non-functional, blank notes")
            << esReqNoFuncional << "  \n" << ""
            << head + "Redacta los REQUISITOS NO FUNCIONALES del proyecto: rendimiento, seguridad,\n"
                      "usabilidad, mantenibilidad, compatibilidad, copias de seguridad y similares.\n"
                      "Responde SOLO con este JSON, sin texto alrededor:\n"
                      "{\"requisitos\": [{\"titulo\": \"...\", \"descripcion\": \"...\"}]}\n"
                      "Entre 6 y 15 requisitos. El titulo es una frase corta (maximo 80 caracteres).\n"
                      "La descripcion debe ser concreta y medible siempre que se pueda.\n"
                      "No numeres los titulos: Murelo les asigna el codigo automaticamente.";
        QTest::newRow("use cases")
            << esCasosUso << "" << ""
            << head + "Redacta los CASOS DE USO principales del proyecto.\n"
                      "Responde SOLO con este JSON, sin texto alrededor:\n"
                      "{\"casos\": [{\"nombre\": \"...\", \"precondicion\": \"...\", \"descripcion\": \"...\",\n"
                      " \"postcondicion\": \"...\", \"pasos\": [{\"actor\": \"...\", \"accion\": \"...\"}],\n"
                      " \"excepciones\": [\"...\"]}]}\n"
                      "Entre 4 y 10 casos de uso. En \"pasos\", \"actor\" es quien realiza la accion\n"
                      "(por ejemplo Usuario o Sistema) y \"accion\" lo que hace, en una frase.\n"
                      "En \"excepciones\", cada elemento describe un curso alternativo o de error.\n"
                      "No numeres los nombres: Murelo les asigna el codigo automaticamente.";
        QTest::newRow("glossary")
            << esGlosario << "" << ""
            << head + "Redacta el GLOSARIO del proyecto: los terminos que un lector necesita conocer.\n"
                      "Responde SOLO con este JSON, sin texto alrededor:\n"
                      "{\"terminos\": [{\"palabra\": \"...\", \"definicion\": \"...\"}]}\n"
                      "Entre 10 y 25 terminos, ordenados alfabeticamente.\n"
                      "La palabra no debe pasar de 40 caracteres. La definicion es de una a tres frases.\n"
                      "Incluye siglas y terminos propios del dominio, no vocabulario general.";
    }
    void promptBytes() {
        QFETCH(TTipoEstructurada, kind);
        QFETCH(QString, notes);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(TAIEstructurada::Prompt(kind, "Gestor", notes, "Requisitos", code), expected);
    }

    void parse_data() {
        QTest::addColumn<TTipoEstructurada>("kind");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("error"); // the start of the error text
        QTest::addColumn<QStringList>("items"); // "title|description" or "word|definition"
        QTest::newRow("empty") << esReqFuncional << "  \n" << false << "La respuesta viene vacia." << QStringList();
        QTest::newRow("not json") << esReqFuncional << "Aqui tienes los requisitos" << false
                                  << "La respuesta no es un JSON valido: " << QStringList();
        QTest::newRow("scalar") << esReqFuncional << "42" << false << "La respuesta no es un JSON valido."
                                << QStringList();
        QTest::newRow("object") << esReqFuncional
                                << R"({"requisitos":[{"titulo":" Alta de socios ","descripcion":"Se dan de alta."}]})"
                                << true << "" << QStringList{"Alta de socios|Se dan de alta."};
        QTest::newRow("english aliases") << esReqNoFuncional
                                         << R"({"requirements":[{"title":"Rapidez","text":"En 1 s."}]})" << true
                                         << "" << QStringList{"Rapidez|En 1 s."};
        QTest::newRow("bare array") << esReqFuncional << R"([{"name":"Uno"},{"titulo":"","nombre":"Dos"}])" << true
                                    << "" << QStringList{"Uno|", "Dos|"};
        QTest::newRow("only array named data") << esReqFuncional << R"({"total":1,"data":[{"titulo":"Uno"}]})"
                                               << true << "" << QStringList{"Uno|"};
        QTest::newRow("two other arrays") << esReqFuncional << R"({"a":[{"titulo":"Uno"}],"b":[]})" << false
                                          << "La respuesta no trae una lista de requisitos." << QStringList();
        QTest::newRow("no title skipped, numbers as text")
            << esReqFuncional << R"({"items":[{"descripcion":"sin titulo"},"texto",{"titulo":7}]})" << true << ""
            << QStringList{"7|"};
        QTest::newRow("empty list") << esReqFuncional << R"({"requisitos":[]})" << false
                                    << "La respuesta no trae ningun elemento utilizable." << QStringList();
        QTest::newRow("no use cases") << esCasosUso << R"({"x":1})" << false
                                      << "La respuesta no trae una lista de casos de uso." << QStringList();
        QTest::newRow("no terms") << esGlosario << R"({"x":1})" << false
                                  << "La respuesta no trae una lista de terminos." << QStringList();
        QTest::newRow("terms need both")
            << esGlosario
            << R"({"glossary":[{"term":"API","definition":"Interfaz."},{"palabra":"SQL"},{"word":"","texto":"x"}]})"
            << true << "" << QStringList{"API|Interfaz."};
    }
    void parse() {
        QFETCH(TTipoEstructurada, kind);
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(QString, error);
        QFETCH(QStringList, items);
        const TResultadoEstructurada r = TAIEstructurada::Parsea(kind, answer);
        QCOMPARE(r.Ok, ok);
        if (error.isEmpty())
            QVERIFY2(r.Error.isEmpty(), qPrintable(r.Error));
        else
            QVERIFY2(r.Error.startsWith(error), qPrintable(r.Error));
        QStringList got;
        for (const auto& q : r.Requisitos) got << q.Titulo + "|" + q.Descripcion;
        for (const auto& t : r.Terminos) got << t.Palabra + "|" + t.Definicion;
        QCOMPARE(got, items);
        QCOMPARE(r.Cuantos(), int(items.size()));
    }

    void parseUseCases() {
        const TResultadoEstructurada r = TAIEstructurada::Parsea(esCasosUso, R"({"casos":[)" R"({"nombre":"Entrar","precondicion":"Registrado","descripcion":"Entra","postcondicion":"Dentro",)" R"("pasos":[{"actor":"Usuario","accion":"Escribe la clave"},"El sistema comprueba",{"actor":"X"}],)" R"("excepciones":[{"descripcion":"Clave mala"},"  ",3]},)" R"({"name":"Salir","flujo":"Sale","lista":["Pulsa salir"]},)" R"({"descripcion":"sin nombre"}]})");
        QVERIFY2(r.Ok, qPrintable(r.Error));
        QCOMPARE(r.Casos.size(), 2);
        const TCasoUsoGen& a = r.Casos[0];
        QCOMPARE(a.Nombre, QString("Entrar"));
        QCOMPARE(a.Precondicion, QString("Registrado"));
        QCOMPARE(a.Postcondicion, QString("Dentro"));
        QCOMPARE(a.Pasos.size(), 2);
        QCOMPARE(a.Pasos[0].Actor, QString("Usuario"));
        QCOMPARE(a.Pasos[1].Actor, QString());
        QCOMPARE(a.Pasos[1].Accion, QString("El sistema comprueba"));
        QCOMPARE(a.Excepciones, (QStringList{"Clave mala", "3"}));
        // The only array of a case under another name is read as its steps and its exceptions.
        const TCasoUsoGen& b = r.Casos[1];
        QCOMPARE(b.Descripcion, QString("Sale"));
        QCOMPARE(b.Pasos.size(), 1);
        QCOMPARE(b.Pasos[0].Accion, QString("Pulsa salir"));
        QCOMPARE(b.Excepciones, QStringList{"Pulsa salir"});
    }

    void codes_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("numberFormat");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("code");
        QTest::newRow("pattern") << "RF-{00}" << "00" << 7 << "RF-07";
        QTest::newRow("wide") << "REQ.{000}.{000}" << "000" << 12 << "REQ.012.012";
        QTest::newRow("no number format") << "RF-" << "" << 7 << "RF-7";
        QTest::newRow("no pattern") << "" << "00" << 7 << "7";
    }
    void codes() {
        QFETCH(QString, pattern);
        QFETCH(QString, numberFormat);
        QFETCH(int, n);
        QFETCH(QString, code);
        QCOMPARE(TAIEstructurada::FormateaCodigo(pattern, numberFormat, n), code);
    }

    // A second batch is numbered after the first; titles are cut to 80 characters.
    void requirementsTwice() {
        db().exec("INSERT INTO FUNCREQ (IDSECTION,STYPE,POSIT,CODE,TITLE,DESCRIP) VALUES (5,2,9,'RNF-09','otro','')");
        const QString longTitle = QString(79, 'a') + QString::fromUtf8("\xc3\xb1") + "xyz";
        TResultadoEstructurada r = TAIEstructurada::Parsea(
            esReqFuncional, QString(R"({"requisitos":[{"titulo":"%1","descripcion":"D1"},{"titulo":"Dos"}]})").arg(longTitle));
        QCOMPARE(TAIEstructurada::Guarda(&db(), esReqFuncional, 1, 5, r, "RF-{00}", "00"), 2);
        r = TAIEstructurada::Parsea(esReqFuncional, "{\"requisitos\":[{\"titulo\":\"Tres\",\"descripcion\":\"O'Brien\"}]}");
        QCOMPARE(TAIEstructurada::Guarda(&db(), esReqFuncional, 1, 5, r, "RF-{00}", "00"), 1);
        QCOMPARE(column("SELECT POSIT||' '||CODE||' '||DESCRIP FROM FUNCREQ WHERE IDSECTION = 5 AND STYPE = 1 "
                        "ORDER BY POSIT"),
                 (QStringList{"1 RF-01 D1", "2 RF-02 ", "3 RF-03 O'Brien"}));
        QCOMPARE(column("SELECT TITLE FROM FUNCREQ WHERE POSIT = 1").first(), QString(79, 'a') + QString::fromUtf8("\xc3\xb1"));
        QCOMPARE(column("SELECT DATEMOD FROM FUNCREQ WHERE POSIT = 3").first().toDouble(), Clock::nowDays());
        // The non-functional item of the same section keeps its own numbering.
        QCOMPARE(count("SELECT COUNT(*) FROM FUNCREQ WHERE STYPE = 2"), 1);
    }

    // Codes continue, actors are shared by name within the project, steps and exceptions numbered.
    void useCasesTwice() {
        db().exec("INSERT INTO ACTORS (IDPROJECT,NAME) VALUES (2,'Usuario')"); // another project's actor
        const QString answer = R"({"casos":[{"nombre":"Entrar","pasos":[{"actor":"Usuario","accion":"Pide"},)" R"({"actor":"Sistema","accion":"Responde"},{"actor":" Usuario ","accion":"Lee"}],)" R"("excepciones":["Sin red","Clave mala"]}]})";
        const TResultadoEstructurada r = TAIEstructurada::Parsea(esCasosUso, answer);
        QCOMPARE(TAIEstructurada::Guarda(&db(), esCasosUso, 1, 7, r, "", ""), 1);
        QCOMPARE(TAIEstructurada::Guarda(&db(), esCasosUso, 1, 7, r, "", ""), 1);
        QCOMPARE(column("SELECT CODE||' '||POSIT||' '||VERS FROM USECASE WHERE IDSECTION = 7 ORDER BY POSIT"),
                 (QStringList{"CU-001 1 1.0", "CU-002 2 1.0"}));
        QCOMPARE(count("SELECT COUNT(*) FROM ACTORS WHERE IDPROJECT = 1 AND NAME = 'Usuario'"), 1);
        QCOMPARE(count("SELECT COUNT(*) FROM ACTORS WHERE IDPROJECT = 1"), 2);
        QCOMPARE(column("SELECT S.STEP||' '||A.NAME||' '||S.ACTION||' ['||S.DESCRIP||']' FROM SEQUEUSCASE S JOIN "
                        "ACTORS A ON A.IDACTOR = S.IDACTOR JOIN USECASE U ON U.IDUSECASE = S.IDUSECASE WHERE U.POSIT "
                        "= 2 ORDER BY S.STEP"),
                 (QStringList{"1 Usuario Pide []", "2 Sistema Responde []", "3 Usuario Lee []"}));
        QCOMPARE(column("SELECT E.STEP||' '||E.OWNER||' '||E.DESCRIP FROM EXCEPUSCASE E JOIN USECASE U ON "
                        "U.IDUSECASE = E.IDUSECASE WHERE U.POSIT = 1 ORDER BY E.STEP"),
                 (QStringList{"1 0 Sin red", "2 0 Clave mala"}));
    }

    void glossaryKeepsExistingWords() {
        db().exec("INSERT INTO GLOSSARY (IDPROJECT,IDSECTION,WORD,DESCRIP) VALUES (1,9,'API','Vieja')");
        const TResultadoEstructurada r = TAIEstructurada::Parsea(
            esGlosario, R"({"terminos":[{"palabra":"API","definicion":"Nueva"},{"palabra":"api","definicion":"Otra"},)" "{\"palabra\":\"L'Hospital\",\"definicion\":\"Regla\"}]}");
        QCOMPARE(TAIEstructurada::Guarda(&db(), esGlosario, 1, 9, r, "", ""), 2);
        QCOMPARE(column("SELECT WORD||'='||DESCRIP FROM GLOSSARY WHERE IDSECTION = 9 ORDER BY IDGLOSSARY"),
                 (QStringList{"API=Vieja", "api=Otra", "L'Hospital=Regla"}));
    }

    void nothingToStore() {
        const TResultadoEstructurada good = TAIEstructurada::Parsea(esGlosario, R"([{"palabra":"A","definicion":"B"}])");
        QCOMPARE(TAIEstructurada::Guarda(nullptr, esGlosario, 1, 9, good, "", ""), 0);
        QCOMPARE(TAIEstructurada::Guarda(&db(), esGlosario, 1, 0, good, "", ""), 0);
        const TResultadoEstructurada bad = TAIEstructurada::Parsea(esGlosario, "[]");
        QCOMPARE(TAIEstructurada::Guarda(&db(), esGlosario, 1, 9, bad, "", ""), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM GLOSSARY"), 0);
    }

    // A failure part way leaves nothing of the call stored.
    void failureRollsBack() {
        db().exec("DROP TABLE EXCEPUSCASE");
        const TResultadoEstructurada r = TAIEstructurada::Parsea(
            esCasosUso, R"({"casos":[{"nombre":"A","pasos":[{"actor":"Nuevo","accion":"x"}],"excepciones":["e"]}]})");
        QVERIFY_THROWS_EXCEPTION(SqlError, TAIEstructurada::Guarda(&db(), esCasosUso, 1, 7, r, "", ""));
        QCOMPARE(count("SELECT COUNT(*) FROM USECASE"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM ACTORS"), 0);
        QCOMPARE(count("SELECT COUNT(*) FROM SEQUEUSCASE"), 0);
        QVERIFY(!db().inTransaction());
    }
};

QTEST_GUILESS_MAIN(TestAIStructured)
#include "tst_ai_structured.moc"
