// Message texts as the boxes show them: lines broken only for width run on
// as paragraphs, while sentences, labels and the data after a label keep
// their lines; and the words that explain a failed model request.
#include "assistant/AI.Ask.h"
#include "platform/Dialogs.Flow.h"

#include <QtTest>

class TestAssistMessages : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text as written, with CRLF line ends, and as the box shows it, with LF
    // only. A line is joined to the next with a blank unless it ends a sentence, the line is
    // short, it follows a label or the next line is indented; an empty line stays a paragraph
    // break.
    void flow_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("broken for width")
            << "No se ha podido conectar con OpenAI.\r\n\r\n"
               "Comprueba la conexion a internet y que la URL del proveedor sea correcta en\r\n"
               "Ajustes del programa, apartado Proveedor IA."
            << "No se ha podido conectar con OpenAI.\n\n"
               "Comprueba la conexion a internet y que la URL del proveedor sea correcta en "
               "Ajustes del programa, apartado Proveedor IA.";
        QTest::newRow("three lines of one paragraph")
            << "La cuenta no tiene credito, y sin credito el proveedor rechaza todas las\r\n"
               "peticiones que le llegan desde este programa o desde cualquier otro sitio\r\n"
               "mientras dure."
            << "La cuenta no tiene credito, y sin credito el proveedor rechaza todas las "
               "peticiones que le llegan desde este programa o desde cualquier otro sitio mientras dure.";
        QTest::newRow("a sentence ends the line")
            << "Documento generado: 5 secciones.\r\nAdemas se han rellenado 2 secciones."
            << "Documento generado: 5 secciones.\nAdemas se han rellenado 2 secciones.";
        QTest::newRow("short lines stay")
            << "Uno\r\nDos\r\nTres" << "Uno\nDos\nTres";
        // The lines after "Respuesta recibida:" are data and are kept as they are, although the
        // first of them is long and ends with no full stop.
        QTest::newRow("data after a label kept exactly")
            << "La respuesta no trae un indice utilizable.\r\n\r\nRespuesta recibida:\r\n"
               "{\"a\": 1, \"una linea larga de datos que no debe juntarse con la siguiente\r\n"
               "  \"b\": 2}"
            << "La respuesta no trae un indice utilizable.\n\nRespuesta recibida:\n"
               "{\"a\": 1, \"una linea larga de datos que no debe juntarse con la siguiente\n"
               "  \"b\": 2}";
        QTest::newRow("indented line stays")
            << "Este texto es lo bastante largo para juntarse con la siguiente linea, pero\r\n"
               "  esta empieza con blancos"
            << "Este texto es lo bastante largo para juntarse con la siguiente linea, pero\n"
               "  esta empieza con blancos";
    }
    void flow() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(FlowMessageText(text), shown);
    }

    // A request that got no answer: no "(0 )", and the connection's own
    // (English) words follow a Spanish sentence; a status without its text
    // has no trailing blank.
    void failureDetail() {
        // Status 0 stands for a request that got no answer, so the text carries the connection's
        // own error and no server detail.
        TAIRespuesta r;
        r.Status = 0;
        r.Error = "Couldn't connect to server";
        const QString m = TAIAsk::ErrorText(Opciones.setOp, aiOpenAI, r);
        QVERIFY(!m.contains("Detalle del servidor"));
        QVERIFY(m.endsWith("\r\n\r\nEl sistema ha dado este motivo para el fallo de la conexion:\r\n"
                           "Couldn't connect to server"));
        // With an empty status text the code alone is shown, as "(503)" with no blank before the
        // closing bracket.
        r.Status = 503;
        r.StatusText = "";
        r.Error = "overloaded";
        QVERIFY(TAIAsk::ErrorText(Opciones.setOp, aiOpenAI, r)
                    .endsWith("\r\n\r\nDetalle del servidor (503):\r\noverloaded"));
        r.StatusText = "Service Unavailable";
        QVERIFY(TAIAsk::ErrorText(Opciones.setOp, aiOpenAI, r)
                    .endsWith("\r\n\r\nDetalle del servidor (503 Service Unavailable):\r\noverloaded"));
    }

    // The arguments after the provider are the attempt number and the seconds to wait; the total
    // of three attempts comes from neither argument, as both expected texts show "de 3".
    void retryText() {
        TAIRespuesta r;
        QCOMPARE(TAIAsk::RetryText(aiOpenAI, 2, 3, r),
                 QString("No se ha podido conectar con OpenAI. Reintentando dentro de 3 s (intento 2 de 3)..."));
        // Once the response has a status, the message names the error code instead of a failed
        // connection.
        r.Status = 429;
        QCOMPARE(TAIAsk::RetryText(aiOpenAI, 3, 8, r),
                 QString("OpenAI ha respondido con el error 429. Reintentando dentro de 8 s (intento 3 de 3)..."));
    }
};

// The functions under test only build text, so no application object is made.
QTEST_APPLESS_MAIN(TestAssistMessages)
#include "tst_assist_messages.moc"
