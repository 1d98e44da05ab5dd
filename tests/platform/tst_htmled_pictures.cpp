// Pictures in the section editor are what is on disk now: a file written
// again under the same name shows its new content however the picture comes
// back into the page (a new text, an insert, an address set again, or the
// file changing while it is shown), and the stored text keeps the plain
// addresses the program wrote.
#include "platform/HtmlEd.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {
void settle(HtmlEd& ed) {
    ed.evaluate(QStringLiteral("1"));
    QTest::qWait(50);
}

// A picture width wide; written in place, or through a new file renamed over it.
void writePicture(const QString& path, int width, bool inPlace) {
    QImage img(width, 5, QImage::Format_RGB32);
    img.fill(width % 2 ? Qt::red : Qt::blue);
    if (inPlace) {
        QVERIFY(img.save(path, "PNG"));
        return;
    }
    const QString temp = path + QStringLiteral(".tmp");
    QVERIFY(img.save(temp, "PNG"));
    QVERIFY(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0);
}

int shownWidth(HtmlEd& ed, const QString& id) {
    return ed.evaluate(QStringLiteral("(function(){var i=document.getElementById('%1');"
                                      "return i&&i.complete?i.naturalWidth:-1;})()")
                           .arg(id))
        .toInt();
}
} // namespace

class TestHtmlEdPictures : public QObject {
    Q_OBJECT
    HtmlEd* ed = nullptr;

private slots:
    void initTestCase() {
        ed = new HtmlEd;
        ed->resize(800, 600);
        ed->show();
        QVERIFY(ed->waitReady());
    }
    void cleanupTestCase() { delete ed; }

    void newContentShows_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("inPlace");
        for (const char* how : {"loaded again", "inserted again", "address set again", "written while shown"}) {
            QTest::newRow(qPrintable(QString(how) + ", renamed")) << QString(how) << false;
            QTest::newRow(qPrintable(QString(how) + ", in place")) << QString(how) << true;
        }
    }
    void newContentShows() {
        QFETCH(QString, how);
        QFETCH(bool, inPlace);
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("Mis proyectos/P0001")));
        const QString path = dir.filePath(QStringLiteral("Mis proyectos/P0001/D00003.png"));
        writePicture(path, 7, true);
        const QString figure = QStringLiteral("<div class=\"divImg\"><img alt=\"Estados\" class=\"respImg\" "
                                              "id=\"Drw3\" src=\"") +
                               path + QStringLiteral("\"></div>");
        const QString text = QStringLiteral("<p id=\"p\">Antes</p>") + figure;
        ed->loadHtml(text, false);
        settle(*ed);
        QTRY_COMPARE(shownWidth(*ed, QStringLiteral("Drw3")), 7);

        // Written while another text is shown, or while the picture is.
        const bool whileShown = how == QLatin1String("address set again") || how == QLatin1String("written while shown");
        if (!whileShown) {
            ed->loadHtml(QStringLiteral("<p id=\"p\">Otra</p>"), false);
            settle(*ed);
        }
        writePicture(path, 19, inPlace);
        if (how == QLatin1String("loaded again")) {
            ed->loadHtml(text, false);
        } else if (how == QLatin1String("inserted again")) {
            ed->setFocus();
            ed->evaluate(QStringLiteral("(function(){var t=document.getElementById('p').firstChild;"
                                        "var r=document.createRange();r.setStart(t,t.length);r.collapse(true);"
                                        "var s=getSelection();s.removeAllRanges();s.addRange(r);return true;})()"));
            QVERIFY(ed->insertHtml(figure));
        } else if (how == QLatin1String("address set again")) {
            // A figure whose picture was replaced under the same name: the
            // Ctrl+clicked image gets its address set again.
            ed->evaluate(QStringLiteral("document.getElementById('Drw3').dispatchEvent("
                                        "new MouseEvent('click',{bubbles:true,ctrlKey:true}))"));
            QVERIFY(!ed->clickedElement().isEmpty());
            ed->call(QStringLiteral("setClickedAttr"), {QStringLiteral("src"), path});
        }
        QTRY_COMPARE(shownWidth(*ed, QStringLiteral("Drw3")), 19);
        // What is stored and what the program reads of the figure keep its address.
        const QString stored = ed->html();
        QVERIFY2(stored.contains(QStringLiteral("src=\"") + path + QStringLiteral("\"")), qPrintable(stored));
        QCOMPARE(ed->elementById(QStringLiteral("Drw3")).value(QStringLiteral("src")).toString(), path);
        QVERIFY(ed->elementById(QStringLiteral("Drw3")).value(QStringLiteral("outer")).toString().contains(
            QStringLiteral("src=\"") + path + QStringLiteral("\"")));
        if (how == QLatin1String("loaded again")) QCOMPARE(stored, text);
    }

    // A picture whose file appears after the text was shown (drawn later)
    // shows once it is there; a text of pictures that never changes keeps
    // its addresses as loaded.
    void missingPictureShowsWhenWritten() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gantt_00005.svg"));
        const QString text = QStringLiteral("<img class=\"centImg\" id=\"g\" src=\"") + path +
                             QStringLiteral("\" width=\"100%\">");
        ed->loadHtml(text, true);
        settle(*ed);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"908\" height=\"60\">"
                "<rect width=\"908\" height=\"60\" fill=\"green\"/></svg>");
        f.close();
        QTRY_COMPARE(shownWidth(*ed, QStringLiteral("g")), 908);
        QCOMPARE(ed->html(), text);
    }
};

QTEST_MAIN(TestHtmlEdPictures)
#include "tst_htmled_pictures.moc"
