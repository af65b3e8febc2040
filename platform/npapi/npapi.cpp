// npapi.cpp: the names of the result codes, for messages of the host and the plug-in.
#include "npapi.h"

namespace {

struct ErrorName {
    NPError code;     // a result code
    const char *name; // its symbolic name
};

const ErrorName errorNames[] = {
    {NPERR_NO_ERROR, "NPERR_NO_ERROR"},
    {NPERR_GENERIC_ERROR, "NPERR_GENERIC_ERROR"},
    {NPERR_INVALID_INSTANCE_ERROR, "NPERR_INVALID_INSTANCE_ERROR"},
    {NPERR_INVALID_FUNCTABLE_ERROR, "NPERR_INVALID_FUNCTABLE_ERROR"},
    {NPERR_MODULE_LOAD_FAILED_ERROR, "NPERR_MODULE_LOAD_FAILED_ERROR"},
    {NPERR_OUT_OF_MEMORY_ERROR, "NPERR_OUT_OF_MEMORY_ERROR"},
    {NPERR_INCOMPATIBLE_VERSION_ERROR, "NPERR_INCOMPATIBLE_VERSION_ERROR"},
    {NPERR_INVALID_PARAM, "NPERR_INVALID_PARAM"},
    {NPERR_INVALID_URL, "NPERR_INVALID_URL"},
    {NPERR_FILE_NOT_FOUND, "NPERR_FILE_NOT_FOUND"},
};

// The size fields are 16 bits wide: both tables must stay within them.
static_assert(sizeof(NPPluginFuncs) <= UINT16_MAX);
static_assert(sizeof(NPNetscapeFuncs) <= UINT16_MAX);

} // namespace

const char *npErrorName(NPError err) {
    for (const ErrorName &e : errorNames)
        if (e.code == err) return e.name;
    return "unknown error";
}
