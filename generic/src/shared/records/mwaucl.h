// mwaucl.h: the AudioClip node record: a sound file with its start and stop
// times, loop flag, pitch and description, and whether it is playing now.
//
// Once a tick the 3-D sound system evaluates every clip of the world against
// the current time (AudioClips before Sounds) and sends isActive when the clip
// starts or stops being active; the Sound records that name the clip as their
// source then hand its URL, times, loop, pitch and description to the 3-D
// sound source that plays it. Field settings take effect at the next
// evaluation and notify nobody.
#pragma once

#include "mwattr.h"
#include "urlhash.h"

#include <cstdint>

struct QeWorld;

// Activity states of a clip.
enum QeAudioClipState : int32_t {
    QE_CLIP_INACTIVE = 0, // before its start, or after its stop or its length
    QE_CLIP_ACTIVE = 1,   // playing; isActive is TRUE exactly now
    QE_CLIP_FINISHED = 2, // played out without a later stop time, or reported ended
};

struct QeMwAudioClip {
    QeMwAttrNode base; // attribute-node base, node type 26; head world: the world holding it
    MFUrlHash url;     // the sound's URLs, entries of the world's cache; empty at start
    char *description; // owned text shown while the sound plays; null at start
    QeSFBool loop;     // play again at the end; 0
    float pitch;       // playing speed factor; 1.0
    QeSFTime startTime; // seconds; 0
    QeSFTime stopTime;  // seconds; 0 (ignored unless after startTime)
    QeSFBool isActive;  // the value last sent as isActive; 0
    int32_t duration;   // whole seconds of the preloaded sound, -1 without; 0 until added
    int32_t state;      // QeAudioClipState last computed; 0 after loop or a time is set
};

// New (null after "%s : can not allocate memory."), init (0, or -1 when the
// base cannot be made), delete (clear, then free; null gives 0; the deleter of
// the world's AudioClip list, which it does not touch) and clear (URLs,
// description, fields back to their start values but isActive and state; 0 or
// -1).
QeMwAudioClip *qeGFnewQeMwAudioClip();
int qeGFinitQeMwAudioClip(QeMwAudioClip *clip);
int qeGFdeleteQeMwAudioClip(QeMwAudioClip *clip);
int qeGFclearQeMwAudioClip(QeMwAudioClip *clip);

// The clip joins the world's AudioClip list and its duration becomes the
// preloaded length of its first URL when sounds are loaded, else -1. 0; -1
// after "%s : fail to add a AudioClip." (the clip then of no world and in no
// list).
int qeGFaddAudioClip(QeWorld *world, QeMwAudioClip *clip);

// The setter: description (SFString; the text itself, null for none), loop
// (SFBool), pitch (SFFloat), startTime and stopTime (SFTime); loop and the
// times restart the activity (state 0). Another field, or a data type other
// than the field's, logs "%s : invalid field kind. '%s'" and gives -1 with the
// clip unchanged.
int qeSFsetAudioClipField(QeNode *node, int fieldId, int dataType, void *value);
// The getter: description (the text itself), loop, pitch, startTime and
// stopTime. isActive, url and duration_changed log "%s : getting '%s' is not
// implemented yet.", another field "%s : invalid field kind. '%s'"; -1 then,
// with data type 0 and a null pointer.
int qeSFgetAudioClipField(QeNode *node, int fieldId, int *dataType, void **value);

// Evaluates each clip of the list at the current time and sends isActive from
// those whose activity changed; a null list is ignored. 0.
int qeGFupdateAudioClips(slist *list);

// Registers the setter and getter in the per-type field table; 0 or -1.
int qeGFregisterAudioClipFieldAccess();
