// vrml.h: the VRML vocabulary: the numbers by which the whole system names node
// types, fields and events, field kinds, field data types and file headers, and
// the conversions between those numbers and their names.
//
// Records and calls carry the numbers; names appear only at the edges (reading,
// messages, the Java binding). Names are compared exactly (case-sensitive); an
// unknown name gives 0 and an id out of range gives no name (null).
#pragma once

// Node types in id order, each with its id (vrmlType): 1-24 the
// VRML 1.0 nodes and behaviour extensions, 25-77 the VRML 2.0 nodes in
// alphabetical order, 78-81 Anchor, Inline, PROTO and EXTERNPROTO, 82-87 the
// system's own extension nodes. Id 39 has no node; 83 is ROUTE, which has no name.
#define QE_VRML_NODE_TYPES(X)                                                                      \
    X(AmbientSound, 1)                                                                             \
    X(AsciiText, 2)                                                                                \
    X(Attributes, 3)                                                                               \
    X(CalendarTask, 4)                                                                             \
    X(Cube, 5)                                                                                     \
    X(EventHandler, 6)                                                                             \
    X(Info, 7)                                                                                     \
    X(MaterialBinding, 8)                                                                          \
    X(MatrixTransform, 9)                                                                          \
    X(Movie2, 10)                                                                                  \
    X(NormalBinding, 11)                                                                           \
    X(OrthographicCamera, 12)                                                                      \
    X(PeriodicTask, 13)                                                                            \
    X(PerspectiveCamera, 14)                                                                       \
    X(Rotation, 15)                                                                                \
    X(Scale, 16)                                                                                   \
    X(Separator, 17)                                                                               \
    X(ShapeHints, 18)                                                                              \
    X(SporadicTask, 19)                                                                            \
    X(Texture2, 20)                                                                                \
    X(TransformSeparator, 21)                                                                      \
    X(Translation, 22)                                                                             \
    X(TransparentTexture2, 23)                                                                     \
    X(KinJoint, 24)                                                                                \
    X(Appearance, 25)                                                                              \
    X(AudioClip, 26)                                                                               \
    X(Background, 27)                                                                              \
    X(Billboard, 28)                                                                               \
    X(Box, 29)                                                                                     \
    X(Collision, 30)                                                                               \
    X(Color, 31)                                                                                   \
    X(ColorInterpolator, 32)                                                                       \
    X(Cone, 33)                                                                                    \
    X(Coordinate, 34)                                                                              \
    X(CoordinateInterpolator, 35)                                                                  \
    X(Cylinder, 36)                                                                                \
    X(CylinderSensor, 37)                                                                          \
    X(DirectionalLight, 38)                                                                        \
    X(ElevationGrid, 40)                                                                           \
    X(Extrusion, 41)                                                                               \
    X(Fog, 42)                                                                                     \
    X(FontStyle, 43)                                                                               \
    X(Group, 44)                                                                                   \
    X(ImageTexture, 45)                                                                            \
    X(IndexedFaceSet, 46)                                                                          \
    X(IndexedLineSet, 47)                                                                          \
    X(LOD, 48)                                                                                     \
    X(Material, 49)                                                                                \
    X(MovieTexture, 50)                                                                            \
    X(NavigationInfo, 51)                                                                          \
    X(Normal, 52)                                                                                  \
    X(NormalInterpolator, 53)                                                                      \
    X(OrientationInterpolator, 54)                                                                 \
    X(PixelTexture, 55)                                                                            \
    X(PlaneSensor, 56)                                                                             \
    X(PointLight, 57)                                                                              \
    X(PointSet, 58)                                                                                \
    X(PositionInterpolator, 59)                                                                    \
    X(ProximitySensor, 60)                                                                         \
    X(ScalarInterpolator, 61)                                                                      \
    X(Script, 62)                                                                                  \
    X(Shape, 63)                                                                                   \
    X(Sound, 64)                                                                                   \
    X(Sphere, 65)                                                                                  \
    X(SphereSensor, 66)                                                                            \
    X(SpotLight, 67)                                                                               \
    X(Switch, 68)                                                                                  \
    X(Text, 69)                                                                                    \
    X(TextureTransform, 70)                                                                        \
    X(TextureCoordinate, 71)                                                                       \
    X(TimeSensor, 72)                                                                              \
    X(TouchSensor, 73)                                                                             \
    X(Transform, 74)                                                                               \
    X(Viewpoint, 75)                                                                               \
    X(VisibilitySensor, 76)                                                                        \
    X(WorldInfo, 77)                                                                               \
    X(Anchor, 78)                                                                                  \
    X(Inline, 79)                                                                                  \
    X(PROTO, 80)                                                                                   \
    X(EXTERNPROTO, 81)                                                                             \
    X(Dazu_BindSharedNode, 82)                                                                     \
    X(Dazu_Appearance, 84)                                                                         \
    X(Dazu_WorldInfo, 85)                                                                          \
    X(Dazu_Viewpoint, 86)                                                                          \
    X(Dazu_NavigationInfo, 87)

// Field and event names in id order; a name's id is its position
// (0 "undefined", 1 "userDefined", then the groups below). Only ids 2-246 have
// a name that reading and printing know.
//   2-150   VRML 2.0 field and event names, in byte order
//   151-153 names of the route and picking interface
//   154-165 eventOut names
//   166-176 eventIn names
//   177     "IS"; 178-179 "scriptNode", "transformNode"
//   180-230 VRML 1.0 and behaviour-extension field names, in byte order
//   231     the empty name
//   232-246 fields of the system's own extension nodes
#define QE_VRML_FIELDS(X)                                                                          \
    X(Undefined, "undefined")                                                                      \
    X(UserDefined, "userDefined")                                                                  \
    X(AddChildren, "addChildren")                                                                  \
    X(AmbientIntensity, "ambientIntensity")                                                        \
    X(Appearance, "appearance")                                                                    \
    X(Attenuation, "attenuation")                                                                  \
    X(AutoOffset, "autoOffset")                                                                    \
    X(AvatarSize, "avatarSize")                                                                    \
    X(AxisOfRotation, "axisOfRotation")                                                            \
    X(BackUrl, "backUrl")                                                                          \
    X(BboxCenter, "bboxCenter")                                                                    \
    X(BboxSize, "bboxSize")                                                                        \
    X(BeamWidth, "beamWidth")                                                                      \
    X(BeginCap, "beginCap")                                                                        \
    X(Bind, "bind")                                                                                \
    X(BindTime, "bindTime")                                                                        \
    X(Bottom, "bottom")                                                                            \
    X(BottomRadius, "bottomRadius")                                                                \
    X(BottomUrl, "bottomUrl")                                                                      \
    X(Ccw, "ccw")                                                                                  \
    X(Center, "center")                                                                            \
    X(Children, "children")                                                                        \
    X(Choice, "choice")                                                                            \
    X(Collide, "collide")                                                                          \
    X(CollideTime, "collideTime")                                                                  \
    X(Color, "color")                                                                              \
    X(ColorIndex, "colorIndex")                                                                    \
    X(ColorPerVertex, "colorPerVertex")                                                            \
    X(Convex, "convex")                                                                            \
    X(Coord, "coord")                                                                              \
    X(CoordIndex, "coordIndex")                                                                    \
    X(CreaseAngle, "creaseAngle")                                                                  \
    X(CrossSection, "crossSection")                                                                \
    X(CutOffAngle, "cutOffAngle")                                                                  \
    X(CycleInterval, "cycleInterval")                                                              \
    X(CycleTime, "cycleTime")                                                                      \
    X(Description, "description")                                                                  \
    X(DiffuseColor, "diffuseColor")                                                                \
    X(DirectOutput, "directOutput")                                                                \
    X(Direction, "direction")                                                                      \
    X(DiskAngle, "diskAngle")                                                                      \
    X(Duration, "duration")                                                                        \
    X(EmissiveColor, "emissiveColor")                                                              \
    X(Enabled, "enabled")                                                                          \
    X(EndCap, "endCap")                                                                            \
    X(EnterTime, "enterTime")                                                                      \
    X(ExitTime, "exitTime")                                                                        \
    X(Family, "family")                                                                            \
    X(FieldOfView, "fieldOfView")                                                                  \
    X(FogType, "fogType")                                                                          \
    X(FontStyle, "fontStyle")                                                                      \
    X(Fraction, "fraction")                                                                        \
    X(FrontUrl, "frontUrl")                                                                        \
    X(Geometry, "geometry")                                                                        \
    X(GroundAngle, "groundAngle")                                                                  \
    X(GroundColor, "groundColor")                                                                  \
    X(Headlight, "headlight")                                                                      \
    X(Height, "height")                                                                            \
    X(HitNormal, "hitNormal")                                                                      \
    X(HitPoint, "hitPoint")                                                                        \
    X(HitTexCoord, "hitTexCoord")                                                                  \
    X(Horizontal, "horizontal")                                                                    \
    X(Image, "image")                                                                              \
    X(Info, "info")                                                                                \
    X(Intensity, "intensity")                                                                      \
    X(IsActive, "isActive")                                                                        \
    X(IsBound, "isBound")                                                                          \
    X(IsOver, "isOver")                                                                            \
    X(Jump, "jump")                                                                                \
    X(Justify, "justify")                                                                          \
    X(Key, "key")                                                                                  \
    X(KeyValue, "keyValue")                                                                        \
    X(Language, "language")                                                                        \
    X(LeftToRight, "leftToRight")                                                                  \
    X(LeftUrl, "leftUrl")                                                                          \
    X(Length, "length")                                                                            \
    X(Level, "level")                                                                              \
    X(Location, "location")                                                                        \
    X(Loop, "loop")                                                                                \
    X(Material, "material")                                                                        \
    X(MaxAngle, "maxAngle")                                                                        \
    X(MaxBack, "maxBack")                                                                          \
    X(MaxExtent, "maxExtent")                                                                      \
    X(MaxFront, "maxFront")                                                                        \
    X(MaxPosition, "maxPosition")                                                                  \
    X(MinAngle, "minAngle")                                                                        \
    X(MinBack, "minBack")                                                                          \
    X(MinFront, "minFront")                                                                        \
    X(MinPosition, "minPosition")                                                                  \
    X(MustEvaluate, "mustEvaluate")                                                                \
    X(Normal, "normal")                                                                            \
    X(NormalIndex, "normalIndex")                                                                  \
    X(NormalPerVertex, "normalPerVertex")                                                          \
    X(Offset, "offset")                                                                            \
    X(On, "on")                                                                                    \
    X(Orientation, "orientation")                                                                  \
    X(Parameter, "parameter")                                                                      \
    X(Pitch, "pitch")                                                                              \
    X(Point, "point")                                                                              \
    X(Position, "position")                                                                        \
    X(Priority, "priority")                                                                        \
    X(Proxy, "proxy")                                                                              \
    X(Radius, "radius")                                                                            \
    X(Range, "range")                                                                              \
    X(RemoveChildren, "removeChildren")                                                            \
    X(RepeatS, "repeatS")                                                                          \
    X(RepeatT, "repeatT")                                                                          \
    X(RightUrl, "rightUrl")                                                                        \
    X(Rotation, "rotation")                                                                        \
    X(Scale, "scale")                                                                              \
    X(ScaleOrientation, "scaleOrientation")                                                        \
    X(Shininess, "shininess")                                                                      \
    X(Side, "side")                                                                                \
    X(Size, "size")                                                                                \
    X(SkyAngle, "skyAngle")                                                                        \
    X(SkyColor, "skyColor")                                                                        \
    X(Solid, "solid")                                                                              \
    X(Source, "source")                                                                            \
    X(Spacing, "spacing")                                                                          \
    X(Spatialize, "spatialize")                                                                    \
    X(SpecularColor, "specularColor")                                                              \
    X(Speed, "speed")                                                                              \
    X(Spine, "spine")                                                                              \
    X(StartTime, "startTime")                                                                      \
    X(StopTime, "stopTime")                                                                        \
    X(String, "string")                                                                            \
    X(Style, "style")                                                                              \
    X(TexCoord, "texCoord")                                                                        \
    X(TexCoordIndex, "texCoordIndex")                                                              \
    X(Texture, "texture")                                                                          \
    X(TextureTransform, "textureTransform")                                                        \
    X(Time, "time")                                                                                \
    X(Title, "title")                                                                              \
    X(Top, "top")                                                                                  \
    X(TopToBottom, "topToBottom")                                                                  \
    X(TopUrl, "topUrl")                                                                            \
    X(TouchTime, "touchTime")                                                                      \
    X(TrackPoint, "trackPoint")                                                                    \
    X(Translation, "translation")                                                                  \
    X(Transparency, "transparency")                                                                \
    X(Type, "type")                                                                                \
    X(Url, "url")                                                                                  \
    X(Value, "value")                                                                              \
    X(Vector, "vector")                                                                            \
    X(VisibilityLimit, "visibilityLimit")                                                          \
    X(VisibilityRange, "visibilityRange")                                                          \
    X(WhichChoice, "whichChoice")                                                                  \
    X(XDimension, "xDimension")                                                                    \
    X(XSpacing, "xSpacing")                                                                        \
    X(ZDimension, "zDimension")                                                                    \
    X(ZSpacing, "zSpacing")                                                                        \
    X(EventName, "eventName")                                                                      \
    X(FieldName, "fieldName")                                                                      \
    X(HitNode, "hitNode")                                                                          \
    X(BindTime_changed, "bindTime_changed")                                                        \
    X(Duration_changed, "duration_changed")                                                        \
    X(Fraction_changed, "fraction_changed")                                                        \
    X(HitNormal_changed, "hitNormal_changed")                                                      \
    X(HitPoint_changed, "hitPoint_changed")                                                        \
    X(HitTexCoord_changed, "hitTexCoord_changed")                                                  \
    X(Orientation_changed, "orientation_changed")                                                  \
    X(Position_changed, "position_changed")                                                        \
    X(Rotation_changed, "rotation_changed")                                                        \
    X(TrackPoint_changed, "trackPoint_changed")                                                    \
    X(Translation_changed, "translation_changed")                                                  \
    X(Value_changed, "value_changed")                                                              \
    X(Set_bind, "set_bind")                                                                        \
    X(Set_colorIndex, "set_colorIndex")                                                            \
    X(Set_coordIndex, "set_coordIndex")                                                            \
    X(Set_crossSection, "set_crossSection")                                                        \
    X(Set_fraction, "set_fraction")                                                                \
    X(Set_height, "set_height")                                                                    \
    X(Set_normalIndex, "set_normalIndex")                                                          \
    X(Set_orientation, "set_orientation")                                                          \
    X(Set_scale, "set_scale")                                                                      \
    X(Set_spine, "set_spine")                                                                      \
    X(Set_texCoordIndex, "set_texCoordIndex")                                                      \
    X(IS, "IS")                                                                                    \
    X(ScriptNode, "scriptNode")                                                                    \
    X(TransformNode, "transformNode")                                                              \
    X(ActionObject, "actionObject")                                                                \
    X(AmbientColor, "ambientColor")                                                                \
    X(AssignId, "assignId")                                                                        \
    X(AutoPlay, "autoPlay")                                                                        \
    X(Backface, "backface")                                                                        \
    X(Collision, "collision")                                                                      \
    X(Comment, "comment")                                                                          \
    X(Date, "date")                                                                                \
    X(Dblside, "dblside")                                                                          \
    X(Depth, "depth")                                                                              \
    X(DropOffRate, "dropOffRate")                                                                  \
    X(EventType, "eventType")                                                                      \
    X(FaceType, "faceType")                                                                        \
    X(FarDistance, "farDistance")                                                                  \
    X(Fields, "fields")                                                                            \
    X(Filename, "filename")                                                                        \
    X(FocalDistance, "focalDistance")                                                              \
    X(Function, "function")                                                                        \
    X(Gouraud, "gouraud")                                                                          \
    X(Grasp, "grasp")                                                                              \
    X(HeightAngle, "heightAngle")                                                                  \
    X(Justification, "justification")                                                              \
    X(Local, "local")                                                                              \
    X(Map, "map")                                                                                  \
    X(MaskFilename, "maskFilename")                                                                \
    X(MaskImage, "maskImage")                                                                      \
    X(MaterialIndex, "materialIndex")                                                              \
    X(Matrix, "matrix")                                                                            \
    X(Millisecond, "millisecond")                                                                  \
    X(Mobile, "mobile")                                                                            \
    X(Name, "name")                                                                                \
    X(NearDistance, "nearDistance")                                                                \
    X(NumPoints, "numPoints")                                                                      \
    X(Option, "option")                                                                            \
    X(Parts, "parts")                                                                              \
    X(Procedure, "procedure")                                                                      \
    X(RenderCulling, "renderCulling")                                                              \
    X(ScaleFactor, "scaleFactor")                                                                  \
    X(ScriptType, "scriptType")                                                                    \
    X(ShapeType, "shapeType")                                                                      \
    X(Specularpower, "specularpower")                                                              \
    X(Sprite, "sprite")                                                                            \
    X(StartIndex, "startIndex")                                                                    \
    X(TextureCoordIndex, "textureCoordIndex")                                                      \
    X(UserData, "userData")                                                                        \
    X(VertexOrdering, "vertexOrdering")                                                            \
    X(Visible, "visible")                                                                          \
    X(WhichChild, "whichChild")                                                                    \
    X(Width, "width")                                                                              \
    X(WrapS, "wrapS")                                                                              \
    X(WrapT, "wrapT")                                                                              \
    X(Empty, "")                                                                                   \
    X(Archive, "archive")                                                                          \
    X(ArmLength, "armLength")                                                                      \
    X(AvatarRoom, "avatarRoom")                                                                    \
    X(BackgroundImageType, "backgroundImageType")                                                  \
    X(TzDranel, "tzDranel")                                                                        \
    X(TzDranelWLS, "tzDranelWLS")                                                                  \
    X(CollisionSound, "collisionSound")                                                            \
    X(CollisionDisplay, "collisionDisplay")                                                        \
    X(TurnButtonAvailable, "turnButtonAvailable")                                                  \
    X(FloatButtonAvailable, "floatButtonAvailable")                                                \
    X(HomeButtonAvailable, "homeButtonAvailable")                                                  \
    X(SoundDeviceRate, "soundDeviceRate")                                                          \
    X(SoundDeviceBits, "soundDeviceBits")                                                          \
    X(Snapshot, "snapshot")                                                                        \
    X(Snapped_image, "snapped_image")

// Node type ids: qeGEvrmlTransform and so on.
enum QeVrmlType : int {
    // An unknown name also comes back as 0, because NameIndex::find returns a plain 0 for a miss.
    // A 0 from qeGFgetVrmlTypeByName therefore does not tell a misspelt node from a type declared
    // by PROTO, and the caller has to search its own declarations to decide. In the other
    // direction 0 passes the range check of qeGFgetVrmlTypeName and reads a table slot that no row
    // fills, which gives null.
    qeGEvrmlNone = 0, // no type (a type declared by PROTO)
// Each enumerator takes its number from the row and not from its position: X(Box, 29) becomes
// qeGEvrmlBox = 29, so the gaps at 39 and 83 need no filler rows. The first word of a row is used
// twice, here as the end of the enumerator and in vrml.cpp, through #name, as the text that is
// read and printed. Respelling it changes the file vocabulary as well as the code.
#define QE_VRML_NODE_ENUM(name, id) qeGEvrml##name = id,
    // A new node type goes at the end with the next id. The check nodeIdsAsThePartSays in vrml.cpp
    // walks the rows with a counter from 1 and steps over 39 and 83: after DirectionalLight (38)
    // the counter is 39, is moved to 40 and so matches ElevationGrid. A row out of order or a
    // skipped number stops the build. Other spellings such as "WWWAnchor" do not belong in the
    // list, since a row is also a printed name; they stand in kNodeAliases and share the id of the
    // proper name.
    QE_VRML_NODE_TYPES(QE_VRML_NODE_ENUM)
#undef QE_VRML_NODE_ENUM
        qeGEvrmlROUTE = 83, // the ROUTE statement; no name
    // An inclusive bound and not a count: it equals qeGEvrmlDazu_NavigationInfo, while the list
    // has 85 names. A loop from 1 to this value meets a null name at 39 and at 83. It sizes the
    // id-to-name table in vrml.cpp (88 slots, 0 to 87) and ends the id check there, so a row with
    // id 88 does not compile until this is raised to 88. The name index has 256 slots and wants
    // two for each name; the 85 names and 5 aliases use 180 of them, and 128 names is the most it
    // takes.
    qeGEvrmlMax = 87,       // the highest id
};

// Field ids: qeGEfieldTranslation and so on; qeGEfieldEmpty is the empty name.
enum QeFieldId : int {
// No value is given, so the compiler numbers the rows from 0 and the position in the list is the
// id. The text is dropped here, while vrml.cpp expands the same rows and keeps just the text,
// which is why kFieldNameById can be indexed by these enumerators. The two arguments are separate
// because the identifier cannot always be made from the text: Empty stands for "", and BindTime
// for "bindTime".
#define QE_VRML_FIELD_ENUM(name, text) qeGEfield##name,
    // A row put in the middle moves each later id up by one: something placed before Bind (14)
    // would turn Bind into 15 and BindTime into 16. New names therefore go after Snapped_image,
    // where the existing numbers stay as they are. The first two rows have ids but are left out of
    // the name index, so the text "userDefined" looks up as 0 and not as 1. The index has 512
    // slots at two or more a name, enough for 256 names, of which 245 are in use.
    QE_VRML_FIELDS(QE_VRML_FIELD_ENUM)
#undef QE_VRML_FIELD_ENUM
        qeGEfieldCount // 247 ids, 0-246
};

// The groups start at their fixed ids; a list edited out of
// order fails here.
static_assert(qeGEfieldAddChildren == 2 && qeGEfieldZSpacing == 150);
// With ZSpacing at 150 this leaves exactly three names, 151 to 153, before the eventOut names
// begin. Those names have ids of their own beside the plain fields, and the lookup chosen decides
// which one comes back: "bindTime_changed" is 154 by qeGFgetFieldIdByName, but qeGFgetEventFieldId
// first cuts "_changed" and gives 15, the id of "bindTime". Comparing ids from the two calls with
// each other does not work for such names.
static_assert(qeGEfieldEventName == 151 && qeGEfieldBindTime_changed == 154);
// The same holds for the "set_" names: "set_bind" is 166 when looked up whole and 14 ("bind") when
// reduced as an event name. The reduction takes off one affix at most. In "set_fraction_changed"
// the first underscore is followed by "fraction" and not by "changed", so the prefix goes, the
// ending stays, and the result is "fraction_changed" with id 156.
static_assert(qeGEfieldSet_bind == 166 && qeGEfieldSet_texCoordIndex == 176);
// "IS" is the VRML keyword that ties a field inside a PROTO body to the interface of the PROTO. It
// is listed among the field names, so the ordinary name lookup recognises it and gives 177; code
// that takes a found id for a real field has to set this one apart. TransformNode is not tested by
// name, but 179 is the one place left for it between this assertion and the next.
static_assert(qeGEfieldIS == 177 && qeGEfieldScriptNode == 178);
// An id in this range does not mark the whole VRML 1.0 vocabulary. A name used by both versions,
// such as "radius", has its one row in the first group, and a second row with the same text would
// be stopped by the hasDuplicates check in vrml.cpp. Names that merely resemble each other stay
// apart: "whichChild" and "whichChoice", or "textureCoordIndex" and "texCoordIndex", have
// different ids and nothing here maps one to the other.
static_assert(qeGEfieldActionObject == 180 && qeGEfieldWrapT == 230);
// The empty text is a real entry, so looking up "" gives 231 and not the 0 of an unknown name. A
// nonzero id is thus no proof that there was any text, and a caller that wants a non-empty name
// must test for that itself. Printing 231 gives an empty string and not null, so a null test does
// not catch it either.
static_assert(qeGEfieldEmpty == 231 && qeGEfieldArchive == 232);
// Appending a name means raising both numbers here. The assertions test where the groups begin and
// end: two rows exchanged inside one group leave them true while the two names trade ids, so the
// order within a group has to be kept by hand. The last name also shows that an underscore alone
// does not make an event name: "snapped_image" has neither "_changed" after its underscore nor
// "set_" in front, so qeGFgetEventFieldId leaves it whole and gives 246.
static_assert(qeGEfieldSnapped_image == 246 && qeGEfieldCount == 247);

// Field kinds, the vocabulary's coding (the reader's field tables code them
// otherwise: 3 and 4 are swapped there).
enum QeFieldKind : int {
    // qeGFgetFieldKindByName tests for null and empty text itself, where the node, field and data
    // type lookups assert that the name is not null. Slot 0 of kKindNames is null, so the search
    // must start at 1; strcmp would otherwise be handed a null pointer.
    qeGEkindNone = 0,         // null, empty or unknown keyword
    // The lower end of the keyword search and of the range check in qeGFgetFieldKindName, so the
    // four kinds have to stay consecutive from here. In VRML 2.0 an exposedField x also answers to
    // the events set_x and x_changed, and qeGFgetEventFieldId leads both of these back to x.
    qeGEkindExposedField = 1, // "exposedField"
    // In VRML 2.0 a plain field has no events, so its value comes from the file and no route can
    // reach it. The keyword must match as a whole and in case: "Field" gives 0, and so does
    // "fields", which is a field name and not a kind.
    qeGEkindField = 2,        // "field"
    // A kind taken from the reader's field tables has to be translated before it is used here.
    // With 3 and 4 exchanged there, an eventOut is stored as 3, and passing that 3 straight to
    // qeGFgetFieldKindName would print "eventIn". Kinds 1 and 2 mean the same on both sides.
    qeGEkindEventIn = 3,      // "eventIn"
    // The upper end of the keyword search and of the range check. A kind added after it needs its
    // keyword at the same position in kKindNames, and both bounds in vrml.cpp must be moved to the
    // new name in the same change.
    qeGEkindEventOut = 4,     // "eventOut"
};

// Field data type codes; each MF code is its SF code plus one.
enum QeDataType : int {
    // The answer of qeGFgetDataTypeByName for a name it does not know. It has no printable form:
    // the range check in qeGFgetDataTypeName starts at qeGEsfBool, so 0 gives null, and a message
    // about an unknown type must quote the text that was read.
    qeGEtypeNone = 0,
    // The codes must run on from 1 without a gap, because they index kDataTypeNames directly and
    // dataTypeReadList stores the name of code t at position t - 1. The value takes a whole 32-bit
    // word and not a C++ bool, so an array of them has four bytes an element.
    qeGEsfBool = 1,
    // From 1 to 20 odd codes are single values and even codes are lists: 2 - 1 = 1 leads from
    // MFBool back to SFBool. That rule ends at 20. Code 21 is odd and has no list form, and 21 + 1
    // is SFEnum, so code that adds or subtracts one to change between the forms must first check
    // that the code is at most 20.
    qeGEmfBool = 2,
    // The three floats are laid out just as in SFVec3f, but the code is different and keeps
    // colours and points apart. Code that handles a value through an untyped pointer depends on
    // this number, as the bytes do not show which of the two they are.
    qeGEsfColor = 3,
    // The elements of a list live in an array from the matching qeGFnewSF function, here
    // qeGFnewSFColor. For a count of 0 that function gives null without a warning, so a null store
    // together with a count of 0 is an ordinary empty list, and null means out of memory just when
    // the count was at least 1.
    qeGEmfColor = 4,
    // Single precision, four bytes. A number that passes through this type keeps about seven
    // decimal digits, which is why times have a type of their own below.
    qeGEsfFloat = 5,
    qeGEmfFloat = 6,
    // Two names lead here, "SFInt32" and "SFLong". The second is added to the read list after the
    // 24 proper names and carries this same code, so the original word is gone after reading: a
    // declaration read as SFLong is printed as SFInt32.
    qeGEsfInt32 = 7,
    // "MFLong" needs an alias of its own, since the lookup compares whole names and does not split
    // off the MF. With the two aliases the index holds 26 names in 64 slots; at two slots a name
    // it has room for 32, so six more names fit before its size must be doubled.
    qeGEmfInt32 = 8,
    // The value is a bare pointer to a record that it does not own. Copying the value makes a
    // second reference to the same node, and qeGFdeleteSFNode frees an array of such pointers and
    // leaves the nodes alone. The lifetime of a node has to be managed by whoever holds the
    // record.
    qeGEsfNode = 9,
    // A new element array is zeroed, so its entries are null pointers until they are filled. A
    // walk over a list that is still being built has to expect null entries.
    qeGEmfNode = 10,
    // Four floats, the axis first and then the angle in radians, in the order that
    // qeGFinitSFRotation takes them. A zeroed element has the axis 0 0 0, which is no direction at
    // all and differs from the usual VRML default 0 0 1 0, so code that needs a usable axis has to
    // store one.
    qeGEsfRotation = 11,
    // One element uses four numbers, so a written list of 8 numbers is 2 rotations. The count
    // passed to qeGFnewSFRotation is the number of rotations and not of floats.
    qeGEmfRotation = 12,
    // The holder of the value owns the text, the opposite of SFNode, although both are plain
    // pointers. Copying the pointer would leave two holders that each free the same text, so a
    // copy needs its own characters. It is also the one SF type that QE_SF_ARRAY_TYPES leaves out,
    // so funsf.h declares no qeGFnewSFString or qeGFdeleteSFString.
    qeGEsfString = 13,
    // Ownership has two levels here, the array and each text in it, and freeing the array alone
    // would lose the texts. Code that picks the element functions of funsf.h by type code
    // therefore has to treat 13 and 14 as a case apart.
    qeGEmfString = 14,
    // Stored as a double because VRML times are seconds since 1970. Near 1,000,000,000 seconds
    // neighbouring floats are 64 seconds apart, so a time passed through SFFloat on its way would
    // lose more than a minute, while a double still resolves microseconds.
    qeGEsfTime = 15,
    // The elements are eight bytes wide and not the four of MFFloat. Walking this list with a
    // float pointer would read the halves of doubles as numbers, so the code must be checked
    // before the store is cast.
    qeGEmfTime = 16,
    // Two floats, x before y. It has no padding or third component, so it cannot stand in for an
    // SFVec3f whose z is 0: reading it as one would run past its end.
    qeGEsfVec2f = 17,
    // One element is a pair, so 6 written numbers make 3 elements. An odd number of them leaves a
    // point without its y, which a reader has to notice before it stores the count.
    qeGEmfVec2f = 18,
    qeGEsfVec3f = 19,
    // The last list code and the end of the run in which a list follows its single type. The codes
    // after it are single values, so a test for "is a list" is an even code that is no greater
    // than this one: 20 passes, while 22 and 24 are even and do not.
    qeGEmfVec3f = 20,
    // The record owns its pixel array, so assigning one record to another makes both point at the
    // same pixels. qeGFcopySFImage gives the copy its own array but does not free what the target
    // held, so a target in use has to go through qeGFclearSFImage first. A pixel takes one 32-bit
    // word whatever the number of components: a 2 x 3 image has 6 words both in grey and in RGBA.
    qeGEsfImage = 21,
    // The value points at an entry of the global word dictionary, where equal words share one
    // entry, so two values can be compared as pointers without looking at the text. The entry
    // belongs to the dictionary and must not be freed with the value. Null stands for no word, so
    // it has to be tested before the word is read.
    qeGEsfEnum = 22,
    // The 16 floats lie row after row, so row r and column c, both from 0, are at m[4 * r + c];
    // row 3, column 0 is m[12]. Neither a zeroed array element nor qeGFinitSFMatrix gives an
    // identity matrix. For that the caller must still set m[0], m[5], m[10] and m[15] to 1.
    qeGEsfMatrix = 23,
    // The C type is uint32_t, the same as for SFBool, so the compiler does not notice when the two
    // are mixed up and this code is what tells them apart. It is also the upper bound in vrml.cpp:
    // the length of kDataTypeNames, the read list with its two aliases behind it and the range
    // check of qeGFgetDataTypeName are written in terms of this name. A type added as 25 has to
    // take its place in each of them.
    qeGEsfBitMask = 24,
};

// Header codes, from the version and encoding words of a file's first line.
enum QeHeaderType : int {
    // Both words are compared exactly, so a known version with the wrong encoding ends here too:
    // "1.0" with "utf8" gives 0, and so does "2.0" with "UTF8". Unlike the other number-to-name
    // calls, qeGFgetHeaderName never returns null, so its result can go straight into a message,
    // but it cannot be used to test whether a code is valid.
    qeGEheaderUnknown = 0,      // any other pair; named "VRML ?.?"
    // The standard first line of a VRML 2.0 file, "#VRML V2.0 utf8", belongs to this code and is
    // named "Moving Worlds", not "VRML 2.0". Code that asks whether a world is VRML 2.0 has to
    // accept 1 as well as 4. The version word is expected without its letter: "V2.0" matches
    // nothing and gives 0.
    qeGEheaderMovingWorlds = 1, // "2.0" "utf8"
    // The codes do not rise with the version: this one is 2 for version 1.0, while version 2.0 in
    // utf8 is 1. A comparison such as "code at least 2" therefore says nothing about which is
    // newer, and the versions have to be tested by name.
    qeGEheaderVrml10 = 2,       // "1.0" "ascii"
    // A code of its own, not folded into 1.0, so code meant for the older syntax in general has to
    // name both 2 and 3.
    qeGEheaderVrml11 = 3,       // "1.1" "ascii"
    // Version 2.0 is the one version accepted with two encodings, and the encoding word alone
    // decides between this code and 1. It is also the upper bound in qeGFgetHeaderName, so a
    // further header code needs its text at the same position in kHeaderNames and that bound moved
    // to it.
    qeGEheaderVrml20 = 4,       // "2.0" "ascii"
};

// Node type id of a name, 0 when unknown; also reads "Coordinate3" (34),
// "Texture2Transform" (70), "TextureCoordinate2" (71), "WWWAnchor" (78) and
// "WWWInline" (79). name must not be null.
int qeGFgetVrmlTypeByName(const char *name);
// Name of a node type id; null outside 1-87 and for 39 and 83.
const char *qeGFgetVrmlTypeName(int vrmlType);
// 1 for Box, Cone, Cylinder, ElevationGrid, Extrusion, IndexedFaceSet,
// IndexedLineSet, PointSet, Sphere and Text, else 0.
int qeGFisGeometryType(int vrmlType);

// Field id of a name (2-246), 0 when unknown (the empty text is 231). name must
// not be null.
int qeGFgetFieldIdByName(const char *name);
// Name of a field id; null outside 2-246 (231 gives the empty text).
const char *qeGFgetFieldName(int fieldId);

// Kind of a declaration keyword; 0 for null, empty or unknown.
int qeGFgetFieldKindByName(const char *keyword);
// Keyword of a kind; null outside 1-4.
const char *qeGFgetFieldKindName(int kind);

// Type code of a data type name, 0 when unknown; also reads "SFLong" (7) and
// "MFLong" (8). name must not be null.
int qeGFgetDataTypeByName(const char *name);
// Name of a type code (the Int32 names for 7 and 8); null outside 1-24.
const char *qeGFgetDataTypeName(int type);

// Header code of a version and an encoding word (neither null).
int qeGFgetHeaderType(const char *version, const char *encoding);
// Header name of a code; "VRML ?.?" for any code but 1-4.
const char *qeGFgetHeaderName(int header);

// Field id of an event name of a node type. Script (62) and PROTO (80) give 1
// ("userDefined") whatever the name. Otherwise the name is reduced into buffer
// ("position_changed" to "position", "set_fraction" to "fraction", any other
// name unchanged) and that is looked up. buffer must hold strlen(name) + 1
// bytes (the reduced name is never longer than the name). name and buffer must
// not be null.
int qeGFgetEventFieldId(int vrmlType, const char *name, char *buffer);
