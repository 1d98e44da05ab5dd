#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>
#include <memory>
#include <vector>

namespace QtTranslations {

namespace {
std::vector<std::unique_ptr<QTranslator>>& Installed() {
    static std::vector<std::unique_ptr<QTranslator>> list;
    return list;
}
} // namespace

QString CodeOfLanguageFile(const QString& fileName) {
    static const QRegularExpression code(QStringLiteral("_([a-z]{2,3}(?:_[A-Z]{2})?)\\.json$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = code.match(fileName);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool Apply(const QString& languageFileName) {
    for (auto& t : Installed()) QCoreApplication::removeTranslator(t.get());
    Installed().clear();

    const QString code = CodeOfLanguageFile(languageFileName);
    if (code.isEmpty()) return false;
    const QLocale locale(code);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    bool base = false;
    for (const char* catalogue : {"qtbase", "qscintilla", "qtwebengine"}) {
        auto t = std::make_unique<QTranslator>();
        if (!t->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"), folder)) continue;
        if (QCoreApplication::installTranslator(t.get())) {
            if (qstrcmp(catalogue, "qtbase") == 0) base = true;
            Installed().push_back(std::move(t));
        }
    }
    return base;
}

} // namespace QtTranslations
