#pragma once
// The PDF of the last layout that numbered a project's document, kept so that
// an export of the same document writes it instead of laying it out again.
// It is kept with a key of everything the layout was made from: the text the
// engine is given, the style sheet, the options, and the size and time of
// every local file the text or the style sheet points to (pictures,
// drawings). Any difference, however small, means a new layout.
#include "platform/Paged.h"

#include <QByteArray>
#include <QString>

namespace ProjectDoc {

// The key of a layout of html (as handed to Paged::WritePdf) with css and options.
QByteArray LayoutKey(const QString& html, const QString& css, const Paged::Options& options);

// Keeps pdf as the layout of the project with key (the one kept before is dropped).
void KeepPdf(int projectId, const QByteArray& key, const QByteArray& pdf);
// The kept PDF when it is the project's and was made with the same key; empty otherwise.
QByteArray KeptPdf(int projectId, const QByteArray& key);
// Drops the kept PDF.
void ForgetKeptPdf();

} // namespace ProjectDoc
