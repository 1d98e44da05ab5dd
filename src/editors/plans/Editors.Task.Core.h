#pragma once
// A to-do task as its dialog and the home page's task panel handle it.
#include <QString>

struct TTodoTask {
    int Id = 0;        // IDDOTASK, 0 for a task not stored yet
    int Tipo = 0;      // what it belongs to: 0 nothing, 1 project, 2 diagram, 3 code snippet
    int ItemId = 0;    // the id of that item, 0 for none
    qint32 Color = 0xFFFFFF; // 0x00BBGGRR
    QString Title;
    double DateDo = 0; // due date and time as a day count
    bool HasDo = false;
    QString Descrip;
    int Pos = 0;
};

namespace TodoTask {
// A new task: the proposed title, white, due now but without a date set.
TTodoTask NewTask(const QString& title, double now);
// The date shown on a task's tile: "dd-mm-yyyy" when it has a date, else empty.
QString DueText(const TTodoTask& task);
} // namespace TodoTask
