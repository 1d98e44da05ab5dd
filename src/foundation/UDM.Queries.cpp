// The queries of the data module and their handlers: foreign keys of new rows,
// the use-case detail queries kept in step with the current use case, the
// diagram-row notifications and the document-change flags.
#include "foundation/UDM.h"

// Builds a query on the module's connection with the module as its Qt parent, and adds it to
// m_queries so that CloseQueries reaches it. An empty table name leaves the query without an
// update table, as with FDQy and FDQy2, which also start with no SQL.
Query* TDM::makeQuery(const QString& name, const QStringList& sql, const QString& table, const QString& key) {
    auto* q = new Query(&m_db, name, this);
    q->SQL = sql;
    if (!table.isEmpty()) q->setUpdateTable(table, key);
    m_queries << q;
    return q;
}

void TDM::CreateQueries() {
    FDQy = makeQuery("FDQy", {}, {}, {});
    FDQy2 = makeQuery("FDQy2", {}, {}, {});
    QyCate = makeQuery("QyCate", {"SELECT * FROM CATCODE ORDER BY NAME"}, "CATCODE", "IDCATCODE");
    QyCatDraw = makeQuery("QyCatDraw", {"SELECT * FROM CATDRAW ORDER BY NAME"}, "CATDRAW", "IDCATDRAW");
    QyCatProject =
        makeQuery("QyCatProject", {"SELECT * FROM CATPROJECT ORDER BY NAME"}, "CATPROJECT", "IDCATPROJECT");
    QyTask = makeQuery("QyTask", {"SELECT * FROM TASK ORDER BY NAME"}, "TASK", "IDTASK");
    // Only these four catalog queries are set to UpdateWhere::AllColumns; every other query keeps
    // the Query default.
    for (Query* q : {QyCate, QyCatDraw, QyCatProject, QyTask})
        q->setUpdateWhere(UpdateWhere::AllColumns);
    // Each table query keeps its condition as a separate entry after "WHERE", at index 2 of the
    // SQL list, so that it can be replaced by line index, as reopenOthers does for QyOtherUseCase.
    QyCode = makeQuery("QyCode", {"SELECT * FROM CODE", "WHERE", "IDCODE = 0"}, "CODE", "IDCODE");
    QyDraw =
        makeQuery("QyDraw", {"SELECT * FROM DRAWS", "WHERE", "IDDRAW = 0 AND STYPE = 0"}, "DRAWS", "IDDRAW");
    QyProjects = makeQuery("QyProjects", {"SELECT * FROM PROJECTS", "WHERE", "IDPROJECT = 0 "}, "PROJECTS",
                           "IDPROJECT");
    QySections = makeQuery("QySections", {"SELECT * FROM SECTIONS", "WHERE", "IDSECTION = 0 "}, "SECTIONS",
                           "IDSECTION");
    QyFuncReq =
        makeQuery("QyFuncReq", {"SELECT * FROM FUNCREQ", "WHERE", "IDFUNCREQ = 0"}, "FUNCREQ", "IDFUNCREQ");
    QyFigures =
        makeQuery("QyFigures", {"SELECT * FROM FIGURES", "WHERE", "IDFIGURE = 0"}, "FIGURES", "IDFIGURE");
    QyGanttAct = makeQuery("QyGanttAct", {"SELECT * FROM GANTTACT", "WHERE", "IDGANTTACT = 0"}, "GANTTACT",
                           "IDGANTTACT");
    QyActors =
        makeQuery("QyActors", {"SELECT * FROM ACTORS", "WHERE", "IDPROJECT = 0 "}, "ACTORS", "IDACTOR");
    QyUseCase =
        makeQuery("QyUseCase", {"SELECT * FROM USECASE", "WHERE", "IDUSECASE = 0"}, "USECASE", "IDUSECASE");
    QyOtherUseCase =
        makeQuery("QyOtherUseCase", {"SELECT IDUSECASE,CODE,NAME FROM USECASE", "WHERE", "IDUSECASE <> 0"},
                  "USECASE", "IDUSECASE");
    // These detail queries filter on the :IDUSECASE parameter, and setMaster below ties them to
    // QyUseCase by IDUSECASE. Here "WHERE" and its condition share one entry, unlike QySequence.
    QyIncUseCase = makeQuery("QyIncUseCase", {"SELECT * FROM INCUSCASE", "WHERE IDUSECASE = :IDUSECASE"},
                             "INCUSCASE", "IDINCUSCASE");
    QyExtUseCase = makeQuery("QyExtUseCase", {"SELECT * FROM EXTUSCASE", "WHERE IDUSECASE = :IDUSECASE"},
                             "EXTUSCASE", "IDEXTUSCASE");
    QyHerUseCase = makeQuery("QyHerUseCase", {"SELECT * FROM HERUSCASE", "WHERE IDUSECASE = :IDUSECASE"},
                             "HERUSCASE", "IDHERUSCASE");
    QySequence = makeQuery("QySequence", {"SELECT * FROM SEQUEUSCASE", "WHERE", "IDUSECASE = :IDUSECASE"},
                           "SEQUEUSCASE", "IDSEQUEUSCASE");
    QyUseCaseDraw = makeQuery("QyUseCaseDraw", {"SELECT * FROM USECASEDRAW", "WHERE", "IDSECTION = 0"},
                              "USECASEDRAW", "IDUSECASEDRAW");
    QyCodePro =
        makeQuery("QyCodePro", {"SELECT * FROM CODEPRO", "WHERE", "IDCODEPRO = 0"}, "CODEPRO", "IDCODEPRO");
    QyReplaceTag = makeQuery("QyReplaceTag", {"SELECT * FROM REPLACETAG", "WHERE", "IDREPLACETAG = 0 "},
                             "REPLACETAG", "IDREPLACETAG");
    QyRepSection = makeQuery("QyRepSection", {"SELECT * FROM REPSECTION", "WHERE", "IDREPSECTION = 0 "},
                             "REPSECTION", "IDREPSECTION");
    QyTableData = makeQuery("QyTableData", {"SELECT * FROM TABLEDATA", "WHERE", "IDTABLEDATA = 0 "},
                            "TABLEDATA", "IDTABLEDATA");
    // QyTableData is the only query given excluded fields.
    QyTableData->setExcludedFields({"NAME"});
    QyGlossary = makeQuery("QyGlossary", {"SELECT * FROM GLOSSARY", "WHERE", "IDSECTION = 0 "}, "GLOSSARY",
                           "IDGLOSSARY");
    QyDoTask =
        makeQuery("QyDoTask", {"SELECT * FROM DOTASK", "WHERE", "IDDOTASK = 0 "}, "DOTASK", "IDDOTASK");
    QyDoTask->setRequired("HASDO");

    // Detail queries of the current use case and their looked-up names.
    for (Query* q : {QyIncUseCase, QyExtUseCase, QyHerUseCase, QySequence})
        q->setMaster(QyUseCase, "IDUSECASE", "IDUSECASE");
    // Only the three link tables look up the other use case's name. QySequence instead shows the
    // actor name from QyActors, found by IDACTOR.
    for (Query* q : {QyIncUseCase, QyExtUseCase, QyHerUseCase})
        q->addLookupField("USERCASE", QyOtherUseCase, "IDUSECASE", "NAME", "LINKUSERCASE");
    QySequence->addLookupField("ACTOR", QyActors, "IDACTOR", "NAME", "IDACTOR");

    // Handlers are wired only after every query pointer above is set, because the lambdas
    // dereference QyUseCase, QyOtherUseCase and the detail queries when they fire.
    WireQueryHandlers();
}

// Each Close is wrapped separately so that an exception from one query neither stops the rest from
// closing nor leaves this method; errors are discarded.
void TDM::CloseQueries() {
    for (Query* q : m_queries) {
        try {
            q->Close();
        } catch (...) {
        }
    }
}

namespace {
// Returns the current row's integer field, or 0 when q is closed or has no rows. For example, a
// closed QyUseCase gives a new detail row an IDUSECASE of 0.
int currentId(Query& q, const char* field) {
    return q.Active() && !q.IsEmpty() ? int(q.FieldByName(field).asInteger()) : 0;
}
} // namespace

void TDM::WireQueryHandlers() {
    // New rows take their foreign key from the module state at the moment they are created, not
    // when they are posted.
    QyActors->OnNewRecord = [this](Query& q) { q.FieldByName("IDPROJECT").setValue(m_state.CurProjectId); };
    QyUseCase->OnNewRecord = [this](Query& q) { q.FieldByName("IDSECTION").setValue(m_state.CurSectionId); };
    QyUseCaseDraw->OnNewRecord = [this](Query& q) { q.FieldByName("IDSECTION").setValue(m_state.CurSectionId); };

    for (Query* q : {QyIncUseCase, QyExtUseCase, QyHerUseCase, QySequence})
        q->OnNewRecord = [this](Query& d) {
            d.FieldByName("IDUSECASE").setValue(currentId(*QyUseCase, "IDUSECASE"));
        };

    // A detail row needs a stored use case: post a pending one, refuse without one.
    for (Query* q : {QyIncUseCase, QyExtUseCase, QySequence})
        q->BeforeInsert = [this](Query&) {
            // Posting first gives a new, still-unsaved use case its stored row before a detail row
            // refers to it. Query::Abort then cancels the insert when there is still no row.
            if (QyUseCase->State() == QueryState::Edit || QyUseCase->State() == QueryState::Insert)
                QyUseCase->Post();
            if (!QyUseCase->Active() || QyUseCase->IsEmpty()) Query::Abort();
        };

    auto reopenOthers = [this](Query& uc) {
        if (uc.IsEmpty()) return;
        QyOtherUseCase->Close();
        QyOtherUseCase->setSqlLine(2, "IDSECTION = " + QString::number(m_state.CurSectionId) + " AND IDUSECASE <> " +
                                          QString::number(uc.FieldByName("IDUSECASE").asInteger()));
        QyOtherUseCase->Open();
    };
    // Rebuilds the lookup list first, then refreshes the include and extend queries if they are
    // open. QyHerUseCase and QySequence are not refreshed here.
    auto afterOpenOrScroll = [this, reopenOthers](Query& uc) {
        if (uc.IsEmpty()) return;
        reopenOthers(uc);
        if (QyIncUseCase->Active()) QyIncUseCase->Refresh();
        if (QyExtUseCase->Active()) QyExtUseCase->Refresh();
    };
    QyUseCase->AfterOpen = afterOpenOrScroll;
    QyUseCase->AfterScroll = afterOpenOrScroll;
    QyUseCase->AfterInsert = reopenOthers;

    // OnCambioRegistro codes: 3 after open (sent even with id 0), 1 after a scroll, 2 before an
    // insert, 0 before a scroll. The last three are sent only for id > 0, and the "before" ones
    // report the row being left.
    QyUseCaseDraw->AfterOpen = [this](Query& q) {
        if (OnCambioRegistro) OnCambioRegistro(3, currentId(q, "IDUSECASEDRAW"));
    };
    QyUseCaseDraw->AfterScroll = [this](Query& q) {
        const int id = currentId(q, "IDUSECASEDRAW");
        if (id > 0 && OnCambioRegistro) OnCambioRegistro(1, id);
    };
    QyUseCaseDraw->BeforeInsert = [this](Query& q) {
        const int id = currentId(q, "IDUSECASEDRAW");
        if (id > 0 && OnCambioRegistro) OnCambioRegistro(2, id);
    };
    QyUseCaseDraw->BeforeScroll = [this](Query& q) {
        const int id = currentId(q, "IDUSECASEDRAW");
        if (id > 0 && OnCambioRegistro) OnCambioRegistro(0, id);
    };

    // Both state-change handlers pass QyUseCase, including the one for the diagram query.
    QyUseCase->OnStateChange = [this](Query&) {
        if (OnChangeUseCase) OnChangeUseCase(QyUseCase);
    };
    QyUseCaseDraw->OnStateChange = [this](Query&) {
        if (OnChangeDiagram) OnChangeDiagram(QyUseCase);
    };

    // These flags are only set in this file, never cleared.
    QyReplaceTag->AfterPost = [this](Query&) { m_state.fChangeRepTag = true; };
    QyFigures->AfterPost = [this](Query&) { m_state.fChangeFigure = true; };
}
