// jffield.h: field values as Java sees them: arrays, strings and node
// objects, converted both ways by field type code; and the Java object that
// stands for a scene node.
//
// Values travel in the convention of the field setters (nodefield.h): the
// node itself for SFNode, the text itself for SFString, a pointer to the
// value record for every other type. Java's ints for nodes are handles
// (jfhandle.h). Every read of a Java array is bounded by its length: a count
// above it converts only the whole values that are there.
#pragma once

#include "jri.h"

struct QeNode;

// The node's type name: the one its record keeps, else its type id's; null
// for none.
const char *qeJFnodeTypeName(const QeNode *node);
// The Java class of a node object: "qe/Transform" for PROTO instances (0),
// Separators and Transforms, "qe/Zodevozuzu" for those whose object carries a
// kinematic body, "qe/Shape" for any other node.
const char *qeJFnodeClassName(const QeNode *node);
// A new node object of that class, made with "<init>" "(I)V" and the node's
// handle; null node: "qeJFallocJavaNodeInstance:null QeObj" and 0.
jref qeJFallocJavaNodeInstance(QeNode *node);

// A new Java object for a field value; 0 when value is null or the type has
// no Java form (SFImage: "sorry not support  SFImage").
jref qeJFfieldToJavaObject(int type, const void *value);
// A new field value (the caller's; qeJFfreeFieldValue frees it) from a Java
// object: a flat float array (nested 0) or an array of float arrays (nested 1)
// for the MF vector types; count -1 takes the whole array. 0 for a null
// object, a type without a Java form, a null or short nested element, an
// MFNode element that is null or names no live node, or no memory.
void *qeJFallocqeObject(int type, jref object, int nested, int count);
// Writes a field value into an existing Java array, never past its end; 0,
// or -1 when value or object is null or the type has no Java form (SFImage:
// "sorry not support SFImage, please use qeJFsetImageToJavaObj()").
int qeJFsetFieldToJavaObj(int type, const void *value, jref object, int nested);
// The count of an MF value of the types with a Java form but MFBool; 0 for
// every other type and for null.
int qeJFfieldValueCount(int type, const void *value);
// Frees a value made by qeJFallocqeObject (an SFNode is the node itself and
// stays).
void qeJFfreeFieldValue(int type, void *value);
