#pragma once
// The running page header and footer of a project's printed document: the
// HTML of the band (a one-row table of up to five cells) and its style sheet,
// built from the "header" or "footer" object of the project settings.
#include "platform/Json.h"

#include <QString>

namespace HeadFoot {

// The five items of a band, in their fixed order.
enum TItem { itPage, itTitle, itAuthor, itImage, itText };
constexpr int kItemCount = 5;

struct TItemDef {
    const char* key;       // in "pos<key>", "wd<key>" and as the name of its text-format object
    const char* captionId; // language id of its caption
    const char* cssSuffix; // class "head<suffix>" / "foot<suffix>"
};
const TItemDef& Item(int item);
// The item of a key ("page", "title", "autor", "image", "text"); -1 for another text.
int ItemOfKey(const QString& key);

// The text of the page cell for page.style 0 to 3, with the page word and the
// separator of the application settings.
QString PageText(int style, const QString& symPages, const QString& symSepPages);

// Everything a band needs besides its own object.
struct TBandContext {
    bool isHeader = true;
    QString projectFolder;     // ends with "/"; the image is taken from there
    QString symPages, symSepPages;
};

// The band's HTML; empty when it is not visible. Texts the user typed and the
// image path are escaped for the markup.
QString Html(const JsonValue& band, const TBandContext& ctx);
// The rule of the box; `final` gives the rule of the printed document
// (running element), otherwise the rule of the preview.
QString BoxRule(const JsonValue& band, bool isHeader, bool includeFirstPage, bool final);
// The rule of one item's cell.
QString ItemRule(const JsonValue& band, bool isHeader, int item);
// The style sheet that goes with Html: empty when the band is not visible.
QString Css(const JsonValue& band, bool isHeader, bool includeFirstPage);
// Sum of the widths of the placed items.
int WidthSum(const JsonValue& band);

// Puts a chosen image file into the project folder and returns its name
// there. A file already in that folder is used as it is. Otherwise the file is
// copied first under a temporary name and only then replaces an earlier file
// of the same name, so a failed copy loses nothing. False with `error` set
// when it cannot be copied.
bool PlaceImage(const QString& chosenFile, const QString& projectFolder, QString& fileName, QString& error);

} // namespace HeadFoot
