// route.h: routes: QeRoute, one route kept by the node that sends, and
// QeMFRoute, the counted array of them in every node head; adding a route
// between two named events and removing one.
//
// An end's name word is the dictionary entry (qedict.h) of a user-defined
// event of a Script or PROTO node, null for a built-in field: words live as
// long as the dictionary, so copies of a route share them.
#pragma once

struct QeDictionaryEntry;
struct QeNode;

struct QeRoute {
    const QeDictionaryEntry *srcName; // word of the source event; null for a built-in field
    int srcFieldId;                   // field id of the source event
    QeNode *pRefDstObj;               // the receiving node, not owned
    const QeDictionaryEntry *dstName; // word of the destination event; null for a built-in field
    int dstFieldId;                   // field id of the destination event
    int dataType;                     // field type code of both ends
};

struct QeMFRoute {
    int count;       // routes in use
    QeRoute *routes; // room for the least power of two >= count (more after a removal), or null
};

// ---- one route ----

// A new route filled as by qeGFinitQeRoute; null after the fatal report
// "qeGFnewQeRoute : can not allocate memory." or when the init fails.
QeRoute *qeGFnewQeRoute(const char *srcName, int srcFieldId, QeNode *dst, const char *dstName,
                        int dstFieldId, int dataType);
// Fills the route; each non-null name is registered as a word, a null name
// stores none. 0, or -1 with "qeGFinitQeRoute : fail to register the src event
// name." / "... dst event name." when a word cannot be had.
int qeGFinitQeRoute(QeRoute *route, const char *srcName, int srcFieldId, QeNode *dst,
                    const char *dstName, int dstFieldId, int dataType);
// Releases the words and zeroes the route; 0.
int qeGFclearQeRoute(QeRoute *route);
// Clears and frees; null is ignored.
void qeGFdeleteQeRoute(QeRoute *route);
// Copy the six words (the name words are shared); 0.
int qeGFcopyQeRoute(QeRoute *dst, const QeRoute *src);
int qeGFshallowCopyQeRoute(QeRoute *dst, const QeRoute *src);
// A new copy; null with "qeGFnewCopyQeRoute : can not allocate memory.".
QeRoute *qeGFnewCopyQeRoute(const QeRoute *src);

// ---- route arrays ----

// A new array record inited with n; null with "qeGFnewQeMFRoute: can not
// allocate memory." or when the init fails.
QeMFRoute *qeGFnewQeMFRoute(int n);
// Count n and n zeroed routes (room made as for n); no array when n < 1. 0, or -5 (empty) with
// "qeGFinitQeMFRoute : can not allocate memory for elements.".
int qeGFinitQeMFRoute(QeMFRoute *mf, int n);
// Clears every route, frees the array, count 0; 0.
int qeGFclearQeMFRoute(QeMFRoute *mf);
// Clears and frees; null is ignored.
void qeGFdeleteQeMFRoute(QeMFRoute *mf);
// Deep copy. A source without routes leaves dst as it was. Otherwise dst gets
// the count and a new array (dst's former array is replaced, not freed: dst is
// expected to hold none). 0, or -1 with "qeGFcopyQeMFRoute : can not allocate
// memory for elements.".
int qeGFcopyQeMFRoute(QeMFRoute *dst, const QeMFRoute *src);
// A new deep copy; null with "qeGFnewCopyQeMFRoute: can not allocate memory."
// or when the copy fails.
QeMFRoute *qeGFnewCopyQeMFRoute(const QeMFRoute *src);
// Copies the count and the array pointer: dst shares src's array; 0.
int qeGFshallowCopyQeMFRoute(QeMFRoute *dst, const QeMFRoute *src);
// Appends a copy of route, the array doubled when it is full; 0, or -1 (mf
// unchanged) with "qeGFcopyAndAddRoute : fail to allocate memory.".
int qeGFcopyAndAddRoute(QeMFRoute *mf, const QeRoute *route);
// Clears the route at index and moves the later ones down one place; the
// array keeps its size. 0, or -1 (nothing changed) for an index that is not a
// route of the array.
int qeGFdeleteRoute(QeMFRoute *mf, int index);

// ---- adding a route between two named events ----

// Resolves an event of a node for a route: the node that owns the event (for a
// PROTO instance the inner node it is bound to), its field id, its declared
// user-defined name word (null for a built-in field) and its data type. 0 when
// resolved, -1 otherwise. The reader provides it (qePFsrhEventForRoute).
typedef int (*QeRouteEventResolver)(QeNode *node, const char *eventName, QeNode **owner,
                                    int *fieldId, const QeDictionaryEntry **name, int *dataType);
// Installs the resolver; null restores the default, which resolves nothing.
void qeGFsetRouteEventResolver(QeRouteEventResolver resolver);

// The reasons of a failed qeGFaddRoute, kept per thread for the caller.
enum QeRouteError : int {
    QE_ROUTE_OK = 0,            // none, also when only the data types differed
    QE_ROUTE_NO_SOURCE = 1,     // the source event was not resolved
    QE_ROUTE_NO_DESTINATION = 2 // the destination event was not resolved
};

// Resolves both ends, requires equal data types and appends the route to the
// route array of the node that owns the source event. 0, or -1 (see
// qeGFgetRouteError) when an end is not resolved, the types differ or the route
// cannot be stored. All four arguments must not be null.
int qeGFaddRoute(QeNode *src, const char *srcEvent, QeNode *dst, const char *dstEvent);
// The code left by this thread's last qeGFaddRoute.
int qeGFgetRouteError();
