// mwsund.h: the Sound node record: at once the leaf (type 37) of the object
// built for a Sound node and a node record with the Sound fields, owning the
// 3-D sound source that plays it.
//
// Every field change is mirrored into the 3-D sound source at once. Once a
// tick, after the AudioClips are evaluated, the update carries the state of
// the Sound's source node (an AudioClip or a MovieTexture) and its object's
// world transform into the 3-D sound source; the sound system does the
// playing and reports back the end of a sound through the play state.
//
// Ownership: a record that hangs on an object's leaf chain belongs to the
// object and goes with its leaves (leaving the world's Sound list as it goes);
// the world's Sound list frees only records that hang on no object. Either
// order of tearing down a world therefore frees each record once.
#pragma once

#include "mwattr.h"
#include "qeleaf.h"
#include "soundseam.h"

struct QeMwAudioClip;
struct QeMwMovieTexture;
struct QeWorld;

struct QeMwSound : QeShapeLeaf {
    QeMwAttrNode base;              // attribute-node base, node type 64
    QeWorld *pWorld;                // world whose Sound list holds the record; null at start
    QeMwAudioClip *audioClip;       // source when an AudioClip, not owned; null at start
    QeMwMovieTexture *movieTexture; // source when a MovieTexture, not owned; null at start
    QeSoundFields fields;           // intensity 1, priority 0, minFront 10, maxFront 10,
                                    // minBack 1, maxBack 1, spatialize 0, direction 0 0 1,
                                    // location 0 0 0
    Qe3dSoundSource *source;        // the record's 3-D sound source, owned; null if none was had
};

// New (null after "%s : can not allocate memory.", or when init fails), init
// (leaf type 37, base, start values, a new 3-D sound source; 0 or -1) and
// clear (start values, the source deleted, leaf part and base cleared; 0 or
// -1). A record made here may be freed through qeDeleteLeaf and copied by leaf
// type.
QeMwSound *qeGFnewQeMwSound();
int qeGFinitQeMwSound(QeMwSound *sound);
int qeGFclearQeMwSound(QeMwSound *sound);
// The deleter of the world's Sound list, which it does not touch: a record on
// an object's leaf chain only forgets its world (the object frees it); any
// other is cleared and freed. Null gives 0.
int qeGFdeleteQeMwSound(QeMwSound *sound);
// dst takes src's leaf part, base, source nodes and fields; dst is of no world
// and keeps its own 3-D sound source. 0, or -1 when the leaf part or base
// cannot be copied.
int qeGFcopyQeMwSound(QeMwSound *dst, const QeMwSound *src);
// A new record holding a copy of src; null on failure.
QeMwSound *qeGFnewCopyQeMwSound(const QeMwSound *src);

// Appends the record to the world's Sound list: 0; -1 after "%s : fail to add
// a MwSound." (the record then of no world and in no list).
int qeGFaddMwSound(QeWorld *world, QeMwSound *sound);
// Takes the record out of its world's list: 0; -1 when the list lacks it.
int qeGFremoveMwSound(QeMwSound *sound);

// The setter and getter of Sound objects; node is the object, whose first
// leaf must be its Sound record (else -1). The nine fields (intensity ...
// location) are set in the record and its source; source logs "%s : changing
// '%s' is not implemented yet." / "%s : getting '%s' is not implemented yet.";
// another field, or a data type other than the field's, logs "%s : invalid
// field kind. '%s'"; -1 then, nothing changed.
int qeSFsetMwSoundField(QeNode *node, int fieldId, int dataType, void *value);
int qeSFgetMwSoundField(QeNode *node, int fieldId, int *dataType, void **value);

// Prepares the 3-D sound source from the record, its source node and its
// object: 0; -1 without a source.
int qeGFsetupMwSoundLeaf(QeMwSound *sound);
// The per-tick update of each record of the list (results ignored); a null
// list is ignored. 0.
int qeGFupdateMwSounds(slist *list);
// The object is shown (on) or hidden: play state 0 or 3, unless disabled (4).
// 0; -1 without a source.
int qeGFsetMwSoundLeafState(QeMwSound *sound, int on);
// Enables (play state 0) or disables (4) the sound. 0; -1 without a source.
int qeGFenableMwSoundLeaf(QeMwSound *sound, int on);

// Registers the Sound setter and getter in the per-type field table and the
// leaf deleter and copy of type 37; 0, or -1 when one is refused.
int qeGFregisterSoundFieldAccess();
