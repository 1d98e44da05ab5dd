// Section content conventions, saving a section and replacing its HTML.
#include "foundation/SharedTexts.h"
#include "main/document/Section.Edit.h"
#include "main/document/Section.Html.h"
#include "main/document/Section.Kinds.h"
#include "platform/Formats.h"
#include "platform/HtmlDoc.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace SectionHtml;

namespace {
// Inserts a project named 'P' with DATEMOD 1.0, so a test can tell an untouched project from one
// stamped with the fixed clock. Passing an empty QVariant as numHead leaves the heading counter
// without a value, which headingIds relies on. Returns the new row id narrowed to int.
int addProject(SqlDatabase& db, int state = 0, const QVariant& numHead = 0) {
    SqlStatement st =
        db.prepare("INSERT INTO PROJECTS (NAME, STATE, NUMHEAD, DATEMOD) VALUES ('P', ?, ?, 1.0)");
    st.bind(1, state);
    st.bind(2, numHead);
    st.run();
    return int(db.lastInsertId());
}
// Inserts a section named 'S' with DATEMOD 2.0, so a save that must not stamp the date can be
// checked against that value. The template defaults to an empty QVariant, and html may be one too,
// as in tagsMatchAccentedCapitals.
int addSection(SqlDatabase& db, int project, int tipo, const QVariant& html,
               const QVariant& templ = QVariant()) {
    SqlStatement st = db.prepare("INSERT INTO SECTIONS (IDPROJECT, IDTIPO, NAME, HTML, TEMPLATE, DATEMOD) "
                                 "VALUES (?, ?, 'S', ?, ?, 2.0)");
    st.bind(1, project);
    st.bind(2, tipo);
    st.bind(3, html);
    st.bind(4, templ);
    st.run();
    return int(db.lastInsertId());
}
// Inserts a replace tag of TIPO 1 with value 'v' for the given project and returns its id, which
// the tests later match against REPSECTION links.
int addTag(SqlDatabase& db, int project, const QString& tag) {
    SqlStatement st =
        db.prepare("INSERT INTO REPLACETAG (IDPROJECT, TIPO, TAG, VALUE) VALUES (?, 1, ?, 'v')");
    st.bind(1, project);
    st.bind(2, tag);
    st.run();
    return int(db.lastInsertId());
}
// Runs a query and flattens each result row into one string with its columns joined by '|', for
// example "3|1|version". Rows keep the query's order, so callers add ORDER BY when order matters.
QStringList rows(SqlDatabase& db, const QString& sql) {
    QStringList out;
    SqlStatement st = db.prepare(sql);
    while (st.next()) {
        QStringList cols;
        for (int i = 0; i < st.columnCount(); ++i)
            cols << st.text(i);
        out << cols.join('|');
    }
    return out;
}
} // namespace

// Each slot runs against a fresh TestEnv data module with the clock pinned, so date stamps can be
// compared exactly.
class TestSection : public QObject {
    Q_OBJECT
    std::unique_ptr<TestEnv> env;
    // The pinned time; DateTimeToDays(fixed) is the DATEMOD value every stamping save is expected
    // to write.
    const QDateTime fixed = QDateTime(QDate(2024, 3, 5), QTime(10, 30), Qt::UTC);

private slots:
    // init runs before each test: it builds a new environment, pins the clock and clears
    // fChangeRepTag, so a test can see whether a save sets the flag.
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        Clock::setFixed(fixed);
        DM->State().fChangeRepTag = false;
    }
    // Unpins the clock before the environment is dropped, so later tests see real time again.
    void cleanup() {
        Clock::setFixed(std::nullopt);
        env.reset();
    }

    // Type 8 is the data template, stored in the TEMPLATE column, while type 0 uses HTML. Only
    // types 6, 9 and 11 are once-only, and loading type 7 leaves the caret where it was instead of
    // moving it to the top.
    void typeFacts() {
        QCOMPARE(SectionKinds::CaptionKeys().size(), kSectionTypeCount);
        QCOMPARE(SectionKinds::CaptionKeys().at(8), QStringLiteral("prsDataTemplate"));
        QList<int> once;
        for (int t = 0; t < kSectionTypeCount; ++t)
            if (SectionKinds::IsOnce(t)) once << t;
        QCOMPARE(once, QList<int>({6, 9, 11}));
        QCOMPARE(SectionKinds::ContentColumn(8), QStringLiteral("TEMPLATE"));
        QCOMPARE(SectionKinds::ContentColumn(0), QStringLiteral("HTML"));
        QVERIFY(!SectionEdit::CaretToTopAfterLoad(7));
        QVERIFY(SectionEdit::CaretToTopAfterLoad(0));
    }

    // The table of kinds: one row per stored number, in order, and the
    // columns that depend on each other agree.
    void kindsTable() {
        // Find rejects numbers just outside the table at both ends, -1 and kSectionTypeCount.
        QVERIFY(!SectionKinds::Find(-1));
        QVERIFY(!SectionKinds::Find(kSectionTypeCount));
        QList<int> structured, projectSettings, rebuilt;
        for (int t = 0; t < kSectionTypeCount; ++t) {
            const SectionKinds::Kind* k = SectionKinds::Find(t);
            QVERIFY(k);
            // The row found for t names type t, and Of on the converted type returns the same row
            // object, not a copy.
            QCOMPARE(TypeId(k->type), t);
            QCOMPARE(&SectionKinds::Of(ToSectionType(t)), k);
            // A kind a model fills is rebuilt from its rows; a list is laid out, never typed.
            if (k->structured) QVERIFY(k->rebuild);
            if (k->isList) QVERIFY(!k->editedInPlace && !k->rebuild);
            if (k->structured) structured << t;
            if (k->rebuild) rebuilt << t;
            if (k->settings == SectionKinds::SettingsRoute::Project) projectSettings << t;
        }
        // The structured list and the SQL fragment built for queries must agree, here "2,3,4,10".
        QCOMPARE(structured, QList<int>({2, 3, 4, 10}));
        QCOMPARE(SectionKinds::StructuredTypesSql(), QStringLiteral("2,3,4,10"));
        // Every structured type is rebuilt, and types 5 and 8 are rebuilt as well.
        QCOMPARE(rebuilt, QList<int>({2, 3, 4, 5, 8, 10}));
        QCOMPARE(projectSettings, QList<int>({0, 2, 3, 4, 10}));
        QCOMPARE(SectionKinds::Settings(7), SectionKinds::SettingsRoute::Bibliography);
        // Numbers outside the table fall back to no settings route, and Icon gives -1 for a kind
        // without an icon, such as 12.
        QCOMPARE(SectionKinds::Settings(99), SectionKinds::SettingsRoute::None);
        QCOMPARE(SectionKinds::Icon(10), 15);
        QCOMPARE(SectionKinds::Icon(12), -1);
        // kind starts as esGlosario so the check shows that Structured writes esReqFuncional into
        // it even when it returns false, as it does for 99.
        TTipoEstructurada kind = esGlosario;
        QVERIFY(!SectionKinds::Structured(99, kind));
        QCOMPARE(kind, esReqFuncional);
    }

    // ElementNumber reads the digits that follow a case-sensitive prefix at the very start of the
    // id. Any leading zero, missing digits or trailing letters give 0, so "Img007" and "Img1a"
    // both yield 0.
    void elementNumbers_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<qint64>("n");
        QTest::newRow("plain") << "Img12"
                               << "Img" << qint64(12);
        QTest::newRow("case differs") << "img12"
                                      << "Img" << qint64(0);
        QTest::newRow("padded") << "Img007"
                                << "Img" << qint64(0);
        QTest::newRow("no number") << "Img"
                                   << "Img" << qint64(0);
        QTest::newRow("trailing letters") << "Img1a"
                                          << "Img" << qint64(0);
        // "TiImg12" holds "Img12" only after the "Ti" of the caption span, and a prefix found
        // anywhere but the start yields 0.
        QTest::newRow("caption span is not the figure") << "TiImg12"
                                                        << "Img" << qint64(0);
        QTest::newRow("other prefix") << "Tbd5"
                                      << "Tbn" << qint64(0);
        QTest::newRow("listTb") << "listTb40"
                                << "listTb" << qint64(40);
    }
    void elementNumbers() {
        QFETCH(QString, id);
        QFETCH(QString, prefix);
        QFETCH(qint64, n);
        QCOMPARE(ElementNumber(id, prefix), n);
    }

    void idsAndFiles() {
        QCOMPARE(ElementId(kImg, 7), QStringLiteral("Img7"));
        QCOMPARE(IdAttributeText(kImg, 1), QStringLiteral("id=\"Img1\""));
        // A whole-id search for Img1 does not match Img12.
        QVERIFY(!QStringLiteral("<img id=\"Img12\">").contains(IdAttributeText(kImg, 1)));
        QCOMPARE(FigureLabelId(kUml, 7), QStringLiteral("FgUml7"));
        QCOMPARE(FigureTitleId(kDrw, 3), QStringLiteral("TiDrw3"));
        QCOMPARE(TableLabelId(12) + TableTitleId(12), QStringLiteral("lTb12tTb12"));
        QCOMPARE(DataTableLabelId(4) + DataTableTitleId(4), QStringLiteral("listTb4titTb4"));
        // Heading ids and most file names zero-pad the number to five digits, for example 42
        // becomes "toc00042"; project folders pad to four and the use case diagram name is not
        // padded.
        QCOMPARE(HeadingId(42), QStringLiteral("toc00042"));
        QCOMPARE(LinkTarget(kTIT, 12), QStringLiteral("#TIT12"));
        QCOMPARE(ProjectFolder(QStringLiteral("/d/Pro/"), 7), QStringLiteral("/d/Pro/P0007/"));
        QCOMPARE(ImageFileName(7, QStringLiteral(".png")), QStringLiteral("I00007.png"));
        QCOMPARE(PlantUmlFileName(31), QStringLiteral("U00031.svg"));
        QCOMPARE(DiagramFileName(3), QStringLiteral("D00003.png"));
        QCOMPARE(UseCaseDiagramFileName(5), QStringLiteral("USC5.png"));
        QCOMPARE(GanttFileName(120), QStringLiteral("gantt_00120.svg"));
        QCOMPARE(ReplaceTag(QStringLiteral("version")), QStringLiteral("[#version#]"));
        QCOMPARE(FieldTag(QStringLiteral("3")), QStringLiteral("[|3|]"));
        // With no value the boolean field tag keeps an empty slot between the last two bars.
        QCOMPARE(BoolFieldTag(QStringLiteral("4")), QStringLiteral("[|4||]"));
        QCOMPARE(BoolFieldTag(QStringLiteral("4"), QStringLiteral("Sí")), QStringLiteral("[|4|Sí|]"));
    }

    // The expected markup fixes the attribute order (alt, class, id, src) and keeps the non-ASCII
    // path and caption exactly as passed.
    void figureMarkup() {
        QCOMPARE(FigureHtml(kImg, 12, QStringLiteral("/home/josé/Mis docs/P0001/I00012.png"),
                            QStringLiteral("Año")),
                 QStringLiteral("<div class=\"divImg\"><img alt=\"Año\" class=\"respImg\" id=\"Img12\" "
                                "src=\"/home/josé/Mis docs/P0001/I00012.png\"/><div class=\"footImg\"><span "
                                "id=\"FgImg12\" style=\"font-weight:bold;\">Fig [n].</span><span "
                                "id=\"TiImg12\">Año</span></div></div>"));
        // The caption is plain text, and a caption that reads like a placeholder stays as typed.
        const QString html =
            FigureHtml(kUml, 7, QStringLiteral("/p/U00007.svg"), QStringLiteral("a<b> & \"[idImg]\""));
        // Parsing the output back shows the caption was escaped: alt and title text come back
        // unchanged, and the "<b>" text created no element.
        HtmlDoc d = HtmlDoc::parseFragment(html);
        QCOMPARE(d.firstElementById(QStringLiteral("Uml7"))->attribute(QStringLiteral("alt")),
                 QStringLiteral("a<b> & \"[idImg]\""));
        QCOMPARE(d.firstElementById(QStringLiteral("TiUml7"))->text(), QStringLiteral("a<b> & \"[idImg]\""));
        QCOMPARE(d.root()->elementsByTag(QStringLiteral("b")).size(), 0);
        // A second argument of 2 adds align="right", while 0 adds no align attribute.
        QCOMPARE(BareImageHtml(QStringLiteral("/p/I00001.jpg"), 2),
                 QStringLiteral("<img class=\"respImg\" src=\"/p/I00001.jpg\" align=\"right\"/>"));
        QCOMPARE(BareImageHtml(QStringLiteral("/p/x.png"), 0),
                 QStringLiteral("<img class=\"respImg\" src=\"/p/x.png\"/>"));
    }

    void tableAndCodeMarkup() {
        // For number 12, 2 rows and 3 columns at 80%, the table gets two rows of three
        // non-breaking-space cells plus a caption row spanning all 3 columns, with ids lTb12 and
        // tTb12.
        QCOMPARE(
            PlainTableHtml(12, 2, 3, 80, QStringLiteral("Datos")),
            QStringLiteral(
                "<table id=\"Tbn12\" class=\"Tbn12\" style=\"width: 80%\">"
                "<tr><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr>"
                "<tr><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td></tr>"
                "<tr class=\"TitleList\"><td colspan=\"3\"><span style=\"font-weight:bold;\"id=\"lTb12\">"
                "Table [n].</span><span id=\"tTb12\">Datos</span></td></tr></table>"));
        // The template CSS is rewritten for table 4: ".tb1" becomes ".Tbn4", "tbRow" becomes
        // "#Tbn4" and "table.tb1" becomes "table.Tbn4", with the rest of the text left as it is.
        QCOMPARE(PlainTableCss(QStringLiteral(".tb1 { x } tbRow td { y } table.tb1"), 4),
                 QStringLiteral(".Tbn4 { x } #Tbn4 td { y } table.Tbn4"));
        // The listing body is inserted verbatim, with no escaping, inside a pre carrying id PCO
        // plus the number.
        QCOMPARE(CodeListingHtml(9, QStringLiteral("<span>x</span>")),
                 QStringLiteral("<pre class=\"Code\" id=\"PCO9\"><span>x</span></pre>"));
    }

    // ReplaceTagNames keeps each name in its first spelling and drops later ones that differ only
    // in case, accented capitals included. An unclosed "[#" runs on to the next "#]", and the
    // inner "[#cerrada#]" is still reported on its own. An empty name is kept.
    void replaceTagNames_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("order and case")
            << "<p>[#Versión#] y [#fecha#] y [#VERSIÓN#]</p>" << QStringList({"Versión", "fecha"});
        QTest::newRow("accented capitals") << "[#Árbol#][#árbol#][#ÁRBOL#]" << QStringList({"Árbol"});
        QTest::newRow("unclosed") << "[#abierta y [#cerrada#]"
                                  << QStringList({"abierta y [#cerrada", "cerrada"});
        QTest::newRow("none") << "<p># [ ] #]</p>" << QStringList();
        QTest::newRow("empty name") << "[##]" << QStringList({""});
    }
    void replaceTagNames() {
        QFETCH(QString, html);
        QFETCH(QStringList, names);
        QCOMPARE(ReplaceTagNames(html), names);
    }

    void textHelpers() {
        // Only ASCII letters and digits survive, so "&Nota importante-1 ñ" becomes
        // "Notaimportante1".
        QCOMPARE(UserStyleClass(QStringLiteral("&Nota importante-1 ñ")), QStringLiteral("Notaimportante1"));
        // CRLF and a lone CR each become a single LF.
        QCOMPARE(NormalizeLineEnds(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a\nb\nc\nd"));
    }

    void saveNormalSection() {
        SqlDatabase& db = DM->Db();
        const int p = addProject(db);
        const int other = addProject(db);
        const int s = addSection(db, p, 0, "<p>viejo</p>");
        const int version = addTag(db, p, "version");
        // This tag belongs to the other project, so the section's "[#Fecha#]" must create a new
        // tag for p instead of linking to it.
        addTag(db, other, "Fecha"); // a tag of another project is not used
        // "[#Version#]" matches the existing "version" tag case-insensitively, "[#Fecha#]" is new,
        // and the repeated "[#version#]" adds nothing. The apostrophe must be stored intact.
        const QString html = QStringLiteral("<p>[#Version#] [#Fecha#] [#version#] it's</p>");
        const auto res = SectionEdit::SaveSection(db, p, s, html);
        QVERIFY(res.saved);
        // tagAdded is true because "Fecha" had to be created, and templateSaved stays false for a
        // type 0 section.
        QVERIFY(res.tagAdded);
        QVERIFY(!res.templateSaved);
        const double now = DateTimeToDays(fixed);
        QCOMPARE(db.scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(s)).toString(),
                 html);
        QCOMPARE(db.scalar("SELECT DATEMOD FROM SECTIONS WHERE IDSECTION = " + QString::number(s)).toDouble(),
                 now);
        // The save stamps the project as well, while the other project keeps its DATEMOD of 1.0.
        QCOMPARE(db.scalar("SELECT DATEMOD FROM PROJECTS WHERE IDPROJECT = " + QString::number(p)).toDouble(),
                 now);
        QCOMPARE(
            db.scalar("SELECT DATEMOD FROM PROJECTS WHERE IDPROJECT = " + QString::number(other)).toDouble(),
            1.0);
        // The new tag is appended for p with TIPO 1, spelled as first seen in the text.
        QCOMPARE(rows(db, "SELECT IDPROJECT, TIPO, TAG FROM REPLACETAG ORDER BY IDREPLACETAG"),
                 QStringList({QString("%1|1|version").arg(p), QString("%1|1|Fecha").arg(other),
                              QString("%1|1|Fecha").arg(p)}));
        // The highest id is the tag that was just added for "Fecha".
        const int fecha = db.scalar("SELECT MAX(IDREPLACETAG) FROM REPLACETAG").toInt();
        // The section links to each tag once, in order of first appearance: version, then fecha.
        QCOMPARE(rows(db, "SELECT IDSECTION, IDREPLACETAG FROM REPSECTION ORDER BY IDREPSECTION"),
                 QStringList({QString("%1|%2").arg(s).arg(version), QString("%1|%2").arg(s).arg(fecha)}));

        // Saving again adds nothing; a tag no longer in the text keeps its link.
        DM->State().fChangeRepTag = false;
        // The flag is cleared again so the check below shows this save does not set it.
        const auto again = SectionEdit::SaveSection(db, p, s, QStringLiteral("<p>[#FECHA#]</p>"));
        QVERIFY(!again.tagAdded);
        QVERIFY(!DM->State().fChangeRepTag);
        // Counts are unchanged; the link to "version" stays even though the text no longer uses
        // it.
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM REPLACETAG").toInt(), 3);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM REPSECTION").toInt(), 2);
    }

    // Accented capitals compare equal to their lowercase forms, both against stored tags and
    // within the text.
    void tagsMatchAccentedCapitals() {
        SqlDatabase& db = DM->Db();
        const int p = addProject(db);
        const int s = addSection(db, p, 1, QVariant());
        const int arbol = addTag(db, p, "ÁRBOL");
        const auto res =
            SectionEdit::SaveSection(db, p, s, QStringLiteral("<p>[#árbol#] [#Ñandú#] [#ñANDÚ#]</p>"));
        // res.tags lists each distinct name once in its first spelling, so "ñANDÚ" folds into
        // "Ñandú".
        QCOMPARE(res.tags, QStringList({"árbol", "Ñandú"}));
        // The existing tag keeps its stored spelling "ÁRBOL"; only "Ñandú" is inserted.
        QCOMPARE(rows(db, "SELECT TAG FROM REPLACETAG ORDER BY IDREPLACETAG"),
                 QStringList({"ÁRBOL", "Ñandú"}));
        QCOMPARE(db.scalar("SELECT IDREPLACETAG FROM REPSECTION ORDER BY IDREPSECTION").toInt(), arbol);
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM REPSECTION").toInt(), 2);
    }

    // For type 8 the saved text goes into TEMPLATE and HTML is left untouched.
    void saveDataTemplate() {
        SqlDatabase& db = DM->Db();
        const int p = addProject(db);
        const int s = addSection(db, p, 8, "<p>[#render#]</p>", "<p>viejo</p>");
        const auto res = SectionEdit::SaveSection(db, p, s, QStringLiteral("<p>[|1|] [#nueva#]</p>"));
        QVERIFY(res.templateSaved);
        QCOMPARE(rows(db, "SELECT HTML, TEMPLATE FROM SECTIONS"),
                 QStringList({"<p>[#render#]</p>|<p>[|1|] [#nueva#]</p>"}));
        // Tags come from the last rendering, not from the template just stored.
        QCOMPARE(rows(db, "SELECT TAG FROM REPLACETAG"), QStringList({"render"}));
    }

    // Type 2 is structured: its HTML is stored, but its tags are not recorded.
    void saveSpecialSectionRecordsNoTags() {
        SqlDatabase& db = DM->Db();
        const int p = addProject(db);
        const int s = addSection(db, p, 2, "<p>x</p>");
        const auto res = SectionEdit::SaveSection(db, p, s, QStringLiteral("<p>[#tag#]</p>"));
        QVERIFY(res.saved);
        QCOMPARE(db.scalar("SELECT HTML FROM SECTIONS").toString(), QStringLiteral("<p>[#tag#]</p>"));
        QCOMPARE(db.scalar("SELECT COUNT(*) FROM REPLACETAG").toInt(), 0);
        // A section that does not exist saves nothing.
        QVERIFY(!SectionEdit::SaveSection(db, p, 999, QStringLiteral("x")).saved);
        // The project stamp from the first save remains after the failed one.
        QCOMPARE(db.scalar("SELECT DATEMOD FROM PROJECTS WHERE IDPROJECT = " + QString::number(p)).toDouble(),
                 DateTimeToDays(fixed));
    }

    // The last argument says whether to stamp DATEMOD; false keeps the 2.0 set by addSection.
    // Quotes, doubled ones included, are stored exactly as given.
    void setSectionHtml() {
        SqlDatabase& db = DM->Db();
        const int p = addProject(db);
        const int cur = addSection(db, p, 0, "<p>a</p>");
        const int other = addSection(db, p, 2, "<p>b</p>");
        const QString html = QStringLiteral("<p class='x'>it''s 'quoted'</p>");
        QVERIFY(SectionEdit::SetSectionHtml(db, other, html, false));
        QCOMPARE(rows(db, "SELECT HTML, DATEMOD FROM SECTIONS WHERE IDSECTION = " + QString::number(other)),
                 QStringList({html + "|2.0"}));
        QVERIFY(SectionEdit::SetSectionHtml(db, cur, html, true));
        QCOMPARE(db.scalar("SELECT HTML FROM SECTIONS WHERE IDSECTION = " + QString::number(cur)).toString(),
                 html);
        QCOMPARE(
            db.scalar("SELECT DATEMOD FROM SECTIONS WHERE IDSECTION = " + QString::number(cur)).toDouble(),
            DateTimeToDays(fixed));
        // Ids of zero or below are rejected whether or not stamping was asked for.
        QVERIFY(!SectionEdit::SetSectionHtml(db, 0, html, false));
        QVERIFY(!SectionEdit::SetSectionHtml(db, -3, html, true));
    }

    // NextHeadingId increments the project's NUMHEAD and formats the new value: an empty counter
    // yields 1, then 2, and 41 yields "toc00042". An unknown project yields an empty string.
    void headingIds() {
        SqlDatabase& db = DM->Db();
        const int p = addProject(db, 0, QVariant());
        QCOMPARE(SectionEdit::NextHeadingId(db, p), QStringLiteral("toc00001"));
        QCOMPARE(SectionEdit::NextHeadingId(db, p), QStringLiteral("toc00002"));
        QCOMPARE(db.scalar("SELECT NUMHEAD FROM PROJECTS WHERE IDPROJECT = " + QString::number(p)).toInt(),
                 2);
        const int q = addProject(db, 0, 41);
        QCOMPARE(SectionEdit::NextHeadingId(db, q), QStringLiteral("toc00042"));
        QCOMPARE(SectionEdit::NextHeadingId(db, 999), QString());
    }

    // Kind 4 entries become user styles and kind 2 entries become headings, each in input order;
    // other kinds are ignored. Empty, member-less, broken or non-object JSON gives two empty
    // lists.
    void styleMenus_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("heads");
        QTest::newRow("kinds")
            << R"({"styles":[{"kind":0,"type":"p"},{"kind":2,"type":"h2"},{"kind":4,"type":"Nota"},)"
               R"({"kind":2,"type":"h3"},{"kind":4,"type":"Aviso rojo"},{"kind":5,"type":"HeadFR"}]})"
            << QStringList({"Nota", "Aviso rojo"}) << QStringList({"h2", "h3"});
        QTest::newRow("empty") << "" << QStringList() << QStringList();
        QTest::newRow("no styles member") << "{}" << QStringList() << QStringList();
        QTest::newRow("broken") << "{\"styles\":[" << QStringList() << QStringList();
        QTest::newRow("not an object") << "[1,2]" << QStringList() << QStringList();
    }
    void styleMenus() {
        QFETCH(QString, json);
        QFETCH(QStringList, user);
        QFETCH(QStringList, heads);
        const auto m = SectionEdit::ParagraphStyleMenus(json);
        QCOMPARE(m.userStyles, user);
        QCOMPARE(m.headings, heads);
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestSection)
#include "tst_section.moc"
