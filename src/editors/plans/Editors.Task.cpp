/*
 * Builds the task dialog's controls and layout, fills them from a stored or a new task, and reads
 * them back into a TTodoTask. Iniciar must run before Values, because Values starts from the task
 * that Iniciar keeps. The Save button only accepts the dialog, and the caller reads the result
 * afterwards. Cancel and the unsaved-changes guard decide whether edits may be dropped.
 */
#include "editors/plans/Editors.Task.h"

#include "editors/shared/Editors.DateField.h"
#include "editors/shared/Color.Button.h"
#include "editors/shared/Editors.Unsaved.h"
#include "foundation/UDM.h"
#include "foundation/Utils.h"
#include "platform/Formats.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString lng(const char* id) {
    // When DM is null the id itself is returned as the text, so the dialog can still be built and
    // labelled.
    return DM ? DM->Lng(QString::fromLatin1(id)) : QString::fromLatin1(id);
}
} // namespace

TFAddTask::TFAddTask(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FAddTask"));
    setWindowTitle(lng("proTasks"));
    EdTitulo = new QLineEdit(this);
    EdTitulo->setObjectName(QStringLiteral("EdTitulo"));
    EdTitulo->setMaxLength(60);
    DTDateDo = new QDateTimeEdit(this);
    DTDateDo->setObjectName(QStringLiteral("DTDateDo"));
    // The field shows hours and minutes but no seconds, which is why Values rebuilds the time from
    // the shown hour and minute only.
    DateField::Setup(DTDateDo, QStringLiteral("dd/MM/yyyy HH:mm"));
    ckHasDo = new QCheckBox(this);
    ckHasDo->setObjectName(QStringLiteral("ckHasDo"));
    ckHasDo->setText(lng("edgSetDateToDo"));
    if (DM) ckHasDo->setToolTip(DM->LngHint(QStringLiteral("edgSetDateToDo")));
    butColor = new TColorButton(this);
    butColor->setObjectName(QStringLiteral("butColor"));
    MemDescrip = new QPlainTextEdit(this);
    MemDescrip->setObjectName(QStringLiteral("MemDescrip"));

    auto* form = new QFormLayout;
    form->addRow(lng("hgrTitle"), EdTitulo);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(ckHasDo);
    dateRow->addWidget(DTDateDo, 1);
    form->addRow(lng("edgDateToDo"), dateRow);
    form->addRow(lng("fosColor"), butColor);
    form->addRow(lng("uscDescrip"), MemDescrip);

    butAceptar = new QPushButton(lng("praSave"), this);
    butAceptar->setObjectName(QStringLiteral("butAceptar"));
    butAceptar->setDefault(true);
    butCancelar = new QPushButton(lng("praCancel"), this);
    butCancelar->setObjectName(QStringLiteral("butCancelar"));
    connect(butAceptar, &QPushButton::clicked, this, &QDialog::accept);
    // Cancel closes the dialog only when UnsavedGuard::MayDiscard allows the edits to be dropped;
    // otherwise the dialog stays open.
    connect(butCancelar, &QPushButton::clicked, this, [this] {
        if (UnsavedGuard::MayDiscard(this)) reject();
    });
    // The guard is given a way to save, which is clicking Save, and that accepts the dialog.
    UnsavedGuard::Install(this, [this] { butAceptar->click(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(butAceptar);
    buttons->addWidget(butCancelar);

    auto* top = new QVBoxLayout(this);
    top->addLayout(form, 1);
    top->addLayout(buttons);
    setTabOrder(EdTitulo, ckHasDo);
    setTabOrder(ckHasDo, DTDateDo);
    setTabOrder(DTDateDo, butColor);
    setTabOrder(butColor, MemDescrip);
    resize(460, 320);
}

void TFAddTask::Iniciar(const QString& aTitle, bool esEdit, const TTodoTask& task) {
    // With esEdit false the task argument is ignored, and a new task is built from the proposed
    // title with the current day count as its due time.
    m_task = esEdit ? task : TodoTask::NewTask(aTitle, Clock::nowDays());
    EdTitulo->setText(m_task.Title);
    MemDescrip->setPlainText(m_task.Descrip);
    // Date and time set apart so that no time zone moves them.
    DTDateDo->setDateTime(QDateTime(DaysToDate(m_task.DateDo), DaysToTime(m_task.DateDo)));
    ckHasDo->setChecked(m_task.HasDo);
    // An edited task's stored colour goes through IntColorToCardinal, while a new task hands the
    // fixed value 0xFFFFFFFFu to the button instead of converting its own colour.
    butColor->SetValue(esEdit ? TUtils::IntColorToCardinal(m_task.Color) : 0xFFFFFFFFu);
}

TTodoTask TFAddTask::Values() const {
    // Copying m_task first keeps the fields that have no control here, namely Id, Tipo, ItemId and
    // Pos, exactly as Iniciar set them.
    TTodoTask t = m_task;
    t.Title = EdTitulo->text();
    t.Descrip = MemDescrip->toPlainText();
    // The field shows hours and minutes: what is stored is what was shown, never
    // the hidden seconds of the moment the task was started.
    const QTime shown = DTDateDo->time();
    // For example, if the field holds 14:30:42, the task stores 14:30:00.
    t.DateDo = DateTimeToDays(DTDateDo->date(), QTime(shown.hour(), shown.minute()));
    t.HasDo = ckHasDo->isChecked();
    t.Color = TUtils::CardinalToInt(butColor->Value());
    return t;
}

void TFAddTask::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // An empty title, as for a new task without a proposed title, takes the focus; otherwise the
    // description does, so typing continues there.
    if (EdTitulo->text().isEmpty())
        EdTitulo->setFocus();
    else
        MemDescrip->setFocus();
}
