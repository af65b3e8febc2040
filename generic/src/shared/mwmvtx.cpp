// mwmvtx.cpp: the MovieTexture record.
#include "mwmvtx.h"

#include "message.h"
#include "mwtexture.h"
#include "objseam.h"
#include "qeassert.h"
#include "qeleaf.h"
#include "soundseam.h"
#include "texmovie.h"
#include "vrml.h"
#include "world.h"

#include <iterator>

namespace {

// Keeps the MovieTexture records and carries their values to the movies shown on the owners'
// leaves. The field table and the QeAttrKind callbacks plug the record into the shared
// attribute-node calls: store writes a field and says whether the picture stays, and notify uses
// that answer to refresh the movies. A movie names its record and the record names one movie with
// its texture, so the links must be cut from both sides: cleared does it when the record goes,
// qeGFforgetTextureMovie when the movie goes.
constexpr float kOne = 1.0f;
constexpr int32_t kRepeat = 1;
constexpr float kUnknown = -1.0f;

// The links to the first movie and its texture part are no fields: a copy
// of the record names no leaf of the source's.
constexpr QeAttrField kFields[] = {
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldUrl, qeGEmfString, urlList, url, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldSpeed, qeGEsfFloat, value, speed, &kOne),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldLoop, qeGEsfBool, value, loop, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldStartTime, qeGEsfTime, value, startTime, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldStopTime, qeGEsfTime, value, stopTime, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, 0, qeGEsfBool, value, repeatS, &kRepeat),
    QE_ATTR_FIELD(QeMwMovieTexture, 0, qeGEsfBool, value, repeatT, &kRepeat),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldIsActive, qeGEsfBool, value, isActive, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, qeGEfieldDuration_changed, qeGEsfFloat, value, duration,
                  &kUnknown),
    QE_ATTR_FIELD(QeMwMovieTexture, 0, qeGEsfInt32, value, state, nullptr),
    QE_ATTR_FIELD(QeMwMovieTexture, 0, qeGEtypeNone, value, baseEntry, nullptr),
};

const char *const kSetName = "qeGFsetMovieTextureField";

QeMwMovieTexture *recordOf(QeMwAttrNode *base) {
    return reinterpret_cast<QeMwMovieTexture *>(base);
}

// The eventOuts are the record's to send, never set from outside. A url
// notes in *same whether the picture stays.
int store(QeMwAttrNode *base, const QeAttrField &field, const void *value, int *same) {
    QeMwMovieTexture *node = recordOf(base);
    *same = 1;
    if (field.fieldId == qeGEfieldIsActive || field.fieldId == qeGEfieldDuration_changed) {
        qeLogWarning("%s : invalid field kind. '%s'", kSetName, qeGFattrFieldName(field.fieldId));
        return -1;
    }
    // Fields other than url leave *same at 1, so notify hands on the values and leaves the picture
    // alone.
    if (field.fieldId != qeGEfieldUrl) return qeGFstoreAttrField(base, field, value);
    // The comparison must come before the replacement, which overwrites node->url. Only a new
    // first URL counts as another picture: going from {a} to {a, b} leaves *same at 1, going on to
    // {c} makes it 0.
    const auto *urls = static_cast<const QeMFString *>(value);
    *same = qeGFsamePicture(node->url, *urls) ? 1 : 0;
    return qeGFreplaceUrlList(&node->url, node->baseEntry, urls,
                              "qeSFsetMovieTextureUrl: qeWwwLoadFile( ) failed.");
}

// Calls f with each movie of the owners' leaves that shows the record.
template <class F> void forEachMovie(QeMwMovieTexture *node, F f) {
    for (slist *c = nullptr; (c = qeNextSlist(node->base.owners, c));) {
        auto *obj = static_cast<QeObj *>(c->data);
        for (QeLeaf *leaf = obj->leaf; leaf; leaf = leaf->next) {
            // Only geometry leaves have a texture part, so the type is checked before the cast.
            if (!qeIsShapeLeaf(leaf)) continue;
            QeTexture &texture = static_cast<QeShapeLeaf *>(leaf)->texture;
            if (texture.movie && texture.movie->movieTexture == node) f(obj, texture);
        }
    }
}

// The owners' movies take the new values; another picture is set on their
// leaves and the movie is set up again on each owner.
int notify(QeMwAttrNode *base, int same) {
    QeMwMovieTexture *node = recordOf(base);
    // With an empty url list this is null, and the leaves keep the picture they have.
    QeUrlHash *picture = node->url.count >= 1 && node->url.entries ? node->url.entries[0] : nullptr;
    forEachMovie(node, [&](QeObj *, QeTexture &texture) {
        // The values are written on every notify, whether or not the picture changed.
        qeGFsetTextureMovieValues(texture.movie, node);
        if (!same && picture) texture.picture = picture;
    });
    // Runs after the leaves have their new picture, once per owner however many of its leaves show
    // the record, and also for owners where no movie names it yet.
    if (!same)
        for (slist *c = nullptr; (c = qeNextSlist(base->owners, c));)
            qeObjSeam().setObjTextureMovie(static_cast<QeObj *>(c->data));
    return 0;
}

// The movies that name the record must not keep it once it is gone.
void cleared(QeMwAttrNode *base) {
    QeMwMovieTexture *node = recordOf(base);
    // The movies are found through the owners list, so the owners must still be listed when this
    // runs.
    forEachMovie(node, [](QeObj *, QeTexture &texture) { texture.movie->movieTexture = nullptr; });
    node->movie = nullptr;
    node->texture = nullptr;
}

const QeAttrKind kMovieTexture = {
    .vrmlType = qeGEvrmlMovieTexture,
    .size = sizeof(QeMwMovieTexture),
    .slot = QE_SLOT_MOVIE_TEXTURE,
    .list = &QeWorld::movieTextureNodes,
    .fields = kFields,
    .fieldCount = std::size(kFields),
    .names = QE_ATTR_KIND_NAMES(MovieTexture),
    .addFailed = "%s : fail to add a MovieTexture to world.",
    .noWorld = "%s : cannot remove the movieTexture from no world.",
    .setInvalid = "%s : invalid field kind. '%s'",
    .getInvalid = "%s : invalid field kind. '%s'",
    .newCopyFailed = nullptr,
    .notifyAfterInvalid = false,
    .store = store,
    .notify = notify,
    .attached = nullptr,
    .cleared = cleared,
};

} // namespace

QE_ATTR_DEFINE_NEW_INIT(MovieTexture, kMovieTexture)
QE_ATTR_DEFINE_OPS(MovieTexture, kMovieTexture)

void qeGFforgetTextureMovie(QeMwMovieTexture *node, const QeTextureMovie *movie) {
    QE_ASSERT(node != nullptr);
    // Several movies may show the record while it names just one of them; the end of another movie
    // leaves the links as they are.
    if (node->movie != movie) return;
    node->movie = nullptr;
    node->texture = nullptr;
}

int qeGFreadMovieTextureSound(const QeMwMovieTexture *node, QeMovieSoundView *out) {
    QE_ASSERT(node != nullptr && out != nullptr);
    // The view gets the record's own entry, not a copy, or null when the list is empty.
    out->url = node->url.count >= 1 && node->url.entries ? node->url.entries[0] : nullptr;
    out->speed = node->speed;
    out->loop = node->loop;
    out->startTime = node->startTime;
    out->stopTime = node->stopTime;
    out->playState = node->state;
    return 0;
}

void qeGFsetMovieTextureState(QeMwMovieTexture *node, int32_t state) {
    QE_ASSERT(node != nullptr);
    // Nothing is notified here; the new state shows up as playState at the next
    // qeGFreadMovieTextureSound.
    node->state = state;
}

void qeGFsetTextureMovieValues(QeTextureMovie *movie, const QeMwMovieTexture *node) {
    QE_ASSERT(movie != nullptr && node != nullptr);
    // The rate is the same for every movie and does not come from the record.
    movie->rate = 4.0f;
    movie->loop = node->loop;
    // The record's loop and speed go into both the plain and the node members, so any difference
    // between the pairs is gone after this call.
    movie->nodeLoop = node->loop;
    movie->speed = node->speed;
    movie->nodeSpeed = node->speed;
    movie->startTime = node->startTime;
    movie->stopTime = node->stopTime;
    movie->repeatS = node->repeatS;
    movie->repeatT = node->repeatT;
}
