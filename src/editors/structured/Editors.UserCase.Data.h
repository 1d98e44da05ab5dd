#pragma once
// The rows behind the use-case editor: the use cases of one section with
// their steps and include/extend links, the project's actors and the
// section's use-case diagrams, as queries with the data module's SQL and
// handlers. The section and project are given, never read from elsewhere:
// new use cases and diagrams get the section, new actors the project, new
// steps and links the current use case.
#include "foundation/UTypes.h"
#include "platform/Query.h"

#include <QObject>
#include <functional>

class SqlDatabase;

class TUseCaseData : public QObject {
    Q_OBJECT
public:
    explicit TUseCaseData(SqlDatabase& db, QObject* parent = nullptr);
    ~TUseCaseData() override;

    // Opens the actors of the project, the use cases of the section (with
    // their details) and the section's diagrams.
    void Open(int idProject, int idSection);
    // Posts pending edits, then closes every query.
    void Close();
    // Posts every query that is editing or inserting: use case, diagram,
    // include, extend, step.
    void PostPending();

    int ProjectId() const { return m_idProject; }
    int SectionId() const { return m_idSection; }
    int CurrentUseCaseId() const;
    int CurrentDiagramId() const;

    // Deletes the current use case with its steps, links and exceptions, and
    // the links of other use cases to it (one transaction). False without one.
    bool DeleteCurrentUseCase();
    // Deletes the current diagram row and its picture in projectFolder. False without one.
    bool DeleteCurrentDiagram(const QString& projectFolder);

    // The picture of diagram row id: folder + "USC" + id + ".png".
    static QString ImageFile(const QString& projectFolder, int idUseCaseDraw);

    Query* QyActors;
    Query* QyUseCase;
    Query* QyOtherUseCase;
    Query* QyIncUseCase;
    Query* QyExtUseCase;
    Query* QySequence;
    Query* QyUseCaseDraw;

    // Diagram rows: aTipo 0 before leaving a row, 1 after reaching one, 2
    // before inserting, 3 after opening; aValue the diagram id.
    TCambioRegistro OnCambioRegistro;
    // State changes of the use-case and diagram queries.
    std::function<void(QObject* sender)> OnChangeUseCase;
    std::function<void(QObject* sender)> OnChangeDiagram;

private:
    Query* make(const QString& name, const QStringList& sql, const QString& table, const QString& key);
    void wire();
    void reopenOthers();
    static void reposition(Query* q, const QString& condition);

    SqlDatabase& m_db;
    int m_idProject = 0;
    int m_idSection = 0;
};
