// Sections with subsections: deleting a section takes its subsections with it,
// so that the tree, the contents, the numbers and the exports agree at once;
// and a stored section whose parent row is missing stands, and is numbered,
// as a top-level section.
#include "foundation/Utils.h"
#include "main/data/Sections.Core.h"
#include "main/document/Document.Generate.h"
#include "main/document/Export.Markdown.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

// A printed normal section with a numbered title.
void Section(int id, int parent, int posit, const QString& name, const QString& level, int project = 1) {
    SqlStatement st = DM->Db().prepare(
        "INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,"
        "HEADSTYLE,HTML) VALUES (?,?,?,?,0,1,0,1,?,?,?)");
    const QVariantList values{id, project, parent, posit, name, level, "<p>Texto de " + name + "</p>"};
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.run();
}

// The tree as the section page builds it: "name(children) name".
QString Tree(int project) {
    const QList<TTSec> rows = SectionsCore::Load(DM->Db(), project);
    QStringList top;
    std::vector<QStringList> children(static_cast<size_t>(rows.size()));
    const std::vector<SectionsCore::TTreeNode> order = SectionsCore::TreeOrder(rows);
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        QString text = rows[it->row].Titulo;
        const QStringList& under = children[static_cast<size_t>(it->row)];
        if (!under.isEmpty()) text += "(" + under.join(' ') + ")";
        (it->parent < 0 ? top : children[static_cast<size_t>(it->parent)]).prepend(text);
    }
    return top.join(' ');
}

// The section first, then the others in order of id.
QList<int> Sorted(QList<int> ids) {
    if (ids.size() > 1) std::sort(ids.begin() + 1, ids.end());
    return ids;
}

// "<first> <second>" of each match of `pattern` in the project document,
// assembled with numbered section titles.
QStringList InDocument(int project, const QString& pattern) {
    const ProjectDoc::TAssembly a = ProjectDoc::Assemble(
        DM->Db(), project, Json::parseObject(R"({"doc":{"autoNumbersSec":true,"autoNumbersHead":false}})"),
        Json::parseObject(R"({"symFigure":"Fig.","symTable":"Tabla"})"));
    QStringList out;
    for (const QRegularExpressionMatch& m : QRegularExpression(pattern).globalMatch(a.html))
        out << m.captured(1) + " " + m.captured(2);
    return out;
}

// The section titles of the project document, in order ("h2 1.Intro").
QStringList Titles(int project) {
    return InDocument(project, R"(<(h\d) id="TIT\d+">([^<]*)</h\d>)");
}

// The contents rows of the project document ("TOCh2 1.Intro").
QStringList ContentsRows(int project) {
    return InDocument(project, R"re(<a class="tbTocTitle (TOCh\d)" href="#TIT\d+">([^<]*)</a>)re");
}

// The Markdown files written for the project.
QStringList MarkdownFiles(int project) {
    QTemporaryDir dir;
    QStringList warnings;
    TExportMarkdown::Proyecto(DM->Db(), project, dir.path() + "/md", warnings, dir.path() + "/pro/");
    QStringList files = QDir(dir.path() + "/md").entryList({"*.md"}, QDir::Files, QDir::Name);
    files.removeAll("index.md");
    return files;
}

} // namespace

class TstSectionDelete : public QObject {
    Q_OBJECT
private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
        Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'Manual'),(2,'Otro')");
    }
    void cleanup() { env.reset(); }

    // Deleting a chapter with two levels below it: the tree, the contents,
    // the titles and their numbers and the Markdown files lose the whole
    // chapter and nothing else; the other project keeps its sections.
    void deletedParentTakesItsSubsections() {
        Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PRINTTITLE,NAME,HEADSTYLE) "
             "VALUES (9,1,0,0,9,1,0,'Índice','h2')");
        Section(1, 0, 1, "Intro", "h2");
        Section(2, 0, 2, "Diseño", "h2");
        Section(3, 2, 3, "Detalle", "h3");
        Section(4, 3, 4, "Pieza", "h4");
        Section(5, 2, 5, "Datos", "h3");
        Section(6, 0, 6, "Anexo", "h2");
        Section(7, 2, 1, "Ajena", "h3", 2); // another project's row that names the same parent id
        for (const char* t : {"FUNCREQ", "FIGURES", "GLOSSARY"})
            Exec(QString("INSERT INTO %1 (IDSECTION) VALUES (3),(4),(6)").arg(t));
        QCOMPARE(Tree(1), QString("Índice Intro Diseño(Detalle(Pieza) Datos) Anexo"));
        QCOMPARE(Sorted(SectionsCore::Subtree(DM->Db(), 2)), QList<int>({2, 3, 4, 5}));

        SectionsCore::Delete(DM->Db(), 2);
        QCOMPARE(Tree(1), QString("Índice Intro Anexo"));
        QCOMPARE(ContentsRows(1), QStringList({"TOCh2 1.Intro", "TOCh2 2.Anexo"}));
        QCOMPARE(Titles(1), QStringList({"h2 1.Intro", "h2 2.Anexo"}));
        QCOMPARE(MarkdownFiles(1), QStringList({"01-intro.md", "02-anexo.md"}));
        // The dependent rows of the subsections went too, the others' stayed.
        QCOMPARE(DM->Db().scalar("SELECT GROUP_CONCAT(IDSECTION) FROM FIGURES").toString(), QString("6"));
        QCOMPARE(DM->Db().scalar("SELECT GROUP_CONCAT(IDSECTION) FROM GLOSSARY").toString(), QString("6"));
        QCOMPARE(Tree(2), QString("Ajena"));
    }

    // A loop of parents in stored data still ends: each section once.
    void subtreeOfALoopEnds() {
        Section(1, 3, 1, "A", "h2");
        Section(2, 1, 2, "B", "h3");
        Section(3, 2, 3, "C", "h4");
        Section(4, 0, 4, "D", "h2");
        QCOMPARE(Sorted(SectionsCore::Subtree(DM->Db(), 2)), QList<int>({2, 1, 3}));
        SectionsCore::Delete(DM->Db(), 2);
        QCOMPARE(Tree(1), QString("D"));
    }

    // A stored section whose parent row is missing (older databases) is shown
    // at the top level and titled and numbered as a top-level section, its
    // subsections lifted with it.
    void sectionWithoutParentIsTopLevel_data() {
        QTest::addColumn<QString>("orphanLevel");
        QTest::addColumn<QString>("childLevel");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("contents");
        QTest::newRow("second level")
            << "h3" << "h4" << QStringList({"h2 1.Uno", "h3 1.1.Sub", "h2 2.Huérfana", "h3 2.1.Hija"})
            << QStringList({"TOCh2 1.Uno", "TOCh3 1.1.Sub", "TOCh2 2.Huérfana", "TOCh3 2.1.Hija"});
        QTest::newRow("fourth level")
            << "h5" << "h5" << QStringList({"h2 1.Uno", "h3 1.1.Sub", "h2 2.Huérfana", "h2 3.Hija"})
            << QStringList({"TOCh2 1.Uno", "TOCh3 1.1.Sub", "TOCh2 2.Huérfana", "TOCh2 3.Hija"});
        QTest::newRow("already top level")
            << "h2" << "h3" << QStringList({"h2 1.Uno", "h3 1.1.Sub", "h2 2.Huérfana", "h3 2.1.Hija"})
            << QStringList({"TOCh2 1.Uno", "TOCh3 1.1.Sub", "TOCh2 2.Huérfana", "TOCh3 2.1.Hija"});
    }
    void sectionWithoutParentIsTopLevel() {
        QFETCH(QString, orphanLevel);
        QFETCH(QString, childLevel);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, contents);
        Exec("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PRINTTITLE,NAME,HEADSTYLE) "
             "VALUES (9,1,0,0,9,1,0,'Índice','h2')");
        Section(1, 0, 1, "Uno", "h2");
        Section(2, 1, 2, "Sub", "h3");
        Section(7, 55, 3, "Huérfana", orphanLevel); // section 55 is gone
        Section(8, 7, 4, "Hija", childLevel);
        QCOMPARE(Tree(1), QString("Índice Uno(Sub) Huérfana(Hija)"));
        QCOMPARE(Titles(1), titles);
        QCOMPARE(ContentsRows(1), contents);
    }

private:
    std::unique_ptr<TestEnv> env;
};

QTEST_GUILESS_MAIN(TstSectionDelete)
#include "tst_section_delete.moc"
