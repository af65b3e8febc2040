// qeinfo: prints the VRML vocabulary the system knows (node types, field ids,
// data types), a development aid for reading logs and writing tests.
#include "funmf.h"
#include "vrml.h"

#include <cstdio>
#include <cstring>

namespace {

// The caller picks the stream: stdout for help that was asked for, stderr after arguments that fit
// no command.
void usage(FILE *out) {
    std::fprintf(out, "usage: qeinfo [nodes | fields | types | lookup NAME | --help]\n"
                      "  (none)       a short summary of the vocabulary\n"
                      "  nodes        node type ids and names (* geometry)\n"
                      "  fields       field ids and names\n"
                      "  types        data type codes, names and generic value sizes\n"
                      "  lookup NAME  what NAME is as a node type, field, data type or kind\n");
}

// Ids without a name give null and are left out, so the result can be smaller than qeGEvrmlMax.
// The loop includes both 0 and qeGEvrmlMax itself.
int countNodes() {
    int n = 0;
    for (int id = 0; id <= qeGEvrmlMax; ++id)
        n += qeGFgetVrmlTypeName(id) != nullptr;
    return n;
}

void summary() {
    std::printf("Vereze Rerudez VRML vocabulary\n");
    // The 39 is part of the text, while the numbers around it come from the tables; it has to be
    // changed by hand should the unused id move.
    std::printf("  node types:  %d named, ids 1-%d (39 unused, %d ROUTE)\n", countNodes(),
                qeGEvrmlMax, qeGEvrmlROUTE);
    // qeGEfieldCount is one past the last field id, hence the 1 taken off.
    std::printf("  fields:      ids 0-%d (0 undefined, 1 userDefined, 2-%d named)\n",
                qeGEfieldCount - 1, qeGEfieldCount - 1);
    std::printf("  data types:  codes 1-%d (%s .. %s)\n", qeGEsfBitMask,
                qeGFgetDataTypeName(qeGEsfBool), qeGFgetDataTypeName(qeGEsfBitMask));
    std::printf("  field kinds:");
    for (int k = 1; k <= 4; ++k)
        std::printf(" %d %s", k, qeGFgetFieldKindName(k));
    std::printf("\n  headers:    ");
    for (int h = 1; h <= 4; ++h)
        std::printf(" %d \"%s\"", h, qeGFgetHeaderName(h));
    std::printf("\nRun 'qeinfo --help' for the tables.\n");
}

// Goes over the same ids as countNodes and skips the nameless ones, so the lines printed match the
// count in the summary.
void nodes() {
    for (int id = 0; id <= qeGEvrmlMax; ++id) {
        const char *name = qeGFgetVrmlTypeName(id);
        if (name) std::printf("%3d %s%s\n", id, name, qeGFisGeometryType(id) ? " *" : "");
    }
}

void fields() {
    // Starts at 2 because ids 0 and 1 stand for undefined and user-defined fields, not for named
    // ones.
    for (int id = 2; id < qeGEfieldCount; ++id)
        std::printf("%3d \"%s\"\n", id, qeGFgetFieldName(id));
}

// A size of 0 from getVRMLFieldSize is shown as a value that is the pointer itself. The bit mask
// has to be sorted out before any size is asked for.
void types() {
    for (int t = qeGEsfBool; t <= qeGEsfBitMask; ++t) {
        // SFBitMask is no generic value: asking its size would log a warning.
        if (t == qeGEsfBitMask)
            std::printf("%3d %-11s  -  (no generic value)\n", t, qeGFgetDataTypeName(t));
        else if (getVRMLFieldSize(t) == 0)
            std::printf("%3d %-11s  -  (the pointer itself)\n", t, qeGFgetDataTypeName(t));
        else
            std::printf("%3d %-11s %2d bytes\n", t, qeGFgetDataTypeName(t), getVRMLFieldSize(t));
    }
}

// The name is tried in all four tables independently, and each result is printed as it comes back,
// found or not. The program's exit status is 0 either way.
void lookup(const char *name) {
    std::printf("node type %d, field %d, data type %d, kind %d\n", qeGFgetVrmlTypeByName(name),
                qeGFgetFieldIdByName(name), qeGFgetDataTypeByName(name),
                qeGFgetFieldKindByName(name));
}

} // namespace

int main(int argc, char **argv) {
    if (argc == 1) {
        summary();
        return 0;
    }
    const char *what = argv[1];
    // Each command is matched together with its exact argument count, so "nodes extra" is not run
    // as "nodes" but falls through to the usage text.
    if (argc == 2 && (!std::strcmp(what, "--help") || !std::strcmp(what, "-h"))) {
        usage(stdout);
        return 0;
    }
    if (argc == 2 && !std::strcmp(what, "nodes")) {
        nodes();
        return 0;
    }
    if (argc == 2 && !std::strcmp(what, "fields")) {
        fields();
        return 0;
    }
    if (argc == 2 && !std::strcmp(what, "types")) {
        types();
        return 0;
    }
    if (argc == 3 && !std::strcmp(what, "lookup")) {
        lookup(argv[2]);
        return 0;
    }
    // Reached by unknown words, surplus arguments and a lookup without a name; status 2 lets a
    // script tell this from a run that printed its table.
    usage(stderr);
    return 2;
}
