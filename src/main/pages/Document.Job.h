#pragma once
// Long work on a project's document (assembly, regeneration, page layout, PDF)
// off the user-interface thread: the work runs on the thread pool with its own
// connection to the database while the progress box shows. The window keeps
// painting; its commands are disabled and its input blocked until the work
// ends. A cancel is honoured at the work's next step, before it stores
// anything; the stored document then stays as it was.
#include "main/document/Document.Generate.h"

#include <QString>
#include <functional>

class QWidget;
class SqlDatabase;

namespace DocumentJob {

struct Result {
    ProjectDoc::TGenerated generated; // what the work returned (when finished)
    bool finished = false;            // the work returned (it may still report a failed layout)
    QString error;                    // the message of an exception of the work
    bool cancelled() const { return finished && generated.cancelled; }
};

// job: the cancel question (cancelled) and the page progress (progress) of the
// box, for the page layout the work makes (merge them into its options).
using Work = std::function<ProjectDoc::TGenerated(SqlDatabase& db, const Paged::Options& job)>;

// The options with the job's cancel question and progress.
Paged::Options WithJob(Paged::Options options, const Paged::Options& job);

// Runs work on a connection to databasePath and waits for it while the events
// of the program go on; the box shows the page being laid out and has no time
// limit: a long layout ends when it is done or cancelled. window: the main window, whose actions are disabled meanwhile.
Result Run(QWidget* window, const QString& databasePath, const QString& title, Work work);

// Work counted in steps (the pictures of an export, ...): it tells how many
// it has done of how many (progress) and asks whether to stop (cancelled), both
// from its own thread.
struct Steps {
    std::function<bool()> cancelled;
    std::function<void(int done, int total)> progress;
};

struct StepsResult {
    bool finished = false; // the work returned (it may have stopped on a cancel)
    QString error;         // the message of an exception of the work
};

// Runs work off the window's thread as Run does, behind the progress box,
// which shows "done de total" once the work has told its total.
StepsResult RunSteps(QWidget* window, const QString& title, std::function<void(const Steps&)> work);

} // namespace DocumentJob
