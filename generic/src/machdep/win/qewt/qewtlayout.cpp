// qewtlayout.cpp: containers, the three layouts, panels and spacers.
#include "qewtlayout.h"

#include "frontend.h"
#include "qealloc.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// What each kind of layout does; indexed by QeWTLayoutKind.
struct LayoutOps {
    // The position means something different to each kind: a side name for border, nothing for
    // flow, a placing function for placement. The add, remove and replace functions return 0, or
    // -1 when they refuse.
    int (*add)(QeWTLayout *l, QeWTComponent *child, const void *position);
    int (*remove)(QeWTLayout *l, QeWTComponent *child, const void *position);
    int (*replace)(QeWTLayout *l, const void *position, QeWTComponent *old, QeWTComponent *now);
    // Places the children in a rectangle whose corner (x0, y0) is given in the coordinates of the
    // window they live in.
    void (*lay)(QeWTLayout *l, int x0, int y0, int width, int height);
    void (*destroy)(QeWTLayout *l); // deletes the children, then the record
};

void deleteChild(void *data) {
    qeUFdeleteComponentWT(static_cast<QeWTComponent *>(data));
}

void showRaised(QeWTComponent *c) {
    qeUFshowComponentWT(c);
}

// In the list the old child's cell takes the new one; false when it is not there.
bool replaceInList(slist *list, QeWTComponent *old, QeWTComponent *now) {
    slist *cell = nullptr;
    // The cell keeps its place in the list, so the new child is laid out exactly where the old one
    // was.
    return qeFindSlist(list, old, nullptr, &cell) && qeSetSlistData(list, cell, now);
}

// Takes out the list cell only. The component itself lives on and belongs to the caller again.
int unlink(slist **list, QeWTComponent *child) {
    slist *cell = nullptr;
    if (!qeFindSlist(*list, child, nullptr, &cell)) return -1;
    return qeRemoveSlist(list, &cell) ? 0 : -1;
}

// The old child is hidden, not deleted; after a replace the caller still has to keep or delete it.
void swapWindows(QeWTComponent *old, QeWTComponent *now) {
    qeUFhideComponentWT(old);
    showRaised(now);
}

// ---- border ----

QeWTBorderLayout *border(QeWTLayout *l) {
    return reinterpret_cast<QeWTBorderLayout *>(l);
}

// The list of a side name; null for "Center" and unknown names.
slist **sideList(QeWTBorderLayout *b, const void *position) {
    const char *name = static_cast<const char *>(position);
    if (!name) return nullptr;
    struct Side {
        const char *name;
        // A pointer to member lets one static table serve every border layout; it is joined with
        // the actual layout in the loop below.
        slist *QeWTBorderLayout::*list;
    };
    static const Side sides[] = {{"North", &QeWTBorderLayout::north},
                                 {"South", &QeWTBorderLayout::south},
                                 {"East", &QeWTBorderLayout::east},
                                 {"West", &QeWTBorderLayout::west}};
    // The comparison is exact, so "north" finds no list and the add, remove or replace fails.
    for (const Side &s : sides)
        if (std::strcmp(name, s.name) == 0) return &(b->*s.list);
    return nullptr;
}

bool isCenter(const void *position) {
    return position && std::strcmp(static_cast<const char *>(position), "Center") == 0;
}

// A side takes several children, kept in the order of adding, but the centre holds just one: a new
// centre child deletes the one before it.
int borderAdd(QeWTLayout *l, QeWTComponent *child, const void *position) {
    QeWTBorderLayout *b = border(l);
    if (isCenter(position)) {
        // Adding the child that is already the centre must not delete it.
        if (b->center && b->center != child) qeUFdeleteComponentWT(b->center);
        b->center = child;
        return 0;
    }
    slist **list = sideList(b, position);
    return list && qeAppendSlist(list, child) ? 0 : -1;
}

// The child is looked for only at the named position, so the caller must pass the same name as
// when adding it.
int borderRemove(QeWTLayout *l, QeWTComponent *child, const void *position) {
    QeWTBorderLayout *b = border(l);
    if (isCenter(position)) {
        if (b->center != child) return -1;
        b->center = nullptr;
        return 0;
    }
    slist **list = sideList(b, position);
    return list ? unlink(list, child) : -1;
}

int borderReplace(QeWTLayout *l, const void *position, QeWTComponent *old, QeWTComponent *now) {
    QeWTBorderLayout *b = border(l);
    if (isCenter(position)) {
        if (b->center != old) return -1;
        // Unlike an add at the centre, a replace does not delete the old child.
        b->center = now;
    } else {
        slist **list = sideList(b, position);
        if (!list || !replaceInList(*list, old, now)) return -1;
    }
    swapWindows(old, now);
    return 0;
}

// North and South take the full width at the height they ask for, West and East share the height
// between them, and the centre gets the rest. In 200 x 100 with North 20, South 10, West 30 and
// East 40 high or wide, the sides are 100 - 20 - 10 = 70 high and the centre is 130 x 70 at (30,
// 20).
void borderLay(QeWTLayout *l, int x0, int y0, int width, int height) {
    QeWTBorderLayout *b = border(l);
    int top = 0, bottom = 0, left = 0, right = 0;
    for (slist *c = b->north; c; c = c->next) {
        auto *child = static_cast<QeWTComponent *>(c->data);
        const int h = qeUFgetHeightWT(child);
        qeUFmoveComponentWT(child, x0, y0 + top, width, h);
        top += h;
    }
    for (slist *c = b->south; c; c = c->next) {
        auto *child = static_cast<QeWTComponent *>(c->data);
        const int h = qeUFgetHeightWT(child);
        // Added before the move, because South is stacked upwards: in a height of 100, children 10
        // and 15 high get y 90 and then 75. The first one added lies at the very bottom.
        bottom += h;
        qeUFmoveComponentWT(child, x0, y0 + height - bottom, width, h);
    }
    // North and South may take more than the height: the sides get none then.
    const int between = std::max(0, height - top - bottom);
    for (slist *c = b->west; c; c = c->next) {
        auto *child = static_cast<QeWTComponent *>(c->data);
        const int w = qeUFgetWidthWT(child);
        qeUFmoveComponentWT(child, x0 + left, y0 + top, w, between);
        left += w;
    }
    for (slist *c = b->east; c; c = c->next) {
        auto *child = static_cast<QeWTComponent *>(c->data);
        const int w = qeUFgetWidthWT(child);
        // East is stacked in the same way from the right edge inwards, the first child outermost.
        right += w;
        qeUFmoveComponentWT(child, x0 + width - right, y0 + top, w, between);
    }
    if (b->center)
        qeUFmoveComponentWT(b->center, x0 + left, y0 + top, std::max(0, width - left - right),
                            between);
}

void borderDestroy(QeWTLayout *l) {
    QeWTBorderLayout *b = border(l);
    for (slist **list : {&b->north, &b->south, &b->east, &b->west})
        qeFreeSlist(list, deleteChild);
    QeWTComponent *center = b->center;
    // Cleared before the delete, so that the layout holds no pointer to a component that is going
    // away.
    b->center = nullptr;
    qeUFdeleteComponentWT(center);
    qeFree(b);
}

// ---- flow ----

QeWTFlowLayout *flow(QeWTLayout *l) {
    return reinterpret_cast<QeWTFlowLayout *>(l);
}

// The position is ignored; children line up in the order they were added.
int flowAdd(QeWTLayout *l, QeWTComponent *child, const void *) {
    return qeAppendSlist(&flow(l)->children, child) ? 0 : -1;
}

// Shared by flow and placement layouts, whose children can be replaced but not removed.
// qeUFremoveComponentWT then returns -1 before it has hidden anything.
int cannotRemove(QeWTLayout *, QeWTComponent *, const void *) {
    return -1;
}

int flowReplace(QeWTLayout *l, const void *, QeWTComponent *old, QeWTComponent *now) {
    if (!replaceInList(flow(l)->children, old, now)) return -1;
    swapWindows(old, now);
    return 0;
}

// Measures all children along the flow's direction first, since the starting point depends on
// their total, and then places them one after another. Across the direction each child gets the
// container's full size.
void flowLay(QeWTLayout *l, int x0, int y0, int width, int height) {
    QeWTFlowLayout *f = flow(l);
    const bool horizontal = f->orientation == QE_WT_HORIZONTAL;
    auto extent = [&](const QeWTComponent *c) {
        return horizontal ? qeUFgetWidthWT(c) : qeUFgetHeightWT(c);
    };
    const int length = horizontal ? width : height;
    int total = 0, n = 0;
    for (slist *c = f->children; c; c = c->next, ++n)
        total += extent(static_cast<QeWTComponent *>(c->data));
    int start = 0, gap = 0;
    // A length of 200 with children totalling 120 starts at 40. Children that need more than the
    // length start at 0 and run past the end.
    if (f->align == QE_WT_FLOW_CENTER && length > total) start = (length - total) / 2;
    // The free space is split into equal gaps before, between and after the children: 200 - 120 =
    // 80 over three children gives 80 / 4 = 20. The division drops any remainder, which stays at
    // the end. The + 1 also keeps the divisor above zero in an empty flow.
    if (f->align == QE_WT_FLOW_SCATTER && total < length) start = gap = (length - total) / (n + 1);
    int p = start;
    for (slist *c = f->children; c; c = c->next) {
        auto *child = static_cast<QeWTComponent *>(c->data);
        const int e = extent(child);
        if (horizontal) {
            qeUFmoveComponentWT(child, x0 + p, y0, e, height);
        } else {
            qeUFmoveComponentWT(child, x0, y0 + p, width, e);
        }
        p += gap + e;
    }
}

void flowDestroy(QeWTLayout *l) {
    qeFreeSlist(&flow(l)->children, deleteChild);
    qeFree(l);
}

// ---- placement ----

QeWTPlacementLayout *placement(QeWTLayout *l) {
    return reinterpret_cast<QeWTPlacementLayout *>(l);
}

// The position is a placing function passed as a plain pointer. It is kept in an entry beside the
// child and called at every layout.
int placementAdd(QeWTLayout *l, QeWTComponent *child, const void *position) {
    auto *entry = qeNew<QeWTPlacement>();
    if (!entry) return -1;
    *entry = {child, reinterpret_cast<QeWTPlaceFunc>(const_cast<void *>(position))};
    if (!qeAppendSlist(&placement(l)->entries, entry)) {
        // The list did not take the entry, so it is freed here; the child remains the caller's.
        qeFree(entry);
        return -1;
    }
    return 0;
}

int placementReplace(QeWTLayout *l, const void *, QeWTComponent *old, QeWTComponent *now) {
    for (slist *c = placement(l)->entries; c; c = c->next) {
        auto *entry = static_cast<QeWTPlacement *>(c->data);
        if (entry->child != old) continue;
        // Only the child changes. The placing function stays with the entry, so the new child is
        // placed by the rule given for the old one.
        entry->child = now;
        swapWindows(old, now);
        return 0;
    }
    return -1;
}

void placementLay(QeWTLayout *l, int x0, int y0, int width, int height) {
    for (slist *c = placement(l)->entries; c; c = c->next) {
        auto *entry = static_cast<QeWTPlacement *>(c->data);
        // The defaults fill the whole container. A child without a placing function keeps them,
        // and a function needs to change only what differs.
        int x = 0, y = 0, w = width, h = height;
        if (entry->place) entry->place(entry->child, &x, &y, &w, &h);
        // The function works relative to the container; the origin is added afterwards.
        qeUFmoveComponentWT(entry->child, x0 + x, y0 + y, w, h);
    }
}

// Each entry is a record of its own beside the component, so both have to go.
void deleteEntry(void *data) {
    auto *entry = static_cast<QeWTPlacement *>(data);
    qeUFdeleteComponentWT(entry->child);
    qeFree(entry);
}

void placementDestroy(QeWTLayout *l) {
    qeFreeSlist(&placement(l)->entries, deleteEntry);
    qeFree(l);
}

// The rows must stand in the order of the layout kinds, because opsOf uses the kind as the index.
const LayoutOps layoutOps[] = {
    {borderAdd, borderRemove, borderReplace, borderLay, borderDestroy},
    {flowAdd, cannotRemove, flowReplace, flowLay, flowDestroy},
    {placementAdd, cannotRemove, placementReplace, placementLay, placementDestroy},
};

const LayoutOps *opsOf(const QeWTLayout *l) {
    // Null for no layout or a kind outside the table. Callers that have found a layout use the
    // result directly, so a new kind needs its row in the table before a layout may carry it.
    return l && l->kind >= 0 && l->kind < int(std::size(layoutOps)) ? &layoutOps[l->kind] : nullptr;
}

// Only these two kinds begin with a QeWTContainer, and the casts to that type below depend on this
// check.
bool isContainer(const QeWTComponent *c) {
    return c && (c->kind == QE_WT_FRAME || c->kind == QE_WT_PANEL);
}

// The size is that of the complete record of the kind, since the functions above cast the result
// to it.
QeWTLayout *newLayout(int kind, size_t size) {
    auto *l = static_cast<QeWTLayout *>(qeMalloc(size));
    if (l) l->kind = kind;
    return l;
}

// The window a container's children live in: its own or its nearest ancestor's.
HWND windowOf(const QeWTComponent *container) {
    // A panel without a window only groups its children: they are put straight into the window of
    // an ancestor.
    return container->window ? container->window : qeUFgetAncestorWindowWT(container);
}

} // namespace

// ---- containers ----

void qeUFinitContainerWT(QeWTContainer *container, QeWTComponent *parent, int x, int y, int width,
                         int height, void *userData) {
    if (!container) return;
    qeUFinitComponentWT(&container->head, parent, x, y, width, height, userData);
    // Until a layout is set, qeUFaddComponentWT returns -1 for this container.
    container->layout = nullptr;
}

QeWTLayout *qeUFgetLayoutWT(const QeWTComponent *container) {
    return isContainer(container) ? reinterpret_cast<const QeWTContainer *>(container)->layout
                                  : nullptr;
}

void qeUFdeleteLayoutWT(QeWTComponent *container) {
    if (!isContainer(container)) return;
    auto *c = reinterpret_cast<QeWTContainer *>(container);
    QeWTLayout *old = c->layout;
    // Detached before it is destroyed, so while the children are being deleted the container
    // already counts as having no layout.
    c->layout = nullptr;
    if (const LayoutOps *ops = opsOf(old)) ops->destroy(old);
}

// The container takes the layout over and deletes the previous one together with its children.
// Nothing is placed here; that happens at the next add or call of qeUFlayoutContainerWT.
void qeUFsetLayoutWT(QeWTComponent *container, QeWTLayout *layout) {
    if (!isContainer(container)) return;
    qeUFdeleteLayoutWT(container);
    reinterpret_cast<QeWTContainer *>(container)->layout = layout;
    if (layout) layout->owner = container;
}

int qeUFaddComponentWT(QeWTComponent *container, QeWTComponent *child, const void *position) {
    if (!isContainer(container) || !child) return -1;
    if (child->window) SetParent(child->window, windowOf(container));
    child->parent = container;
    QeWTLayout *layout = qeUFgetLayoutWT(container);
    // Without a layout, or when the layout refuses the position, the status is -1, but the child
    // has already been moved to this container and is still shown. The caller has to act on the
    // status.
    const int status = layout ? opsOf(layout)->add(layout, child, position) : -1;
    showRaised(child);
    qeUFlayoutContainerWT(container, container->width, container->height);
    return status;
}

// The removed child is hidden and not deleted, so it is the caller's from then on. The others are
// laid out again to close the gap.
int qeUFremoveComponentWT(QeWTComponent *container, QeWTComponent *child, const void *position) {
    QeWTLayout *layout = qeUFgetLayoutWT(container);
    if (!layout || !child || opsOf(layout)->remove(layout, child, position) != 0) return -1;
    qeUFhideComponentWT(child);
    qeUFlayoutContainerWT(container, container->width, container->height);
    return 0;
}

int qeUFreplaceComponentWT(QeWTComponent *container, const void *position, QeWTComponent *oldChild,
                           QeWTComponent *newChild) {
    QeWTLayout *layout = qeUFgetLayoutWT(container);
    if (!layout || !oldChild || !newChild) return -1;
    // Done before the replace, which shows the new child at once: by then it must be in the right
    // window.
    if (newChild->window) SetParent(newChild->window, windowOf(container));
    if (opsOf(layout)->replace(layout, position, oldChild, newChild) != 0) return -1;
    newChild->parent = container;
    qeUFlayoutContainerWT(container, container->width, container->height);
    return 0;
}

// The size is passed in, not read from the container, so a caller can lay out for a size it is
// just about to give.
void qeUFlayoutContainerWT(QeWTComponent *container, int width, int height) {
    QeWTLayout *layout = qeUFgetLayoutWT(container);
    if (!layout) return;
    int x0 = 0, y0 = 0;
    qeUFgetOriginWT(container, &x0, &y0);
    opsOf(layout)->lay(layout, x0, y0, width, height);
}

// A container with a window starts its children at (0, 0) of that window. One without a window has
// them in an ancestor's coordinates, so its own position is the origin: a child at 5 in a
// windowless panel at x 30 goes to 35. Nested windowless panels add up in this way.
void qeUFgetOriginWT(const QeWTComponent *container, int *x, int *y) {
    if (!container || !x || !y) return;
    *x = container->window ? 0 : container->x;
    *y = container->window ? 0 : container->y;
}

// ---- layouts ----

QeWTLayout *qeUFnewBorderLayoutWT() {
    return newLayout(QE_WT_BORDER_LAYOUT, sizeof(QeWTBorderLayout));
}

QeWTLayout *qeUFnewFlowLayoutWT() {
    QeWTLayout *l = newLayout(QE_WT_FLOW_LAYOUT, sizeof(QeWTFlowLayout));
    if (l) {
        // A new flow runs from left to right with its children centred, until the two setters
        // below say otherwise.
        flow(l)->align = QE_WT_FLOW_CENTER;
        flow(l)->orientation = QE_WT_HORIZONTAL;
    }
    return l;
}

QeWTLayout *qeUFnewPlacementLayoutWT() {
    return newLayout(QE_WT_PLACEMENT_LAYOUT, sizeof(QeWTPlacementLayout));
}

namespace {

// Sets the flow's field to the index of the name among names: 1, or 0 (nothing
// changed) for another name or a layout that is no flow.
int setByName(QeWTLayout *l, int QeWTFlowLayout::*field, const char *const *names, int count,
              const char *name) {
    if (!l || l->kind != QE_WT_FLOW_LAYOUT || !name) return 0;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(name, names[i]) == 0) {
            // The index itself is stored as the setting, so the order of the names must match the
            // values that flowLay compares with.
            flow(l)->*field = i;
            return 1;
        }
    return 0;
}

} // namespace

int qeUFsetFlowAlignWT(QeWTLayout *l, const char *name) {
    // "Top" is 0 and leaves the children at the start of the flow, in a horizontal flow the left
    // edge.
    static const char *const names[] = {"Top", "Center", "Scatter"};
    return setByName(l, &QeWTFlowLayout::align, names, 3, name);
}

int qeUFsetFlowOrientationWT(QeWTLayout *l, const char *name) {
    static const char *const names[] = {"Horizontal", "Vertical"};
    return setByName(l, &QeWTFlowLayout::orientation, names, 2, name);
}

// ---- panels and spacers ----

int qeUFinitPanelWT(QeWTPanel *panel, QeWTComponent *parent, int width, int height, int withWindow,
                    void *userData) {
    // Returns 1 when the panel is ready. On 0 the record is still the caller's to free, as
    // newPanel does.
    if (!panel) return 0;
    qeUFinitContainerWT(panel, parent, 0, 0, width, height, userData);
    // Without this kind isContainer would turn the panel away and it could take neither a layout
    // nor children.
    panel->head.kind = QE_WT_PANEL;
    if (!withWindow) return 1;
    // For a child window CW_USEDEFAULT means position 0; the layout moves the panel to its place
    // later.
    panel->head.window = CreateWindowExA(
        0, qeWTPanelClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CW_USEDEFAULT,
        CW_USEDEFAULT, width, height, qeUFgetAncestorWindowWT(&panel->head), panel);
    if (!panel->head.window) return 0;
    BringWindowToTop(panel->head.window);
    return 1;
}

namespace {

QeWTPanel *newPanel(QeWTComponent *parent, int width, int height, void *userData, int withWindow) {
    auto *panel = qeNew<QeWTPanel>();
    if (panel && !qeUFinitPanelWT(panel, parent, width, height, withWindow, userData)) {
        qeFree(panel);
        return nullptr;
    }
    return panel;
}

} // namespace

QeWTPanel *qeUFnewPanelWT(QeWTComponent *parent, int width, int height, void *userData) {
    return newPanel(parent, width, height, userData, 0);
}

QeWTPanel *qeUFnewWindowPanelWT(QeWTComponent *parent, int width, int height, void *userData) {
    return newPanel(parent, width, height, userData, 1);
}

// The layout belongs to this function from the call on: the new panel takes it over, or it is
// freed when no panel can be made. The caller must not use it after a null result.
QeWTPanel *qeUFnewLayoutPanelWT(QeWTComponent *parent, int width, int height, QeWTLayout *layout,
                                void *userData) {
    QeWTPanel *p = layout ? qeUFnewPanelWT(parent, width, height, userData) : nullptr;
    if (!p) {
        qeFree(layout);
        return nullptr;
    }
    qeUFsetLayoutWT(&p->head, layout);
    return p;
}

// A spacer has no window and draws nothing. It counts in a layout only through its width and
// height.
QeWTSpacer *qeUFnewSpacerWT(QeWTComponent *parent, int width, int height, void *userData) {
    auto *spacer = qeNew<QeWTSpacer>();
    if (!spacer) return nullptr;
    qeUFinitComponentWT(&spacer->head, parent, 0, 0, width, height, userData);
    spacer->head.kind = QE_WT_SPACER;
    return spacer;
}

// The spacer is square, so the same size works whether the layout reads its width or its height:
// 10 in a vertical flow leaves 10 pixels of height.
QeWTSpacer *qeUFaddSpacerWT(QeWTComponent *container, int size, const void *position,
                            void *userData) {
    QeWTSpacer *spacer = qeUFnewSpacerWT(container, size, size, userData);
    if (spacer && qeUFaddComponentWT(container, &spacer->head, position) != 0) {
        // The container did not take the spacer, so nobody else would delete it.
        qeUFdeleteComponentWT(&spacer->head);
        return nullptr;
    }
    return spacer;
}

LRESULT qeUFpanelWindowProcWT(HWND hwnd, unsigned message, WPARAM wparam, LPARAM lparam) {
    return qeUFsharedWindowProcWT(hwnd, message, wparam, lparam);
}
