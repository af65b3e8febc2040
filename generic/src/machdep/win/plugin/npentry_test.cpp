// Tests of the entry points and the plug-in functions as the browser calls them.
#include "instance.h"
#include "npentry.h"
#include "pluginrun_fake.h"
#include "qethread.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

namespace {

TEST(PluginTable, OurLayoutNeedsTheWholeTableThroughJavaClass) {
    // The 32-bit original needed 52 bytes; the same slots take 104 here.
    EXPECT_EQ(QE_PLUGIN_FUNCS_MIN_SIZE, 104);
    EXPECT_EQ(QE_BROWSER_FUNCS_MIN_SIZE, 136);
}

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
        f.javaClass = sentinel;
        NPPluginFuncs before = f;
        ASSERT_EQ(NP_GetEntryPoints(&f), c.want) << c.size;
        if (c.want != 0) {
            EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0) << c.size;
            continue;
        }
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
    NP_Shutdown(); // forgets the tables kept above
}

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
        NP_Shutdown();
    }
    EXPECT_EQ(NP_Initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
}

TEST(StartUp, AFailureReachesTheBrowserAsAnErrorAndIsUndone) {
    FakeFrame frame;
    frame.globalInitResult = -1;
    FakeBrowser b;
    EXPECT_EQ(NP_Initialize(&b.funcs), NPERR_GENERIC_ERROR);
    EXPECT_EQ(frame.globalTerms, 1);
    // The browser's table is no longer used.
    NPP_t npp{};
    EXPECT_EQ(NPP_New(nullptr, &npp, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(b.liveBlocks(), 0);
}

void *peerClass = reinterpret_cast<void *>(0xC1A55);
int classRegistrations = 0;
void *registerPeer(JRIEnv *) {
    ++classRegistrations;
    return peerClass;
}

TEST(StartUp, TheJavaClassIsRegisteredOnceAndHandedToTheBrowser) {
    FakeBrowser b;
    b.javaEnv = reinterpret_cast<JRIEnv *>(0xE4F);
    qeSetJavaClassSource(registerPeer);
    NPPluginFuncs f{};
    f.size = sizeof f;
    ASSERT_EQ(NP_GetEntryPoints(&f), 0);
    ASSERT_EQ(NP_Initialize(&b.funcs), 0);
    EXPECT_EQ(f.javaClass, peerClass);
    EXPECT_EQ(NPP_GetJavaClass(), peerClass);
    EXPECT_EQ(classRegistrations, 1);
    NP_Shutdown();
    qeSetJavaClassSource(nullptr);

    // Without a Java environment (our host) there is no class.
    FakeBrowser plain;
    NPPluginFuncs g{};
    g.size = sizeof g;
    g.javaClass = peerClass;
    NP_GetEntryPoints(&g);
    ASSERT_EQ(NP_Initialize(&plain.funcs), 0);
    EXPECT_EQ(g.javaClass, nullptr);
    NP_Shutdown();
}

TEST(PluginFunctions, AMissingInstanceIsRefused) {
    PluginRun run;
    NPStream stream{};
    uint16_t stype = 0;
    NPWindow w{};
    NPSavedData *saved = nullptr;
    EXPECT_EQ(NPP_New(nullptr, nullptr, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(run.browser.liveBlocks(), 0);
    EXPECT_EQ(NPP_Destroy(nullptr, &saved), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(NPP_SetWindow(nullptr, &w), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(NPP_NewStream(nullptr, nullptr, &stream, 0, &stype), NPERR_INVALID_INSTANCE_ERROR);
    EXPECT_EQ(NPP_DestroyStream(nullptr, &stream, NPRES_DONE), NPERR_INVALID_INSTANCE_ERROR);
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
    EXPECT_EQ(run.browser.liveBlocks(), 1);
    EXPECT_EQ(inst->mode, NP_EMBED);
    EXPECT_EQ(inst->npp, npp);
    EXPECT_EQ(qeIsRegisteredInstance(inst), 1);
    uint16_t stype = 0;
    NPStream stream{};
    EXPECT_EQ(NPP_NewStream(npp, nullptr, &stream, 0, &stype), 0);
    EXPECT_EQ(stype, NP_ASFILE);
    run.destroy(npp);
    EXPECT_EQ(run.browser.liveBlocks(), 0);
    EXPECT_EQ(qeInstanceCount(), 0);

    run.browser.failAlloc = true;
    NPP_t other{};
    EXPECT_EQ(NPP_New(nullptr, &other, NP_FULL, 0, nullptr, nullptr, nullptr),
              NPERR_OUT_OF_MEMORY_ERROR);
    EXPECT_EQ(other.pdata, nullptr);
}

TEST(PluginFunctions, AFullPagePrintIsLeftToTheBrowser) {
    PluginRun run;
    NPP npp = run.newInstance();
    NPPrint full{};
    full.mode = NP_FULL;
    full.print.fullPrint.pluginPrinted = 1;
    NPP_Print(npp, &full);
    EXPECT_EQ(full.print.fullPrint.pluginPrinted, 0);
    NPPrint embed{};
    embed.mode = NP_EMBED;
    embed.print.embedPrint.window.width = 10;
    NPP_Print(npp, &embed);
    EXPECT_EQ(embed.print.embedPrint.window.width, 10u);
}

TEST(Library, ExportsOnlyTheThreeEntryPoints) {
    void *lib = dlopen(QE_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char *name : {"NP_GetEntryPoints", "NP_Initialize", "NP_Shutdown"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    for (const char *name : {"NPP_New", "NPN_GetURL", "qeStreamAsFile", "qeMalloc",
                             "_Z7NPP_NewPcP5NPP_ttsPS_S2_P11NPSavedData"})
        EXPECT_EQ(dlsym(lib, name), nullptr) << name;
    dlclose(lib);
}

} // namespace
