// Tests of Java Script nodes and the browser natives on a real Java virtual
// machine: the probe classes ScriptProbe and ThrowingProbe (in no package, as
// a world's class) stand for a world's scripts, found by the class loader's
// parent. The test thread is the browser's.
#include "frontend.h"
#include "instance.h"
#include "jfbrowser.h"
#include "jfguard.h"
#include "jfhandle.h"
#include "jfscript.h"
#include "jfworld_fake.h"
#include "msgtable.h"
#include "mwscript.h"
#include "nodefield.h"
#include "objfield.h"
#include "pfclass.h"
#include "pfroute.h"
#include "pfstandin.h"
#include "qealloc.h"
#include "qeflags.h"
#include "qehash.h"
#include "qejf.h"
#include "qeobj.h"
#include "qethread.h"
#include "route.h"
#include "scheduler_fake.h"
#include "vrml.h"
#include "world.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(ScriptClassName, IsTheLastPathElementCutAtItsFirstDot) {
    const struct {
        const char *url, *name;
    } cases[] = {
        {"/dir/MyScript.class", "MyScript"},
        {"a.b/Cls.x.y", "Cls"},
        {"Plain", "Plain"},
        {"Plain.class", "Plain"},
        {"http://host/dir/", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        char name[64];
        EXPECT_STREQ(qeJFclassNameOfUrl(c.url, name, sizeof name), c.name) << c.url;
    }
    char small[4];
    EXPECT_STREQ(qeJFclassNameOfUrl("/LongName.class", small, sizeof small), "Lon");
    EXPECT_STREQ(qeJFclassNameOfUrl(".hidden", small, sizeof small), ".hi");
}

struct Scripts : ::testing::Test, JavaWorld {
    QeObj *transform = nullptr;
    QeMwScript *script = nullptr;
    int32_t scriptH = 0;

    void SetUp() override {
        if (!start()) GTEST_SKIP() << "no Java virtual machine";
        qePFregisterStandInClasses();
        qePFregisterRoutes();
        ASSERT_EQ(qeGFregisterObjectFieldAccess(), 0);
        ASSERT_EQ(qeNewQeObj(&world, &transform, 1), 0);
        transform->node.vrmlType = qeGEvrmlTransform;
        ASSERT_EQ(qeAddTopObject(transform, "test.wrl"), 0);
        script = newScript("ScriptProbe.class");
        scriptH = qeJFnodeHandle(&script->node);
        ScriptProbe("take"); // nothing of an earlier test
    }
    QeMwScript *newScript(const char *url) {
        QeMwScript *s = qeGFnewQeMwScript(url, 2, 0, 0);
        s->node.world = &world;
        const float zero = 0;
        EXPECT_EQ(qeGFaddScriptEventIn(s, "set_value", qeGEsfFloat), 0);
        EXPECT_EQ(qeGFaddScriptEventIn(s, "copy", qeGEsfFloat), 0);
        EXPECT_EQ(qeGFaddScriptField(s, "seen", qeGEsfFloat, &zero), 0);
        EXPECT_EQ(qeGFaddScriptEventOut(s, "moveTo", qeGEsfVec3f), 0);
        return s;
    }
    void TearDown() override {
        if (!script) return;
        qeGFdeleteQeMwScript(script);
        qeGFregisterNodeFieldAccess(qeGEvrmlTransform, nullptr, nullptr);
        qePFclearNodeClasses();
        stop();
    }
    std::string text(JRIWord s) {
        char *copy = s ? qeJFgetStringCopy(env, reinterpret_cast<jref>(s)) : nullptr;
        std::string t = copy ? copy : "(null)";
        qeFree(copy);
        return t;
    }
    // What the probe logged since the last take.
    std::string ScriptProbe(const char *) {
        return text(qeJFcallStaticMethod4(env, "ScriptProbe", "take", "()Ljava/lang/String;", 0,
                                          0, 0, 0));
    }
    // The class of the pending exception, cleared; "" when none.
    std::string takeException() {
        jref e = jriCall<JRI_ExceptionOccurred>(env);
        if (!e) return "";
        jriCall<JRI_ExceptionClear>(env);
        auto cls = reinterpret_cast<jref>(
            qeJFcallMethod0(env, e, "getClass", "()Ljava/lang/Class;"));
        return text(qeJFcallMethod0(env, cls, "getName", "()Ljava/lang/String;"));
    }
    QeMwScriptField *entry(const char *name) {
        return qeGFlookupScriptFieldOrEventInOut(script, name);
    }
    int deliver(const char *name, float value, double stamp) {
        EXPECT_EQ(qeGFsetScriptEventInValue(entry(name), &value), 0);
        return qeJFinvokeScriptMethod(script, name, entry(name), &stamp);
    }
};

TEST_F(Scripts, StartWithTheirNodeThenInitialize) {
    QeScriptInstance *record = qeJFinstantiateScriptClass("http://site/w/ScriptProbe.class", script);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(script->scriptObject, record);
    EXPECT_EQ(record->timeStamp, 0.0);
    EXPECT_NE(qeJFgetScriptObject(script), nullptr);
    // The node's handle, no browser given (getBrowser answers all the same).
    EXPECT_EQ(ScriptProbe("take"),
              "initialize(" + std::to_string(scriptH) + ",Script,true,Vereze Rerudez);");
}

TEST_F(Scripts, AnExceptionInInitializeIsClearedAndTheScriptStarts) {
    QeMwScript *thrower = newScript("ThrowingProbe.class");
    EXPECT_NE(qeJFinstantiateScriptClass(thrower->url, thrower), nullptr);
    EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr);
    qeGFdeleteQeMwScript(thrower);
}

TEST_F(Scripts, ThatCannotBeMadeAreReportedAndLeaveTheNodeWithout) {
    for (const char *url : {"http://site/dir/", "NoSuchClass.class", ""}) {
        SCOPED_TRACE(url);
        script->scriptObject = reinterpret_cast<void *>(1); // cleared first
        EXPECT_EQ(qeJFinstantiateScriptClass(url, script), nullptr);
        EXPECT_EQ(script->scriptObject, nullptr);
        EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr);
    }
    EXPECT_TRUE(log->has("Error in qeJFinstantiateClass:"));
    EXPECT_TRUE(log->has("Can't instantiate vrml.node.Script object from http://site/dir/"));
}

TEST_F(Scripts, GetEachEventInItsOwnCallWithItsExactStamp) {
    ASSERT_NE(qeJFinstantiateScriptClass("ScriptProbe.class", script), nullptr);
    ScriptProbe("take");
    EXPECT_EQ(deliver("set_value", 1.5f, 1234.5678), 0);
    EXPECT_EQ(deliver("set_value", 2.5f, 1235.25), 0);
    EXPECT_EQ(ScriptProbe("take"),
              "events(1);set_value@1234.5678=1.5;events(1);set_value@1235.25=2.5;");
    EXPECT_EQ(static_cast<QeScriptInstance *>(script->scriptObject)->timeStamp, 0.0);
    // The script writes its own field while it handles the event.
    EXPECT_EQ(deliver("copy", 7.25f, 1.0), 0);
    int type = 0;
    void *value = nullptr;
    qeGFgetScriptFieldValue(entry("seen"), &type, &value);
    EXPECT_EQ(*static_cast<float *>(value), 7.25f);
    // The two halves: queued events wait for the processing call, which keeps its stamp.
    EXPECT_EQ(qeJFqueueEvent(script, "set_value", entry("set_value"), 3.0), 0);
    EXPECT_EQ(qeJFqueueEvent(script, "set_value", entry("set_value"), 4.0), 0);
    ScriptProbe("take");
    EXPECT_EQ(qeJFprocessEvents(script, 4.0), 0);
    EXPECT_EQ(ScriptProbe("take"), "events(2);set_value@3.0=2.5;set_value@4.0=2.5;");
    EXPECT_EQ(static_cast<QeScriptInstance *>(script->scriptObject)->timeStamp, 4.0);
}

TEST_F(Scripts, WithoutRecordOrObjectRefuseEvents) {
    double stamp = 1;
    EXPECT_EQ(qeJFinvokeScriptMethod(script, "set_value", entry("set_value"), &stamp), -1);
    EXPECT_EQ(qeJFqueueEvent(script, "set_value", entry("set_value"), 1), -1);
    EXPECT_EQ(qeJFprocessEvents(script, 1), -1);
    auto *empty = qeNew<QeScriptInstance>();
    script->scriptObject = empty;
    EXPECT_EQ(qeJFinvokeScriptMethod(script, "set_value", entry("set_value"), &stamp), -1);
    EXPECT_TRUE(log->has("qeJFinvokeMethod: no script instans"));
    EXPECT_EQ(qeJFprocessEvents(script, 1), -1);
    EXPECT_TRUE(log->has("qeJFinvokeMethod: no script instance"));
    EXPECT_EQ(qeJFshutdownScriptObject(script), 0); // a record without object stays
    EXPECT_EQ(script->scriptObject, empty);
    script->scriptObject = nullptr;
    qeFree(empty);
}

TEST_F(Scripts, ShutDownOnceWhenTheirNodeGoes) {
    ASSERT_NE(qeJFinstantiateScriptClass("ScriptProbe.class", script), nullptr);
    ScriptProbe("take");
    EXPECT_EQ(qeJFshutdownScriptObject(script), 0);
    EXPECT_EQ(script->scriptObject, nullptr);
    EXPECT_EQ(qeJFshutdownScriptObject(script), 0);
    EXPECT_EQ(ScriptProbe("take"), "shutdown(0.0);");
    // Through the node model, with the binding registered: the script still
    // reads its own field while it shuts down.
    qeJFregisterScriptBinding();
    QeMwScript *other = newScript("ScriptProbe.class");
    ASSERT_NE(qeJFinstantiateScriptClass(other->url, other), nullptr);
    const float seen = 2.5f;
    qeGFsetScriptFieldValue(qeGFlookupScriptField(other, "seen"), &seen);
    ScriptProbe("take");
    qeGFdeleteQeMwScript(other);
    qeJFunregisterScriptBinding();
    EXPECT_EQ(ScriptProbe("take"), "shutdown(2.5);");
}

TEST_F(Scripts, AskForTheirOwnFieldsByNameAndPurpose) {
    const struct {
        const char *name;
        int purpose;
        const char *exception; // "" when found
    } cases[] = {
        {"seen", QE_JF_FIELD, ""},
        {"set_value", QE_JF_EVENT_IN, ""},
        {"moveTo", QE_JF_EVENT_OUT, ""},
        {"nothing", QE_JF_EVENT_OUT, "vrml.InvalidEventOutException"},
        {"nothing", QE_JF_EVENT_IN, "vrml.InvalidEventInException"},
        {"nothing", QE_JF_FIELD, "vrml.InvalidFieldException"},
        {"seen", QE_JF_EXPOSED_FIELD, "vrml.InvalidEventInException"},
        {"seen", QE_JF_EVENT_OUT, "vrml.InvalidEventOutException"}, // of another purpose
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.purpose));
        int32_t field =
            native_dazu_diri_QeApi_qeGetField(nullptr, nullptr, str(c.name), c.purpose, scriptH);
        EXPECT_EQ(takeException(), c.exception);
        EXPECT_EQ(field == 0, *c.exception != '\0');
        if (field)
            EXPECT_EQ(native_dazu_diri_QeApi_qeGetFieldType(nullptr, nullptr, field),
                      qeGFlookupScriptFieldOrEventInOut(script, c.name)->type);
    }
    EXPECT_TRUE(log->has("vrml_Script_qeGetField: can't get reference to nothing"));
}

TEST_F(Scripts, SeeTheBrowsersNameVersionAndFrameRate) {
    EXPECT_EQ(text(reinterpret_cast<JRIWord>(
                  native_dazu_diri_QeApi_browserGetName(nullptr, nullptr))),
              "Vereze Rerudez");
    EXPECT_EQ(text(reinterpret_cast<JRIWord>(native_dazu_diri_QeApi_getVersion(nullptr, nullptr))),
              "1.0.0");
    EXPECT_EQ(native_dazu_diri_QeApi_getCurrentFrameRate(nullptr, nullptr), 0.0f);
    // The current world's URL and the user's speed in it.
    qeSelectInstance(inst);
    EXPECT_EQ(text(reinterpret_cast<JRIWord>(native_dazu_diri_QeApi_getWorldURL(nullptr, nullptr))),
              "(null)");
    world.url = qeStrdup("file:///w/world.wrl");
    world.navigationSpeed = 2.5f;
    EXPECT_EQ(text(reinterpret_cast<JRIWord>(native_dazu_diri_QeApi_getWorldURL(nullptr, nullptr))),
              "file:///w/world.wrl");
    EXPECT_EQ(native_dazu_diri_QeApi_getCurrentSpeed(nullptr, nullptr), 2.5f);
    qeFree(world.url);
    world.url = nullptr;
    inst->currentWorld = nullptr;
    EXPECT_EQ(native_dazu_diri_QeApi_getCurrentSpeed(nullptr, nullptr), 0.0f);
    inst->currentWorld = &world;
    qeSelectInstance(nullptr);
}

// What the browser's frame was asked to do or show.
std::vector<int> menuCommands;
std::vector<std::pair<std::string, int>> shownLines;

// The browser natives that go to the frame: the menu commands "back" and
// "Java console", the description on the message line; and a Script node's
// own Java object.
TEST_F(Scripts, ReachTheBrowsersMenuMessageLineAndTheirOwnObject) {
    const QeJFBrowserServices services = qeJFbrowserServices();
    const QeJFBrowserServices recorder = {nullptr, [](int c) { menuCommands.push_back(c); },
                                          nullptr, nullptr};
    qeJFsetBrowserServices(&recorder);
    const QeMessageLine before = qeMessageLineInForce();
    const QeMessageLine line = {[](const char *t, int kind) { shownLines.emplace_back(t, kind); },
                                nullptr};
    qeSetMessageLine(&line);
    menuCommands.clear();
    shownLines.clear();
    native_dazu_diri_QeApi_backwardMenu(nullptr, nullptr);
    native_dazu_diri_QeApi_setBrowserJavaConsoleMenu(nullptr, nullptr, 0);
    native_dazu_diri_QeApi_setBrowserJavaConsoleMenu(nullptr, nullptr, 1);
    EXPECT_EQ(menuCommands, (std::vector<int>{5, 29, 29}));
    native_dazu_diri_QeApi_setDescription(nullptr, nullptr, str("a walk in the rain"));
    native_dazu_diri_QeApi_setDescription(nullptr, nullptr, nullptr);
    const std::vector<std::pair<std::string, int>> shown = {{"a walk in the rain", 0}};
    EXPECT_EQ(shownLines, shown);
    qeSetMessageLine(&before);
    qeJFsetBrowserServices(&services);

    EXPECT_EQ(native_dazu_diri_QeApi_getBaseNodeInstFromQeNode(nullptr, nullptr, 0), nullptr);
    ASSERT_NE(qeJFinstantiateScriptClass("ScriptProbe.class", script), nullptr);
    jref own = native_dazu_diri_QeApi_getBaseNodeInstFromQeNode(nullptr, nullptr, scriptH);
    ASSERT_NE(own, nullptr);
    auto cls = reinterpret_cast<jref>(qeJFcallMethod0(env, own, "getClass", "()Ljava/lang/Class;"));
    EXPECT_EQ(text(qeJFcallMethod0(env, cls, "getName", "()Ljava/lang/String;")), "ScriptProbe");
}

TEST_F(Scripts, AddAnExistingRouteQuietlyAndCannotDeleteAMissingOne) {
    const int32_t to = qeJFnodeHandle(&transform->node);
    auto routes = [&] { return script->node.routes.count; };
    native_dazu_diri_QeApi_addRoute(nullptr, nullptr, scriptH, str("moveTo"), to,
                                    str("set_translation"));
    EXPECT_EQ(takeException(), "");
    EXPECT_EQ(routes(), 1);
    native_dazu_diri_QeApi_addRoute(nullptr, nullptr, scriptH, str("moveTo"), to,
                                    str("set_translation"));
    EXPECT_EQ(takeException(), "");
    EXPECT_EQ(routes(), 1);
    // Of other types, or to nothing: refused.
    native_dazu_diri_QeApi_addRoute(nullptr, nullptr, scriptH, str("moveTo"), to,
                                    str("set_nothing"));
    EXPECT_EQ(takeException(), "vrml.InvalidRouteException");
    native_dazu_diri_QeApi_deleteRoute(nullptr, nullptr, scriptH, str("moveTo"), to,
                                       str("set_translation"));
    EXPECT_EQ(takeException(), "");
    EXPECT_EQ(routes(), 0);
    native_dazu_diri_QeApi_deleteRoute(nullptr, nullptr, scriptH, str("moveTo"), to,
                                       str("set_translation"));
    EXPECT_EQ(takeException(), "vrml.InvalidRouteException");
}

TEST_F(Scripts, GetNoFileForAClassOutsideTheirSite) {
    jref bytes = native_dazu_diri_QeApi_qeWwwGetFile(nullptr, nullptr, str("Missing.class"),
                                                     nullptr, scriptH);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(takeException(), "java.io.FileNotFoundException");
    EXPECT_TRUE(log->has("Can't get access to url [Missing.class]."));
    // The loader refuses the packages of the plug-in and of Java without asking for a file.
    jref loader = qeJFnewObject3(env, "dazu/diri/QeClassLoader", nullptr, "(Ljava/lang/String;ZI)",
                                 reinterpret_cast<JRIWord>(str("")), 0, scriptH);
    ASSERT_NE(loader, nullptr);
    for (const char *name : {"vrml.Evil", "dazu.diri.Evil", "qe.Evil", "java.lang.Evil"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(qeJFcallMethod1(env, loader, "instantiate",
                                  "(Ljava/lang/String;)Ljava/lang/Object;",
                                  reinterpret_cast<JRIWord>(str(name))),
                  0);
    }
    EXPECT_FALSE(log->has("Evil"));
}

// Calls that run past their bounds are stopped; the script is disabled with
// one line, its thread goes on to serve other scripts, and a stop sent as a
// call came back does not reach the thread's next call.
TEST_F(Scripts, ThatRunPastTheirBoundsAreStoppedAndDisabled) {
    ASSERT_NE(qeJFinstantiateScriptClass("ScriptProbe.class", script), nullptr);
    // Each case has room on the other bound, however slow the machine.
    const struct {
        float what;              // RunawayProbe's event value
        QeJFScriptBounds bounds; // the call's
        const char *line;        // the log line
    } cases[] = {
        {1, {300, 8 << 20}, "ran longer than 300 ms. It runs no more."},
        {3, {600000, 8 << 20}, "took more than 8 MB. It runs no more."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        qeJFsetScriptBounds(&c.bounds);
        QeMwScript *runaway = newScript("RunawayProbe.class");
        QeScriptInstance *record = qeJFinstantiateScriptClass(runaway->url, runaway);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(qeGFsetScriptEventInValue(qeGFlookupScriptEventIn(runaway, "set_value"), &c.what),
                  0);
        double stamp = 1;
        const int before = static_cast<int>(log->lines().size());
        EXPECT_EQ(qeJFinvokeScriptMethod(runaway, "set_value",
                                         qeGFlookupScriptEventIn(runaway, "set_value"), &stamp),
                  0);
        const std::vector<std::string> lines = log->lines();
        ASSERT_EQ(static_cast<int>(lines.size()), before + 1);
        EXPECT_EQ(lines.back(), std::string("Script RunawayProbe.class was stopped: it ") + c.line);
        EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr);
        // Disabled: no object, no more calls, no more lines.
        EXPECT_EQ(record->disabled, 1);
        EXPECT_EQ(qeJFgetScriptObject(runaway), nullptr);
        EXPECT_EQ(qeJFinvokeScriptMethod(runaway, "set_value",
                                         qeGFlookupScriptEventIn(runaway, "set_value"), &stamp),
                  -1);
        EXPECT_EQ(static_cast<int>(log->lines().size()), before + 1);
        // The same thread serves a well-behaved script whole.
        ScriptProbe("take");
        EXPECT_EQ(deliver("set_value", 1.5f, 2.0), 0);
        EXPECT_EQ(ScriptProbe("take"), "events(1);set_value@2.0=1.5;");
        EXPECT_EQ(qeJFshutdownScriptObject(runaway), 0);
        EXPECT_EQ(runaway->scriptObject, nullptr);
        qeGFdeleteQeMwScript(runaway);
    }
    // Stuck while it starts: a disabled record, so that the node is not started again.
    qeJFsetScriptBounds(&cases[0].bounds);
    QeMwScript *stuck = newScript("StuckProbe.class");
    QeScriptInstance *record = qeJFinstantiateScriptClass(stuck->url, stuck);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->disabled, 1);
    EXPECT_TRUE(log->has("Script StuckProbe.class was stopped: it ran longer than 300 ms."));
    qeGFdeleteQeMwScript(stuck);
    qeJFsetScriptBounds(nullptr);
}

// A port of 127.0.0.1 whose server takes connections and never answers.
struct SilentServer {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentServer() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && listen(fd, 8) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
            port = ntohs(a.sin_port);
    }
    ~SilentServer() { close(fd); }
};

// A call is stopped wherever it runs or waits, a read from a server that
// never answers too: at its time bound, or at once when the browser stops the
// calls of its thread (the user stopped the load it holds), the line then
// telling how long it ran. A stop asked for another thread leaves it alone.
TEST_F(Scripts, AreStoppedWhereverTheyWaitAtTheirBoundOrWhenTheirThreadIsStopped) {
    ASSERT_NE(qeJFinstantiateScriptClass("ScriptProbe.class", script), nullptr);
    SilentServer silent;
    ASSERT_NE(silent.port, 0);
    const int self = qeCurrentThreadId();
    const struct {
        const char *what; // what the call does
        float value;      // RunawayProbe's event value
        uint64_t bound;   // the call's time bound, ms
        int stopped;      // the thread whose calls are stopped after 200 ms, 0 for none
        const char *line; // the start of the log line after "was stopped"
    } cases[] = {
        {"reads", float(silent.port), 300, 0, ": it ran longer than 300 ms. It runs no more."},
        {"reads", float(silent.port), 600000, self, " after "},
        {"spins", 1, 600000, self, " after "},
        {"spins", 1, 1500, self + 1, ": it ran longer than 1500 ms. It runs no more."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " " + c.line);
        const QeJFScriptBounds bounds{c.bound, 0};
        qeJFsetScriptBounds(&bounds);
        QeMwScript *runaway = newScript("RunawayProbe.class");
        ASSERT_NE(qeJFinstantiateScriptClass(runaway->url, runaway), nullptr);
        EXPECT_EQ(
            qeGFsetScriptEventInValue(qeGFlookupScriptEventIn(runaway, "set_value"), &c.value), 0);
        std::thread stopper([&c] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (c.stopped) qeJFstopScriptCallsOn(c.stopped);
        });
        double stamp = 1;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(qeJFinvokeScriptMethod(runaway, "set_value",
                                         qeGFlookupScriptEventIn(runaway, "set_value"), &stamp),
                  0);
        const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
        stopper.join();
        // No interruption of the stop lingers: the thread's next wait would end at once.
        EXPECT_EQ(qeJFcallStaticMethod4(env, "java/lang/Thread", "interrupted", "()Z", 0, 0, 0, 0),
                  0);
        const std::string line = log->lines().back();
        const std::string head = "Script RunawayProbe.class was stopped";
        EXPECT_EQ(line.rfind(head + c.line, 0), 0u) << line;
        if (c.bound > 100000) {
            // The time it really ran, from the call's start to its stop.
            const long told = std::stol(line.substr(head.size() + std::strlen(" after ")));
            EXPECT_GE(told, 200);
            EXPECT_LE(told, ran);
            EXPECT_EQ(line.substr(line.find(" ms.")), " ms. It runs no more.");
        }
        EXPECT_EQ(qeJFgetScriptObject(runaway), nullptr) << "disabled";
        EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr);
        EXPECT_EQ(qeJFshutdownScriptObject(runaway), 0);
        qeGFdeleteQeMwScript(runaway);
    }
    // The thread's next call runs whole.
    ScriptProbe("take");
    EXPECT_EQ(deliver("set_value", 1.5f, 2.0), 0);
    EXPECT_EQ(ScriptProbe("take"), "events(1);set_value@2.0=1.5;");
    qeJFsetScriptBounds(nullptr);
}

// The watcher's thread may begin only after Java went away (a test's end, a
// busy machine): it still stops a runaway call made once Java is back.
TEST_F(Scripts, AWatcherThatBeganWhileJavaWasAwayStillStopsARunaway) {
    qeJFstopScriptWatch();
    qeTestUseJava(false);
    {
        QeJFScriptCall call(env); // starts the watcher, which finds no Java
        // Room for the new thread to begin while Java is away; on a busy
        // machine it may begin later, with Java back, which passes as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(call.end(), QE_JF_WITHIN_BOUNDS);
    }
    qeTestUseJava(true);
    const QeJFScriptBounds bounds{300, 8 << 20};
    qeJFsetScriptBounds(&bounds);
    QeMwScript *runaway = newScript("RunawayProbe.class");
    ASSERT_NE(qeJFinstantiateScriptClass(runaway->url, runaway), nullptr);
    const float spin = 1;
    EXPECT_EQ(qeGFsetScriptEventInValue(qeGFlookupScriptEventIn(runaway, "set_value"), &spin), 0);
    double stamp = 1;
    EXPECT_EQ(qeJFinvokeScriptMethod(runaway, "set_value",
                                     qeGFlookupScriptEventIn(runaway, "set_value"), &stamp),
              0);
    EXPECT_TRUE(log->has("Script RunawayProbe.class was stopped: it ran longer than 300 ms."));
    EXPECT_EQ(qeJFshutdownScriptObject(runaway), 0);
    qeGFdeleteQeMwScript(runaway);
    qeJFsetScriptBounds(nullptr);
}

} // namespace
