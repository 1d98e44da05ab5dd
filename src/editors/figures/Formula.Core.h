#pragma once
// Formulas of sections: a MathML "math" element kept as it is in the stored
// text, drawn as SVG (by the formula renderer of the editors) wherever it is
// shown. The drawings are kept in the project folder, one file per formula
// text, so that printing needs no drawing engine.
#include <QString>

namespace Formula {

// The text a new formula starts with.
QString EmptyFormula();
// The same formula as one text however the HTML around it was written
// (parsed and written again); "" when the text holds no math element.
QString Canonical(const QString& mathml);
// The file that keeps the drawing of a formula: folder + "formulas/" + the
// MD5 of its canonical text + ".svg".
QString DrawingFile(const QString& projectFolder, const QString& mathml);
// The kept drawing of a formula ("" when none was kept).
QString KeptDrawing(const QString& projectFolder, const QString& mathml);
// Keeps a drawing (written under a temporary name, then renamed). False when
// it could not be written.
bool KeepDrawing(const QString& projectFolder, const QString& mathml, const QString& svg);
// The MathML as the drawing engine reads it (XML): the HTML entities that
// the editor writes (&nbsp;) become character references.
QString AsXml(const QString& mathml);
// The drawing as every reader of it understands it: the glyph links
// (<use>) written as "xlink:href" with the xlink prefix declared on the
// root, whatever prefix the drawing engine gave them ("ns1:href" is read as
// a link by XML readers only; HTML pages, the page layout and the Qt SVG
// renderer drop it and draw the glyphs blank). A text that is no XML is
// given back as it is.
QString PortableSvg(const QString& svg);
// The SVG drawing of a formula as markup to place in a page: the XML
// declaration dropped.
QString InlineSvg(const QString& svg);

// For printing: every math element of html that has a kept drawing is
// replaced by that drawing (a span of class "formula" holding the SVG); a
// formula without one stays as it is.
QString WithDrawings(const QString& html, const QString& projectFolder);

} // namespace Formula
