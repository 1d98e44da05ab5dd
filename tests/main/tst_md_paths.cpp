// File names that come from data stay in their folder: pictures named by a
// section's HTML are copied into a Markdown export only from the project's
// folder and the program's image and drawing folders; image names stored in a
// data template or a header band show nothing when they lead out of the
// project folder; replacing a figure's picture deletes only inside the
// project folder; the page layout of a project reads its own folder and the
// program's image and drawing folders, not the folders of other projects.
#include "editors/settings/Editors.HeadFoot.Core.h"
#include "foundation/UDM.Tables.h"
#include "foundation/Utils.h"
#include "main/data/Projects.Core.h"
#include "main/document/Document.Generate.h"
#include "main/document/Export.Markdown.h"
#include "main/document/Section.Insert.Core.h"
#include "platform/SafePath.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <poppler-qt6.h>

namespace {

void Exec(const QString& sql) {
    DM->Db().exec(sql);
}

void Section(int id, int posit, const QString& name, const QString& html, int project = 1) {
    SqlStatement st = DM->Db().prepare(
        "INSERT INTO SECTIONS (IDSECTION,IDPROJECT,IDPARENT,POSIT,IDTIPO,STATE,PAGEBREAK,PRINTTITLE,NAME,"
        "HEADSTYLE,HTML) VALUES (?,?,0,?,0,1,0,1,?,'h2',?)");
    const QVariantList values{id, project, posit, name, html};
    for (int i = 0; i < values.size(); ++i)
        st.bind(i + 1, values[i]);
    st.run();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void WriteImage(const QString& path, Qt::GlobalColor color) {
    QDir().mkpath(QFileInfo(path).path());
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(color);
    QVERIFY(img.save(path, "PNG"));
}

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below a folder with its bytes.
QMap<QString, QByteArray> FilesBelow(const QString& folder) {
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(folder).relativeFilePath(path), ReadAll(path));
    }
    return out;
}

bool PdfShowsColour(const QByteArray& pdf, QColor colour) {
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::loadFromData(pdf);
    if (!doc) return false;
    for (int i = 0; i < doc->numPages(); ++i) {
        const QImage img = doc->page(i)->renderToImage(36, 36);
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) < 20 && qAbs(c.green() - colour.green()) < 20 &&
                    qAbs(c.blue() - colour.blue()) < 20)
                    return true;
            }
    }
    return false;
}

} // namespace

class TstMdPaths : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void isInside_data();
    void isInside();
    void markdownCopiesOnlyAllowedPictures();
    void dataTableImageStaysInProjectFolder();
    void headerImageStaysInProjectFolder();
    void replacingFigureDeletesOnlyInProjectFolder();
    void pdfReadsOnlyItsOwnProjectFolder();
    void pdfReadsTheFolderItIsGiven_data();
    void pdfReadsTheFolderItIsGiven();

private:
    std::unique_ptr<TestEnv> env;
};

void TstMdPaths::init() {
    env = std::make_unique<TestEnv>();
    QVERIFY(env->startDataModule());
}

void TstMdPaths::cleanup() {
    env.reset();
}

void TstMdPaths::isInside_data() {
    QTest::addColumn<QString>("path"); // below the temporary folder
    QTest::addColumn<bool>("inside");  // inside its "pro" folder
    QTest::newRow("file in the folder") << "pro/a.png" << true;
    QTest::newRow("file in a subfolder") << "pro/sub/a.png" << true;
    QTest::newRow("missing file in the folder") << "pro/nada.png" << true;
    QTest::newRow("the folder itself") << "pro" << false;
    QTest::newRow("dot-dot out") << "pro/../fuera.png" << false;
    QTest::newRow("dot-dot out and back") << "pro/../pro/a.png" << true;
    QTest::newRow("neighbour with the same start") << "pro2/a.png" << false;
    QTest::newRow("link inside leading out") << "pro/enlace.png" << false;
    QTest::newRow("file below a linked folder leading out") << "pro/carpeta/fuera.png" << false;
}

void TstMdPaths::isInside() {
    QFETCH(QString, path);
    QFETCH(bool, inside);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("pro/a.png"), "a");
    WriteBytes(dir.filePath("pro/sub/a.png"), "a");
    WriteBytes(dir.filePath("pro2/a.png"), "a");
    WriteBytes(dir.filePath("fuera.png"), "secreto");
    QVERIFY(QFile::link(dir.filePath("fuera.png"), dir.filePath("pro/enlace.png")));
    QVERIFY(QFile::link(dir.path(), dir.filePath("pro/carpeta")));
    QCOMPARE(SafePath::IsInside(dir.filePath("pro"), dir.path() + "/" + path), inside);
    QCOMPARE(SafePath::IsInside(dir.filePath("pro") + "/", dir.path() + "/" + path), inside);
    QVERIFY(!SafePath::IsInside(dir.filePath("pro"), path)); // relative: never
}

// A section whose pictures name files anywhere: only those of the project
// folder and the program's image and drawing folders reach the export
// folder, the others are left out with a warning and no byte of them is written.
void TstMdPaths::markdownCopiesOnlyAllowedPictures() {
    QTemporaryDir dir;
    const QString pro = dir.filePath("data/Pro/P0001/"), img = dir.filePath("data/Img/"),
                  draw = dir.filePath("data/Draw/"), out = dir.filePath("export");
    const QByteArray canary = "CANARIO-clave-privada-7f3a";
    WriteBytes(dir.filePath("home/.ssh/id_rsa"), canary);
    WriteBytes(dir.filePath("data/Pro/P0002/ajena.png"), canary + "-otro-proyecto");
    WriteBytes(dir.filePath("data/DB/murelo.db"), canary + "-base-de-datos");
    WriteImage(pro + "I00001.png", Qt::red);
    WriteImage(img + "logo.png", Qt::blue);
    WriteImage(draw + "Export/D00003.png", Qt::green);
    QVERIFY(QFile::link(dir.filePath("home/.ssh/id_rsa"), pro + "enlace.png"));
    const QString key = dir.filePath("home/.ssh/id_rsa");
    const QStringList hostile = {
        "file://" + key,
        QUrl::fromLocalFile(key).toString(QUrl::FullyEncoded).replace("/.ssh/", "/%2Essh/"),
        key,
        "../../../home/.ssh/id_rsa",
        "..\\..\\..\\home\\.ssh\\id_rsa",
        pro + "../../../home/.ssh/id_rsa",
        "../P0002/ajena.png",
        dir.filePath("data/DB/murelo.db"),
        "enlace.png",
        "file:///etc/passwd",
    };
    QString html = "<p>Figuras del manual</p>"
                   "<p><img src=\"I00001.png\" alt=\"propia\"><img src=\"" + img + "logo.png\" alt=\"logo\">"
                   "<img src=\"" + QUrl::fromLocalFile(draw + "Export/D00003.png").toString() + "\" alt=\"dibujo\"></p>";
    for (const QString& src : hostile)
        html += "<p>x <img src=\"" + src.toHtmlEscaped() + "\" alt=\"h\"></p>";
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME) VALUES (1,'Manual')");
    Section(1, 1, "Figuras", html);
    TMarkdownOptions options;
    options.projectFolder = pro;
    options.pictureFolders = {img, draw};
    QStringList warnings;
    QVERIFY(TExportMarkdown::Proyecto(DM->Db(), 1, out, warnings, options));

    const QMap<QString, QByteArray> files = FilesBelow(out);
    QCOMPARE(files.keys(), (QStringList{"01-figuras.md", "images/D00003.png", "images/I00001.png",
                                        "images/logo.png", "index.md"}));
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        QVERIFY2(!it.value().contains("CANARIO") && !it.value().contains("root:"), qPrintable(it.key()));
    QCOMPARE(files.value("images/I00001.png"), ReadAll(pro + "I00001.png"));
    const QString md = QString::fromUtf8(files.value("01-figuras.md"));
    QVERIFY2(md.contains("![propia](images/I00001.png)![logo](images/logo.png)![dibujo](images/D00003.png)"),
             qPrintable(md));
    QVERIFY2(!md.contains("id_rsa") && !md.contains("ajena") && !md.contains("passwd") && !md.contains("enlace"),
             qPrintable(md));
    QCOMPARE(warnings.size(), hostile.size());
    for (qsizetype i = 0; i < hostile.size(); ++i)
        QVERIFY2(warnings.at(i).contains("fuera de la carpeta del proyecto"), qPrintable(warnings.at(i)));
}

void TstMdPaths::dataTableImageStaysInProjectFolder() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Pro/P0001/");
    WriteBytes(folder + "foto.png", "x");
    WriteBytes(dir.filePath("Pro/P0002/ajena.png"), "y");
    WriteBytes(dir.filePath("secreto.png"), "z");
    const QString templ = QString(R"({"flds":[{"id":"IMG","ti":"Foto","ty":9}],"data":[{"IMG":"foto.png"},)"
                                  R"({"IMG":"../P0002/ajena.png"},{"IMG":"../../secreto.png"},{"IMG":"%1"}]})")
                              .arg(dir.filePath("secreto.png"));
    JsonValue view = Json::parseObject(R"({"ver":1,"title":"","showtitle":false,"columns":[{"id":"IMG","style":{}}],"data":{}})");
    DataTables::TableRenderContext ctx;
    ctx.projectFolder = folder;
    const QString html = DataTables::GetTableHtml(1, view, Json::parseObject(templ), ctx);
    QCOMPARE(html.count("<img "), 1);
    QVERIFY2(html.contains("<img src=\"" + folder + "foto.png\">"), qPrintable(html));
    QVERIFY(!html.contains("ajena") && !html.contains("secreto"));
}

void TstMdPaths::headerImageStaysInProjectFolder() {
    const QString folder = QStringLiteral("/datos/Pro/P0001/");
    auto html = [&](const QString& image) {
        JsonValue band = Json::parseObject(R"({"visible":true,"pospage":-1,"postitle":-1,"posautor":-1,)"
                                           R"("posimage":0,"postext":-1,"wdimage":20,"wimage":20,"himage":8})");
        band["image"] = image.toStdString();
        HeadFoot::TBandContext ctx;
        ctx.projectFolder = folder;
        return HeadFoot::Html(band, ctx);
    };
    QVERIFY(html("logo.png").contains("<img src=\"/datos/Pro/P0001/logo.png\""));
    for (const char* bad : {"../P0002/logo.png", "../../../home/u/.ssh/id_rsa", "/etc/passwd", "sub/../../x.png"}) {
        const QString h = html(bad);
        QVERIFY2(!h.contains("<img"), qPrintable(QString(bad) + ": " + h));
        QVERIFY2(h.contains("<td class=\"headImage\"></td>"), qPrintable(h));
    }
}

// The figure's stored name is the one to replace; a crafted name that leads
// out of the project folder must not make the replacement delete that file.
void TstMdPaths::replacingFigureDeletesOnlyInProjectFolder() {
    QTemporaryDir dir;
    const QString folder = dir.filePath("Pro/P0001/");
    WriteBytes(dir.filePath("importante.txt"), "no borrar");
    WriteBytes(dir.filePath("nueva.png"), "nueva");
    WriteBytes(folder + "I00002.jpg", "vieja");
    QString error;
    // "../../importante.txt" as FIGURES.NAME, joined to the folder as the editor does.
    auto name = SectionInsert::CopyPictureIn(dir.filePath("nueva.png"), folder, 7, folder + "../../importante.txt",
                                             &error);
    QVERIFY2(name.has_value(), qPrintable(error));
    QCOMPARE(*name, QStringLiteral("I00007.png"));
    QCOMPARE(ReadAll(dir.filePath("importante.txt")), QByteArray("no borrar"));
    QCOMPARE(ReadAll(folder + "I00007.png"), QByteArray("nueva"));
    // A link in the folder that leads out: the file it points to stays too.
    QVERIFY(QFile::link(dir.filePath("importante.txt"), folder + "I00008.png"));
    name = SectionInsert::CopyPictureIn(dir.filePath("nueva.png"), folder, 9, folder + "I00008.png", &error);
    QVERIFY(name.has_value());
    QCOMPARE(ReadAll(dir.filePath("importante.txt")), QByteArray("no borrar"));
    // The figure's own former file inside the folder is replaced.
    name = SectionInsert::CopyPictureIn(dir.filePath("nueva.png"), folder, 2, folder + "I00002.jpg", &error);
    QVERIFY(name.has_value());
    QVERIFY(!QFileInfo::exists(folder + "I00002.jpg"));
    QCOMPARE(ReadAll(folder + "I00002.png"), QByteArray("nueva"));
}

// The PDF of project 1 shows its own picture and a picture of the program's
// image folder; a picture of project 2's folder is not read.
void TstMdPaths::pdfReadsOnlyItsOwnProjectFolder() {
    if (!QFileInfo::exists("/usr/bin/python3")) QSKIP("no Python to run the page layout");
    const QString own = ProjectsCore::Folder(Opciones.pathPro, 1),
                  other = ProjectsCore::Folder(Opciones.pathPro, 2);
    WriteImage(own + "I00001.png", Qt::red);
    WriteImage(Opciones.pathImg + "logo.png", Qt::blue);
    WriteImage(other + "I00005.png", Qt::green);
    auto img = [](const QString& path) { return "<img style=\"width:3cm;height:3cm\" src=\"" + path + "\">"; };
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML,CSS) VALUES (1,'Uno','<html><body><p>Uno</p>" +
         img(own + "I00001.png") + img(Opciones.pathImg + "logo.png") + img(other + "I00005.png") +
         img(QUrl::fromLocalFile(other + "I00005.png").toString()) + "','')");
    QTemporaryDir dir;
    const QString file = dir.filePath("uno.pdf");
    const Paged::Outcome o =
        ProjectDoc::WriteProjectPdf(DM->Db(), 1, ProjectsCore::Folder(Opciones.pathPro, 1), file, {});
    if (o.failure == Paged::Failure::EngineMissing) QSKIP("the page layout engine is not installed");
    QVERIFY2(o.ok(), qPrintable(o.detail));
    const QByteArray pdf = ReadAll(file);
    QVERIFY(PdfShowsColour(pdf, Qt::red));
    QVERIFY(PdfShowsColour(pdf, Qt::blue));
    QVERIFY(!PdfShowsColour(pdf, Qt::green));
}

// The layout of a project's PDF reads the project folder it is handed, as a
// job started from the window copies it, and not the folder of all projects as
// it is when the layout runs: the window may open other data meanwhile.
void TstMdPaths::pdfReadsTheFolderItIsGiven_data() {
    QTest::addColumn<bool>("generate"); // the export builds the document first
    QTest::newRow("stored document") << false;
    QTest::newRow("document built by the export") << true;
}

void TstMdPaths::pdfReadsTheFolderItIsGiven() {
    QFETCH(bool, generate);
    if (!QFileInfo::exists("/usr/bin/python3")) QSKIP("no Python to run the page layout");
    const QString given = ProjectsCore::Folder(Opciones.pathPro, 1);
    WriteImage(given + "I00001.png", Qt::red);
    Exec("INSERT INTO PROJECTS (IDPROJECT,NAME,HTML,CSS) VALUES (1,'Uno',"
         "'<html><body><p>Uno</p><img style=\"width:3cm;height:3cm\" src=\"I00001.png\"></body></html>','')");
    Section(1, 1, "Uno", "<p>Uno</p><img style=\"width:3cm;height:3cm\" src=\"I00001.png\">");
    // The folder of all projects changes after the work was handed its folder.
    const QString root = Opciones.pathPro;
    QTemporaryDir elsewhere;
    Opciones.pathPro = elsewhere.path() + "/";
    QTemporaryDir dir;
    const QString file = dir.filePath("uno.pdf");
    Paged::Outcome o;
    if (generate)
        o = ProjectDoc::ExportProjectPdf(DM->Db(), 1, given, true, JsonValue::object(), JsonValue::object(),
                                         file)
                .paged;
    else
        o = ProjectDoc::WriteProjectPdf(DM->Db(), 1, given, file);
    Opciones.pathPro = root;
    if (o.failure == Paged::Failure::EngineMissing) QSKIP("the page layout engine is not installed");
    QVERIFY2(o.ok(), qPrintable(o.detail));
    QVERIFY(PdfShowsColour(ReadAll(file), Qt::red));
}

QTEST_GUILESS_MAIN(TstMdPaths)
#include "tst_md_paths.moc"
