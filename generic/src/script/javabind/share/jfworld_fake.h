// jfworld_fake.h: the world the natives' tests run on: a scheduler with Java
// workers, its front end with a recording log, one instance whose current
// world (with its id hash) is given, and a frame of local references for the
// test thread, which never returns to Java. Its top objects go at the end.
#pragma once

#include "frontend.h"
#include "instance.h"
#include "jvmtest_fake.h"
#include "qeflags.h"
#include "qehash.h"
#include "qejf.h"
#include "qeobj.h"
#include "qethread.h"
#include "scheduler_fake.h"
#include "world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

struct JavaWorld {
    std::unique_ptr<SchedulerRun> run;
    std::unique_ptr<TestLog> log;
    std::unique_ptr<QeJFLocalFrame> frame; // the test thread's references
    JRIEnv *env = nullptr;
    QeInstance *inst = nullptr;
    QeWorld world{};

    // Starts it all over the front end fe (its instance functions are the
    // scheduler's); false, with nothing started, without Java.
    bool start(QeFrontEnd fe = {}) {
        run = std::make_unique<SchedulerRun>(true);
        if (!run->java) return false;
        fe.currentInstance = qeThreadCurrentInstance;
        fe.selectInstance = qeThreadSelectInstance;
        fe.threadKind = qeThreadKind;
        log = std::make_unique<TestLog>(&fe);
        qeSetFlagById(QE_FLAG_WARNING);
        env = qeJFgetEnv();
        frame = std::make_unique<QeJFLocalFrame>(env, 64);
        inst = run->newInstance();
        world.self = &world;
        world.instance = inst;
        inst->currentWorld = &world;
        qeNewHash(QE_ID_HASH_SIZE, &world.idHash, qeHashQeId);
        return true;
    }
    // Deletes the top objects and stops it all; nothing pending in Java.
    void stop() {
        if (!inst) return;
        for (QeTopObjList *t = world.topObjHead; t; t = world.topObjHead)
            if (qeDeleteQeObj(t->obj) != 0) break;
        qeDeleteHash(world.idHash);
        inst->currentWorld = nullptr;
        EXPECT_EQ(jriCall<JRI_ExceptionOccurred>(env), nullptr) << "left pending";
        frame.reset();
        log.reset();
        run.reset();
        inst = nullptr;
        qeResetFlags();
    }
    // A top object of the world.
    QeObj *top(int vrmlType) {
        QeObj *o = nullptr;
        EXPECT_EQ(qeNewQeObj(&world, &o, 1), 0);
        o->node.vrmlType = vrmlType;
        qeAddTopObject(o, "test.wrl");
        return o;
    }
    jref str(const char *s) { return qeJFnewString(env, s, static_cast<int>(std::strlen(s))); }
};
