#pragma once
// Test support: a stored diagram of one text block, and the text of the
// first block of a stored diagram.
#include "platform/diagram/Diagram.Scene.h"

#include <QByteArray>
#include <QString>

// A diagram with one rectangle whose text is `text`, as stored.
inline QByteArray OneBlockDiagram(const QString& text) {
    TDiagram d;
    DBlock* b = d.insertBlock(QStringLiteral("TRectangleBlock"), {60, 60});
    b->setGeometry({60, 60, 160, 80});
    b->cells[0].text = text;
    return d.save();
}

// The text of the first block of a stored diagram ("<none>" without one).
inline QString FirstBlockText(const QByteArray& drawing) {
    TDiagram d;
    d.load(drawing);
    const QList<QGraphicsItem*> cs = d.controls();
    if (cs.isEmpty() || cs.first()->type() != ctBlock) return QStringLiteral("<none>");
    return static_cast<DBlock*>(cs.first())->cells[0].text;
}
