// npentry.cpp: the exported entry points and the plug-in functions.
#include "npentry.h"

#include "instance.h"
#include "jfclasses.h"
#include "npnfuncs.h"
#include "qeplugin.h"
#include "qejf.h"
#include "window.h"

#include <new>

namespace {

NPPluginFuncs *pluginTable = nullptr; // the browser's copy of our table, for javaClass
void *(*javaClassSource)(JRIEnv *) = qeJFregisterClasses;
bool javaClassKnown = false; // the class is asked for once per load
void *javaClass = nullptr;

QeInstance *recordOf(NPP instance) {
    return static_cast<QeInstance *>(instance->pdata);
}

} // namespace

void qeSetJavaClassSource(void *(*registerClasses)(JRIEnv *)) {
    javaClassSource = registerClasses ? registerClasses : qeJFregisterClasses;
    javaClassKnown = false;
    javaClass = nullptr;
}

NPError NP_GetEntryPoints(NPPluginFuncs *f) {
    if (!f || f->size < QE_PLUGIN_FUNCS_MIN_SIZE) return NPERR_INVALID_FUNCTABLE_ERROR;
    f->version = NP_VERSION_MAJOR << 8 | NP_VERSION_MINOR;
    f->newp = NPP_New;
    f->destroy = NPP_Destroy;
    f->setwindow = NPP_SetWindow;
    f->newstream = NPP_NewStream;
    f->destroystream = NPP_DestroyStream;
    f->asfile = NPP_StreamAsFile;
    f->writeready = NPP_WriteReady;
    f->write = NPP_Write;
    f->print = NPP_Print;
    f->event = nullptr;
    pluginTable = f;
    return NPERR_NO_ERROR;
}

NPError NP_Initialize(NPNetscapeFuncs *b) {
    if (!b) return NPERR_INVALID_FUNCTABLE_ERROR;
    qeNPNSetBrowserFuncs(b);
    qeJFsetEnvSource(NPN_GetJavaEnv);
    if ((b->version >> 8) > NP_VERSION_MAJOR) return NPERR_INCOMPATIBLE_VERSION_ERROR;
    if (b->size < QE_BROWSER_FUNCS_MIN_SIZE) return NPERR_INVALID_FUNCTABLE_ERROR;
    void *cls = NPP_GetJavaClass();
    if (pluginTable) pluginTable->javaClass = cls;
    NPError err = NPP_Initialize();
    if (err != NPERR_NO_ERROR) {
        // The browser unloads a library whose start-up failed without a shutdown
        // call: undo the start-up here.
        NPP_Shutdown();
        qeNPNSetBrowserFuncs(nullptr);
    }
    return err;
}

NPError NP_Shutdown() {
    NPP_Shutdown();
    qeNPNSetBrowserFuncs(nullptr);
    pluginTable = nullptr; // the browser may free its tables now
    return NPERR_NO_ERROR;
}

NPError NPP_Initialize() {
    return qePluginGlobalInit() == 0 ? NPERR_NO_ERROR : NPERR_GENERIC_ERROR;
}

void NPP_Shutdown() {
    qePluginGlobalTerm();
}

void *NPP_GetJavaClass() {
    if (!javaClassKnown) {
        JRIEnv *env = NPN_GetJavaEnv();
        javaClass = env && javaClassSource ? javaClassSource(env) : nullptr;
        javaClassKnown = true;
    }
    return javaClass;
}

NPError NPP_New(NPMIMEType, NPP instance, uint16_t mode, int16_t, char *[], char *[],
                NPSavedData *) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    void *memory = NPN_MemAlloc(sizeof(QeInstance));
    if (!memory) return NPERR_OUT_OF_MEMORY_ERROR;
    QeInstance *inst = new (memory) QeInstance{}; // every field zero
    inst->window = nullptr;
    inst->mode = mode;
    inst->npp = instance;
    instance->pdata = inst;
    qePluginInitInstance(inst); // a failed set-up leaves an instance without a world
    return NPERR_NO_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData **) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    QeInstance *inst = recordOf(instance);
    if (inst) {
        // A record a thread may still touch is left to the end of the process.
        if (qePluginDestroyInstance(inst) == 0) NPN_MemFree(inst);
        instance->pdata = nullptr;
    }
    return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow *window) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    QeInstance *inst = recordOf(instance);
    if (inst) {
        inst->window = window;
        qePluginSetWindow(inst, window); // a frame that fails leaves an empty instance
    }
    return NPERR_NO_ERROR;
}

NPError NPP_NewStream(NPP instance, NPMIMEType, NPStream *stream, NPBool, uint16_t *stype) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    if (stype) *stype = NP_ASFILE; // every stream comes as a local file
    if (stream) qePluginStreamStarted(recordOf(instance), stream->url);
    return NPERR_NO_ERROR;
}

NPError NPP_DestroyStream(NPP instance, NPStream *stream, NPReason reason) {
    if (!instance) return NPERR_INVALID_INSTANCE_ERROR;
    if (stream) qePluginStreamEnded(recordOf(instance), stream->url, reason, stream->headers);
    return NPERR_NO_ERROR;
}

void NPP_StreamAsFile(NPP instance, NPStream *stream, const char *fname) {
    if (!instance || !stream) return;
    qeStreamAsFile(recordOf(instance), stream->url, fname);
}

int32_t NPP_WriteReady(NPP, NPStream *) {
    return 0x0FFFFFFF;
}

int32_t NPP_Write(NPP instance, NPStream *stream, int32_t, int32_t len, void *) {
    // The data comes again as the stream's file; its arrival only shows the
    // download is alive.
    if (instance && stream) qePluginStreamStarted(recordOf(instance), stream->url);
    return len;
}

namespace {

// The world as the instance's view shows it, scaled into the rectangle.
void printView(const QeInstance *inst, QeDC *dc, const NPWindow &at) {
    HWND view = inst && inst->viewWindow ? static_cast<HWND>(inst->viewWindow->hwnd) : nullptr;
    RECT r{};
    if (!view || !GetClientRect(view, &r) || r.right <= 0 || r.bottom <= 0) return;
    QeDC *src = GetDC(view);
    if (!src) return;
    StretchBlt(dc, at.x, at.y, int(at.width), int(at.height), src, 0, 0, r.right, r.bottom, SRCCOPY);
    ReleaseDC(view, src);
}

} // namespace

void NPP_Print(NPP instance, NPPrint *print) {
    if (!instance || !print) return;
    // A full page is printed by the browser itself.
    if (print->mode == NP_FULL) {
        print->print.fullPrint.pluginPrinted = 0;
        return;
    }
    // An embedded world: its picture in the embed's place, framed in grey.
    const NPEmbedPrint &embed = print->print.embedPrint;
    auto *dc = static_cast<QeDC *>(embed.platformPrint);
    if (!dc) return;
    const NPWindow &at = embed.window;
    printView(static_cast<QeInstance *>(instance->pdata), dc, at);
    HPEN pen = CreatePen(PS_SOLID, 1, 0x808080); // mid grey
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH)); // the frame alone
    Rectangle(dc, at.x, at.y, at.x + int(at.width), at.y + int(at.height));
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}
