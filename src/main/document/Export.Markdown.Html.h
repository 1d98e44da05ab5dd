#pragma once
// One HTML fragment (a section's stored HTML) turned into Markdown: headings,
// paragraphs, lists (with whatever blocks their items hold), pipe tables,
// fenced code, block quotes, emphasis, links and pictures. A table whose cells
// hold blocks (code, lists, tables) is written as an HTML table with the
// Markdown of each cell inside, so that no line or row is lost. Pictures with a
// local file inside the allowed folders are copied into the export's images
// folder once each, under a free name; an inline SVG drawing, and a formula
// as it is drawn in the document, are written there as picture files. What goes wrong with pictures is added to the warnings
// and does not stop the conversion.
#include "main/document/Export.Pictures.h"

#include <QHash>
#include <QString>
#include <QStringList>

class HtmlNode;

class THtmlAMarkdown {
public:
    // aBaseImg: folder of relative picture paths (the project's folder); its
    // pictures may be copied.
    // aDestinoImg: folder the pictures are copied into; empty: none are copied.
    // aRelImg: prefix of picture references in the Markdown ("images/").
    // aCopiadas: pictures copied so far, lower-case file name in the images
    // folder -> source path; shared by every section of one export.
    // aAvisos: warnings for the user. Neither is owned.
    THtmlAMarkdown(const QString& aBaseImg, const QString& aDestinoImg, const QString& aRelImg,
                   QHash<QString, QString>& aCopiadas, QStringList& aAvisos);

    // Further folders whose pictures may be copied (the program's image and
    // drawing folders). A picture anywhere else is left out with a warning.
    void SetCarpetasPermitidas(const QStringList& folders);

    // The caption labels of the next conversions: label element id -> the
    // text written in its place ("FgImg4" -> "Fig.1 "). A caption label not
    // in the map is left out.
    void SetEtiquetas(const QHash<QString, QString>& labels);

    // The Markdown of aHtml, parsed as the children of a div element. Throws
    // HtmlTooDeepError for markup nested too deep to be parsed.
    QString Convierte(const QString& aHtml);

    // Makes the pictures written so far durable (one sync of their folder's
    // disk); false with the reason in fallo.
    bool Sincroniza(QString* fallo = nullptr) { return fImagenes.Sync(fallo); }

    // Whitespace runs (tab, LF, CR, blank, no-break space) as one blank.
    static QString ColapsaEspacios(const QString& s);
    // A backslash before each character that Markdown would take as markup.
    static QString EscapaMarkdown(const QString& s);
    // A link or picture target as Markdown reads it whole: between angle
    // brackets when it holds blanks or parentheses.
    static QString Destino(const QString& target);

private:
    using Nodes = QList<const HtmlNode*>;

    void Nodo(const HtmlNode* n, const QString& p);
    void Hijos(const HtmlNode* n, const QString& p);
    void Secuencia(const Nodes& nodes, const QString& p);
    void Parrafo(const QString& x, const QString& p);
    void Bloque(const QString& text);
    QString SubBloques(const Nodes& nodes);
    void BloqueCodigo(const HtmlNode* n, const QString& p);
    void Lista(const HtmlNode* n, const QString& p, bool ordered);
    void Elemento(const HtmlNode* item, const Nodes& extra, const QString& p, const QString& marker);
    void Tabla(const HtmlNode* n, const QString& p);
    void TablaHtml(const Nodes& rows, const QString& p);
    QString EnLinea(const HtmlNode* n, bool skipLists);
    void EnLineaA(const HtmlNode* n, bool skipLists, QString& out);
    void EnLineaNodo(const HtmlNode* c, bool skipLists, QString& out);
    QString TextoCelda(const HtmlNode* cell);

    // Pictures (Export.Markdown.Pictures.cpp).
    QString Imagen(const HtmlNode* img);
    QString Dibujo(const HtmlNode* svg);
    QString Ecuacion(const HtmlNode* math);
    QString ArchivoSvg(const QString& prefix, const QByteArray& bytes, const QString& alt);

    QString fMd;
    TExportPictures fImagenes;
    QString fRelImg;
    QHash<QString, QString> fEtiquetas;
    QStringList& fAvisos;
    bool fHayContenido = false;
    QString fListaAnterior; // prefix and kind of the list just written, if the last block is one
};
