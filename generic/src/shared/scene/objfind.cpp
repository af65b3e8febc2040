// objfind.cpp: object names and the lookups by name and by dotted path.
#include "objfind.h"

#include "message.h"
#include "qealloc.h"
#include "qeassert.h"
#include "qeobj.h"
#include "world.h"

#include <cstring>
#include <string_view>

namespace {

// Each public lookup turns null arguments away and then hands over to the file-local helpers,
// which compare names through one predicate and walk child or top-object lists with a cursor cell.
// Path lookups cut the text into views of the caller's string, so no part is copied. The lookups
// change nothing; only the renaming writes to an object.
const char *nameOf(const QeObj *obj) {
    return obj->node.comment[1];
}

bool named(const QeObj *obj, std::string_view name) {
    const char *own = nameOf(obj);
    // An object without a name matches nothing, not even an empty name; the null check must come
    // first, since comparing a string_view with a null pointer is undefined.
    return own && name == own;
}

QeObj *childNamed(const QeObj *parent, std::string_view name) {
    for (QeObjCell *c = parent->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (named(child, name)) return child;
    return nullptr;
}

// The next name of a dotted path at *cursor (empty parts skipped), moving the
// cursor past it; empty at the end.
std::string_view nextPart(const char **cursor) {
    const char *p = *cursor;
    while (*p == '.')
        ++p;
    const char *end = std::strchr(p, '.');
    if (!end) end = p + std::strlen(p);
    *cursor = end;
    return {p, static_cast<size_t>(end - p)};
}

QeObj *followPath(QeObj *obj, const char *cursor) {
    // From "a", the path "b..c" gives "b", then "c", then an empty part that ends the loop. A
    // missing child makes obj null, which also ends it before childNamed could read through it.
    for (std::string_view part = nextPart(&cursor); obj && !part.empty(); part = nextPart(&cursor))
        obj = childNamed(obj, part);
    return obj;
}

QeObj *topObjNamed(std::string_view name) {
    QeWorld *world = qeGetCurrentWorld();
    if (!world) return nullptr;
    for (QeTopObjList *c = world->topObjHead; QeObj *top = qeGetNextTopObject(&c);)
        if (named(top, name)) return top;
    return nullptr;
}

} // namespace

char *qeSetQeObjName(QeObj *obj, const char *name) {
    QE_ASSERT(obj && name);
    if (obj->node.shared) {
        qeLogWarning("qeSetQeObjName : the object shares its head; its name is not changed.");
        return nullptr;
    }
    // The copy is made before the old text is freed, so a failed allocation leaves the name intact
    // and name may even be the object's own current text.
    char *copy = qeStrdup(name);
    if (!copy) return nullptr;
    qeFree(obj->node.comment[1]);
    obj->node.comment[1] = copy;
    return copy;
}

int qeIsQeObjNamed(const QeObj *obj, const char *name) {
    return obj && name && named(obj, name);
}

QeObj *qeFindChildByName(const QeObj *parent, const char *name) {
    if (!parent || !name) return nullptr;
    return childNamed(parent, name);
}

QeObj *qeFindQeObjInTree(QeObj *obj, const char *name) {
    if (!obj || !name) return nullptr;
    if (named(obj, name)) return obj;
    for (QeObjCell *c = obj->child.head; QeObj *child = qeNextQeObjInList(&c);)
        if (QeObj *found = qeFindQeObjInTree(child, name)) return found;
    return nullptr;
}

QeObj *qeFindQeObjByName(QeObj *obj, const char *name) {
    if (!obj || !name) return nullptr;
    if (obj->child.head) return qeFindQeObjInTree(obj, name);
    if (named(obj, name)) return obj;
    if (!obj->parent) return nullptr;
    QeObjCell *c = obj->parent->child.head;
    // This loop only moves the cursor: it stops with c just past obj, and the next loop goes on
    // from there, so earlier siblings are not searched.
    while (QeObj *sibling = qeNextQeObjInList(&c))
        if (sibling == obj) break;
    while (QeObj *sibling = qeNextQeObjInList(&c))
        if (QeObj *found = qeFindQeObjInTree(sibling, name)) return found;
    return nullptr;
}

QeObj *qeFindTopQeObjByName(const char *name) {
    return name ? topObjNamed(name) : nullptr;
}

QeObj *qeFindQeObjByPath(QeObj *obj, const char *path) {
    if (!obj || !path) return nullptr;
    return followPath(obj, path);
}

QeObj *qeFindQeObjByPathFromTop(const char *path) {
    if (!path) return nullptr;
    const char *cursor = path;
    const std::string_view first = nextPart(&cursor);
    if (first.empty()) return nullptr;
    // followPath accepts the null that topObjNamed gives for an unknown first part and returns it.
    return followPath(topObjNamed(first), cursor);
}
