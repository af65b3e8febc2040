// qemainsvc.h: what the browser frame asks of the parts around it that are
// built apart (sound, movies, the shared-world client, the input handling and
// navigation, the panels and menus, the log window, the avatar chooser and
// the object labels), and the renderer it opens at start-up.
//
// Each part registers its functions here; until it does, a default does the
// least the frame needs of it: nothing, with success. The renderer's default
// is the real one.
#pragma once

struct QeInstance;
struct QeObj;
struct QeWorld;

struct QeMainServices {
    // ---- program-wide start-up and shutdown ----
    int (*renderInitViewer)();      // opens the renderer; 0 or nonzero [the renderer]
    int (*renderCloseViewer)();     // closes it [the renderer]
    void (*initInput)();            // the input handling, its cursors and drag pens
    void (*termInput)();            // their clean-up
    void (*initLogClasses)();       // the log and notification window classes
    void (*termLogClasses)();       // their clean-up
    int (*soundInit)();             // the sound engine; 0
    void (*soundTerm)();            // its shutdown
    void (*soundSetOn)(int on);     // preference "Sound"
    void (*soundSetLoad)(int load); // preference "LoadSound"
    int (*loadWinsock)();           // the socket library; 0 or -1
    void (*closeWinsock)();         // unloads it
    // ---- instances ----
    void (*initInstanceParts)(QeInstance *); // chat object info and input state
    void (*termInstanceParts)(QeInstance *); // them and the avatar chooser's state
    void (*buildFrameParts)(QeInstance *);   // label font, avatar chooser
    void (*layoutPanels)(QeInstance *);      // menu items and buttons by the state
    // ---- loading and entering worlds ----
    int (*soundAutoPlay)(QeWorld *);              // sounds marked for automatic play
    int (*isMultiUserWorld)(QeWorld *);           // 1 for a shared world
    void (*setupPerson)(QeObj *camera, int flag); // head light, default light, person's place
    void (*navSetPersonMode)(int on);             // navigation moves the person
    void (*navSetCollisionAndWalk)(int collision, int walk);
    void (*navInit)();                // the current world's navigation
    void (*soundSetWorld)(QeWorld *); // the world of the sound layer
    void (*refreshAvatarChooser)(QeInstance *);
    void (*connect)(QeInstance *);           // person id, shared-world connect, person updates
    void (*stopPersonUpdate)(QeInstance *);  // ends the person updates
    void (*exitSharedWorld)(QeInstance *);   // leaves the shared world
    void (*hidePrivateChat)(QeInstance *);   // hides the private chat frame when shown
    void (*exitProximitySensors)(QeWorld *); // exit events of the active ProximitySensors
    int (*clearActiveObjList)(QeWorld *);    // forgets the shared objects; 0 or -1
    void (*showNavigationType)(QeInstance *, int type); // the navigation-mode button
    int (*createViewpointMenu)(QeInstance *);           // the viewpoint entries of the Go menu; 0
    // ---- the tick ----
    void (*showMultiUserWindow)(QeInstance *);
    void (*openPrivateChat)(QeInstance *, QeObj *partner);  // a chat already agreed to
    void (*startPrivateChat)(QeInstance *, QeObj *partner); // asks the user first
    void (*askPrivateChat)(QeInstance *); // puts a private chat request that waits to the user
    int (*logWindowUpdate)(QeInstance *); // 1 when a pending update was done
    void (*animateCursor)(QeInstance *);
    void (*refreshPanels)(QeInstance *);  // action buttons, Float item, connect button
    void (*soundUpdate)(QeWorld *);       // 3-D sound of the world
    void (*tickMovieTextures)(QeWorld *); // the world's MovieTextures
    void (*tickPrivateChat)(QeInstance *);
    void (*releaseAlert)(QeInstance *);
    // ---- events ----
    int (*menuCommand)(QeInstance *, int command); // a menu command; 1 handled
    void (*popupMainMenu)(QeInstance *, int x, int y);
    int (*resetEyeTilt)(QeWorld *); // levels the eye; 0 done
    void (*navSetWalk)(int walk);   // walking on, collision kept
    // A tool-bar button of its own part (home, fit, two-part switch,
    // navigation mode, connect): the button's number and the event code; 1 handled.
    int (*toolCommand)(QeInstance *, int button, int code);
    // The navigation's automatic move (Float) is on: 1 [navigation]
    int (*navGetMoveStatus)();
    // The navigation's collision and walk switches. [both 0]
    void (*navGetCollisionAndWalk)(int *collision, int *walk);
    // Hides the multi-user window (its menu item unchecked).
    void (*hideMultiUserWindow)(QeInstance *);
};

// Takes over the non-null members; null restores every default.
void qeSetMainServices(const QeMainServices *services);
// The functions in force.
const QeMainServices &qeMainSvc();
