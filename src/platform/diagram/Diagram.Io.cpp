// Our own versioned JSON format of diagrams:
//   {"format":"murelo-diagram","version":1,"settings":{...},"controls":[...]}
// Controls come in z-order; blocks carry their geometry in scene coordinates,
// group blocks their members, lines their points and the ids of linked blocks.
#include "platform/diagram/Diagram.Scene.h"

#include <algorithm>
#include <QHash>

namespace {
// The only version written; isOurFormat accepts any version from 1 up to this value, so files of
// older versions keep loading after it is raised.
constexpr int kFormatVersion = 1;
// Reading clamps block sizes, positions and line points to this bound so damaged numbers cannot
// build huge items; a stored left of 50000 becomes 20000.
constexpr double kMaxExtent = 20000; // pixels
const char* const kFormat = "murelo-diagram";

// HexArgb keeps the alpha channel, so translucent colours come back unchanged through colorOf.
std::string colorText(const QColor& c) {
    return c.name(QColor::HexArgb).toStdString();
}

// The default is used when the key is missing, is not a string or holds text QColor cannot parse,
// so a damaged colour never yields an invalid QColor.
QColor colorOf(const JsonValue& o, const char* key, const QColor& def) {
    if (!o.is_object() || !o.contains(key) || !o[key].is_string()) return def;
    const QColor c(QString::fromStdString(o[key].get<std::string>()));
    return c.isValid() ? c : def;
}

// Strings, null or a missing key give def instead of reaching get<double>.
double num(const JsonValue& o, const char* key, double def) {
    if (!o.is_object() || !o.contains(key) || !o[key].is_number()) return def;
    return o[key].get<double>();
}

// The cast truncates toward zero: 2.9 reads as 2 and -1.5 as -1.
int inum(const JsonValue& o, const char* key, int def) {
    return static_cast<int>(num(o, key, def));
}

// Only real JSON booleans count; 1 or "true" fall back to def.
bool flag(const JsonValue& o, const char* key, bool def) {
    if (!o.is_object() || !o.contains(key) || !o[key].is_boolean()) return def;
    return o[key].get<bool>();
}

// A missing or non-string value gives an empty QString, which fontFrom treats as absent.
QString text(const JsonValue& o, const char* key) {
    if (!o.is_object() || !o.contains(key) || !o[key].is_string()) return {};
    return QString::fromStdString(o[key].get<std::string>());
}

// The empty value is static, so the returned reference outlives the call; every getter above gives
// its default for it because it is not an object.
const JsonValue& member(const JsonValue& o, const char* key) {
    static const JsonValue empty;
    if (!o.is_object() || !o.contains(key)) return empty;
    return o[key];
}

JsonValue penJson(const DPen& p) {
    return {{"color", colorText(p.color)}, {"width", p.width}, {"style", p.style}};
}
// Each field falls back on its own, so a pen without "width" keeps def's width; a non-object pen
// gives def whole.
DPen penFrom(const JsonValue& o, const DPen& def = {}) {
    DPen p;
    p.color = colorOf(o, "color", def.color);
    p.width = num(o, "width", def.width);
    p.style = inum(o, "style", def.style);
    return p;
}

JsonValue brushJson(const DBrush& b) {
    return {{"color", colorText(b.color)}, {"style", b.style}};
}
// The default is required here: blockFromJson passes the new block's own brush, so a missing key
// keeps the brush the block was created with.
DBrush brushFrom(const JsonValue& o, const DBrush& def) {
    DBrush b;
    b.color = colorOf(o, "color", def.color);
    b.style = inum(o, "style", def.style);
    return b;
}

JsonValue fontJson(const DFont& f) {
    return {{"family", f.family.toStdString()},
            {"size", f.size},
            {"bold", f.bold},
            {"italic", f.italic},
            {"underline", f.underline},
            {"color", colorText(f.color)}};
}
// Starts from DFont's defaults; an empty or missing family keeps the default family, while bold,
// italic and underline default to false whatever DFont holds.
DFont fontFrom(const JsonValue& o) {
    DFont f;
    if (!text(o, "family").isEmpty()) f.family = text(o, "family");
    f.size = inum(o, "size", f.size);
    f.bold = flag(o, "bold", false);
    f.italic = flag(o, "italic", false);
    f.underline = flag(o, "underline", false);
    f.color = colorOf(o, "color", f.color);
    return f;
}

JsonValue membersJson(const std::vector<UmlMember>& ms) {
    JsonValue a = JsonValue::array();
    for (const UmlMember& m : ms)
        a.push_back({{"name", m.name.toStdString()},
                     {"visibility", static_cast<int>(m.visibility)},
                     {"type", m.typeName.toStdString()}});
    return a;
}
// Every array element yields one member, even a non-object, which gets empty texts and visibility
// 2; visibility is clamped into 0..2, so 7 reads as 2 and -3 as 0.
std::vector<UmlMember> membersFrom(const JsonValue& a) {
    std::vector<UmlMember> out;
    if (!a.is_array()) return out;
    for (const JsonValue& o : a) {
        UmlMember m;
        m.name = text(o, "name");
        m.visibility = static_cast<UmlVisibility>(qBound(0, inum(o, "visibility", 2), 2));
        m.typeName = text(o, "type");
        out.push_back(m);
    }
    return out;
}

JsonValue rulerJson(const DRuler& r) {
    return {{"visible", r.visible},
            {"color", colorText(r.color)},
            {"gridcolor", colorText(r.gridColor)},
            {"tickcolor", colorText(r.tickColor)}};
}
// A missing ruler object reads as not visible with DRuler's default colours.
DRuler rulerFrom(const JsonValue& o) {
    DRuler r;
    r.visible = flag(o, "visible", false);
    r.color = colorOf(o, "color", r.color);
    r.gridColor = colorOf(o, "gridcolor", r.gridColor);
    r.tickColor = colorOf(o, "tickcolor", r.tickColor);
    return r;
}
} // namespace

// The grid pen is nested under "pen" and paper and margins under "page"; SettingsFromJson reads
// the same layout back.
JsonValue SettingsToJson(const DSettings& s) {
    const DSnapGrid& g = s.snapGrid;
    JsonValue grid = {
        {"active", g.active},
        {"force", g.force},
        {"visible", g.visible},
        {"snaptoruler", g.snapToRuler},
        {"pen", {{"color", colorText(g.penColor)}, {"style", g.penStyle}, {"width", g.penWidth}}},
        {"style", g.style},
        {"sizex", g.sizeX},
        {"sizey", g.sizeY}};
    return {{"unit", s.measUnit},
            {"handles", s.handlesStyle},
            {"background", colorText(s.background)},
            {"snapgrid", grid},
            {"leftruler", rulerJson(s.leftRuler)},
            {"topruler", rulerJson(s.topRuler)},
            {"page",
             {{"paper", s.paperId},
              {"orientation", s.orientation},
              {"top", s.marginTop},
              {"left", s.marginLeft},
              {"right", s.marginRight},
              {"bottom", s.marginBottom}}}};
}

// Every setting is read on its own with a default; small enumerated values are clamped (a unit of
// 5 reads as 2, handles of -1 as 0), and missing margins keep DSettings' values.
DSettings SettingsFromJson(const JsonValue& j) {
    DSettings s;
    s.measUnit = qBound(0, inum(j, "unit", 0), 2);
    s.handlesStyle = qBound(0, inum(j, "handles", 0), 1);
    s.background = colorOf(j, "background", s.background);
    // A missing "snapgrid" section gives the static empty value, so every grid flag reads false
    // and sizes 8.
    const JsonValue& g = member(j, "snapgrid");
    s.snapGrid.active = flag(g, "active", false);
    s.snapGrid.force = flag(g, "force", false);
    s.snapGrid.visible = flag(g, "visible", false);
    s.snapGrid.snapToRuler = flag(g, "snaptoruler", false);
    s.snapGrid.penColor = colorOf(member(g, "pen"), "color", Qt::black);
    s.snapGrid.penStyle = inum(member(g, "pen"), "style", 0);
    s.snapGrid.penWidth = inum(member(g, "pen"), "width", 1);
    s.snapGrid.style = inum(g, "style", 0);
    s.snapGrid.sizeX = num(g, "sizex", 8);
    s.snapGrid.sizeY = num(g, "sizey", 8);
    s.leftRuler = rulerFrom(member(j, "leftruler"));
    s.topRuler = rulerFrom(member(j, "topruler"));
    const JsonValue& p = member(j, "page");
    s.paperId = inum(p, "paper", s.paperId);
    // Unlike the other values the paper id is not clamped: any id outside QPageSize's range is
    // replaced by A4.
    if (s.paperId < 0 || s.paperId > QPageSize::LastPageSize) s.paperId = QPageSize::A4;
    s.orientation = qBound(0, inum(p, "orientation", 0), 1);
    s.marginTop = num(p, "top", s.marginTop);
    s.marginLeft = num(p, "left", s.marginLeft);
    s.marginRight = num(p, "right", s.marginRight);
    s.marginBottom = num(p, "bottom", s.marginBottom);
    return s;
}

namespace {
// A group is recognised only by its kind text, never by having members.
bool isGroupJson(const JsonValue& o) {
    return text(o, "kind") == QLatin1String("TGroupBlock");
}

// The blocks below a group (not groups themselves), in document order; their
// own members are dropped. Without recursion.
JsonValue takeLeafBlocks(JsonValue& members) {
    JsonValue leaves = JsonValue::array();
    // An explicit stack of (array, next index) pairs walks any depth without recursion, so a
    // deeply nested file cannot exhaust the call stack. Example: [A, G{B, G2{C}}, D] gives [A, B,
    // C, D].
    std::vector<std::pair<JsonValue*, size_t>> stack{{&members, 0}};
    while (!stack.empty()) {
        auto& [arr, i] = stack.back();
        if (i >= arr->size()) {
            stack.pop_back();
            continue;
        }
        // The index is advanced before any push_back, because pushing may reallocate the stack and
        // leave arr and i dangling; the leaf is moved out, and the caller replaces the whole array
        // afterwards.
        JsonValue& m = (*arr)[i++];
        // Non-object entries are dropped from the result.
        if (!m.is_object()) continue;
        const auto it = m.find("members");
        // The group itself is not kept: its id, geometry and angle vanish and only its
        // descendants' leaves remain.
        if (isGroupJson(m)) {
            if (it != m.end() && it->is_array()) stack.push_back({&*it, 0});
            continue;
        }
        // A leaf's stray "members" key is removed, as BoundGroupNesting does for non-groups.
        if (it != m.end()) m.erase(it);
        leaves.push_back(std::move(m));
    }
    return leaves;
}

// The blocks below a group of the scene (not groups), in drawing order.
QList<DBlock*> leafBlocks(const DBlock* g) {
    QList<DBlock*> out;
    // stable_sort keeps members() order among equal z values, the same sort controlToJson uses.
    auto byZ = [](DBlock* x, DBlock* y) { return x->zValue() < y->zValue(); };
    QList<DBlock*> ms = g->members();
    std::stable_sort(ms.begin(), ms.end(), byZ);
    std::vector<std::pair<QList<DBlock*>, qsizetype>> stack{{ms, 0}};
    while (!stack.empty()) {
        auto& [list, i] = stack.back();
        if (i >= list.size()) {
            stack.pop_back();
            continue;
        }
        // As in takeLeafBlocks, the index moves on before a sublist is pushed, since push_back may
        // invalidate the list and i references.
        DBlock* b = list[i++];
        if (!b->isGroup()) {
            out << b;
            continue;
        }
        QList<DBlock*> sub = b->members();
        std::stable_sort(sub.begin(), sub.end(), byZ);
        stack.push_back({sub, 0});
    }
    return out;
}
} // namespace

// Walks every object with its depth, top level 1, removing "members" from anything that is not a
// group with an array. A group at depth kMaxGroupDepth has its members replaced by their leaf
// blocks, so a group there holding a group of B and C ends holding B and C. Returns true only if
// some group was dissolved.
bool BoundGroupNesting(JsonValue& controls) {
    bool flattened = false;
    // Arrays whose elements are on the stack are never replaced, because the members of a group at
    // the limit are flattened without being pushed.
    std::vector<std::pair<JsonValue*, int>> stack;
    if (controls.is_array()) {
        for (JsonValue& o : controls)
            stack.push_back({&o, 1});
    } else {
        stack.push_back({&controls, 1});
    }
    while (!stack.empty()) {
        auto [o, level] = stack.back();
        stack.pop_back();
        if (!o->is_object()) continue;
        const auto it = o->find("members");
        if (it == o->end()) continue;
        if (!isGroupJson(*o) || !it->is_array()) {
            o->erase(it); // only groups have members
            continue;
        }
        if (level < kMaxGroupDepth) {
            for (JsonValue& m : *it)
                stack.push_back({&m, level + 1});
        } else {
            const bool groupsBelow = std::any_of(it->begin(), it->end(), [](const JsonValue& m) {
                return m.is_object() && isGroupJson(m);
            });
            // Flattening a group whose members are all leaves does not count: nothing nested was
            // lost.
            if (groupsBelow) flattened = true;
            *it = takeLeafBlocks(*it);
        }
    }
    return flattened;
}

// Recursive: 0 for a block, one more than the tallest member for a group; a group holding a group
// of blocks has height 2.
int GroupHeight(const DBlock* b) {
    if (!b->isGroup()) return 0;
    int h = 0;
    for (const DBlock* m : b->members())
        h = std::max(h, GroupHeight(m));
    return h + 1;
}

// At depth kMaxGroupDepth a group writes its leaf blocks instead of sub-groups, the same shape
// BoundGroupNesting gives on loading, so saved files stay within the nesting limit.
JsonValue TDiagram::controlToJson(QGraphicsItem* item, int level) const {
    if (item->type() == ctLine) {
        auto* l = static_cast<DLine*>(item);
        JsonValue pts = JsonValue::array();
        // Each point becomes an [x, y] pair; reading keeps only pairs of exactly two numbers.
        for (const QPointF& p : l->points())
            pts.push_back({p.x(), p.y()});
        JsonValue o = {{"type", "line"},
                       {"kind", l->kindId.toStdString()},
                       {"id", l->id},
                       {"points", pts},
                       {"pen", penJson(l->pen)},
                       {"font", fontJson(l->font)},
                       {"text", l->text.toStdString()},
                       {"sourceArrow", l->sourceArrow},
                       {"targetArrow", l->targetArrow}};
        // A link is stored as the block id and a point index; reading resolves the id through
        // byOldId after all controls exist.
        if (l->source()) o["source"] = {{"id", l->source()->id}, {"point", l->sourcePoint()}};
        if (l->target()) o["target"] = {{"id", l->target()->id}, {"point", l->targetPoint()}};
        return o;
    }
    auto* b = static_cast<DBlock*>(item);
    const QRectF g = b->geometry();
    JsonValue o = {{"type", "block"},      {"kind", b->kindId.toStdString()},
                   {"id", b->id},          {"left", g.left()},
                   {"top", g.top()},       {"width", g.width()},
                   {"height", g.height()}, {"angle", b->angle()}};
    // A group writes only geometry, angle and members; pen, brush, cells and the rest are skipped,
    // and blockFromJson reads none of them for groups.
    if (b->isGroup()) {
        JsonValue ms = JsonValue::array();
        // Members are sorted by z so that reading, which gives them z 1, 2, 3 in file order, keeps
        // their stacking.
        QList<DBlock*> members = level < kMaxGroupDepth ? b->members() : leafBlocks(b);
        std::stable_sort(members.begin(), members.end(),
                         [](DBlock* x, DBlock* y) { return x->zValue() < y->zValue(); });
        for (DBlock* m : members)
            ms.push_back(controlToJson(m, level + 1));
        o["members"] = ms;
        return o;
    }
    o["pen"] = penJson(b->pen);
    o["brush"] = brushJson(b->brush);
    o["font"] = fontJson(b->font);
    o["shadow"] = {{"visible", b->shadow.visible},
                   {"hoffset", b->shadow.hOffset},
                   {"voffset", b->shadow.vOffset},
                   {"color", colorText(b->shadow.color)}};
    JsonValue cells = JsonValue::array();
    for (const DTextCell& c : b->cells) {
        JsonValue co = {{"text", c.text.toStdString()},
                        {"visible", c.visible},
                        {"hAlign", c.hAlign},
                        {"vAlign", c.vAlign},
                        {"ownFont", c.ownFont}};
        // A cell's font is written only when it has its own, and read back only then.
        if (c.ownFont) co["font"] = fontJson(c.font);
        cells.push_back(co);
    }
    o["cells"] = cells;
    // UML data is written for UML classes only; reading looks for it on every non-group block and
    // finds empty values elsewhere.
    if (b->isUmlClass()) {
        o["stringData"] = b->stringData.toStdString();
        o["attributes"] = membersJson(b->attributes);
        o["operations"] = membersJson(b->operations);
    }
    return o;
}

namespace {
// A line's stored link ids and point indexes, held until every block of the batch exists.
struct PendingLink {
    DLine* line;
    int source, sourcePoint, target, targetPoint;
};

// Returns null for a kind the registry does not know. The block is registered under its stored id
// (0 when missing), and a later block with the same id replaces it in byOldId. A group's size is
// not read here; it comes from its members.
DBlock* blockFromJson(const JsonValue& o, QHash<int, DBlock*>& byOldId, int newId) {
    const QString kind = text(o, "kind");
    if (!DBlockRegistry::find(kind)) return nullptr;
    auto* b = new DBlock(kind);
    b->id = newId;
    byOldId.insert(inum(o, "id", 0), b);
    if (!b->isGroup()) {
        // Sizes outside what a drawing can use are taken as damaged and bounded.
        b->setSize(QSizeF(qBound(1.0, num(o, "width", b->width()), kMaxExtent),
                          qBound(1.0, num(o, "height", b->height()), kMaxExtent)));
        b->pen = penFrom(member(o, "pen"));
        b->brush = brushFrom(member(o, "brush"), b->brush);
        b->font = fontFrom(member(o, "font"));
        const JsonValue& sh = member(o, "shadow");
        b->shadow.visible = flag(sh, "visible", false);
        // Shadow offsets default to 4 and are clamped into -100..100.
        b->shadow.hOffset = qBound(-100, inum(sh, "hoffset", 4), 100);
        b->shadow.vOffset = qBound(-100, inum(sh, "voffset", 4), 100);
        b->shadow.color = colorOf(sh, "color", b->shadow.color);
        const JsonValue& cells = member(o, "cells");
        // Cells are replaced only when the file holds an array; otherwise the kind's default cells
        // stay.
        if (cells.is_array()) {
            b->cells.clear();
            for (const JsonValue& co : cells) {
                DTextCell c;
                c.text = text(co, "text");
                c.visible = flag(co, "visible", true);
                // Alignments default to 1 and are clamped into 0..2.
                c.hAlign = qBound(0, inum(co, "hAlign", 1), 2);
                c.vAlign = qBound(0, inum(co, "vAlign", 1), 2);
                c.ownFont = flag(co, "ownFont", false);
                if (c.ownFont) c.font = fontFrom(member(co, "font"));
                b->cells.push_back(c);
            }
        }
        b->stringData = text(o, "stringData");
        b->attributes = membersFrom(member(o, "attributes"));
        b->operations = membersFrom(member(o, "operations"));
    }
    return b;
}
} // namespace

// Adds stored controls shifted by offset with fresh ids from nextId and z values above every
// existing item; returns only the top-level blocks and lines added, not group members.
QList<QGraphicsItem*> TDiagram::addControlsFromJson(const JsonValue& arr, const QPointF& offset) {
    QList<QGraphicsItem*> added;
    if (!arr.is_array()) return added;
    QHash<int, DBlock*> byOldId;
    QList<PendingLink> links;
    // Top-level blocks and lines share one running z, so their file order becomes their stacking
    // order above the existing items.
    double z = maxZ();
    // Blocks (with their members) first, so that lines find them.
    std::function<DBlock*(const JsonValue&, DBlock*, int)> addBlock = [&](const JsonValue& o, DBlock* parent,
                                                                          int level) -> DBlock* {
        // Callers bound the nesting first (BoundGroupNesting); deeper groups are left out.
        if (level > kMaxGroupDepth && isGroupJson(o)) return nullptr;
        DBlock* b = blockFromJson(o, byOldId, nextId());
        if (!b) return nullptr;
        // Clamped, shifted, then clamped again: a left of 30000 with offset 50 gives 20000 + 50,
        // then 20000.
        const QPointF tl(qBound(-kMaxExtent, qBound(-kMaxExtent, num(o, "left", 0), kMaxExtent) + offset.x(),
                                kMaxExtent),
                         qBound(-kMaxExtent, qBound(-kMaxExtent, num(o, "top", 0), kMaxExtent) + offset.y(),
                                kMaxExtent));
        if (parent) {
            b->setParentItem(parent);
            // Stored coordinates are scene ones, so they are mapped into the parent, which may
            // itself be inside a group.
            b->setPos(parent->mapFromScene(tl)); // the parent may itself be in a group
            // Members cannot be selected or dragged on their own; they move with their group.
            b->setFlag(QGraphicsItem::ItemIsSelectable, false);
            b->setFlag(QGraphicsItem::ItemIsMovable, false);
        } else {
            addItem(b);
            b->setPos(tl);
        }
        b->setAngle(inum(o, "angle", 0));
        if (b->isGroup()) {
            // Members get z 1, 2, … inside their group in file order; a member that fails (unknown
            // kind, too deep) takes no z step.
            double mz = 0;
            for (const JsonValue& m : member(o, "members"))
                if (DBlock* mb = addBlock(m, b, level + 1)) mb->setZValue(mz += 1);
            // Runs after all members are placed, since the group's bounds are taken from them.
            b->updateGroupBounds();
        }
        return b;
    };
    for (const JsonValue& o : arr) {
        if (text(o, "type") == QLatin1String("block")) {
            if (DBlock* b = addBlock(o, nullptr, 1)) {
                b->setZValue(z += 1);
                added << b;
            }
        } else if (text(o, "type") == QLatin1String("line")) {
            const QString kind = text(o, "kind");
            if (!IsLineKind(kind)) continue;
            auto* l = new DLine(kind);
            l->id = nextId();
            QList<QPointF> pts;
            // Points are clamped, then shifted with no second clamp, unlike block positions.
            for (const JsonValue& p : member(o, "points"))
                if (p.is_array() && p.size() == 2 && p[0].is_number() && p[1].is_number())
                    pts << QPointF(qBound(-kMaxExtent, p[0].get<double>(), kMaxExtent),
                                   qBound(-kMaxExtent, p[1].get<double>(), kMaxExtent)) +
                               offset;
            // A line with fewer than two usable points is deleted before it ever enters the scene.
            if (pts.size() < 2) {
                delete l;
                continue;
            }
            l->setPoints(pts);
            l->pen = penFrom(member(o, "pen"));
            l->font = fontFrom(member(o, "font"));
            l->text = text(o, "text");
            // Arrow values are clamped into 0..7, default 0.
            l->sourceArrow = qBound(0, inum(o, "sourceArrow", 0), 7);
            l->targetArrow = qBound(0, inum(o, "targetArrow", 0), 7);
            addItem(l);
            l->setZValue(z += 1);
            const JsonValue& s = member(o, "source");
            const JsonValue& t = member(o, "target");
            links << PendingLink{l, inum(s, "id", 0), inum(s, "point", 0), inum(t, "id", 0),
                                 inum(t, "point", 0)};
            added << l;
        }
    }
    // Links are resolved only after the loop because a line may come before the blocks it joins;
    // an id not found in byOldId leaves that end unlinked.
    for (const PendingLink& pl : links) {
        if (DBlock* b = byOldId.value(pl.source)) pl.line->linkSource(b, pl.sourcePoint);
        if (DBlock* b = byOldId.value(pl.target)) pl.line->linkTarget(b, pl.targetPoint);
    }
    // Newly added items receive the read-only state the diagram already has.
    if (m_readOnly) setReadOnly(true);
    return added;
}

JsonValue TDiagram::toJson() const {
    JsonValue arr = JsonValue::array();
    for (QGraphicsItem* it : controls())
        arr.push_back(controlToJson(it));
    // The format name and version here are what isOurFormat checks on loading.
    return {{"format", kFormat},
            {"version", kFormatVersion},
            {"settings", SettingsToJson(m_settings)},
            {"controls", arr}};
}

QByteArray TDiagram::save() const {
    return QByteArray::fromStdString(Json::dumpUtf8(toJson()));
}

// Any parse error gives false; the document must be an object with the format name, a version from
// 1 to kFormatVersion and a "controls" array, while settings may be missing.
bool TDiagram::isOurFormat(const QByteArray& data) {
    try {
        const JsonValue doc = Json::parse(data.toStdString());
        return doc.is_object() && text(doc, "format") == QLatin1String(kFormat) &&
               inum(doc, "version", 0) >= 1 && inum(doc, "version", 0) <= kFormatVersion &&
               member(doc, "controls").is_array();
    } catch (const JsonError&) {
        return false;
    }
}

void TDiagram::clearDiagram() {
    // Emitted before anything is deleted.
    emit contentAboutToBeReplaced();
    clearSelection();
    // Lines are deleted first, searched among every scene item, then the remaining controls.
    for (QGraphicsItem* it : items())
        if (it->type() == ctLine) delete it;
    for (QGraphicsItem* it : controls())
        delete it;
    m_selOrder.clear();
    // The id counter restarts with the empty diagram.
    m_lastId = 0;
}

// Reads settings, finds the largest stored id, adds the controls with new ids, then walks the JSON
// and the created items side by side to restore the stored ids, and finally moves the id counter
// above them.
void TDiagram::readJson(const JsonValue& doc) {
    clearDiagram();
    m_settings = SettingsFromJson(member(doc, "settings"));
    // Ids are kept as stored so that undo steps find the same controls again.
    const JsonValue& arr = member(doc, "controls");
    int maxId = 0;
    // Recursive, so ids of group members at every depth are counted.
    std::function<void(const JsonValue&)> scan = [&](const JsonValue& o) {
        maxId = std::max(maxId, inum(o, "id", 0));
        for (const JsonValue& m : member(o, "members"))
            scan(m);
    };
    for (const JsonValue& o : arr)
        scan(o);
    m_lastId = 0;
    addControlsFromJson(arr, QPointF(0, 0));
    // addControlsFromJson gave new ids in reading order; put the stored ones back.
    std::function<void(const JsonValue&, QGraphicsItem*)> fix = [&](const JsonValue& o, QGraphicsItem* it) {
        if (!it) return;
        if (it->type() == ctLine) static_cast<DLine*>(it)->id = inum(o, "id", 0);
        if (it->type() == ctBlock) {
            auto* b = static_cast<DBlock*>(it);
            b->id = inum(o, "id", 0);
            QList<DBlock*> ms = b->members();
            std::stable_sort(ms.begin(), ms.end(),
                             [](DBlock* x, DBlock* y) { return x->zValue() < y->zValue(); });
            int i = 0;
            for (const JsonValue& m : member(o, "members"))
                if (i < ms.size()) fix(m, ms[i++]);
        }
    };
    const QList<QGraphicsItem*> cs = controls();
    int i = 0;
    for (const JsonValue& o : arr) {
        const QString type = text(o, "type");
        // Repeats addControlsFromJson's skipping rules, so that only entries that produced an item
        // advance the index into the controls.
        const bool known = (type == QLatin1String("block") && DBlockRegistry::find(text(o, "kind"))) ||
                           (type == QLatin1String("line") && IsLineKind(text(o, "kind")) &&
                            member(o, "points").is_array() && member(o, "points").size() >= 2);
        if (known && i < cs.size()) fix(o, cs[i++]);
    }
    // New ids continue above the largest stored one, so they never reuse an id an undo step may
    // still refer to.
    m_lastId = std::max(maxId, m_lastId);
    // The scene covers the page and every item, even items lying outside the page.
    setSceneRect(pageArea().united(itemsBoundingRect()));
}

// Empty data gives an empty diagram with default settings; data in another format gives an empty
// read-only diagram and Foreign; otherwise nesting is bounded, m_flattened records whether groups
// were dissolved, and the diagram is read. Undo history and any pending change are discarded first
// in every case.
DLoadResult TDiagram::load(const QByteArray& data) {
    m_flattened = false;
    m_undo.clear();
    cancelChange();
    setReadOnly(false);
    if (data.isEmpty()) {
        clearDiagram();
        m_settings = DSettings();
        return DLoadResult::Empty;
    }
    if (!isOurFormat(data)) {
        clearDiagram();
        m_settings = DSettings();
        setReadOnly(true);
        return DLoadResult::Foreign;
    }
    m_restoring = true;
    // isOurFormat already parsed these same bytes successfully, so this parse succeeds.
    JsonValue doc = Json::parse(data.toStdString());
    // "controls" exists and is an array here, because isOurFormat checked it.
    m_flattened = BoundGroupNesting(doc["controls"]);
    readJson(doc);
    m_restoring = false;
    return DLoadResult::Ok;
}
