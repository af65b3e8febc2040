// Tests of the entry points and the plug-in functions as the browser calls them.
#include "instance.h"
#include "npbrowser_fake.h"
#include "npentry.h"
#include "npnfuncs.h"
#include "window.h"
#include "pluginrun_fake.h"
#include "qethread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// On a 64-bit build the size and version fields fill 8 bytes with padding. Twelve 8-byte slots
// from newp to javaClass follow, so 8 + 12 * 8 = 104.
TEST(PluginTable, OurLayoutNeedsTheWholeTableThroughJavaClass) {
    // The 32-bit original needed 52 bytes; the same slots take 104 here.
    EXPECT_EQ(QE_PLUGIN_FUNCS_MIN_SIZE, 104);
    // The same sum with sixteen slots, ending at posturlnotify: 8 + 16 * 8 = 136.
    EXPECT_EQ(QE_BROWSER_FUNCS_MIN_SIZE, 136);
}

// The whole table is filled with a known byte pattern first, so a refusal that wrote even one
// field shows up in the memcmp. An accepted table must have its ten function slots and version
// set, while urlnotify and javaClass keep what the browser put there.
TEST(PluginTable, IsRefusedUnchangedWhenShortAndFilledWhenLongEnough) {
    void *sentinel = reinterpret_cast<void *>(0x1234);
    struct Case {
        uint16_t size; // size the browser declares
        NPError want;  // answer
    } cases[] = {{0, 3}, {QE_PLUGIN_FUNCS_MIN_SIZE - 1, 3}, {QE_PLUGIN_FUNCS_MIN_SIZE, 0}};
    for (const Case &c : cases) {
        NPPluginFuncs f;
        std::memset(&f, 0xAB, sizeof f);
        f.size = c.size;
        f.urlnotify = reinterpret_cast<NPP_URLNotifyProc>(sentinel);
        // NP_GetEntryPoints leaves javaClass alone. NP_Initialize writes it later through the kept
        // table pointer.
        f.javaClass = sentinel;
        NPPluginFuncs before = f;
        ASSERT_EQ(NP_GetEntryPoints(&f), c.want) << c.size;
        if (c.want != 0) {
            EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0) << c.size;
            continue;
        }
        // Major 0 in the high byte and minor 9 in the low byte: 0 << 8 | 9 = 9.
        EXPECT_EQ(f.version, 9);
        EXPECT_EQ(f.newp, NPP_New);
        EXPECT_EQ(f.destroy, NPP_Destroy);
        EXPECT_EQ(f.setwindow, NPP_SetWindow);
        EXPECT_EQ(f.newstream, NPP_NewStream);
        EXPECT_EQ(f.destroystream, NPP_DestroyStream);
        EXPECT_EQ(f.asfile, NPP_StreamAsFile);
        EXPECT_EQ(f.writeready, NPP_WriteReady);
        EXPECT_EQ(f.write, NPP_Write);
        EXPECT_EQ(f.print, NPP_Print);
        EXPECT_EQ(f.event, nullptr);
        EXPECT_EQ(reinterpret_cast<void *>(f.urlnotify), sentinel);
        EXPECT_EQ(f.javaClass, sentinel);
    }
    EXPECT_EQ(NP_GetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
    // The last accepted table was a local of the loop body. Without this call the plug-in would
    // keep its address, and a later NP_Initialize would write javaClass through it.
    NP_Shutdown(); // forgets the tables kept above
}

// The version is checked before the size, and only the major part counts: 0x0100 is major 1, above
// our 0, and is refused, while 0x000B is major 0 with a newer minor and is accepted. The size must
// reach the end of posturlnotify, so one byte less than the minimum is refused.
TEST(BrowserTable, VersionAndSizeAreChecked) {
    struct Case {
        uint16_t version; // browser's major << 8 | minor
        uint16_t size;    // size the browser declares
        NPError want;     // answer
    } cases[] = {
        {0x0100, sizeof(NPNetscapeFuncs), NPERR_INCOMPATIBLE_VERSION_ERROR},
        // Short of the geturlnotify and posturlnotify slots.
        {0x0009, offsetof(NPNetscapeFuncs, geturlnotify), NPERR_INVALID_FUNCTABLE_ERROR},
        {0x0009, QE_BROWSER_FUNCS_MIN_SIZE - 1, NPERR_INVALID_FUNCTABLE_ERROR},
        {0x0009, QE_BROWSER_FUNCS_MIN_SIZE, NPERR_NO_ERROR},
        {0x000B, sizeof(NPNetscapeFuncs), NPERR_NO_ERROR},
    };
    for (const Case &c : cases) {
        FakeBrowser b;
        b.funcs.version = c.version;
        b.funcs.size = c.size;
        EXPECT_EQ(NP_Initialize(&b.funcs), c.want) << std::hex << c.version << " " << c.size;
        // NP_Initialize keeps the table before it checks it, and a refusal for version or size
        // leaves it kept. This call forgets it before the round's FakeBrowser goes away.
        NP_Shutdown();
    }
    EXPECT_EQ(NP_Initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
}

// The frame's start-up is made to answer -1, which NPP_Initialize turns into NPERR_GENERIC_ERROR.
// NP_Initialize then runs NPP_Shutdown itself, hence one globalTerm although the test makes no
// shutdown call.
TEST(StartUp, AFailureReachesTheBrowserAsAnErrorAndIsUndone) {
    FakeFrame frame;
    frame.globalInitResult = -1;
    FakeBrowser b;
    EXPECT_EQ(NP_Initialize(&b.funcs), NPERR_GENERIC_ERROR);
    EXPECT_EQ(frame.globalTerms, 1);
    // The browser's table is no longer used.
    NPP_t npp{};
    // The fake browser still exists and its allocator is not set to fail. The null block comes
    // from NPN_MemAlloc, which has no table to ask any more.
    EXPECT_EQ(NPP_New(nullptr, &npp, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(b.liveBlocks(), 0);
}

// A made-up address that is compared and not followed.
void *peerClass = reinterpret_cast<void *>(0xC1A55);
int classRegistrations = 0;
void *registerPeer(JRIEnv *) {
    ++classRegistrations;
    return peerClass;
}

// NP_GetEntryPoints has to come first, because NP_Initialize stores the class through the table
// pointer kept there. The later NPP_GetJavaClass answers from the remembered value, so the count
// stays at 1.
TEST(StartUp, TheJavaClassIsRegisteredOnceAndHandedToTheBrowser) {
    FakeBrowser b;
    b.javaEnv = reinterpret_cast<JRIEnv *>(0xE4F);
    // Setting a source also forgets the remembered class. Otherwise a null remembered from an
    // earlier start-up in this process would be returned and registerPeer would not run.
    qeSetJavaClassSource(registerPeer);
    NPPluginFuncs f{};
    f.size = sizeof f;
    ASSERT_EQ(NP_GetEntryPoints(&f), 0);
    ASSERT_EQ(NP_Initialize(&b.funcs), 0);
    EXPECT_EQ(f.javaClass, peerClass);
    EXPECT_EQ(NPP_GetJavaClass(), peerClass);
    EXPECT_EQ(classRegistrations, 1);
    NP_Shutdown();
    // NP_Shutdown does not forget the class, so without this reset the second half would still be
    // handed peerClass.
    qeSetJavaClassSource(nullptr);

    // Without a Java environment (our host) there is no class.
    FakeBrowser plain;
    NPPluginFuncs g{};
    g.size = sizeof g;
    // Set beforehand so that the null expected below shows that NP_Initialize wrote the slot.
    g.javaClass = peerClass;
    NP_GetEntryPoints(&g);
    ASSERT_EQ(NP_Initialize(&plain.funcs), 0);
    EXPECT_EQ(g.javaClass, nullptr);
    NP_Shutdown();
}

// PluginRun has started the plug-in with a working browser, so the refusals come from the instance
// check and not from a missing table.
TEST(PluginFunctions, AMissingInstanceIsRefused) {
    PluginRun run;
    NPStream stream{};
    uint16_t stype = 0;
    NPWindow w{};
    NPSavedData *saved = nullptr;
    EXPECT_EQ(NPP_New(nullptr, nullptr, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_INVALID_INSTANCE_ERROR);
    // NPP_New checks the instance before it allocates, so nothing is left to free.
    EXPECT_EQ(run.browser.liveBlocks(), 0);
    EXPECT_EQ(NPP_Destroy(nullptr, &saved), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(NPP_SetWindow(nullptr, &w), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(NPP_NewStream(nullptr, nullptr, &stream, 0, &stype), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(NPP_DestroyStream(nullptr, &stream, NPRES_DONE), NPERR_INVALID_INSTANCE_ERROR);
    // These two return nothing; the check is that they come back without touching the null
    // instance.
    NPP_StreamAsFile(nullptr, &stream, "/tmp/x.wrl");
    NPP_Print(nullptr, nullptr);
}

TEST(PluginFunctions, WriteTakesEveryByteAndIsAlwaysReady) {
    PluginRun run;
    NPP npp = run.newInstance();
    NPStream stream{};
    stream.url = "http://h/w.wrl";
    char data[8] = {};
    EXPECT_EQ(NPP_WriteReady(nullptr, nullptr), 0x0FFFFFFF);
    EXPECT_EQ(NPP_WriteReady(npp, &stream), 0x0FFFFFFF);
    // The buffer has 8 bytes but the lengths go up to 1 << 30. This works because NPP_Write does
    // not read the data and just returns len, with or without an instance.
    for (int32_t len : {0, 1, 8, 1 << 30}) {
        EXPECT_EQ(NPP_Write(nullptr, nullptr, 0, len, data), len);
        EXPECT_EQ(NPP_Write(npp, &stream, 0, len, data), len);
    }
}

TEST(PluginFunctions, InstancesLiveInTheBrowsersMemory) {
    PluginRun run;
    NPP npp = run.newInstance(NP_EMBED);
    QeInstance *inst = PluginRun::record(npp);
    ASSERT_NE(inst, nullptr);
    // The one block is the QeInstance that NPP_New placed in memory from NPN_MemAlloc.
    EXPECT_EQ(run.browser.liveBlocks(), 1);
    EXPECT_EQ(inst->mode, NP_EMBED);
    EXPECT_EQ(inst->npp, npp);
    EXPECT_EQ(qeIsRegisteredInstance(inst), 1);
    uint16_t stype = 0;
    NPStream stream{};
    EXPECT_EQ(NPP_NewStream(npp, nullptr, &stream, 0, &stype), 0);
    EXPECT_EQ(stype, NP_ASFILE);
    // NPP_Destroy frees the record only when qePluginDestroyInstance answers 0, so a count of 0
    // below also shows that the instance was taken down completely.
    run.destroy(npp);
    EXPECT_EQ(run.browser.liveBlocks(), 0);
    EXPECT_EQ(qeInstanceCount(), 0);

    run.browser.failAlloc = true;
    NPP_t other{};
    EXPECT_EQ(NPP_New(nullptr, &other, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_OUT_OF_MEMORY_ERROR);
    // pdata is set only after the allocation succeeds, so a failed NPP_New leaves the browser's
    // handle as it was.
    EXPECT_EQ(other.pdata, nullptr);
}

TEST(PluginFunctions, AFullPagePrintIsLeftToTheBrowser) {
    PluginRun run;
    NPP npp = run.newInstance();
    NPPrint full{};
    full.mode = NP_FULL;
    // Starts at 1 so that the 0 below is seen to be written by NPP_Print.
    full.print.fullPrint.pluginPrinted = 1;
    NPP_Print(npp, &full);
    EXPECT_EQ(full.print.fullPrint.pluginPrinted, 0);
    NPPrint embed{};
    embed.mode = NP_EMBED;
    embed.print.embedPrint.window.width = 10;
    NPP_Print(npp, &embed); // no printer context: nothing drawn
    EXPECT_EQ(embed.print.embedPrint.window.width, 10u);
}

// An embedded print puts the world as its view shows it into the embed's
// place on the page, scaled, framed in grey; the page around stays as it was.
TEST(PluginFunctions, AnEmbeddedPrintDrawsTheWorldInAGreyFrame) {
    PluginRun run;
    NPP npp = run.newInstance(NP_EMBED);
    QeInstance *inst = PluginRun::record(npp);
    // A display of the test's own, apart from the one PluginRun opened, closed at the end of the
    // test.
    QeWinDisplay *display = qeWinOpenDisplay(1);
    HWND view = qeWinCreateTopLevel(display, nullptr, "view", 40, 30, nullptr);
    HWND page = qeWinCreateTopLevel(display, nullptr, "page", 100, 80, nullptr);
    QeDC *viewDc = GetDC(view);
    const RECT all{0, 0, 40, 30};
    FillRect(viewDc, &all, 0x0000FF); // the world's picture: red
    ReleaseDC(view, viewDc);
    // printView needs only the window handle of the record, so a record on the stack can take the
    // place of the instance's view.
    QeWindowRecord record{view};
    QeWindowRecord *built = inst->viewWindow; // the stand-in frame's, given back below
    inst->viewWindow = &record;

    QeDC *printer = GetDC(page);
    NPPrint embed{};
    embed.mode = NP_EMBED;
    // Place 10, 20 and size 60 by 40: the 40 by 30 view is stretched to x 10 to 69 and y 20 to 59.
    embed.print.embedPrint.window = {nullptr, 10, 20, 60, 40};
    embed.print.embedPrint.platformPrint = printer;
    NPP_Print(npp, &embed);
    ReleaseDC(page, printer);
    // The frame's own record goes back before PluginRun destroys the instance; otherwise the
    // teardown would meet a pointer to this test's stack.
    inst->viewWindow = built;

    int w = 0, h = 0;
    const uint32_t *p = qeWinPixels(page, &w, &h);
    ASSERT_NE(p, nullptr);
    // Pixels lie row after row, w to a row: with w = 100, the point 40, 40 is entry 40 * 100 + 40
    // = 4040. The mask drops the top byte and leaves the colour.
    auto at = [&](int x, int y) { return p[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF; };
    EXPECT_EQ(at(40, 40), 0x0000FFu) << "the world, scaled to the embed";
    EXPECT_EQ(at(68, 58), 0x0000FFu);
    // Rectangle leaves out its right and bottom edges, so the frame for 10, 20, 70, 60 is drawn at
    // x 10 and 69 and y 20 and 59. The point 68, 58 checked above is the last one inside it.
    for (const auto &[x, y] : {std::pair{10, 20}, {69, 20}, {10, 59}, {69, 59}, {40, 20}})
        EXPECT_EQ(at(x, y), 0x808080u) << "the frame at " << x << "," << y;
    // Points just outside the frame on different sides, and one far off, where the page keeps its
    // starting value 0.
    for (const auto &[x, y] : {std::pair{9, 19}, {70, 40}, {40, 60}, {95, 75}})
        EXPECT_EQ(at(x, y), 0u) << "the page at " << x << "," << y;
    qeWinCloseDisplay(display);
}

// The browser calls that nothing of the system makes pass their arguments to
// the browser's slot and give back its answer; without a table they fail.
std::vector<std::string> slotCalls; // the slots the browser saw called
// The same list of calls runs twice, first without a table for the failure answers and then
// through the fake slots. The fake answers 21, 22, 23 and 25 differ from one another, so a wrapper
// wired to the wrong slot is noticed.
TEST(BrowserCalls, EachCallReachesItsSlot) {
    slotCalls.clear();
    NPStream stream{};
    NPStream *made = nullptr;
    char data[4] = {};
    // The braces evaluate the calls from left to right, which fixes the order in which slotCalls
    // records them. Pointer results become 1 or 0 to fit the list.
    auto calls = [&] {
        return std::vector<int64_t>{
            NPN_PostURL(nullptr, "http://h/p", nullptr, 3, "abc", 0),
            NPN_RequestRead(&stream, nullptr),
            NPN_NewStream(nullptr, nullptr, "_blank", &made),
            NPN_Write(nullptr, &stream, 4, data),
            NPN_DestroyStream(nullptr, &stream, NPRES_DONE),
            NPN_UserAgent(nullptr) ? 1 : 0,
            NPN_GetJavaPeer(nullptr) ? 1 : 0,
        };
    };
    const std::vector<int64_t> without{NPERR_INVALID_FUNCTABLE_ERROR,
                                       NPERR_INVALID_FUNCTABLE_ERROR,
                                       NPERR_INVALID_FUNCTABLE_ERROR,
                                       -1,
                                       NPERR_INVALID_FUNCTABLE_ERROR,
                                       0,
                                       0};
    EXPECT_EQ(calls(), without);
    // Nothing is returned here; without a table the two calls must simply do nothing.
    NPN_Status(nullptr, "ignored");
    NPN_ReloadPlugins(1);

    FakeBrowser b;
    // The slots are plain function pointers, so the lambdas cannot capture anything and record
    // into the global slotCalls.
    b.funcs.posturl = [](NPP, const char *url, const char *, uint32_t len, const char *, NPBool) {
        slotCalls.push_back(std::string("posturl ") + url + " " + std::to_string(len));
        return NPError(21);
    };
    b.funcs.requestread = [](NPStream *, NPByteRange *) {
        slotCalls.push_back("requestread");
        return NPError(22);
    };
    b.funcs.newstream = [](NPP, NPMIMEType, const char *target, NPStream **) {
        slotCalls.push_back(std::string("newstream ") + target);
        return NPError(23);
    };
    b.funcs.write = [](NPP, NPStream *, int32_t len, void *) {
        slotCalls.push_back("write");
        return len;
    };
    b.funcs.destroystream = [](NPP, NPStream *, NPReason) {
        slotCalls.push_back("destroystream");
        return NPError(25);
    };
    b.funcs.status = [](NPP, const char *m) { slotCalls.push_back(std::string("status ") + m); };
    b.funcs.uagent = [](NPP) {
        slotCalls.push_back("uagent");
        return "agent";
    };
    b.funcs.reloadplugins = [](NPBool r) { slotCalls.push_back("reloadplugins " + std::to_string(r)); };
    b.funcs.getJavaPeer = [](NPP) -> void * {
        slotCalls.push_back("getJavaPeer");
        return &slotCalls;
    };
    ASSERT_EQ(NP_Initialize(&b.funcs), NPERR_NO_ERROR);
    // The 4 is the length given to NPN_Write, which the fake slot returns unchanged.
    EXPECT_EQ(calls(), (std::vector<int64_t>{21, 22, 23, 4, 25, 1, 1}));
    NPN_Status(nullptr, "Loading");
    NPN_ReloadPlugins(1);
    EXPECT_EQ(slotCalls, (std::vector<std::string>{"posturl http://h/p 3", "requestread",
                                                   "newstream _blank", "write", "destroystream",
                                                   "uagent", "getJavaPeer", "status Loading",
                                                   "reloadplugins 1"}));
    // Comes after the comparison of slotCalls because this call adds another "uagent" entry.
    EXPECT_STREQ(NPN_UserAgent(nullptr), "agent");
    NP_Shutdown();
}

// Looks names up in the built library itself. RTLD_NOW makes the load fail at once if a function
// it needs cannot be resolved.
TEST(Library, ExportsOnlyTheThreeEntryPoints) {
    void *lib = dlopen(QE_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char *name : {"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // NPP_New has C++ linkage, so its plain name would be absent even if it were exported. The
    // mangled name is the one that tests its visibility.
    for (const char *name : {"NPP_New", "NPN_GetURL", "qeStreamAsFile", "qeMalloc",
                             "_Z7NPP_NewPcP5NPP_ttsPS_S2_P11NPSavedData"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

} // namespace
