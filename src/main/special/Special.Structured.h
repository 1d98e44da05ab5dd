#pragma once
// Editing a section that is built from rows (requirements, use cases,
// glossary): its editor opens on the section and the section's HTML is built
// again from the rows and stored. The current section (the one in the section
// editor) is saved as by the save command; another section gets only its HTML.
#include <QString>

class QWidget;
class SqlDatabase;

namespace SpecialStructured {

struct Target {
    int projectId = 0;
    int sectionId = 0;
    bool isCurrent = false;  // the section shown in the section editor
    QString projectFolder;   // the project's folder, ending with "/"
};

struct Outcome {
    bool rebuilt = false; // the section HTML was built and stored
    QString html;         // the stored HTML (for the section editor when current)
};

// Requirements of kind 1 (functional, section type 2) or 2 (non-functional,
// type 3): rebuilt when the dialog stored something.
Outcome EditRequirementsSection(QWidget* parent, SqlDatabase& db, int kind, const Target& target);
// Use cases (type 4): rebuilt whatever way the dialog is closed.
Outcome EditUseCaseSection(QWidget* parent, SqlDatabase& db, const Target& target);
// Glossary (type 10): a non-empty word starts a new entry; rebuilt when the
// dialog stored or deleted something.
Outcome EditGlossarySection(QWidget* parent, SqlDatabase& db, const Target& target, const QString& word = {});

// Builds a section of a kind a model can fill (requirements, use cases,
// glossary) with its kind's builder and stores it as described above.
Outcome RebuildStructured(SqlDatabase& db, int type, const Target& target);

} // namespace SpecialStructured
