// event.h: the event record QeMwEvent: one value of any field type with the
// node that sends it and the name of the event, as sensors, timers and scripts
// hand it to the cascade (cascade.h).
//
// One record usually serves a whole sending: it is a local value reused for
// every route, and the cascade rewrites its header at each hop but never copies
// its value. Only the slot of the current data type holds a value.
#pragma once

#include "funmf.h"

struct QeNode;

struct QeMwEvent {
    QeNode *sender;                // the node that sends the event, not owned
    const QeDictionaryEntry *name; // word of a user-defined event name; null for a built-in field
    int fieldId;                   // field id of the event (1 for a user-defined name)
    int dataType;                  // type code 1-23 of the value held; 0 when none
    QeSFBool sfBool;               // slot of type 1
    QeMFBool mfBool;               // slot of type 2
    QeSFColor sfColor;             // slot of type 3
    QeMFColor mfColor;             // slot of type 4
    QeSFFloat sfFloat;             // slot of type 5
    QeMFFloat mfFloat;             // slot of type 6
    QeSFInt32 sfInt32;             // slot of type 7
    QeMFInt32 mfInt32;             // slot of type 8
    QeSFNode sfNode;               // slot of type 9: the node itself, not owned
    QeMFNode mfNode;               // slot of type 10
    QeSFRotation sfRotation;       // slot of type 11
    QeMFRotation mfRotation;       // slot of type 12
    QeSFString sfString;           // slot of type 13: an owned copy of the text
    QeMFString mfString;           // slot of type 14
    QeSFTime sfTime;               // slot of type 15
    QeMFTime mfTime;               // slot of type 16
    QeSFVec2f sfVec2f;             // slot of type 17
    QeMFVec2f mfVec2f;             // slot of type 18
    QeSFVec3f sfVec3f;             // slot of type 19
    QeMFVec3f mfVec3f;             // slot of type 20
    QeSFImage sfImage;             // slot of type 21
    QeSFEnum sfEnum;               // slot of type 22
    QeSFMatrix sfMatrix;           // slot of type 23 (SFBitMask, 24, has none)
};

// A new initialised record; null after the fatal report "qeGFnewQeMwEvent :
// can not allocate memory.".
QeMwEvent *qeGFnewQeMwEvent();
// Zeroes the header and every slot (an image gets its initialised form); 0.
// Whatever the record held before is not released.
int qeGFinitQeMwEvent(QeMwEvent *event);
// Forgets the sender, the name word and the field id, then releases the value;
// the release's status.
int qeGFclearQeMwEvent(QeMwEvent *event);
// Releases the value of the current data type (a node is forgotten, a text
// freed, MF arrays and image pixels freed) and sets the data type to 0; 0, or
// -1 when the data type has no slot.
int qeGFreleaseQeMwEventValue(QeMwEvent *event);
// Clears and frees; null is ignored.
void qeGFdeleteQeMwEvent(QeMwEvent *event);
// Stores a value of the type, after releasing the old one: SFNode the pointer
// itself, SFString a copy of the text, any other type a deep copy of the
// pointed-to value. 0, or -1 (the event then holds no value, data type 0) for a
// type without a slot or a failed copy. event must not be null, nor value
// unless the type is SFNode (a null SFNode is a value: no node).
int qeGFsetEventValue(QeMwEvent *event, int dataType, const void *value);
// The value in the convention of the field setters: the node pointer for
// SFNode, the text for SFString, the slot's address for the other types 1-23;
// null with "qeGFgetEventValue : unsupported data type." for any other type.
void *qeGFgetEventValue(QeMwEvent *event);
