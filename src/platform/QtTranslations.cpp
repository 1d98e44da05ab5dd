/*
 * Installs Qt's own translation catalogues for the language named by the program's language file
 * and sets the default locale to match. Apply removes every translator it installed before, takes
 * the code from the file name with CodeOfLanguageFile, and tries the qtbase, qscintilla and
 * qtwebengine catalogues. The installed translators are owned by one static list, so they outlive
 * the call. For Spanish, a small extra translator supplies file-dialog texts.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>
#include <utility>
#include <vector>

namespace QtTranslations {

namespace {
std::vector<std::unique_ptr<QTranslator>>& Installed() {
    static std::vector<std::unique_ptr<QTranslator>> list;
    return list;
}

// Spanish texts that Qt's own catalogue lacks: the kinds the file dialogs show.
class MissingSpanish : public QTranslator {
public:
    // Loads no file, so it always reports itself as non-empty instead of relying on loaded data.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override {
        // Any other context gives an empty string, which Qt treats as untranslated and passes on
        // to the other installed translators.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 || !sourceText) return {};
        static const std::pair<const char*, const char*> texts[] = {
            {"Folder", "Carpeta"}, {"File Folder", "Carpeta de archivos"}, {"Drive", "Unidad"},
            {"Shortcut", "Acceso directo"}, {"Alias", "Alias"}};
        for (const auto& [en, es] : texts)
            if (qstrcmp(sourceText, en) == 0) return QString::fromUtf8(es);
        return {};
    }
};
} // namespace

QString CodeOfLanguageFile(const QString& fileName) {
    // Case-insensitive, so "Data_PT_br.JSON" gives "PT_br"; a name with no underscore and code
    // before ".json", such as "lang.json", gives an empty code.
    static const QRegularExpression code(QStringLiteral("_([a-z]{2,3}(?:_[A-Z]{2})?)\\.json$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = code.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool Apply(const QString& languageFileName) {
    // The translators are taken out of the application before the list that owns them destroys
    // them.
    for (auto& t : Installed()) QCoreApplication::removeTranslator(t.get());
    Installed().clear();

    const QString code = CodeOfLanguageFile(languageFileName);
    // Dates, month and day names, calendars and file dialogs follow the program's language; a
    // language Qt does not know keeps Spanish, the language of the program's own texts.
    const QLocale locale(code);
    QLocale::setDefault(code.isEmpty() || locale.language() == QLocale::C ? QLocale(QLocale::Spanish, QLocale::Spain)
                                                                         : locale);
    // With no code, nothing is installed and Qt's untranslated texts stay.
    if (code.isEmpty()) return false;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool base = false;
    for (const char* catalogue : {"qtbase", "qscintilla", "qtwebengine"}) {
        auto t = std::make_unique<QTranslator>();
        // Loading by locale tries the longer file names first, e.g. qtbase_pt_BR.qm before
        // qtbase_pt.qm; a catalogue that is not found is skipped.
        if (!t->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) continue;
        if (QCoreApplication::installTranslator(t.get())) {
            // Only qtbase decides the return value and whether the Spanish extra is added.
            if (qstrcmp(catalogue, "qtbase") == 0) base = true;
            Installed().push_back(std::move(t));
        }
    }
    if (base && locale.language() == QLocale::Spanish) {
        auto extra = std::make_unique<MissingSpanish>();
        // Installed after the catalogues, so Qt asks it before them.
        if (QCoreApplication::installTranslator(extra.get())) Installed().push_back(std::move(extra));
    }
    return base;
}

} // namespace QtTranslations
