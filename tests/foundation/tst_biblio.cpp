// Bibliography formats: type names, default formats, the text of one item,
// the list HTML of a references document, the format CSS and the
// consultation dates.
#include "foundation/UDM.Biblio.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {

// Gathers member names in the order iteration gives them, so the comparison in defaultFormats
// checks which members there are and their order.
QStringList keys(const JsonValue& o) {
    QStringList k;
    for (auto it = o.begin(); it != o.end(); ++it)
        k << QString::fromStdString(it.key());
    return k;
}

// A format with the given items ("data" names); "-name" makes an item hidden.
JsonValue format(const char* type, const QStringList& items) {
    // Builds one format object with a type and an info array; each name is added through
    // NewBiblioItem, and back() is taken to be the item just added when its visibility is set.
    JsonValue f = JsonValue::object();
    f["type"] = type;
    f["info"] = JsonValue::array();
    for (QString name : items) {
        const bool hidden = name.startsWith('-');
        if (hidden) name = name.mid(1);
        Biblio::NewBiblioItem(f, name);
        f["info"].back()["visible"] = !hidden;
    }
    return f;
}

// The list FillDataBiblio gives when there is nothing to list.
const QString kEmptyList = QStringLiteral("<ol id=\"lista\" class=\"olBiblio\"></ol>");

} // namespace

class TstBiblio : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> env;

private slots:
    // Each test gets a fresh environment with a started data module, and cleanup drops it, so no
    // database rows carry over between tests.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    void cleanup() { env.reset(); }

    // The lookup ignores letter case ("BOOK" gives 1, "eBook" gives 2), and an unknown or empty
    // name falls back to 0, the same index as "article".
    void typeNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("article") << "article" << 0;
        QTest::newRow("capitals") << "BOOK" << 1;
        QTest::newRow("mixed case") << "eBook" << 2;
        QTest::newRow("journal") << "journal" << 5;
        QTest::newRow("other name") << "magazine" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void typeNames() {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(Biblio::GetIdBiblioType(name), index);
    }

    // Indexes follow the order of TypeNames(); -1 and 6 lie outside the six names and give an
    // empty text.
    void typeNameOfIndex() {
        QCOMPARE(Biblio::TypeNames(),
                 QStringList({"article", "book", "ebook", "web", "thesis", "journal"}));
        QCOMPARE(Biblio::GetTextBiblioType(3), QString("web"));
        QCOMPARE(Biblio::GetTextBiblioType(-1), QString());
        QCOMPARE(Biblio::GetTextBiblioType(6), QString());
    }

    // An empty stored text yields the default formats. Their type order (book first) differs from
    // the index order of TypeNames(), and every type carries the same eight items in the same
    // order.
    void defaultFormats() {
        const JsonValue f = Biblio::GetJsonBiblio(QString());
        QVERIFY(f.is_array());
        QStringList types;
        for (const JsonValue& o : f) {
            types << Json::str(o, "type");
            QCOMPARE(keys(o), QStringList({"type", "info"}));
            QStringList items;
            for (const JsonValue& i : o["info"])
                items << Json::str(i, "data");
            QCOMPARE(items, QStringList({"title", "author", "publisher", "year", "place", "url", "pages", "isbn"}));
        }
        QCOMPARE(types, QStringList({"book", "web", "article", "ebook", "thesis", "journal"}));
        // Dumping the first item checks every default value and the member order at once.
        QCOMPARE(Json::dump(f[0]["info"][0]),
                 QString("{\"data\":\"title\",\"visible\":true,\"font\":\"Tahoma\",\"size\":12,\"bold\":false,"
                         "\"cursive\":false,\"underline\":false,\"pre\":\"\",\"post\":\". \"}"));
    }

    // A reference printed with the default formats reads as one: each datum
    // followed by its separator, a datum the reference lacks left out with
    // its separator; formats a project stored keep their own texts.
    void defaultFormatsReadAsAReference() {
        // The reference is a book with an empty url and empty pages; its place datum is stored
        // under "city".
        const JsonValue ref = Json::parse(
            "{\"id\":1,\"type\":1,\"title\":\"Ingeniería del software\",\"city\":\"Madrid\","
            "\"publisher\":\"McGraw-Hill\",\"year\":\"2010\",\"url\":\"\",\"pages\":\"\","
            "\"isbn\":\"978-84-481-1814-8\",\"authors\":[{\"first\":\"Roger\",\"last\":\"Pressman\"}]}");
        // Tags are stripped so only the printed text is compared.
        const auto plain = [](QString html) { return html.remove(QRegularExpression("<[^>]*>")); };
        for (const JsonValue& format : Biblio::DefaultFormats()) {
            JsonValue typed = ref;
            // The reference's type is set to each format's kind in turn, so every default format
            // must print the same text.
            typed["type"] = Biblio::GetIdBiblioType(Json::str(format, "type"));
            QCOMPARE(plain(Biblio::GetTextData(typed, Biblio::DefaultFormats(), LngTexts())),
                     QString("Ingeniería del software. Pressman, Roger. McGraw-Hill, 2010, Madrid. "
                             "ISBN 978-84-481-1814-8."));
        }
        // Stored formats without texts are printed as they are.
        JsonValue bare = Biblio::DefaultFormats();
        for (JsonValue& format : bare)
            for (JsonValue& item : format["info"]) {
                item["pre"] = "";
                item["post"] = "";
            }
        QCOMPARE(plain(Biblio::GetTextData(ref, Biblio::GetJsonBiblio(QString::fromStdString(bare.dump())),
                                           LngTexts())),
                 QString("Ingeniería del softwarePressman, RogerMcGraw-Hill2010Madrid978-84-481-1814-8"));
    }

    // A single object and truncated text both throw, while an empty array is accepted as zero
    // formats.
    void storedFormatsMustBeAnArray() {
        QVERIFY_THROWS_EXCEPTION(JsonError, Biblio::GetJsonBiblio(QStringLiteral("{\"type\":\"book\"}")));
        QVERIFY_THROWS_EXCEPTION(JsonError, Biblio::GetJsonBiblio(QStringLiteral("[{")));
        QCOMPARE(Biblio::GetJsonBiblio(QStringLiteral("[]")).size(), size_t(0));
    }

    // The text of one item, for a reference and as a sample.
    void itemText_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("pre");
        QTest::addColumn<QString>("post");
        QTest::addColumn<QString>("withReference");
        QTest::addColumn<QString>("sample");
        QTest::newRow("title") << "title" << "" << ". " << "Dune. " << "Title. ";
        QTest::newRow("title, other case") << "TITLE" << "" << "" << "Dune" << "Title";
        QTest::newRow("place prints the city") << "place" << "(" << ")" << "(Madrid)" << "(Place)";
        QTest::newRow("year label in lower case") << "year" << "" << "" << "1965" << "year";
        QTest::newRow("url") << "url" << "<" << ">" << "<http://x.org/?a=1&b=2>" << "<Url>";
        QTest::newRow("isbn") << "isbn" << "ISBN " << "" << "ISBN 978-0" << "ISBN ISBN";
        QTest::newRow("pages") << "pages" << "pp. " << "" << "pp. 10-20" << "pp. Pages";
        QTest::newRow("publisher") << "publisher" << "" << "" << "Chilton" << "Publisher";
        QTest::newRow("authors") << "author" << "[" << "]" << "[Herbert, Frank y Le Guin, Ursula]"
                                 << "[Author]";
        QTest::newRow("unknown item") << "edition" << "x" << "y" << "" << "";
    }
    void itemText() {
        QFETCH(QString, data);
        QFETCH(QString, pre);
        QFETCH(QString, post);
        QFETCH(QString, withReference);
        QFETCH(QString, sample);
        JsonValue item = JsonValue::object();
        Json::set(item, "data", data);
        Json::set(item, "pre", pre);
        Json::set(item, "post", post);
        const JsonValue ref = Json::parse(
            "{\"id\":1,\"type\":1,\"title\":\"Dune\",\"city\":\"Madrid\",\"publisher\":\"Chilton\","
            "\"year\":\"1965\",\"url\":\"http://x.org/?a=1&b=2\",\"pages\":\"10-20\",\"isbn\":\"978-0\","
            "\"authors\":[{\"first\":\"Frank\",\"last\":\"Herbert\"},{\"first\":\"Ursula\",\"last\":\"Le "
            "Guin\"}]}");
        // With a reference the datum is printed; with nullptr the sample label is printed instead,
        // both wrapped in pre and post.
        QCOMPARE(Biblio::GetTextBiblio(item, &ref, Biblio::AuthorSeparator(LngTexts())), withReference);
        QCOMPARE(Biblio::GetTextBiblio(item, nullptr, Biblio::AuthorSeparator(LngTexts())), sample);
    }

    // The list of a references document: each kind, hidden items, texts
    // before and after, escaping, a kind without a format, empty data.
    void listHtml_data() {
        // An empty formats text makes GetJsonBiblio return the default formats.
        QTest::addColumn<QString>("formats"); // "" for the defaults
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("expected");
        // An empty document, an empty references array and a document without that member all give
        // the same empty list.
        QTest::newRow("empty data") << "" << "" << kEmptyList;
        QTest::newRow("no references") << "" << "{\"references\":[]}" << kEmptyList;
        QTest::newRow("document without references member") << "" << "{}" << kEmptyList;
        // Each author prints as "last, first", joined with the loaded separator; the consult date
        // is not printed, and empty data still leave their span, only without text or separators.
        QTest::newRow("book, default format, two authors")
            << ""
            << "{\"references\":[{\"id\":3,\"type\":1,\"title\":\"Dune\",\"city\":\"NY\",\"publisher\":\"C\","
               "\"year\":\"1965\",\"url\":\"\",\"pages\":\"\",\"authors\":[{\"first\":\"Frank\",\"last\":"
               "\"Herbert\"},{\"first\":\"Ann\",\"last\":\"Lee\"}],\"consult\":\"1800-01-01T00:00:00.0Z\","
               "\"isbn\":\"\"}]}"
            << "<ol id=\"lista\" class=\"olBiblio\"><li id=\"BIB3\" class=\"book\"><pre class=\"bibliow\">"
               "<span class=\"title\">Dune. </span><span class=\"author\">Herbert, Frank y Lee, Ann. </span>"
               "<span class=\"publisher\">C, </span><span class=\"year\">1965, </span><span "
               "class=\"place\">NY. </span><span class=\"url\"></span><span class=\"pages\"></span><span "
               "class=\"isbn\"></span></pre></li></ol>";
        // The custom set has no journal format and hides "year" in article and "title" in thesis.
        const QString custom = Json::dump(JsonValue::array(
            {format("article", {"author", "-year", "title"}), format("web", {"title", "url"}),
             format("ebook", {"title"}), format("thesis", {"-title", "author"}), format("book", {"title"})}));
        // Hidden items print no span at all; a thesis with no authors keeps an empty author span;
        // the journal item, lacking a format, gets an empty pre; each li takes "BIB" plus the id
        // and the class of its type index, in the order of the references.
        QTest::newRow("each kind, hidden items, no journal format")
            << custom
            << "{\"references\":[{\"id\":1,\"type\":0,\"title\":\"T0\",\"year\":\"2001\",\"authors\":[{\"first\":"
               "\"A\",\"last\":\"B\"}]},{\"id\":2,\"type\":3,\"title\":\"T3\",\"url\":\"u\"},{\"id\":4,\"type\":"
               "2,\"title\":\"T2\"},{\"id\":5,\"type\":4,\"title\":\"T4\",\"authors\":[]},{\"id\":6,\"type\":5,"
               "\"title\":\"T5\"},{\"id\":7,\"type\":1,\"title\":\"T1\"}]}"
            << "<ol id=\"lista\" class=\"olBiblio\">"
               "<li id=\"BIB1\" class=\"article\"><pre class=\"bibliow\"><span class=\"author\">B, A</span>"
               "<span class=\"title\">T0</span></pre></li>"
               "<li id=\"BIB2\" class=\"web\"><pre class=\"bibliow\"><span class=\"title\">T3</span><span "
               "class=\"url\">u</span></pre></li>"
               "<li id=\"BIB4\" class=\"ebook\"><pre class=\"bibliow\"><span class=\"title\">T2</span></pre></li>"
               "<li id=\"BIB5\" class=\"thesis\"><pre class=\"bibliow\"><span class=\"author\"></span></pre></li>"
               "<li id=\"BIB6\" class=\"journal\"><pre class=\"bibliow\"></pre></li>"
               "<li id=\"BIB7\" class=\"book\"><pre class=\"bibliow\"><span class=\"title\">T1</span></pre></li>"
               "</ol>";
        // The title carries texts before and after, and the second item gets a data name holding a
        // quote and markup.
        JsonValue withTexts = JsonValue::array({format("book", {"title", "year"})});
        withTexts[0]["info"][0]["pre"] = "«";
        withTexts[0]["info"][0]["post"] = "» & <i>";
        withTexts[0]["info"][1]["pre"] = ", ";
        withTexts[0]["info"][1]["data"] = "year\"><script>";
        // Data and texts are escaped inside the span; in the class attribute only the double quote
        // becomes &quot;. An unknown data name prints nothing, not even its pre text ", ".
        QTest::newRow("texts before and after, escaping")
            << Json::dump(withTexts)
            << "{\"references\":[{\"id\":9,\"type\":1,\"title\":\"<b>A&B</b>\",\"year\":\"2020\"}]}"
            << "<ol id=\"lista\" class=\"olBiblio\"><li id=\"BIB9\" class=\"book\"><pre class=\"bibliow\">"
               "<span class=\"title\">«&lt;b&gt;A&amp;B&lt;/b&gt;» &amp; &lt;i&gt;</span>"
               "<span class=\"year&quot;><script>\"></span></pre></li></ol>";
        // A type index outside the six kinds gives an empty class and an empty pre.
        QTest::newRow("type outside the kinds")
            << "" << "{\"references\":[{\"id\":2,\"type\":9,\"title\":\"X\"}]}"
            << "<ol id=\"lista\" class=\"olBiblio\"><li id=\"BIB2\" class=\"\"><pre "
               "class=\"bibliow\"></pre></li></ol>";
    }
    void listHtml() {
        QFETCH(QString, formats);
        QFETCH(QString, data);
        QFETCH(QString, expected);
        QCOMPARE(Biblio::FillDataBiblio(data, Biblio::GetJsonBiblio(formats), LngTexts()), expected);
    }

    // Authors are joined with the separator of the language texts the list is
    // given, whatever texts the program has loaded.
    void authorsJoinedWithTheGivenTexts() {
        // Two authors are needed for the separator to appear between them.
        const QString data =
            "{\"references\":[{\"id\":3,\"type\":1,\"title\":\"Dune\",\"authors\":["
            "{\"first\":\"Frank\",\"last\":\"Herbert\"},{\"first\":\"Ann\",\"last\":\"Lee\"}]}]}";
        TLngDictionary english;
        english.insert("edbSepAuthors", {"and", "and"});
        // Guards the test: if the loaded texts already used "and", the check below would prove
        // nothing.
        QVERIFY(LngTexts().value("edbSepAuthors").aCaption != "and");
        QVERIFY(Biblio::FillDataBiblio(data, Biblio::DefaultFormats(), english)
                    .contains("<span class=\"author\">Herbert, Frank and Lee, Ann. </span>"));
        QCOMPARE(Biblio::AuthorSeparator(english), QString("and"));
        // An empty dictionary makes the separator fall back to the key's own name.
        QCOMPARE(Biblio::AuthorSeparator({}), QString("edbSepAuthors"));
    }

    // A top-level array and truncated text both throw JsonError rather than giving an empty list.
    void referencesMustBeAnObject() {
        QVERIFY_THROWS_EXCEPTION(
            JsonError, Biblio::FillDataBiblio(QStringLiteral("[1]"), Biblio::DefaultFormats(), LngTexts()));
        QVERIFY_THROWS_EXCEPTION(JsonError, Biblio::FillDataBiblio(QStringLiteral("{\"refer"),
                                                                   Biblio::DefaultFormats(), LngTexts()));
    }

    // A section's list uses its own project's formats.
    void sectionListUsesItsProjectFormats() {
        // Project 1 stores a book format showing only the year; project 2 has no stored formats,
        // so the defaults apply.
        SqlDatabase& db = DM->Db();
        db.exec("INSERT INTO PROJECTS (IDPROJECT,NAME,SETBIBLIO) VALUES (1,'A'," +
                sqlQuote(Json::dump(JsonValue::array({format("book", {"year"})}))) + "),(2,'B',NULL)");
        const QString data = "{\"references\":[{\"id\":1,\"type\":1,\"title\":\"T\",\"year\":\"Y\"}]}";
        // Sections 10 and 11 hold the same data under different projects, section 12 has no data,
        // and section 99 does not exist.
        db.exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDTIPO,DATA) VALUES (10,1,7," + sqlQuote(data) +
                "),(11,2,7," + sqlQuote(data) + "),(12,2,7,NULL)");
        QCOMPARE(Biblio::FillDataBiblio(db, 10, LngTexts()),
                 QString("<ol id=\"lista\" class=\"olBiblio\"><li id=\"BIB1\" class=\"book\"><pre "
                         "class=\"bibliow\"><span class=\"year\">Y</span></pre></li></ol>"));
        QVERIFY(Biblio::FillDataBiblio(db, 11, LngTexts())
                    .contains("<span class=\"title\">T. </span><span class=\"author\"></span>"));
        // A section with NULL data and a missing section both give the empty list.
        QCOMPARE(Biblio::FillDataBiblio(db, 12, LngTexts()), kEmptyList);
        QCOMPARE(Biblio::FillDataBiblio(db, 99, LngTexts()), kEmptyList);
    }

    // Bold becomes font-weight, cursive becomes font-style italic and underline becomes
    // text-decoration; an item without its own font keeps Tahoma, size 12.
    void formatCss() {
        JsonValue f = JsonValue::array({format("book", {"title", "-year"})});
        f[0]["info"][0]["font"] = "Arial";
        f[0]["info"][0]["bold"] = true;
        f[0]["info"][0]["underline"] = true;
        f[0]["info"][1]["size"] = 9;
        f[0]["info"][1]["cursive"] = true;
        // Each rule is ".kind .item" with properties in a fixed order (family, size, weight,
        // style, decoration), ends with carriage return and line feed, and takes its size unit
        // from the second argument.
        QCOMPARE(Biblio::FormatsCss(f, "pt"),
                 QString(".book .title{font-family: Arial;font-size: 12pt;font-weight: bold;text-decoration: "
                         "underline;}\r\n.book .year{font-family: Tahoma;font-size: 9pt;font-style: italic;}\r\n"));
        // The panel sheet is fixed panel rules followed by the format rules in px.
        QCOMPARE(Biblio::PanelCss(f),
                 ".olBiblio {margin: 4px;list-style-type: decimal;}li {background: #cce5ff;color: "
                 "black;}.bibliow{margin: 2px;white-space: pre-wrap;}.select{background: #DCE775;}\r\n" +
                     Biblio::FormatsCss(f, "px"));
        // The sample keeps the rule of a hidden item but prints only the visible ones.
        QCOMPARE(Biblio::SampleCss(f[0]),
                 QString(".title{font-family: Arial;font-size: 12px;font-weight: bold;text-decoration: "
                         "underline;}\r\n.year{font-family: Tahoma;font-size: 9px;font-style: italic;}\r\n"));
        // Only the visible title appears in the sample, printed as its label.
        QCOMPARE(Biblio::SampleHtml(f[0]), QString("<p><pre><span class=\"title\">Title</span></pre></p>"));
    }

    // The project style sheet carries the rules of the stored formats.
    void projectSheetCarriesFormats() {
        // The project's format rules end its style sheet, sized in pt.
        JsonValue f = JsonValue::array({format("web", {"url"})});
        DM->Db().exec("INSERT INTO PROJECTS (IDPROJECT,NAME,SETBIBLIO) VALUES (4,'P'," + sqlQuote(Json::dump(f)) + ")");
        QVERIFY(TDM::GetEstiloProject(DM->Db(), 4, DM->State().setCurPro, Opciones.setCode)
                    .endsWith(".web .url{font-family: Tahoma;font-size: 12pt;}\r\n"));
    }

    // Fractions of a second are cut, not rounded (".999" still gives 30 seconds), every date is
    // written with ".0Z", and empty, unreadable or impossible dates all become the no-date value,
    // written as 1800-01-01.
    void consultDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("written");
        const QDateTime d(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
        QTest::newRow("one digit") << "2024-03-05T10:20:30.0Z" << d << "2024-03-05T10:20:30.0Z";
        QTest::newRow("three digits") << "2024-03-05T10:20:30.999Z" << d << "2024-03-05T10:20:30.0Z";
        QTest::newRow("no fraction") << "2024-03-05T10:20:30Z" << d << "2024-03-05T10:20:30.0Z";
        QTest::newRow("many digits") << "2024-03-05T10:20:30.123456Z" << d << "2024-03-05T10:20:30.0Z";
        QTest::newRow("no date") << "1800-01-01T00:00:00.0Z" << Biblio::NoConsultDate() << "1800-01-01T00:00:00.0Z";
        QTest::newRow("empty") << "" << Biblio::NoConsultDate() << "1800-01-01T00:00:00.0Z";
        QTest::newRow("not a date") << "ayer" << Biblio::NoConsultDate() << "1800-01-01T00:00:00.0Z";
        QTest::newRow("impossible day") << "2023-02-30T00:00:00.0Z" << Biblio::NoConsultDate()
                                        << "1800-01-01T00:00:00.0Z";
    }
    void consultDates() {
        QFETCH(QString, text);
        QFETCH(QDateTime, value);
        QFETCH(QString, written);
        QCOMPARE(Biblio::ConsultFromText(text), value);
        QCOMPARE(Biblio::ConsultToText(Biblio::ConsultFromText(text)), written);
    }

    // A three-digit year is padded to four digits, the 45 ms are dropped, and an invalid date is
    // written as the no-date text.
    void consultWrittenWithWholeSeconds() {
        const QDateTime dt(QDate(987, 12, 1), QTime(1, 2, 3, 45), Qt::UTC);
        QCOMPARE(Biblio::ConsultToText(dt), QString("0987-12-01T01:02:03.0Z"));
        QCOMPARE(Biblio::ConsultToText(QDateTime()), QString("1800-01-01T00:00:00.0Z"));
    }
};

// A core application without windows is enough here, since nothing in these tests shows a window.
QTEST_GUILESS_MAIN(TstBiblio)
#include "tst_biblio.moc"
