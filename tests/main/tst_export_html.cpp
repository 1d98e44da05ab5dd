// The HTML export of a project document carries its pictures: every picture
// the document names (figures, diagram pictures, use-case drawings, Gantt
// charts, PlantUML figures, header and footer images, data-table pictures,
// pictures of the program's image folder) is copied once into a folder beside
// the file and linked by a relative address, so that the file still shows
// them once its folder has moved and the data folder is gone. Formulas and
// drawings stay inline; a picture from anywhere else is left out with a
// warning. The exported file is read back by the HTML parser itself.
#include "editors/figures/Formula.Core.h"
#include "editors/settings/Editors.HeadFoot.Core.h"
#include "foundation/UDM.Tables.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Builders.h"
#include "main/document/Document.Generate.h"
#include "main/document/Export.Document.h"
#include "main/document/Section.Html.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <gumbo.h>

namespace {

void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

void Section(int id, int posit, SectionType type, const QString& name, const QString& html) {
    SqlStatement st = DM->Db().prepare("INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,"
                                       "PAGEBREAK,PRINTTITLE,NAME,HEADSTYLE,HTML) VALUES (?,1,0,?,?,1,0,1,?,'h2',?)");
    const QVariantList values{id, posit, TypeId(type), name, html};
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.run();
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture file of its own colour; returns its bytes.
QByteArray WritePicture(const QString& path, QColor colour) {
    QDir().mkpath(QFileInfo(path).path());
    if (path.endsWith(".svg")) {
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" height=\"20\"><rect width=\"60\" "
                               "height=\"20\" fill=\"" + colour.name().toLatin1() + "\"/></svg>";
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(svg);
        return svg;
    }
    QImage img(30, 20, QImage::Format_RGB32);
    img.fill(colour);
    img.save(path, "PNG");
    return ReadAll(path);
}

// What the HTML parser finds in a page.
struct Parsed {
    QStringList sources;   // src of every img element, in document order
    int svg = 0, math = 0; // inline drawings and MathML formulas
};

void Walk(const GumboNode* node, Parsed& out) {
    if (node->type != GUMBO_NODE_ELEMENT) return;
    const GumboElement& e = node->v.element;
    if (e.tag == GUMBO_TAG_IMG) {
        const GumboAttribute* src = gumbo_get_attribute(&e.attributes, "src");
        out.sources << (src ? QString::fromUtf8(src->value) : QString());
    } else if (e.tag == GUMBO_TAG_SVG) {
        ++out.svg;
    } else if (e.tag == GUMBO_TAG_MATH) {
        ++out.math;
    }
    for (unsigned i = 0; i < e.children.length; ++i)
        Walk(static_cast<const GumboNode*>(e.children.data[i]), out);
}

Parsed Parse(const QByteArray& html) {
    Parsed out;
    GumboOutput* g = gumbo_parse_with_options(&kGumboDefaultOptions, html.constData(), size_t(html.size()));
    Walk(g->root, out);
    gumbo_destroy_output(&kGumboDefaultOptions, g);
    return out;
}

} // namespace

class TstExportHtml : public QObject {
    Q_OBJECT
private slots:
    void init() {
        env = std::make_unique<TestEnv>();
        QVERIFY(env->startDataModule());
    }
    void cleanup() { env.reset(); }
    void movedExportShowsEveryPicture();

private:
    std::unique_ptr<TestEnv> env;
};

void TstExportHtml::movedExportShowsEveryPicture() {
    using namespace SectionHtml;
    SqlDatabase& db = DM->Db();
    QTemporaryDir dir;
    const QString folder = ProjectsCore::Folder(Opciones.pathPro, 1);
    // The bytes of every picture the export must carry, by its file name there.
    QMap<QString, QByteArray> expected;
    expected["I00004.png"] = WritePicture(folder + ImageFileName(4, ".png"), Qt::darkCyan);
    expected["D00007.png"] = WritePicture(folder + DiagramFileName(7), Qt::darkGreen);
    expected["USC9.png"] = WritePicture(folder + UseCaseDiagramFileName(9), Qt::darkRed);
    expected["gantt_00003.svg"] = WritePicture(folder + GanttFileName(3), Qt::blue);
    expected["U00005.svg"] = WritePicture(folder + PlantUmlFileName(5), Qt::magenta);
    expected["mi foto.png"] = WritePicture(folder + "mi foto.png", Qt::gray);
    // The program's image folder holds a picture of the same name as the
    // project's logo; the one met first keeps the name.
    expected["logo.png"] = WritePicture(Opciones.pathImg + "logo.png", Qt::cyan);
    expected["logo_2.png"] = WritePicture(folder + "logo.png", Qt::yellow);
    const QString outside = dir.filePath("ajena.png");
    WritePicture(outside, Qt::black);

    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,AUTHOR) VALUES (1,'Almacén','Ana')");
    // Figures, a diagram picture, a PlantUML figure, a data table with a picture
    // field, an inline drawing, a formula drawn once, a web picture and two
    // pictures pasted from elsewhere: the program's image folder and another folder.
    JsonValue table = Json::parse(R"({"ver":1,"title":"Fotos","showtitle":true,"columns":[{"id":"IMG","style":{}}],
        "data":{}})");
    const JsonValue templ = Json::parse(R"({"flds":[{"id":"IMG","ti":"Foto","ty":9,"de":0,"fo":"width:20%"}],
        "data":[{"IMG":"mi foto.png"}],"filt":[]})");
    DataTables::TableRenderContext context;
    context.projectFolder = folder;
    const QString formula = "<math><msub><mi>x</mi><mn>2</mn></msub></math>";
    QVERIFY(Formula::KeepDrawing(folder, formula,
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><path d=\"M0 0L5 "
                                 "5\"/></svg>"));
    Section(1, 1, SectionType::Normal, "Arquitectura",
            "<p>Vista.</p>" + FigureHtml(kImg, 4, folder + ImageFileName(4, ".png"), "Vista") +
                FigureHtml(kDrw, 7, folder + DiagramFileName(7), "Esquema") +
                FigureHtml(kUml, 5, folder + PlantUmlFileName(5), "Secuencia") +
                DataTables::GetTableHtml(2, table, templ, context) +
                "<p>Energía " + formula + " y un dibujo <svg width=\"10\" height=\"10\"><rect width=\"5\" "
                "height=\"5\"/></svg></p><p><img src=\"https://example.org/web.png\"> <img src=\"" +
                Opciones.pathImg + "logo.png\"> <img src=\"" + outside + "\"></p>");
    // Use cases with their drawing, as the builder writes them.
    Exec("INSERT INTO USECASEDRAW (IDUSECASEDRAW,IDSECTION,POSIT,CODE,NAME) VALUES (9,2,1,'UC','Actores')");
    Section(2, 2, SectionType::UseCases, "Casos", DocBuild::UseCaseHtml(db, 2, folder, LngTexts()));
    // The Gantt plan as its builder writes it.
    Section(3, 3, SectionType::Gantt, "Plan", DocBuild::GanttHtml(100, 3, folder));
    // Header and footer with the same image.
    JsonValue band = Json::parseObject(R"({"visible":true,"pospage":-1,"postitle":0,"posautor":-1,"posimage":1,)"
                                       R"("postext":-1,"wdtitle":50,"wdimage":50,"wimage":20,"himage":8,"image":"logo.png"})");
    HeadFoot::TBandContext bandContext;
    bandContext.projectFolder = folder;
    SqlStatement bands = db.prepare("UPDATE PROJECTS SET HEADER = ?, FOOTER = ? WHERE IDPROJECT = 1");
    bands.bind(1, HeadFoot::Html(band, bandContext));
    bandContext.isHeader = false;
    bands.bind(2, HeadFoot::Html(band, bandContext));
    bands.run();

    const ProjectDoc::TAssembly a =
        ProjectDoc::Assemble(db, 1, Json::parseObject("{}"), Json::parseObject(R"({"symFigure":"Fig.","symTable":"Table"})"));
    const QString exportFolder = dir.filePath("salida");
    QVERIFY(QDir().mkpath(exportFolder));
    QStringList warnings;
    ExportDocument::WriteDocumentHtml(exportFolder + "/Informe final.html", a.html,
                                      {folder, {Opciones.pathImg, Opciones.pathDraw}}, &warnings);
    // Only the picture from elsewhere is left out, and the user is told.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings.first().contains(outside) && warnings.first().contains("fuera de la carpeta del proyecto"),
             qPrintable(warnings.first()));

    // The export moves to another folder; the data folder is gone.
    const QString moved = dir.filePath("otra/parte");
    QVERIFY(QDir().mkpath(dir.filePath("otra")));
    QVERIFY(QDir().rename(exportFolder, moved));
    QVERIFY(QDir(env->dataHome()).removeRecursively());

    const QByteArray page = ReadAll(moved + "/Informe final.html");
    QVERIFY(page.startsWith("\xEF\xBB\xBF"));
    QVERIFY(!page.contains(env->dataHome().toUtf8()));
    const Parsed parsed = Parse(page);
    // Every picture the document shows, in its order: figure, diagram,
    // PlantUML, data table, web, program's image, use case, Gantt, header, footer.
    QCOMPARE(parsed.sources.size(), 10);
    QStringList names;
    for (const QString& src : parsed.sources) {
        if (src.startsWith("https:")) continue;
        const QUrl url(src);
        QVERIFY2(url.isRelative() && !src.startsWith('/'), qPrintable(src));
        const QString file = QDir(moved).filePath(url.path());
        QVERIFY2(QFileInfo(file).isFile(), qPrintable(src));
        QVERIFY2(QFileInfo(file).path() == moved + "/Informe final_archivos", qPrintable(src));
        const QString name = QFileInfo(file).fileName();
        QCOMPARE(ReadAll(file), expected.value(name));
        names << name;
    }
    QCOMPARE(names, (QStringList{"I00004.png", "D00007.png", "U00005.svg", "mi foto.png", "logo.png", "USC9.png",
                                 "gantt_00003.svg", "logo_2.png", "logo_2.png"}));
    QVERIFY(parsed.sources.contains("https://example.org/web.png"));
    // Each picture copied once, and nothing else.
    QStringList copied = QDir(moved + "/Informe final_archivos").entryList(QDir::Files);
    QStringList wanted = expected.keys();
    copied.sort();
    wanted.sort();
    QCOMPARE(copied, wanted);
    // The drawing and the formula stay in the page, the formula as it is drawn.
    QCOMPARE(parsed.svg, 2);
    QCOMPARE(parsed.math, 0);
}

QTEST_GUILESS_MAIN(TstExportHtml)
#include "tst_export_html.moc"
