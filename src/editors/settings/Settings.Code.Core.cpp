/*
 * Converts between the code editor settings in setCode and the flat TEditorOptions struct, and
 * says which languages use each highlighter attribute. ReadEditor reaches the nested sections
 * through csub, which never creates anything. WriteEditor reaches the same paths through Json::obj
 * and writes every field, so a read followed by a write keeps the values that were read.
 * AttributeList gives the attribute keys sorted without regard to case. LanguagesOf answers first
 * from a fixed table and otherwise from the attributes each language's highlighter declares.
 */
#include "editors/settings/Settings.Code.Core.h"

#include "foundation/CodeLanguages.h"
#include "foundation/SettingsDefaults.h"
#include "platform/highlight/Highlight.h"

#include <QHash>
#include <algorithm>

namespace CodeSettings {

namespace {
// Returns the member only when it is an object, and otherwise a shared empty object. Nested calls
// such as csub(csub(...)) can therefore read a path that is absent at any depth.
const JsonValue& csub(const JsonValue& o, const char* key) {
    static const JsonValue kEmpty = JsonValue::object();
    if (!o.is_object()) return kEmpty;
    const auto it = o.find(key);
    return it != o.end() && it->is_object() ? *it : kEmpty;
}

// The languages of each attribute as the users of the program have always read them.
const QHash<QString, QString>& fixedLanguages() {
    // Built once, on the first call, as a function-local static. Each row pairs a languages text
    // with a comma-separated list of keys.
    static const QHash<QString, QString> map = [] {
        const std::pair<const char*, const char*> rows[] = {
            {"HTML", "And,UndefKey"},
            {"Cobol", "area-a-identifier,booleanvalue,debugginglines,Indicator,tagarea"},
            {"C++,Pascal,C#", "assembler"},
            {"CSS", "atrules,AttributeValue,colorvalue,Selector,undefinedproperty"},
            {"XML", "AttributeName,cdata-section,DocType,Element,EntityRef,namespaceattributename,"
                    "namespaceattributevalue,ProcessingInstruction"},
            {"Eiffel", "basictypes,operatorandsymbols,predefined"},
            {"TeX", "Brace,ControlSequence,mathmode"},
            {"C++, Cobol, TeX", "brackets"},
            {"SQL", "ConditionalComment,ConsoleOutput,datatype,DefaultPackage,DelimitedIdentifier,Exception,"
                    "function,PLSQL,procname,sqlplus-command,tablename"},
            {"C++, Pascal", "character"},
            {"C++, C#", "Direc"},
            {"Python", "DocString,NonKey,system"},
            {"Java, PHP", "Document"},
            {"JavaScript", "event,SpecVar,template"},
            {"C++, Pascal, Python", "float,hexadecimal"},
            {"C++, Java, Perl, C#", "Invalid"},
            {"C++, Python", "octal"},
            {"Perl", "Operator,pragma"},
            {"Ini", "section"},
            {"CSS, HTML, XML, INI, TeX", "text"},
            {"CSS, HTML, JSON", "value"},
            {"PHP, Perl, SQL", "variable"},
            {"C++, Eiffel, Fortran, Java, Pascal, Visual Basic, Cobol, CSS, HTML, JavaScript, PHP, XML, Perl, "
             "Python, Assembler, Ini, TeX, C#, Foxpro, SQL",
             "comment"},
            {"C++, Eiffel, Fortran, Java, Pascal, Visual Basic, Cobol, HTML, JavaScript, PHP, XML, Perl, Python, "
             "Assembler, C#, Foxpro, SQL",
             "identifier"},
            {"C++, Eiffel, Fortran, Java, Pascal, Visual Basic, Cobol, HTML, JavaScript, PHP, Perl, Python, "
             "Assembler, Ini, C#, Foxpro, SQL",
             "Key"},
            {"C++, Fortran, Java, Pascal, Visual Basic, Cobol, CSS, JavaScript, PHP, JSON , Perl, Python, "
             "Assembler, Ini, C#, Foxpro, SQL",
             "number"},
            {"C++, Eiffel, Fortran, Java, Pascal, Visual Basic, Cobol, CSS, HTML, JavaScript, PHP, XML, JSON, "
             "Perl, Python, Assembler, Ini, TeX, C#, Foxpro, SQL",
             "space"},
            {"C++, Eiffel, Fortran, Java, Pascal, Visual Basic, Cobol, CSS, JavaScript, PHP, Perl, Python, "
             "Assembler, Ini, C#, Foxpro, SQL",
             "string"},
            {"C++, Fortran, Java, Pascal, Visual Basic, CSS, HTML, JavaScript, PHP, XML, JSON, Perl, Python, "
             "Assembler, Ini, C#, Foxpro, SQL",
             "symbol"},
        };
        // Each key maps to its row's languages text, kept exactly as written, spacing included. A
        // key listed in two rows would keep the later one. Lookups are case-sensitive, so "Key" is
        // found but "key" is not. Example: "octal" maps to "C++, Python".
        QHash<QString, QString> m;
        // The keys are split on ',' without trimming, which works because the key lists contain no
        // spaces.
        for (const auto& [langs, keys] : rows)
            for (const QString& k : QString::fromLatin1(keys).split(QLatin1Char(',')))
                m.insert(k, QString::fromLatin1(langs));
        return m;
    }();
    return map;
}
} // namespace

// The paths are Editor, Editor/Options, Editor/IndentGuides, Editor/Font/Style,
// Editor/Gutter/TrackChanges, and chatGPT at the top level. Sizes, styles, widths, the edge and
// the model index are narrowed to int; colors keep the type Json::integer returns.
TEditorOptions ReadEditor(const JsonValue& setCode) {
    TEditorOptions o;
    const JsonValue& ed = csub(setCode, "Editor");
    const JsonValue& opt = csub(ed, "Options");
    const JsonValue& guides = csub(ed, "IndentGuides");
    const JsonValue& font = csub(ed, "Font");
    const JsonValue& style = csub(font, "Style");
    const JsonValue& gutter = csub(ed, "Gutter");
    const JsonValue& track = csub(gutter, "TrackChanges");
    const JsonValue& chat = csub(setCode, "chatGPT");
    // Reads the insert mode and colors straight from Editor.
    o.insertMode = Json::boolean(ed, "insertMode");
    o.color = Json::integer(ed, "color");
    o.activeLineColor = Json::integer(ed, "activeLineColor");
    o.tabIndent = Json::boolean(opt, "tabIndent");
    o.autoIndent = Json::boolean(opt, "autoIndent");
    o.showSpecialChars = Json::boolean(opt, "showSpecialChars");
    o.indentStyle = int(Json::integer(guides, "style"));
    o.indentColor = Json::integer(guides, "color");
    o.indentVisible = Json::boolean(guides, "visible");
    o.fontName = Json::str(font, "name");
    o.fontSize = int(Json::integer(font, "size"));
    o.bold = Json::boolean(style, "bold");
    o.italic = Json::boolean(style, "italic");
    o.underline = Json::boolean(style, "underline");
    o.selColorBack = Json::integer(ed, "selColorBack");
    o.selColorFore = Json::integer(ed, "selColorFore");
    o.selFillWholeLine = Json::boolean(ed, "selFillWholeLine");
    // selAlpha and the chat temperature are read as numbers, not integers.
    o.selAlpha = Json::number(ed, "selAlpha");
    o.tabWidth = int(Json::integer(ed, "tabWidth"));
    o.rightEdgeColor = Json::integer(ed, "rightEdgeColor");
    o.rightEdge = int(Json::integer(ed, "rightEdge"));
    o.trackChangesVisible = Json::boolean(track, "visible");
    o.modifiedColor = Json::integer(track, "modifiedColor");
    o.gutterColor = Json::integer(gutter, "color");
    o.gutterBorderColor = Json::integer(gutter, "borderColor");
    o.gutterVisible = Json::boolean(gutter, "visible");
    o.showLineNumbers = Json::boolean(gutter, "showLineNumbers");
    o.chatUrl = Json::str(chat, "url");
    o.chatKey = Json::str(chat, "key");
    o.chatTemp = Json::number(chat, "temp");
    o.chatModel = int(Json::integer(chat, "model"));
    return o;
}

// Every section is reached through Json::obj before any value is set, and every field is written
// whether or not it changed.
void WriteEditor(const TEditorOptions& o, JsonValue& setCode) {
    JsonValue& ed = Json::obj(setCode, "Editor");
    JsonValue& opt = Json::obj(ed, "Options");
    JsonValue& guides = Json::obj(ed, "IndentGuides");
    JsonValue& font = Json::obj(ed, "Font");
    JsonValue& style = Json::obj(font, "Style");
    JsonValue& gutter = Json::obj(ed, "Gutter");
    JsonValue& track = Json::obj(gutter, "TrackChanges");
    JsonValue& chat = Json::obj(setCode, "chatGPT");
    // Writes the fields in the same order and to the same keys that ReadEditor reads.
    Json::set(ed, "insertMode", o.insertMode);
    Json::set(ed, "color", o.color);
    Json::set(ed, "activeLineColor", o.activeLineColor);
    Json::set(opt, "tabIndent", o.tabIndent);
    Json::set(opt, "autoIndent", o.autoIndent);
    Json::set(opt, "showSpecialChars", o.showSpecialChars);
    Json::set(guides, "style", o.indentStyle);
    Json::set(guides, "color", o.indentColor);
    Json::set(guides, "visible", o.indentVisible);
    Json::set(font, "name", o.fontName);
    Json::set(font, "size", o.fontSize);
    Json::set(style, "bold", o.bold);
    Json::set(style, "italic", o.italic);
    Json::set(style, "underline", o.underline);
    Json::set(ed, "selColorBack", o.selColorBack);
    Json::set(ed, "selColorFore", o.selColorFore);
    Json::set(ed, "selFillWholeLine", o.selFillWholeLine);
    Json::set(ed, "selAlpha", o.selAlpha);
    Json::set(ed, "tabWidth", o.tabWidth);
    Json::set(ed, "rightEdgeColor", o.rightEdgeColor);
    Json::set(ed, "rightEdge", o.rightEdge);
    Json::set(track, "visible", o.trackChangesVisible);
    Json::set(track, "modifiedColor", o.modifiedColor);
    Json::set(gutter, "color", o.gutterColor);
    Json::set(gutter, "borderColor", o.gutterBorderColor);
    Json::set(gutter, "visible", o.gutterVisible);
    Json::set(gutter, "showLineNumbers", o.showLineNumbers);
    Json::set(chat, "url", o.chatUrl);
    Json::set(chat, "key", o.chatKey);
    Json::set(chat, "temp", o.chatTemp);
    Json::set(chat, "model", o.chatModel);
}

// std::sort is not stable, so names equal apart from case may come out in either order.
QStringList AttributeList() {
    QStringList list = SettingsDefaults::HighlighterAttributes();
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return list;
}

// The fixed table wins even when a highlighter also declares the key.
QString LanguagesOf(const QString& key) {
    const auto it = fixedLanguages().constFind(key);
    if (it != fixedLanguages().cend()) return it.value();
    // Attributes without a fixed text: the languages whose highlighter uses them.
    QStringList names;
    // The key is converted with toStdString so it can be compared with the attribute's C string.
    const std::string k = key.toStdString();
    for (int lng = 0; lng < kCodeLanguageCount; ++lng) {
        for (const Highlight::Attribute& a : Highlight::Attributes(lng)) {
            if (a.settingsKey && k == a.settingsKey) {
                // CodeLanguageNames must have an entry for every index below kCodeLanguageCount,
                // because at() is used to read it.
                names << CodeLanguageNames().at(lng);
                break;
            }
        }
    }
    // Names are joined in language order; a key no language uses gives an empty string.
    return names.join(QStringLiteral(", "));
}

} // namespace CodeSettings
