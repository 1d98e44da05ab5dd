/*
 * Builds the seven Query objects of the use-case editor and ties them together through Query's
 * callbacks. The step, include and extend queries are details of QyUseCase, linked on IDUSECASE
 * through setMaster. Include and extend links and steps show names through lookups into
 * QyOtherUseCase and QyActors. Open must be given the project and section before new rows are
 * made, because the OnNewRecord handlers copy m_idProject, m_idSection or the current use case id
 * into them. Diagram row movements are reported through OnCambioRegistro, and state changes
 * through OnChangeUseCase and OnChangeDiagram.
 */
#include "editors/structured/Editors.UserCase.Data.h"

#include "platform/Sqlite.h"

#include <QFile>

namespace {
// Insert counts as editing too, since both states hold a row that has not been posted.
bool editing(const Query* q) {
    return q->State() == QueryState::Edit || q->State() == QueryState::Insert;
}

// Gives 0 for a closed or empty query, so 0 always stands for no current row.
int currentId(Query* q, const char* field) {
    return q->Active() && !q->IsEmpty() ? static_cast<int>(q->FieldByName(QString::fromLatin1(field)).asInteger())
                                        : 0;
}
} // namespace

TUseCaseData::TUseCaseData(SqlDatabase& db, QObject* parent) : QObject(parent), m_db(db) {
    // Conditions such as IDPROJECT = 0 only fill the condition slot. Open and reopenOthers replace
    // them through setSqlLine(2, ...) before real rows are wanted.
    QyActors = make(QStringLiteral("QyActors"), {"SELECT * FROM ACTORS", "WHERE", "IDPROJECT = 0 "},
                    QStringLiteral("ACTORS"), QStringLiteral("IDACTOR"));
    QyUseCase = make(QStringLiteral("QyUseCase"), {"SELECT * FROM USECASE", "WHERE", "IDUSECASE = 0"},
                     QStringLiteral("USECASE"), QStringLiteral("IDUSECASE"));
    QyOtherUseCase =
        make(QStringLiteral("QyOtherUseCase"), {"SELECT IDUSECASE,CODE,NAME FROM USECASE", "WHERE", "IDUSECASE <> 0"},
             QStringLiteral("USECASE"), QStringLiteral("IDUSECASE"));
    // The include, extend and step queries carry the :IDUSECASE parameter in their SQL. setMaster
    // below ties it to IDUSECASE of the current use case.
    QyIncUseCase = make(QStringLiteral("QyIncUseCase"), {"SELECT * FROM INCUSCASE", "WHERE IDUSECASE = :IDUSECASE"},
                        QStringLiteral("INCUSCASE"), QStringLiteral("IDINCUSCASE"));
    QyExtUseCase = make(QStringLiteral("QyExtUseCase"), {"SELECT * FROM EXTUSCASE", "WHERE IDUSECASE = :IDUSECASE"},
                        QStringLiteral("EXTUSCASE"), QStringLiteral("IDEXTUSCASE"));
    QySequence =
        make(QStringLiteral("QySequence"), {"SELECT * FROM SEQUEUSCASE", "WHERE", "IDUSECASE = :IDUSECASE"},
             QStringLiteral("SEQUEUSCASE"), QStringLiteral("IDSEQUEUSCASE"));
    QyUseCaseDraw = make(QStringLiteral("QyUseCaseDraw"), {"SELECT * FROM USECASEDRAW", "WHERE", "IDSECTION = 0"},
                         QStringLiteral("USECASEDRAW"), QStringLiteral("IDUSECASEDRAW"));
    for (Query* q : {QyIncUseCase, QyExtUseCase, QySequence})
        q->setMaster(QyUseCase, QStringLiteral("IDUSECASE"), QStringLiteral("IDUSECASE"));
    // Include and extend rows get the linked use case's NAME from QyOtherUseCase; step rows get
    // the actor's NAME from QyActors.
    for (Query* q : {QyIncUseCase, QyExtUseCase})
        q->addLookupField(QStringLiteral("USERCASE"), QyOtherUseCase, QStringLiteral("IDUSECASE"),
                          QStringLiteral("NAME"), QStringLiteral("LINKUSERCASE"));
    QySequence->addLookupField(QStringLiteral("ACTOR"), QyActors, QStringLiteral("IDACTOR"), QStringLiteral("NAME"),
                               QStringLiteral("IDACTOR"));
    wire();
}

TUseCaseData::~TUseCaseData() {
    // Queries are children of this object; nothing may notify a gone listener.
    OnCambioRegistro = {};
    OnChangeUseCase = {};
    OnChangeDiagram = {};
}

Query* TUseCaseData::make(const QString& name, const QStringList& sql, const QString& table, const QString& key) {
    auto* q = new Query(&m_db, name, this);
    q->SQL = sql;
    q->setUpdateTable(table, key);
    return q;
}

// The query is closed, given its new condition and opened again, so its rows always match the
// condition just set.
void TUseCaseData::reposition(Query* q, const QString& condition) {
    q->Close();
    q->setSqlLine(2, condition);
    q->Open();
}

void TUseCaseData::reopenOthers() {
    // Without a current use case there is no id to leave out, and the list keeps its previous
    // rows. Example: section 7 with use case 12 current gives IDSECTION = 7 AND IDUSECASE <> 12,
    // so the list for links leaves out the current use case.
    if (QyUseCase->IsEmpty()) return;
    QyOtherUseCase->Close();
    QyOtherUseCase->setSqlLine(2, QStringLiteral("IDSECTION = ") + QString::number(m_idSection) +
                                      QStringLiteral(" AND IDUSECASE <> ") +
                                      QString::number(QyUseCase->FieldByName(QStringLiteral("IDUSECASE")).asInteger()));
    QyOtherUseCase->Open();
}

void TUseCaseData::wire() {
    QyActors->OnNewRecord = [this](Query& q) { q.FieldByName(QStringLiteral("IDPROJECT")).setValue(m_idProject); };
    QyUseCase->OnNewRecord = [this](Query& q) { q.FieldByName(QStringLiteral("IDSECTION")).setValue(m_idSection); };
    QyUseCaseDraw->OnNewRecord = [this](Query& q) {
        q.FieldByName(QStringLiteral("IDSECTION")).setValue(m_idSection);
    };
    for (Query* q : {QyIncUseCase, QyExtUseCase, QySequence}) {
        q->OnNewRecord = [this](Query& d) {
            d.FieldByName(QStringLiteral("IDUSECASE")).setValue(currentId(QyUseCase, "IDUSECASE"));
        };
        // A detail row needs a stored use case: post a pending one, refuse without one.
        q->BeforeInsert = [this](Query&) {
            if (editing(QyUseCase)) QyUseCase->Post();
            if (!QyUseCase->Active() || QyUseCase->IsEmpty()) Query::Abort();
        };
    }
    // Whenever a use case becomes current, by opening or by scrolling, the list of others is
    // rebuilt without it, and the include and extend details that are open are refreshed.
    auto afterOpenOrScroll = [this](Query& uc) {
        if (uc.IsEmpty()) return;
        reopenOthers();
        if (QyIncUseCase->Active()) QyIncUseCase->Refresh();
        if (QyExtUseCase->Active()) QyExtUseCase->Refresh();
    };
    QyUseCase->AfterOpen = afterOpenOrScroll;
    QyUseCase->AfterScroll = afterOpenOrScroll;
    // After an insert starts, the list of others is rebuilt against the new current row.
    QyUseCase->AfterInsert = [this](Query&) { reopenOthers(); };

    // After opening, the id is sent even when it is 0 (no diagram row). The other three notices
    // are skipped when there is no diagram id.
    QyUseCaseDraw->AfterOpen = [this](Query& q) {
        if (OnCambioRegistro) OnCambioRegistro(3, currentId(&q, "IDUSECASEDRAW"));
    };
    QyUseCaseDraw->AfterScroll = [this](Query& q) {
        const int id = currentId(&q, "IDUSECASEDRAW");
        if (id > 0 && OnCambioRegistro) OnCambioRegistro(1, id);
    };
    QyUseCaseDraw->BeforeInsert = [this](Query& q) {
        const int id = currentId(&q, "IDUSECASEDRAW");
        if (id > 0 && OnCambioRegistro) OnCambioRegistro(2, id);
    };
    // Reports the row about to be left while it is still the current one.
    QyUseCaseDraw->BeforeScroll = [this](Query& q) {
        const int id = currentId(&q, "IDUSECASEDRAW");
        if (id > 0 && OnCambioRegistro) OnCambioRegistro(0, id);
    };
    QyUseCase->OnStateChange = [this](Query&) {
        if (OnChangeUseCase) OnChangeUseCase(QyUseCase);
    };
    QyUseCaseDraw->OnStateChange = [this](Query&) {
        if (OnChangeDiagram) OnChangeDiagram(QyUseCaseDraw);
    };
}

// QyUseCase opens before the queries whose :IDUSECASE it supplies. Its AfterOpen finds the include
// and extend queries still closed and skips refreshing them, so they are opened here afterwards.
void TUseCaseData::Open(int idProject, int idSection) {
    m_idProject = idProject;
    m_idSection = idSection;
    reposition(QyActors, QStringLiteral("IDPROJECT = ") + QString::number(idProject));
    reposition(QyUseCase, QStringLiteral("IDSECTION = ") + QString::number(idSection));
    QySequence->Open();
    reposition(QyUseCaseDraw, QStringLiteral("IDSECTION = ") + QString::number(idSection));
    QyIncUseCase->Open();
    QyExtUseCase->Open();
}

void TUseCaseData::PostPending() {
    // QyUseCase is posted before the detail queries that belong to it.
    for (Query* q : {QyUseCase, QyUseCaseDraw, QyIncUseCase, QyExtUseCase, QySequence})
        if (q->Active() && editing(q)) q->Post();
}

void TUseCaseData::Close() {
    PostPending();
    // The detail queries close before their master use case, and QyOtherUseCase, the lookup
    // source, closes last.
    for (Query* q : {QySequence, QyIncUseCase, QyExtUseCase, QyActors, QyUseCase, QyUseCaseDraw, QyOtherUseCase})
        q->Close();
}

int TUseCaseData::CurrentUseCaseId() const {
    return currentId(QyUseCase, "IDUSECASE");
}

int TUseCaseData::CurrentDiagramId() const {
    return currentId(QyUseCaseDraw, "IDUSECASEDRAW");
}

bool TUseCaseData::DeleteCurrentUseCase() {
    if (!QyUseCase->Active() || QyUseCase->IsEmpty()) return false;
    // A row still being inserted exists only in the query, so cancelling it counts as deleting it.
    if (QyUseCase->State() == QueryState::Insert) {
        QyUseCase->Cancel();
        return true;
    }
    // The id is read before Delete changes the current row.
    const int id = CurrentUseCaseId();
    {
        SqlTransaction tr(m_db);
        // Rows owned by the use case, and rows of other use cases that link to it through
        // LINKUSERCASE, are deleted in the same transaction as the use case row itself.
        for (const char* sql : {"DELETE FROM SEQUEUSCASE WHERE IDUSECASE = ?", "DELETE FROM INCUSCASE WHERE IDUSECASE = ?",
                                "DELETE FROM EXTUSCASE WHERE IDUSECASE = ?", "DELETE FROM HERUSCASE WHERE IDUSECASE = ?",
                                "DELETE FROM EXCEPUSCASE WHERE IDUSECASE = ?", "DELETE FROM INCUSCASE WHERE LINKUSERCASE = ?",
                                "DELETE FROM EXTUSCASE WHERE LINKUSERCASE = ?", "DELETE FROM HERUSCASE WHERE LINKUSERCASE = ?"}) {
            SqlStatement st = m_db.prepare(QString::fromLatin1(sql));
            st.bind(1, id);
            st.run();
        }
        QyUseCase->Delete();
        tr.commit();
    }
    // The current use case changed: its details and the lookup list follow.
    if (QyUseCase->IsEmpty()) {
        for (Query* q : {QyIncUseCase, QyExtUseCase, QySequence})
            if (q->Active()) q->Refresh();
    }
    return true;
}

bool TUseCaseData::DeleteCurrentDiagram(const QString& projectFolder) {
    if (!QyUseCaseDraw->Active() || QyUseCaseDraw->IsEmpty()) return false;
    if (QyUseCaseDraw->State() == QueryState::Insert) {
        QyUseCaseDraw->Cancel();
        return true;
    }
    // The id is taken before Delete, so it is the picture of the deleted row that is removed.
    const int id = CurrentDiagramId();
    QyUseCaseDraw->Delete();
    QFile::remove(ImageFile(projectFolder, id));
    return true;
}

QString TUseCaseData::ImageFile(const QString& projectFolder, int idUseCaseDraw) {
    // projectFolder is joined as given, with no separator added: a folder path ending in a slash
    // and id 15 give that path followed by USC15.png.
    return projectFolder + QStringLiteral("USC") + QString::number(idUseCaseDraw) + QStringLiteral(".png");
}
