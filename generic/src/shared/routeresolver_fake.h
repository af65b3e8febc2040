// routeresolver_fake.h: a route resolver for tests that build routes with
// qeGFaddRoute before the reader's own resolver exists: an event name
// resolves to the field id the vocabulary gives it (an eventOut such as
// "value_changed" by its own name, "set_x" as field x), on the node itself,
// with the data type the test declares for that name.
#pragma once

#include <map>
#include <string>

struct FakeRouteResolver {
    std::map<std::string, int> dataTypes; // data type of each event name that resolves

    // Installs itself (one at a time) with the data types of the names.
    explicit FakeRouteResolver(std::map<std::string, int> types);
    ~FakeRouteResolver(); // restores the default resolver
    FakeRouteResolver(const FakeRouteResolver &) = delete;
    FakeRouteResolver &operator=(const FakeRouteResolver &) = delete;
};
