#pragma once
// Draws formulas: MathML in, SVG out. The section editor's web view and the
// page layout do not draw MathML, so a hidden page runs the system's MathJax
// on each formula (MathML input, SVG output, every drawing standalone with
// its own glyphs). The formula is handed over as the text of a "math/mml"
// script element, which MathJax parses as XML: nothing in it is ever read as
// HTML or run. The page can reach nothing but its own files.
#include <QHash>
#include <QObject>
#include <QString>

class QWebEnginePage;

class TFormulaRenderer : public QObject {
    Q_OBJECT
public:
    // The one renderer of the program (made on first use).
    static TFormulaRenderer& Instance();
    // Where MathJax is looked for.
    static QString MathJaxFile();
    static bool Available();

    // The SVG markup of a formula; "" when it cannot be drawn (MathJax
    // missing, MathML it cannot read, no answer in time). errorText tells why.
    // Waits for the drawing while the program's events go on.
    QString Svg(const QString& mathml, QString* errorText = nullptr, int timeoutMs = 20000);
    // As Svg, and keeps the drawing in the project folder for printing.
    QString SvgKept(const QString& mathml, const QString& projectFolder);

private:
    explicit TFormulaRenderer(QObject* parent = nullptr);
    bool waitLoaded(int timeoutMs);
    QWebEnginePage* m_page = nullptr;
    bool m_loaded = false;
    bool m_failed = false;
    int m_serial = 0;
    QHash<QString, QString> m_done; // drawings of this run, by MathML
};
