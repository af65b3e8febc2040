// Tests of the debug dump of an object.
#include "evhandler.h"
#include "objdump.h"
#include "objext.h"
#include "objvalue.h"
#include "objworld_fake.h"
#include "qealloc.h"
#include "tempdir_fake.h"
#include "vrml.h"

#include <gtest/gtest.h>

namespace {

// Sets up one object with a known value for most sections of the dump, then checks the text piece
// by piece.
TEST(ObjDump, WritesTheObjectsStateToTheFile) {
    FakeObjWorld w;
    // Fixes the id, so that the text can be compared with "id = 5".
    w.seam.nextId = 5;
    QeObj *obj = w.add(qeGEvrmlSwitch, nullptr, "SW");
    ASSERT_EQ(qeAddEventHandler(obj, nullptr, 0x200, 1, "onDrag", "data", nullptr), 0);
    auto *which = qeNew<int32_t>();
    *which = 3;
    qeRegisterObjExtension(obj, QE_EXT_WHICH_CHILD, which);
    qeNewObjValue(obj, QE_OBJVAL_STRING, "label", "lamp", 1);
    // An integer value, to reach the line for types the dump does not print.
    qeNewObjValue(obj, QE_OBJVAL_INT, "n", "1", 1);
    obj->boundingCube.local_max = {1, 2, 3};

    TempDir dir;
    qeDebugDumpQeObj(dir.file("dump.txt").c_str(), obj);
    const std::string text = readFile(dir.file("dump.txt"));
    const char *inOrder[] = {
        "id = 5\n",
        "event handlers:\n  function = (Tcl) onDrag\n  event type = 200\n  user data = data\n",
        "comment[0] = null\ncomment[1] = 'SW'\n",
        "boundingCube.local_max = (1.000000, 2.000000, 3.000000)\n",
        "extensions:\n  qeSwitchWhichChild = 3\n  qeObjectValue:\n    label : lamp\n"
        "    unsupported value type!!!\n",
        "obj_flags = f48\n",
        "timeout handlers:\n",
    };
    size_t at = 0;
    for (const char *part : inOrder) {
        // Each search starts where the last piece was found, so the sections must come in this
        // order. The addresses between them differ from run to run and are left unchecked.
        const size_t found = text.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << "\nin\n" << text;
        at = found;
    }

    // Opening for append does not create directories, so this path fails and must be logged.
    qeDebugDumpQeObj((dir.file("no/such/dir/dump.txt")).c_str(), obj);
    EXPECT_EQ(w.fe.lastLog(),
              "qeDebugDumpQeObj : can not open '" + dir.file("no/such/dir/dump.txt") + "'.");
}

} // namespace
