/*
 * Builds language captions and requirement codes from the project settings. AdjustFormatReq takes
 * the text between the braces of each requirement format, such as "000" in "RF-{000}", and stores
 * it as that format's number pattern. ReqCode then replaces "{pattern}" with the number written in
 * that pattern. The TOpciones methods forward to these free functions on the global record's
 * setPro.
 */
#include "foundation/UTypes.h"

#include "platform/Formats.h"

TOpciones Opciones;

QString LngText(const TLngDictionary& texts, const QString& id) {
    const auto it = texts.constFind(id);
    return it == texts.constEnd() ? id : it->aCaption;
}

QString TOpciones::ReqFunc(int sTipo, int aNum) const {
    return ReqCode(setPro, sTipo, aNum);
}

QString ReqCode(const JsonValue& setPro, int sTipo, int aNum) {
    const bool func = sTipo == 1;
    const QString fmt = Json::str(setPro, func ? "formatReqF" : "formatReqNF");
    const QString pattern = Json::str(setPro, func ? "formatNumReqF" : "formatNumReqNF");
    QString result = fmt;
    // If the format does not contain "{pattern}", for example because the pattern was never
    // derived, the format comes back unchanged.
    result.replace(QLatin1Char('{') + pattern + QLatin1Char('}'), FormatFloat(pattern, aNum), Qt::CaseSensitive);
    return result;
}

void TOpciones::AdjustFormatReq() {
    ::AdjustFormatReq(setPro);
}

void AdjustFormatReq(JsonValue& setPro) {
    const std::pair<const char*, const char*> pairs[] = {{"formatReqF", "formatNumReqF"},
                                                         {"formatReqNF", "formatNumReqNF"}};
    for (const auto& [fmtKey, numKey] : pairs) {
        const QString fmt = Json::str(setPro, fmtKey);
        const int open = fmt.indexOf('{');
        const int close = fmt.indexOf('}');
        // A format that lacks a brace leaves its stored pattern as it was.
        if (open < 0 || close < 0) continue;
        // For "{...}" the pattern is the text between the braces. When '}' comes before '{' the
        // pattern becomes empty.
        const QString num = close > open ? fmt.mid(open + 1, close - open - 1) : QString();
        Json::set(setPro, numKey, num);
    }
}

// Only the four settings objects are emptied. The paths, colours and language fields stay as they
// are.
void TOpciones::Reset() {
    setOp = JsonValue::object();
    setCode = JsonValue::object();
    setDraw = JsonValue::object();
    setPro = JsonValue::object();
}

