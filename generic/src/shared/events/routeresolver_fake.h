// routeresolver_fake.h: routes for tests that build them with qeGFaddRoute
// before the reader's own resolver exists.
//
// FakeRouteResolver: an event name resolves to the field id the vocabulary
// gives it (an eventOut such as "value_changed" by its own name, "set_x" as
// field x), on the node itself, with the data type the test declares for that
// name. FakeListener: a receiving node whose settings are recorded as they
// arrive (an event's value is gone once it has been sent).
#pragma once

#include "node.h"
#include "nodefield_fake.h"
#include "vrml.h"

#include <map>
#include <string>
#include <vector>

struct QeWorld;

struct FakeRouteResolver {
    std::map<std::string, int> dataTypes; // data type of each event name that resolves

    // Installs itself (one at a time) with the data types of the names.
    explicit FakeRouteResolver(std::map<std::string, int> types);
    ~FakeRouteResolver(); // restores the default resolver
    FakeRouteResolver(const FakeRouteResolver &) = delete;
    FakeRouteResolver &operator=(const FakeRouteResolver &) = delete;
};

// A Transform node of the world that takes one eventOut of SFBool or SFFloat
// as set_translation.
struct FakeListener {
    FakeFieldAccess access{qeGEvrmlTransform}; // records what the node is set to
    FakeRouteResolver resolver;                  // resolves eventOut and set_translation
    QeNode node{};                               // the receiving node
    std::vector<double> heard;                   // values that arrived, in order
    const char *eventOut;                        // the event listened to

    FakeListener(QeWorld *world, const char *eventOut, int dataType);
    ~FakeListener();
    FakeListener(const FakeListener &) = delete;
    FakeListener &operator=(const FakeListener &) = delete;

    // Routes the sender's eventOut to the node: qeGFaddRoute's result.
    int listenTo(QeNode *sender);
};
