#pragma once
// One HTML fragment (a section's stored HTML) turned into Markdown: headings,
// paragraphs, lists, pipe tables, fenced code, block quotes, emphasis, links
// and pictures. Pictures with a local file are copied into the export's
// images folder once each, under a free name; what goes wrong with them is
// added to the warnings and does not stop the conversion.
#include <QHash>
#include <QString>
#include <QStringList>

class HtmlNode;

class THtmlAMarkdown {
public:
    // aBaseImg: folder of relative picture paths (the project's folder).
    // aDestinoImg: folder the pictures are copied into; empty: none are copied.
    // aRelImg: prefix of picture references in the Markdown ("images/").
    // aCopiadas: pictures copied so far, lower-case file name in the images
    // folder -> source path; shared by every section of one export.
    // aAvisos: warnings for the user. Neither is owned.
    THtmlAMarkdown(const QString& aBaseImg, const QString& aDestinoImg, const QString& aRelImg,
                   QHash<QString, QString>& aCopiadas, QStringList& aAvisos);

    // The Markdown of aHtml, parsed as the children of a div element. Throws
    // HtmlTooDeepError for markup nested too deep to be parsed.
    QString Convierte(const QString& aHtml);

    // Whitespace runs (tab, LF, CR, blank, no-break space) as one blank.
    static QString ColapsaEspacios(const QString& s);
    // A backslash before each character that Markdown would take as markup.
    static QString EscapaMarkdown(const QString& s);

private:
    void Nodo(const HtmlNode* n, const QString& p);
    void Hijos(const HtmlNode* n, const QString& p);
    void Parrafo(const QString& x, const QString& p);
    void Bloque(const QString& line);
    void BloqueCodigo(const HtmlNode* n, const QString& p);
    void Lista(const HtmlNode* n, const QString& p, bool ordered);
    void Tabla(const HtmlNode* n, const QString& p);
    QString EnLinea(const HtmlNode* n, bool skipLists);
    void EnLineaA(const HtmlNode* n, bool skipLists, QString& out);
    QString TextoCelda(const HtmlNode* cell);
    QString Imagen(const HtmlNode* img);

    QString fMd;
    QString fBaseImg;
    QString fDestinoImg;
    QString fRelImg;
    QHash<QString, QString>& fCopiadas;
    QStringList& fAvisos;
    bool fHayContenido = false;
};
